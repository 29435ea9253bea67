/// \file
/// The Windows window's services: what it asks the user and the system
/// through, as the Qt window does (window/qt/Services.h): a modal text-input
/// dialog and a modal message box, the launch of a process, and, for Load
/// and the dates the commands show, the version information of the program
/// and the system's date text (window/Services.h). The window holds them by
/// interface, so that tests can script the user's answers and record what
/// would have been launched; the System ones below are the program's.
#pragma once

#include <string>
#include <string_view>

#include "window/Services.h"
#include "window/Window.h"
#include "window/win32/WinWindowApi.h"

namespace zelkarin::win32 {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  /// Shows a modal text-input dialog over `owner` with `prompt`, `title` and
  /// `defaultText` filled in (and selected), no length limit. Returns the
  /// text the user confirmed, unchanged, or "" when the user cancelled.
  virtual std::string InputBox(HWND owner, const std::string& prompt, const std::string& title,
                               const std::string& defaultText) = 0;
  /// Shows a modal message box over `owner` with `text`, `icon`, one OK
  /// button and `title`, and returns when the user closed it.
  virtual void MsgBox(HWND owner, const std::string& text, MsgIcon icon,
                      const std::string& title) = 0;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  /// Starts the process and returns without waiting for it. True when it
  /// was started.
  virtual bool Start(const Launch& launch) = 0;
};

/// The services a window is made with; used, not owned: they must outlive
/// the window.
struct Services {
  Dialogs& dialogs;
  Launcher& launcher;
  VersionReader& version;
  DateFormat& dates;
};

/// The input dialog of the resource script (IDD_INPUTBOX of the owner's
/// module), centred on its owner, and MessageBoxW made wide enough for its
/// whole title and centred on its owner.
class SystemDialogs final : public Dialogs {
 public:
  std::string InputBox(HWND owner, const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  void MsgBox(HWND owner, const std::string& text, MsgIcon icon, const std::string& title) override;
};

/// StartProcess.
class SystemLauncher final : public Launcher {
 public:
  bool Start(const Launch& launch) override { return StartProcess(launch); }
  static bool StartProcess(const Launch& launch);
};

/// VersionInfoOfModule.
class ModuleVersion final : public VersionReader {
 public:
  VersionInfo Read() override;
};

/// The platform's general date text for the user's regional settings
/// (GetDateFormatEx's short date, a blank, GetTimeFormatEx's time, in local
/// time); a value at exactly local midnight gives the date alone; "" for a
/// value before 1601.
class SystemDates final : public DateFormat {
 public:
  std::string DateText(platform::DateTime value) override;
};

/// The program's services: one instance of each System class.
Services SystemServices();

}  // namespace zelkarin::win32

/// The product name and file description of the version information of the
/// module that holds this code (GetFileVersionInfoW, VerQueryValueW); empty
/// texts where the resource has none.
struct WinVersionInfo {
  std::string productName;
  std::string fileDescription;
};
WinVersionInfo VersionInfoOfModule();

/// The full path of `program` in the Windows folder (GetWindowsDirectoryW) or
/// else in the system folder, ".exe" added to a name without an extension:
/// "explorer" gives "C:\\Windows\\explorer.exe". Empty when neither folder
/// holds it, and for a name with a folder or a drive in it. No other folder
/// is searched: not the program's, not the current one, not PATH.
std::wstring SystemProgramPath(std::string_view program);

/// CreateProcessW of the program that SystemProgramPath finds for
/// launch.program, by its full path, with the command line
/// launch.CommandLine() and launch.showMode as the show mode of its window,
/// no handles inherited; does not wait. True when the process was started;
/// false when the program is not in those folders or did not start.
bool StartProcess(const zelkarin::Launch& launch);
/// The same with `creationFlags` for CreateProcessW; when `started` is given
/// it receives the process's handles and ids (the caller closes the handles).
bool StartProcessWith(const zelkarin::Launch& launch, DWORD creationFlags,
                      PROCESS_INFORMATION* started);
