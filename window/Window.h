/// \file
/// zelkarin::Window: what the program's commands need of a window, and all
/// they need. Each toolkit's frmZelkarin (window/qt/ on Qt Widgets,
/// window/win32/ on the Win32 API) implements it; the commands of
/// window/Commands.h are written once over it, so they hold no toolkit and
/// their tests run against a scripted window (testsupport/ScriptedWindow.h).
///
/// Every text is UTF-8. Texts of the text box have CR LF line ends, whatever
/// the control keeps inside. Everything runs on the window's one thread;
/// while a command yields (platform::DoEvents()), any other member may be
/// called from another command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/api/FileSystem.h"

namespace zelkarin {

/// The menu items, one per Click handler of frmZelkarin.
enum class Item {
  FileExit,      // mnuFile_Exit
  GetFile,       // mnupFileSystemObject_GetFile
  GetFolder,     // mnupFileSystemObject_GetFolder
  FileExists,    // mnupFileSystemObject_FileExists
  FolderExists,  // mnupFileSystemObject_FolderExists
  CreateFolder,  // mnupFileSystemObject_CreateFolder
  ReadFile,      // mnupTextStream_ReadFile
  WriteFile,     // mnupTextStream_WriteFile
  OnlineDoc,     // mnuHelp_OnlineDoc
  Qex,           // mnuHelp_Qex
};

/// The show mode of a launched program's window: 2, shown minimised and
/// activated (SW_SHOWMINIMIZED).
inline constexpr int kShowMinimized = 2;

/// A process to start: the program (found as the system finds a command),
/// its arguments, and the show mode of its window. CommandLine() is the
/// program, then each argument after one blank, unquoted: on Windows exactly
/// the line to hand to CreateProcessW ("explorer https://..."); on POSIX
/// systems the program is started with `arguments` as its argv, no shell.
struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  int showMode = kShowMinimized;
  std::string CommandLine() const;
  bool operator==(const Launch&) const = default;
};

class Window {
 public:
  virtual ~Window() = default;

  // --- The text box txtMain ---------------------------------------------

  /// Replaces the whole content by `text`.
  virtual void SetText(std::string_view text) = 0;
  /// Appends `text` at the end, at a cost that does not grow with what the
  /// box holds already.
  virtual void AppendText(std::string_view text) = 0;
  /// Read File's text: appends `piece` at the end, then CR LF when
  /// `endsLine`. A long line of the file comes as several pieces (each at
  /// most kPieceBytes of window/Commands.h, cut between two characters, and
  /// after a blank where one is near), with platform::DoEvents() between
  /// two of them and no other call of Read File in between; the line's last
  /// piece has `endsLine`. The window may hold the text back for a while (to
  /// lay it out in batches), as long as every other member, and whatever
  /// runs in a pass of its event loop, finds it in the box.
  virtual void AppendReadText(std::string_view piece, bool endsLine) = 0;

  // --- Menus and caption --------------------------------------------------

  /// The caption of `item` as it reads now.
  virtual std::string Caption(Item item) = 0;
  /// Whether `item` is enabled now.
  virtual bool IsEnabled(Item item) = 0;
  /// Sets the window's caption.
  virtual void SetCaption(std::string_view caption) = 0;

  // --- Dialogs ------------------------------------------------------------

  /// The modal text-input dialog: `prompt`, `title`, `defaultText` filled in
  /// (and selected). Returns the confirmed text unchanged, or "" on Cancel.
  /// No length limit.
  virtual std::string InputBox(const std::string& prompt, const std::string& title,
                               const std::string& defaultText) = 0;
  /// The modal message box: `text`, the critical icon, one OK button,
  /// `title`; returns when the user closed it. The commands show none once
  /// IsClosing() is true.
  virtual void MsgBoxCritical(const std::string& text, const std::string& title) = 0;

  // --- The rest -----------------------------------------------------------

  /// Starts the process, does not wait for it. True when it was started;
  /// the commands ignore the answer.
  virtual bool Start(const Launch& launch) = 0;
  /// True from the moment the window is being closed (the close box, Exit,
  /// a termination request): a command that yields stops at its next pass.
  virtual bool IsClosing() = 0;
  /// The platform's general date text for the user's regional settings:
  /// the short date, a blank and the time; a value at exactly local
  /// midnight gives the date alone.
  virtual std::string DateText(platform::DateTime value) = 0;
};

}  // namespace zelkarin
