#include "window/win32/tests/WinDriver.h"

#include "window/win32/resource.h"

namespace zk_win_test {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring TextOf(HWND hwnd) {
  const auto n = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const auto got = SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(n + 1),
                                reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

namespace {

struct Search {
  // Null accepts a dialog with any caption, as AnyDialog needs.
  const std::wstring* title;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  // TRUE continues the enumeration; FALSE below ends it at the first match.
  if (std::wstring(cls) != L"#32770" || !IsWindowVisible(hwnd)) return TRUE;
  if (search->title && TextOf(hwnd) != *search->title) return TRUE;
  search->found = hwnd;
  return FALSE;
}

}  // namespace

HWND WaitForDialog(DWORD thread, const std::wstring& title, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // Looks before checking the time, so even a zero timeout gets one search.
  do {
    Search search{&title, nullptr};
    EnumThreadWindows(thread, &FindDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(10);
  } while (std::chrono::steady_clock::now() < until);
  return nullptr;
}

bool AnyDialog(DWORD thread) {
  Search search{nullptr, nullptr};
  EnumThreadWindows(thread, &FindDialog, reinterpret_cast<LPARAM>(&search));
  return search.found != nullptr;
}

User::User(DWORD thread, std::wstring title, std::function<void(HWND)> act)
    : worker_([this, thread, title = std::move(title), act = std::move(act)] {
        HWND dialog = WaitForDialog(thread, title);
        dialog_ = dialog;
        if (dialog && act) act(dialog);
      }) {}

User::~User() {
  if (worker_.joinable()) worker_.join();
}

bool User::Found() {
  // Joining first means the callback has finished too, so what it recorded can be read once this
  // returns.
  if (worker_.joinable()) worker_.join();
  return dialog_ != nullptr;
}

void AnswerInput(HWND dialog, const std::wstring* answer, SeenInput& seen) {
  seen.found = true;
  seen.prompt = TextOf(GetDlgItem(dialog, IDC_INPUT_PROMPT));
  HWND edit = GetDlgItem(dialog, IDC_INPUT_TEXT);
  seen.text = TextOf(edit);
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&seen.selStart),
               reinterpret_cast<LPARAM>(&seen.selEnd));
  seen.limit = SendMessageW(edit, EM_GETLIMITTEXT, 0, 0);
  if (!answer) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    return;
  }
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(answer->c_str()));
  seen.confirmed = TextOf(edit);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

namespace {

struct MessageParts {
  SeenMessage* seen;
};

BOOL CALLBACK ReadPart(HWND child, LPARAM param) {
  auto* seen = reinterpret_cast<SeenMessage*>(param);
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  const std::wstring name(cls);
  if (name == L"Static") {
    // The static type is a value in the masked bits, not a flag, so it is compared whole.
    if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      seen->hasIcon = true;
    } else {
      const std::wstring text = TextOf(child);
      if (!text.empty()) seen->text += text;
    }
  } else if (name == L"Button" && IsWindowVisible(child)) {
    ++seen->buttons;
  }
  return TRUE;
}

}  // namespace

void CloseMessage(HWND dialog, SeenMessage& seen) {
  seen.found = true;
  EnumChildWindows(dialog, &ReadPart, reinterpret_cast<LPARAM>(&seen));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

StallProbe::StallProbe(HWND window)
    : window_(window), worker_([this] {
        while (!stop_) {
          const auto start = std::chrono::steady_clock::now();
          DWORD_PTR result = 0;
          const LRESULT ok =
              SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
          const double ms =
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
          if (!ok) {
            // Gone, or 30 s without an answer: a stall that long counts.
            if (IsWindow(window_) && ms > longest_) longest_ = ms;
            break;
          }
          if (ms > longest_) longest_ = ms;
          ++answers_;
          Sleep(1);
        }
        done_ = true;
      }) {}

void StallProbe::Stop() {
  stop_ = true;
  // The probe may be waiting for this thread's answer: answer until it ends.
  while (!done_) {
    MSG msg;
    // Peeking lets the system deliver pending sent messages, and PM_NOREMOVE leaves posted ones
    // queued. Joining without this could block until the probe's 30 s timeout.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE)) {
    }
    Sleep(1);
  }
  // The counters are plain fields, so they are settled only after this join. A second Stop, from
  // the destructor, finds nothing left to join.
  if (worker_.joinable()) worker_.join();
}

}  // namespace zk_win_test
