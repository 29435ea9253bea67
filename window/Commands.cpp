#include "window/Commands.h"

#include <memory>

#include "fsobj/pFileSystemObject.h"
#include "platform/api/Failure.h"
#include "platform/host/AppInfo.h"
#include "platform/host/EventPump.h"
#include "window/Texts.h"

namespace zelkarin {
namespace {

// The facade in its holder; before Load there is none
// (err::kObjectNotSet).
pFileSystemObject& Use(Facade& fs) {
  if (!fs) platform::Raise(platform::err::kObjectNotSet);
  return *fs;
}

template <class Wrapper>
bool Ready(const std::shared_ptr<Wrapper>& w) {
  return w && w->IsObjReady();
}

// A closed window stays closed: nothing more is shown over it.
void Tell(Window& window, const std::string& text, const std::string& title) {
  if (!window.IsClosing()) window.MsgBoxCritical(text, title);
}

// The edge of every command: a failure that leaves `body` is told in a
// critical box titled with the item's caption, and the program goes on.
template <class Body>
void AtTheEdge(Window& window, Item item, Body body) noexcept {
  try {
    body();
    return;
  } catch (...) {
    try {
      const platform::Failure failure = platform::CurrentFailure();
      Tell(window, FailureText(failure), window.Caption(item));
    } catch (...) {
      // Nothing is left to tell the user with; the program goes on.
    }
  }
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// --- Load -----------------------------------------------------------------

bool FormLoad(Window& window, Facade& facade, const VersionInfo& version) {
  try {
    auto fs = std::make_unique<pFileSystemObject>();
    const std::string folder = platform::AppPath();
    const std::string title = platform::AppTitle();
    fs->InitLog(folder, title);
    facade = std::move(fs);
  } catch (...) {
    try {
      window.MsgBoxCritical(FailureText(platform::CurrentFailure()), std::string(kDesignCaption));
    } catch (...) {
    }
    return false;
  }
  window.SetCaption(version.productName + version.fileDescription);
  return true;
}

// --- File and folder commands ----------------------------------------------

std::string GetCurrDirFristFile(Facade& fs) {
  const auto folder = Use(fs).GetFolder(platform::AppPath());
  std::string result;
  if (Ready(folder)) {
    const auto files = folder->Files();
    if (files) {
      for (const platform::Ref<platform::File>& item : *files) {
        pFile file;
        file.Obj = item;
        result = file.Path();
        break;
      }
    }
  }
  return result;
}

void GetFile(Window& window, Facade& fs) {
  AtTheEdge(window, Item::GetFile, [&] {
    const std::string title = window.Caption(Item::GetFile);
    const std::string path =
        window.InputBox(std::string(kFilePrompt), title, GetCurrDirFristFile(fs));
    const auto oFile = Use(fs).GetFile(path);
    if (!Ready(oFile)) {
      Tell(window, "oFile.IsObjReady = " + BoolText(Ready(oFile)), window.Caption(Item::GetFile));
      return;
    }
    window.SetText(Line("DateCreated:", window.DateText(oFile->DateCreated())));
    window.AppendText(Line("DateLastModified:", window.DateText(oFile->DateLastModified())));
    window.AppendText(Line("Name:", Visible(oFile->Name())));
    window.AppendText(Line("Path:", Visible(oFile->Path())));
  });
}

void GetFolder(Window& window, Facade& fs) {
  AtTheEdge(window, Item::GetFolder, [&] {
    const std::string title = window.Caption(Item::GetFolder);
    const std::string path =
        window.InputBox(std::string(kFolderPrompt), title, platform::AppPath());
    const auto oFolder = Use(fs).GetFolder(path);
    if (!Ready(oFolder)) {
      Tell(window, "oFolder.IsObjReady = " + BoolText(Ready(oFolder)),
           window.Caption(Item::GetFolder));
      return;
    }
    window.SetText(Line("DateCreated:", window.DateText(oFolder->DateCreated())));
    window.AppendText(Line("DateLastModified:", window.DateText(oFolder->DateLastModified())));
    window.AppendText(Line("Name:", Visible(oFolder->Name())));
    window.AppendText(Line("IsRootFolder:", BoolText(oFolder->IsRootFolder())));
  });
}

void FileExists(Window& window, Facade& fs) {
  AtTheEdge(window, Item::FileExists, [&] {
    const std::string title = window.Caption(Item::FileExists);
    const std::string path =
        window.InputBox(std::string(kFilePrompt), title, GetCurrDirFristFile(fs));
    window.SetText(Line("FileExists:", BoolText(Use(fs).FileExists(path))));
  });
}

void FolderExists(Window& window, Facade& fs) {
  AtTheEdge(window, Item::FolderExists, [&] {
    const std::string title = window.Caption(Item::FolderExists);
    const std::string path =
        window.InputBox(std::string(kFolderPrompt), title, platform::AppPath());
    window.SetText(Line("FolderExists:", BoolText(Use(fs).FolderExists(path))));
  });
}

// --- Folder creation and text file commands --------------------------------

void CreateFolder(Window& window, Facade& fs) {
  AtTheEdge(window, Item::CreateFolder, [&] {
    const std::string title = window.Caption(Item::CreateFolder);
    const std::string path =
        window.InputBox(std::string(kFolderPrompt), title, CreateFolderDefault());
    Use(fs).CreateFolder(path);  // the folder itself is not used
    window.SetText("CreateFolder:\t");
    // The chain walk yields, so another command may have changed LastErr.
    const std::string err = Use(fs).LastErr();
    window.AppendText((err.empty() ? std::string("OK") : Visible(err)) + "\r\n");
  });
}

std::size_t PieceEnd(std::string_view line, std::size_t from) {
  // After a blank near the end of the piece, where the box may wrap anyway,
  // so that a join does not cut a word; otherwise at the last character
  // boundary.
  constexpr std::size_t kLookBack = 256;
  const std::size_t to = from + kPieceBytes;
  for (std::size_t i = to; i > to - kLookBack; --i)
    if (line[i - 1] == ' ' || line[i - 1] == '\t') return i;
  std::size_t end = to;
  while (end > from + 1 && IsContinuation(static_cast<unsigned char>(line[end]))) --end;
  return end;
}

namespace {

// Hands one line of the file to the window, in pieces when it is long, with
// a pass of the event loop between two pieces. False when the window closed
// in between (the rest of the line is not handed over).
bool HandOver(Window& window, std::string_view line) {
  std::size_t from = 0;
  while (line.size() - from > kPieceBytes) {
    const std::size_t to = PieceEnd(line, from);
    window.AppendReadText(line.substr(from, to - from), false);
    from = to;
    platform::DoEvents();
    if (window.IsClosing()) return false;
  }
  window.AppendReadText(line.substr(from), true);
  return true;
}

}  // namespace

void ReadFile(Window& window, Facade& fs) {
  AtTheEdge(window, Item::ReadFile, [&] {
    const std::string title = window.Caption(Item::ReadFile);
    const std::string path = window.InputBox(std::string(kFilePrompt), title, ReadFileDefault());
    const auto stream = Use(fs).OpenTextFile(path, platform::iomode::kForReading, true);
    if (!Use(fs).LastErr().empty()) {
      Tell(window, Use(fs).LastErr(), window.Caption(Item::ReadFile));
      return;
    }
    // A failed end test or read answers "not at the end" and "": its LastErr
    // is the only way out of the loop then. The file's own lines are shown
    // as they are (not escaped): whoever wrote the file chose every line.
    std::string readErr;
    for (;;) {
      const bool atEnd = stream->AtEndOfStream();
      if (!stream->LastErr().empty()) {
        readErr = stream->LastErr();
        break;
      }
      if (atEnd) break;
      const std::string line = stream->ReadLine();
      if (!stream->LastErr().empty()) {
        readErr = stream->LastErr();
        break;
      }
      if (!HandOver(window, line)) break;
      platform::DoEvents();
      if (window.IsClosing()) break;
    }
    stream->CloseObj();
    if (!readErr.empty()) Tell(window, readErr, window.Caption(Item::ReadFile));
  });
}

void WriteFile(Window& window, Facade& fs) {
  AtTheEdge(window, Item::WriteFile, [&] {
    const std::string title = window.Caption(Item::WriteFile);
    const std::string path = window.InputBox(std::string(kFilePrompt), title, WriteFileDefault());
    const auto stream = Use(fs).OpenTextFile(path, platform::iomode::kForWriting, true);
    if (!Use(fs).LastErr().empty()) {
      Tell(window, Use(fs).LastErr(), window.Caption(Item::WriteFile));
      return;
    }
    // Each write is checked, and CloseObj is called even after one failed;
    // the first failure is told instead of the success text.
    std::string firstErr;
    const auto note = [&firstErr](const std::string& err) {
      if (firstErr.empty()) firstErr = err;
    };
    stream->WriteLine("WriteLine");
    note(stream->LastErr());
    stream->WriteBlankLines(2);
    note(stream->LastErr());
    stream->WriteStr("WriteStr");
    note(stream->LastErr());
    try {
      stream->CloseObj();
    } catch (...) {
      note(platform::CurrentFailure().Description());
    }
    if (!firstErr.empty()) {
      Tell(window, firstErr, window.Caption(Item::WriteFile));
      return;
    }
    window.SetText(BoolText(window.IsEnabled(Item::WriteFile)) + ":" + Visible(path) + " OK");
  });
}

// --- Help -------------------------------------------------------------------

void OnlineDoc(Window& window) {
  AtTheEdge(window, Item::OnlineDoc, [&] {
    // A launch that fails changes nothing: there is nothing the user could do.
    (void)window.Start(OpenAddress(DocumentationAddress()));
  });
}

void Qex(Window& window) {
  AtTheEdge(window, Item::Qex, [&] { (void)window.Start(OpenAddress(HomeAddress())); });
}

}  // namespace zelkarin
