/// \file
/// The program's own texts, in UTF-8: the menus, prompts, labels and
/// messages, the fixed paths in the host's form, the help items' addresses
/// and launches, and how values become text. The same on every toolkit.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/api/Failure.h"
#include "window/Window.h"

namespace zelkarin {

/// The caption of the window before Load, and the title of Load's message.
inline constexpr std::string_view kDesignCaption = "Zelkarin";

/// The prompts of the input dialogs.
inline constexpr std::string_view kFilePrompt = "输入文件路径";    // Enter the file path
inline constexpr std::string_view kFolderPrompt = "输入目录路径";  // Enter the folder path

/// One row of the menu bar, in the bar's order: a menu (isMenu) or an item of
/// the menu above it. `name` is the control's name, `caption` its text (no
/// access key, no shortcut).
struct MenuRow {
  const char* name;
  const char* caption;
  bool isMenu;
  Item item;  // for items only
};
std::span<const MenuRow> MenuRows();
/// The control's name and the caption at design time of an item.
const char* ItemName(Item item);
const char* ItemCaption(Item item);

/// Fixed paths in the host's form: on Windows as the texts stand
/// ("c:\temp\a\b\c", "c:\temp\TestTarvisk.txt", the program's folder +
/// "\README.cmd"), elsewhere "/tmp/a/b/c", "/tmp/TestTarvisk.txt", the
/// program's folder + "/README.cmd" (a folder that is a root already ends in
/// the separator and gives two in a row, offered unchanged).
std::string CreateFolderDefault();
std::string WriteFileDefault();
std::string ReadFileDefault();

/// The help items' addresses on the configured web host (ZK_WEB_HOST), and
/// what opens one: "explorer" with the address on Windows (the command line
/// "explorer " + address), "xdg-open" with the address elsewhere; show mode
/// kShowMinimized on both (xdg-open has no use for it).
std::string DocumentationAddress();  // host + "/oss/Zelkarin/"
std::string HomeAddress();           // host
std::string OpenerProgram();
Launch OpenAddress(const std::string& address);

/// "True" or "False".
std::string BoolText(bool value);

/// One output line: label, TAB, value, CR LF.
std::string Line(std::string_view label, std::string_view value);

/// A value that a command writes into the text box (a name, a path, an error
/// text that holds a path), with its control characters written as the
/// visible escapes of errlog::EscapeControls: CR as "\r", LF as "\n", a
/// backslash as "\\", other controls as "\xHH"; TAB stays. So a labelled line
/// is always one line, whatever the value holds. On Windows, whose names
/// hold no control character and whose paths are full of backslashes, a
/// value without a control character is shown as it is.
std::string Visible(std::string_view value);

/// "Error <number>: <description>", the text of a failure that reached the
/// edge of a command.
std::string FailureText(const platform::Failure& failure);

}  // namespace zelkarin
