/// \file
/// frmZelkarin on the Win32 API: the program's one window on Windows. A text
/// box, txtMain (a TextView, window/win32/TextView.h), under the menu bar of
/// the resource script (Zelkarin.rc), whose items run the shared commands of
/// window/Commands.h. It implements zelkarin::Window, the one interface those
/// commands talk to; its dialogs, launches, version information and dates go
/// through its services (window/win32/Services.h).
///
/// Everything runs on the thread that made the window. Read File and the
/// folder-chain walk yield through platform::DoEvents(), which the window
/// answers with a PeekMessageW pump (InstallEventPump). WM_CLOSE (the close
/// box, Exit) sets IsClosing(), destroys the window and posts WM_QUIT with
/// status 0; a command that is yielding then stops at its next pass, and
/// nothing shows the window again.
#pragma once

#include <string>

#include "window/Commands.h"
#include "window/Layout.h"
#include "window/ReadPacing.h"
#include "window/Window.h"
#include "window/win32/Services.h"
#include "window/win32/TextView.h"
#include "window/win32/WinWindowApi.h"

class frmZelkarin final : public zelkarin::Window {
 public:
  /// Registers the window class (once per process) and makes the window,
  /// hidden, with its menu bar and an empty text box, sized to a client area
  /// of 12750 x 6285 twips at the DPI of the monitor it is on. Its commands
  /// use the facade in `fs` (Load makes it there); it asks the user and the
  /// system through `services`. The holder and the services must outlive the
  /// window. The first form is the program's: modZelkarin::goFS and
  /// zelkarin::win32::SystemServices().
  explicit frmZelkarin(HINSTANCE instance);
  frmZelkarin(HINSTANCE instance, zelkarin::Facade& fs, const zelkarin::win32::Services& services);
  ~frmZelkarin() override;
  frmZelkarin(const frmZelkarin&) = delete;
  frmZelkarin& operator=(const frmZelkarin&) = delete;

  /// Load: zelkarin::FormLoad with the product name and file description
  /// that the version service reads (the program's version information).
  /// False when the facade could not be made (Load has told the user why).
  bool Form_Load();
  /// Shows the window (the first Form_Resize runs with it).
  void Show(int showCommand);
  /// Installs this window's pump as platform::DoEvents()'s handler, and
  /// removes it when destroyed.
  void InstallEventPump();

  /// The window and the text box (null once the window is destroyed).
  HWND Handle() const noexcept { return hwnd_; }
  HWND TextBox() const noexcept { return txtMain; }

  /// Public function of the form, as in the Qt window.
  std::string GetCurrDirFristFile();

  /// zelkarin::Window.
  void SetText(std::string_view text) override;
  void AppendText(std::string_view text) override;
  void AppendReadText(std::string_view piece, bool endsLine) override;
  std::string Caption(zelkarin::Item item) override;
  bool IsEnabled(zelkarin::Item item) override;
  void SetCaption(std::string_view caption) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  void MsgBoxCritical(const std::string& text, const std::string& title) override;
  bool Start(const zelkarin::Launch& launch) override;
  bool IsClosing() override { return closing_; }
  std::string DateText(platform::DateTime value) override;

  /// The window's DPI (the monitor's; 96 when the system cannot tell).
  UINT Dpi() const;

  /// The command identifier of a menu item (resource.h) and back.
  static UINT CommandId(zelkarin::Item item);

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  void Form_Resize();
  void OnCommand(UINT id);
  void RunCommand(UINT id);

  void mnuFile_Exit_Click();
  void mnupFileSystemObject_GetFile_Click();
  void mnupFileSystemObject_GetFolder_Click();
  void mnupFileSystemObject_FileExists_Click();
  void mnupFileSystemObject_FolderExists_Click();
  void mnupFileSystemObject_CreateFolder_Click();
  void mnupTextStream_ReadFile_Click();
  void mnupTextStream_WriteFile_Click();
  void mnuHelp_OnlineDoc_Click();
  void mnuHelp_Qex_Click();

  /// One pass of the message loop, as platform::DoEvents() runs it, paced as
  /// every window's pump is (window/ReadPacing.h): Read File's batch goes
  /// into the box, then every pending message is dispatched. A WM_QUIT is
  /// posted again for the outer loop.
  void Pump();
  /// Puts Read File's batch into the box (window/ReadPacing.h): when it is
  /// full, before anything else reads or changes the box, before every pass
  /// of the message loop and when a command ends.
  void FlushText();
  void TakeFocusBack();
  void SetBoxFont();

  HINSTANCE instance_;
  zelkarin::Facade& fs_;
  zelkarin::win32::Services services_;
  HWND hwnd_ = nullptr;
  HWND txtMain = nullptr;
  zelkarin::win32::TextView* box_ = nullptr;  // txtMain's view
  HFONT font_ = nullptr;
  bool closing_ = false;
  bool pumpInstalled_ = false;
  zelkarin::PassPacer pacer_;
  zelkarin::ReadBatch batch_;
  bool inPiece_ = false;     // the last piece handed over did not end its line
  std::wstring readBuffer_;  // AppendReadText's, kept for its capacity
};
