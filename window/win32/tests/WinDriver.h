/// \file
/// What the Windows window's tests drive it with: a thread that plays the
/// user (finds the input dialog or the message box of the window's thread,
/// reads it, fills it in, presses its buttons), a thread that measures how
/// long the window takes to answer, and the helpers they share.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "window/win32/WinWindowApi.h"

namespace zk_win_test {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::wstring TextOf(HWND hwnd);

/// A visible dialog (class #32770) of thread `thread` with the caption
/// `title`, waited for up to `timeout`; null when none came.
HWND WaitForDialog(DWORD thread, const std::wstring& title,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
/// Whether thread `thread` shows any dialog now.
bool AnyDialog(DWORD thread);

/// What the user saw of an input dialog.
struct SeenInput {
  bool found = false;
  std::wstring prompt;
  std::wstring text;   // the initial text
  DWORD selStart = 0;  // its selection
  DWORD selEnd = 0;
  LRESULT limit = 0;       // EM_GETLIMITTEXT
  std::wstring confirmed;  // the text when OK was pressed
};

/// What the user saw of a message box.
struct SeenMessage {
  bool found = false;
  std::wstring text;
  bool hasIcon = false;
  int buttons = 0;
};

/// The user, on a thread of its own, answering one dialog of `thread`:
/// waits for the dialog titled `title`, reads it, and then runs `act` on it
/// (in the user's thread).
class User {
 public:
  User(DWORD thread, std::wstring title, std::function<void(HWND)> act);
  ~User();
  User(const User&) = delete;
  User& operator=(const User&) = delete;
  bool Found();
  HWND Dialog() const { return dialog_; }

 private:
  std::thread worker_;
  std::atomic<HWND> dialog_{nullptr};
};

/// Reads an input dialog; replaces its text as a paste does (EM_REPLACESEL
/// over everything, so the length limit counts) and presses OK, or presses
/// Cancel when `answer` is null.
void AnswerInput(HWND dialog, const std::wstring* answer, SeenInput& seen);
/// Reads a message box and presses its OK button.
void CloseMessage(HWND dialog, SeenMessage& seen);

/// Measures, from a thread of its own, how long `window` takes to answer a
/// sent message (SendMessageTimeoutW of WM_NULL, one after another) until
/// Stop(); the longest wait is the window's longest stall.
class StallProbe {
 public:
  explicit StallProbe(HWND window);
  ~StallProbe() { Stop(); }
  StallProbe(const StallProbe&) = delete;
  StallProbe& operator=(const StallProbe&) = delete;
  void Stop();
  double LongestMs() const { return longest_; }
  int Answers() const { return answers_; }

 private:
  HWND window_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  double longest_ = 0;
  int answers_ = 0;
  std::thread worker_;
};

}  // namespace zk_win_test
