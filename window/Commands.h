/// \file
/// The program's commands, written once over zelkarin::Window: Load, the
/// seven commands of the pFileSystemObject and pTextStream menus,
/// GetCurrDirFristFile and the help items. Each frmZelkarin's Click handler
/// is one line that calls one of these.
///
/// The commands share one facade, the program's (modZelkarin::goFS), which
/// whoever makes the window passes in: each command that reaches the file
/// system takes the holder of that facade (Facade&), so that Load can make
/// the facade into it and a test can put another one in. No command throws: a failure that
/// leaves a command's body (a read of a file that went away, a failing
/// CloseObj, std::bad_alloc, ...) is shown in a critical message box,
/// "Error <number>: <description>", titled with the item's caption, unless
/// the window is closing, and the program goes on. What the command wrote
/// before the failure stays in the box.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "fsobj/pFileSystemObject.h"
#include "window/Window.h"

namespace zelkarin {

/// The holder of the facade the commands use; empty until Load.
using Facade = std::unique_ptr<pFileSystemObject>;

/// The version information that Load reads the caption from.
struct VersionInfo {
  std::string productName;
  std::string fileDescription;
};

/// The exit status of a program whose window could not be loaded.
inline constexpr int kLoadFailedStatus = 1;

/// Load, in order: makes a pFileSystemObject, reads the program's folder
/// (platform::AppPath()) and title (platform::AppTitle()), calls
/// InitLog(folder, title), stores the facade in `fs`, and sets the caption
/// to productName + fileDescription. When the facade cannot be made or
/// InitLog fails, shows "Error <number>: <description>" in a critical
/// message box titled kDesignCaption, leaves `fs` as it was and returns
/// false (the program then ends with kLoadFailedStatus).
bool FormLoad(Window& window, Facade& fs, const VersionInfo& version);

/// The full path of the first file (in the component's order) of the
/// program's folder, or "" when the folder is not obtained or holds no file.
/// Leaves the facade's LastErr as GetFolder set it. Unlike the commands, a
/// failure while reading the files or the path passes to the caller (an
/// empty `fs` is err::kObjectNotSet).
std::string GetCurrDirFristFile(Facade& fs);

/// The seven commands (their items' Click), over the facade in `fs`.
void GetFile(Window& window, Facade& fs);
void GetFolder(Window& window, Facade& fs);
void FileExists(Window& window, Facade& fs);
void FolderExists(Window& window, Facade& fs);
void CreateFolder(Window& window, Facade& fs);
void ReadFile(Window& window, Facade& fs);
void WriteFile(Window& window, Facade& fs);

/// The help items: Start of the opener with the documentation address or
/// the home-page address (window/Texts.h); the answer is ignored.
void OnlineDoc(Window& window);
void Qex(Window& window);

/// Read File hands a line longer than this many bytes to the window in
/// pieces of at most this many bytes, with a pass of the event loop between
/// two pieces (Window::AppendReadText).
inline constexpr std::size_t kPieceBytes = 16384;
/// Where the piece of `line` that starts at `from` ends, for a line longer
/// than from + kPieceBytes: after the last blank among the piece's last 256
/// bytes, else at the last character boundary at or before from +
/// kPieceBytes (never inside a UTF-8 sequence).
std::size_t PieceEnd(std::string_view line, std::size_t from);

}  // namespace zelkarin
