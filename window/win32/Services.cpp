// The Windows window's services on the Win32 API.
#include "window/win32/Services.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "window/win32/WinText.h"
#include "window/win32/resource.h"

using zelkarin::win32::BoxWide;
using zelkarin::win32::DpiOfWindow;
using zelkarin::win32::Utf8Of;
using zelkarin::win32::WindowTextOf;

namespace {

// --- Dialogs on their window -------------------------------------------------

// Moves `dialog` (its size kept, or `width` wide when given) so that its
// centre is the centre of `owner`, kept inside the work area of the monitor
// the owner is on.
void CentreOn(HWND dialog, HWND owner, int width = 0) {
  RECT box{};
  RECT on{};
  if (!GetWindowRect(dialog, &box) || !owner || !GetWindowRect(owner, &on)) return;
  const int w = width > 0 ? width : box.right - box.left;
  const int h = box.bottom - box.top;
  int x = on.left + ((on.right - on.left) - w) / 2;
  int y = on.top + ((on.bottom - on.top) - h) / 2;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - w));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - h));
  }
  SetWindowPos(dialog, nullptr, x, y, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE | (width > 0 ? 0 : SWP_NOSIZE));
}

// The message box of MsgBoxCritical, as the system lays it out, made wide
// enough for its whole title (the system sizes it by its text and buttons
// alone, so a short text under a title of a few words showed "R... le")
// and centred on its window. Found by a CBT hook of the calling thread
// while MessageBoxW runs.
struct MessageBoxFit {
  HWND owner = nullptr;
  HHOOK hook = nullptr;
  bool done = false;
};
thread_local MessageBoxFit* tMessageBoxFit = nullptr;

int TitleRoom(HWND box, const std::wstring& title, UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
  HDC dc = GetDC(box);
  if (!dc) return 0;
  const int systemDpi = GetDeviceCaps(dc, LOGPIXELSY);
  metrics.lfCaptionFont.lfHeight =
      MulDiv(metrics.lfCaptionFont.lfHeight, static_cast<int>(dpi), systemDpi);
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE text{};
  GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &text);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(box, dc);
  // The title, a third more for a window manager's own caption font, the
  // caption's icon and three buttons, the frame and some air.
  const int scale = static_cast<int>(dpi);
  return text.cx + text.cx / 3 +
         MulDiv(GetSystemMetrics(SM_CXSMICON) + 3 * GetSystemMetrics(SM_CXSIZE) + 48, scale, 96) +
         2 * GetSystemMetrics(SM_CXFRAME);
}

void FitMessageBoxNow(HWND box, HWND owner) {
  RECT rect{};
  GetWindowRect(box, &rect);
  const int width = rect.right - rect.left;
  const int want = TitleRoom(box, WindowTextOf(box), DpiOfWindow(owner));
  if (want > width) {
    // The buttons move with the middle of the box; the text and icon stay.
    const int shift = (want - width) / 2;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t kind[16] = {};
      GetClassNameW(child, kind, 16);
      if (CompareStringOrdinal(kind, -1, L"Button", -1, TRUE) != CSTR_EQUAL) continue;
      RECT button{};
      GetWindowRect(child, &button);
      MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&button), 2);
      SetWindowPos(child, nullptr, button.left + shift, button.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  CentreOn(box, owner, std::max(want, width));
}

// The message box's own procedure runs first: it lays the box out in
// WM_INITDIALOG, which is then made to fit.
LRESULT CALLBACK MessageBoxSubclass(HWND box, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR owner) {
  if (msg == WM_INITDIALOG) {
    const LRESULT result = DefSubclassProc(box, msg, wParam, lParam);
    FitMessageBoxNow(box, reinterpret_cast<HWND>(owner));
    RemoveWindowSubclass(box, &MessageBoxSubclass, id);
    return result;
  }
  return DefSubclassProc(box, msg, wParam, lParam);
}

LRESULT CALLBACK FitMessageBox(int code, WPARAM wParam, LPARAM lParam) {
  MessageBoxFit* fit = tMessageBoxFit;
  if (!fit) return 0;
  if (code == HCBT_CREATEWND && !fit->done) {
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t cls[16] = {};
    GetClassNameW(box, cls, 16);
    if (std::wstring_view(cls) == L"#32770") {
      fit->done = true;
      SetWindowSubclass(box, &MessageBoxSubclass, 1, reinterpret_cast<DWORD_PTR>(fit->owner));
    }
  }
  return CallNextHookEx(fit->hook, code, wParam, lParam);
}

struct InputBoxState {
  std::wstring prompt;
  std::wstring title;
  std::wstring text;
};

INT_PTR CALLBACK InputBoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<InputBoxState*>(lParam);
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      SetWindowTextW(dlg, state->title.c_str());
      SetDlgItemTextW(dlg, IDC_INPUT_PROMPT, state->prompt.c_str());
      HWND edit = GetDlgItem(dlg, IDC_INPUT_TEXT);
      // No length limit: 0 lifts it to the largest the control takes.
      SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
      SetWindowTextW(edit, state->text.c_str());
      SendMessageW(edit, EM_SETSEL, 0, -1);
      CentreOn(dlg, GetWindow(dlg, GW_OWNER));
      SetFocus(edit);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<InputBoxState*>(GetWindowLongPtrW(dlg, DWLP_USER));
      switch (LOWORD(wParam)) {
        case IDOK:
          state->text = WindowTextOf(GetDlgItem(dlg, IDC_INPUT_TEXT));
          EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          state->text.clear();
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// --- Dates ------------------------------------------------------------------

// 100-nanosecond ticks between 1601-01-01 (FILETIME) and 1970-01-01.
constexpr std::int64_t kEpochTicks = 116444736000000000LL;

}  // namespace

// --- Version information and the launch -----------------------------------

WinVersionInfo VersionInfoOfModule() {
  WinVersionInfo info;
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&VersionInfoOfModule), &self);
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return info;
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return info;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return info;
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation))
    return info;
  wchar_t prefix[64];
  wsprintfW(prefix, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
            translations[0].codePage);
  const auto value = [&](const wchar_t* name) {
    wchar_t* text = nullptr;
    UINT chars = 0;
    const std::wstring key = std::wstring(prefix) + name;
    if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &chars) ||
        !text)
      return std::string();
    // The count may include the terminating NUL.
    std::wstring_view view(text, chars);
    while (!view.empty() && view.back() == L'\0') view.remove_suffix(1);
    return Utf8Of(view);
  };
  info.productName = value(L"ProductName");
  info.fileDescription = value(L"FileDescription");
  return info;
}

namespace {

// The text a system function writes into a buffer of the size it is given,
// answering with its length, or with the size it needs when the buffer is
// too small; empty when it answers 0.
template <class Get>
std::wstring GrownText(Get get) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const auto n = static_cast<std::size_t>(get(text.data(), static_cast<DWORD>(text.size())));
    if (n == 0) return {};
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(n);
  }
}

}  // namespace

std::wstring SystemProgramPath(std::string_view program) {
  // A name only: a folder part (or a drive) would make SearchPathW look
  // relative to the current folder.
  if (program.empty() || program.find_first_of("\\/:") != std::string_view::npos) return {};
  const std::wstring windows =
      GrownText([](wchar_t* b, DWORD n) { return DWORD{GetWindowsDirectoryW(b, n)}; });
  const std::wstring system =
      GrownText([](wchar_t* b, DWORD n) { return DWORD{GetSystemDirectoryW(b, n)}; });
  // These two folders and no other, the Windows folder first; one the
  // system cannot tell leaves no empty entry in the list.
  const std::wstring folders =
      windows.empty() || system.empty() ? windows + system : windows + L";" + system;
  if (folders.empty()) return {};
  const std::wstring name = BoxWide(program);
  return GrownText([&](wchar_t* b, DWORD n) {
    return SearchPathW(folders.c_str(), name.c_str(), L".exe", n, b, nullptr);
  });
}

bool StartProcessWith(const zelkarin::Launch& launch, DWORD creationFlags,
                      PROCESS_INFORMATION* started) {
  // The program by its full path: with no application name, CreateProcessW
  // would look for it in the program's folder and the current folder first,
  // and run whatever lies there under that name.
  const std::wstring program = SystemProgramPath(launch.program);
  if (program.empty()) return false;
  std::wstring commandLine = BoxWide(launch.CommandLine());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(launch.showMode);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags,
                      nullptr, nullptr, &startup, &process))
    return false;
  if (started) {
    *started = process;
  } else {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return true;
}

bool StartProcess(const zelkarin::Launch& launch) { return StartProcessWith(launch, 0, nullptr); }

namespace zelkarin::win32 {

std::string SystemDialogs::InputBox(HWND owner, const std::string& prompt, const std::string& title,
                                    const std::string& defaultText) {
  InputBoxState state{BoxWide(prompt), BoxWide(title), BoxWide(defaultText)};
  // The dialog is a resource of the module that made the owner.
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  const INT_PTR answer = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_INPUTBOX), owner,
                                         &InputBoxProc, reinterpret_cast<LPARAM>(&state));
  return answer == IDOK ? Utf8Of(state.text) : std::string();
}

void SystemDialogs::MsgBox(HWND owner, const std::string& text, MsgIcon icon,
                           const std::string& title) {
  MessageBoxFit fit;
  fit.owner = owner;
  MessageBoxFit* outer = tMessageBoxFit;
  tMessageBoxFit = &fit;
  fit.hook = SetWindowsHookExW(WH_CBT, &FitMessageBox, nullptr, GetCurrentThreadId());
  MessageBoxW(owner, BoxWide(text).c_str(), BoxWide(title).c_str(),
              MB_OK | (icon == MsgIcon::Critical ? MB_ICONERROR : MB_ICONINFORMATION));
  if (fit.hook) UnhookWindowsHookEx(fit.hook);
  tMessageBoxFit = outer;
}

bool SystemLauncher::StartProcess(const Launch& launch) { return ::StartProcess(launch); }

VersionInfo ModuleVersion::Read() {
  const WinVersionInfo version = VersionInfoOfModule();
  return VersionInfo{version.productName, version.fileDescription};
}

std::string SystemDates::DateText(platform::DateTime value) {
  using namespace std::chrono;
  const std::int64_t ticks =
      duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(value.time_since_epoch())
          .count() +
      kEpochTicks;
  FILETIME utc{static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu),
               static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
  SYSTEMTIME utcTime{};
  SYSTEMTIME local{};
  if (ticks < 0 || !FileTimeToSystemTime(&utc, &utcTime) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local))
    return {};
  wchar_t date[128] = {};
  wchar_t time[128] = {};
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 128, nullptr);
  const bool midnight = local.wHour == 0 && local.wMinute == 0 && local.wSecond == 0 &&
                        local.wMilliseconds == 0 && ticks % 10000 == 0;
  if (midnight) return Utf8Of(date);
  GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &local, nullptr, time, 128);
  return Utf8Of(date) + " " + Utf8Of(time);
}

Services SystemServices() {
  static SystemDialogs dialogs;
  static SystemLauncher launcher;
  static ModuleVersion version;
  static SystemDates dates;
  return Services{dialogs, launcher, version, dates};
}

}  // namespace zelkarin::win32
