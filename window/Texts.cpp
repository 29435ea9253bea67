#include "window/Texts.h"

#include <algorithm>
#include <iterator>

#include "ZelkarinSettings.h"
#include "errlog/VisibleText.h"
#include "platform/host/AppInfo.h"

namespace zelkarin {

std::string Launch::CommandLine() const {
  std::string line = program;
  for (const std::string& a : arguments) line += ' ' + a;
  return line;
}

std::span<const MenuRow> MenuRows() {
  // Static because the returned span only points at the rows, which must outlive the call.
  static const MenuRow rows[] = {
      {"mnuFile", "文件", true, {}},
      {"mnuFile_Exit", "退出", false, Item::FileExit},
      {"mnupFileSystemObject", "pFileSystemObject", true, {}},
      {"mnupFileSystemObject_GetFile", "GetFile", false, Item::GetFile},
      {"mnupFileSystemObject_GetFolder", "GetFolder", false, Item::GetFolder},
      {"mnupFileSystemObject_FileExists", "FileExists", false, Item::FileExists},
      {"mnupFileSystemObject_FolderExists", "FolderExists", false, Item::FolderExists},
      {"mnupFileSystemObject_CreateFolder", "CreateFolder", false, Item::CreateFolder},
      {"mnupTextStream", "pTextStream", true, {}},
      {"mnupTextStream_ReadFile", "Read File", false, Item::ReadFile},
      {"mnupTextStream_WriteFile", "Write File", false, Item::WriteFile},
      {"mnuHelp", "帮助", true, {}},
      {"mnuHelp_OnlineDoc", "在线文档", false, Item::OnlineDoc},
      {"mnuHelp_Qex", "Lumo工作室", false, Item::Qex},
  };
  return rows;
}

namespace {

const MenuRow& RowOf(Item item) {
  // Menu rows hold a value-initialised item, which equals Item::FileExit (0). Without the isMenu
  // test, FileExit would match the mnuFile row first.
  for (const MenuRow& row : MenuRows())
    if (!row.isMenu && row.item == item) return row;
  return MenuRows().front();  // every Item has its row
}

}  // namespace

const char* ItemName(Item item) { return RowOf(item).name; }
const char* ItemCaption(Item item) { return RowOf(item).caption; }

#ifdef _WIN32
std::string CreateFolderDefault() { return "c:\\temp\\a\\b\\c"; }
std::string WriteFileDefault() { return "c:\\temp\\TestTarvisk.txt"; }
std::string OpenerProgram() { return "explorer"; }
#else
std::string CreateFolderDefault() { return "/tmp/a/b/c"; }
std::string WriteFileDefault() { return "/tmp/TestTarvisk.txt"; }
std::string OpenerProgram() { return "xdg-open"; }
#endif

std::string ReadFileDefault() {
  return platform::AppPath() + platform::kPathSeparator + "README.cmd";
}

// The path brings its own leading slash; none is added or removed at the join.
std::string DocumentationAddress() { return std::string(settings::kWebHost) + "/oss/Zelkarin/"; }
std::string HomeAddress() { return settings::kWebHost; }

Launch OpenAddress(const std::string& address) {
  return Launch{OpenerProgram(), {address}, kShowMinimized};
}

std::string BoolText(bool value) { return value ? "True" : "False"; }

// Does not escape: a value that may hold CR or LF has to go through Visible first.
std::string Line(std::string_view label, std::string_view value) {
  std::string line;
  // The 3 extra bytes are TAB, CR and LF.
  line.reserve(label.size() + value.size() + 3);
  line.append(label).append(1, '\t').append(value).append("\r\n");
  return line;
}

std::string Visible(std::string_view value) {
  std::string escaped = errlog::EscapeControls(value);
#ifdef _WIN32
  // Windows names hold no control character, and every path holds
  // backslashes: a value with nothing to escape but its backslashes is
  // shown as it is; one with a control character is escaped whole, so that
  // the escape can still be undone.
  const auto backslashes = static_cast<std::size_t>(std::count(value.begin(), value.end(), '\\'));
  // Each backslash grows by one byte when escaped, so equal sizes mean nothing else was. The 4
  // bytes c:\a become 5 = 4 + 1 and are returned unescaped; with an LF added, 5 bytes become 7,
  // not 6, and the escaped form is returned.
  if (escaped.size() == value.size() + backslashes) return std::string(value);
#endif
  return escaped;
}

std::string FailureText(const platform::Failure& failure) {
  return "Error " + std::to_string(failure.Number()) + ": " + failure.Description();
}

}  // namespace zelkarin
