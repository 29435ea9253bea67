#include "window/win32/frmZelkarin.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/EventPump.h"
#include "window/Commands.h"
#include "window/Texts.h"
#include "window/modZelkarin.h"
#include "window/win32/resource.h"

namespace {

constexpr wchar_t kClassName[] = L"ZelkarinMainWindow";
constexpr UINT kDefaultDpi = 96;

// --- Texts ----------------------------------------------------------------
//
// The box takes any text the commands give it: Read File's lines are a
// file's own bytes, which need not be UTF-8. So these conversions never
// fail: a byte that is not UTF-8 becomes U+FFFD, and so does a NUL, which
// the control would take for the end of the text.

// Converts `text` into `wide`, which keeps its capacity: a UTF-8 byte gives
// at most one UTF-16 unit, so one pass into a buffer of the text's size.
void BoxWideInto(std::string_view text, std::wstring& wide) {
  wide.resize(text.size());
  const int n = text.empty()
                    ? 0
                    : MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                          wide.data(), static_cast<int>(text.size()));
  wide.resize(static_cast<std::size_t>(n));
  std::replace(wide.begin(), wide.end(), L'\0', L'\uFFFD');
}

std::wstring BoxWide(std::string_view text) {
  std::wstring wide;
  BoxWideInto(text, wide);
  return wide;
}

std::string Utf8Of(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr,
                      nullptr);
  return utf8;
}

std::wstring WindowTextOf(HWND hwnd) {
  if (!hwnd) return {};
  const int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// --- DPI ------------------------------------------------------------------
//
// The per-monitor functions exist from Windows 10 1607 on; they are looked
// up, so that the program also starts on older systems (system DPI there).

UINT DpiOfWindow(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow && hwnd) {
    const UINT dpi = getDpiForWindow(hwnd);
    if (dpi) return dpi;
  }
  HDC dc = GetDC(hwnd);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
  if (dc) ReleaseDC(hwnd, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

BOOL AdjustForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<AdjustFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust) return adjust(rect, style, menu, exStyle, dpi);
  return AdjustWindowRectEx(rect, style, menu, exStyle);
}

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
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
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
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                      &length) ||
      length < sizeof(Translation))
    return info;
  wchar_t prefix[64];
  wsprintfW(prefix, L"\\StringFileInfo\\%04x%04x\\", translations[0].language, translations[0].codePage);
  const auto value = [&](const wchar_t* name) {
    wchar_t* text = nullptr;
    UINT chars = 0;
    const std::wstring key = std::wstring(prefix) + name;
    if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &chars) || !text)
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

// --- The window -------------------------------------------------------------

frmZelkarin::frmZelkarin(HINSTANCE instance, Launcher launcher)
    : frmZelkarin(instance, modZelkarin::goFS, std::move(launcher)) {}

frmZelkarin::frmZelkarin(HINSTANCE instance, zelkarin::Facade& fs, Launcher launcher)
    : instance_(instance),
      fs_(fs),
      launcher_(launcher ? std::move(launcher) : Launcher(StartProcess)) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExW(instance_, kClassName, &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &frmZelkarin::WndProc;
    wc.hInstance = instance_;
    wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_ZELKARIN));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_ZELKARIN), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
  }
  HMENU menu = LoadMenuW(instance_, MAKEINTRESOURCEW(IDR_MAINMENU));
  const std::wstring caption = BoxWide(zelkarin::kDesignCaption);
  CreateWindowExW(0, kClassName, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, instance_, this);
  if (!hwnd_) return;

  // The client area in twips at the window's DPI, the menu bar and frame
  // around it.
  const UINT dpi = Dpi();
  RECT rect{0, 0, zelkarin::TwipsToPixels(zelkarin::kClientWidthTwips, dpi),
            zelkarin::TwipsToPixels(zelkarin::kClientHeightTwips, dpi)};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
  AdjustForDpi(&rect, style, TRUE, exStyle, dpi);
  SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The menu bar may take more than one row in a narrow monitor; the
  // client area is what counts.
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int wantHeight = zelkarin::TwipsToPixels(zelkarin::kClientHeightTwips, dpi);
  if (client.bottom != wantHeight) {
    GetWindowRect(hwnd_, &rect);
    SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top + wantHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

frmZelkarin::~frmZelkarin() {
  if (pumpInstalled_) platform::SetEventPump({});
  if (hwnd_) {
    closing_ = true;
    DestroyWindow(hwnd_);
  }
  if (font_) DeleteObject(font_);
}

void frmZelkarin::InstallEventPump() {
  platform::SetEventPump([this] { Pump(); });
  pumpInstalled_ = true;
}

bool frmZelkarin::Form_Load() {
  const WinVersionInfo version = VersionInfoOfModule();
  return zelkarin::FormLoad(*this, fs_, zelkarin::VersionInfo{version.productName, version.fileDescription});
}

void frmZelkarin::Show(int showCommand) {
  if (!hwnd_) return;
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  SetFocus(txtMain);
}

UINT frmZelkarin::Dpi() const { return DpiOfWindow(hwnd_); }

std::string frmZelkarin::GetCurrDirFristFile() { return zelkarin::GetCurrDirFristFile(fs_); }

UINT frmZelkarin::CommandId(zelkarin::Item item) { return IDM_FIRST + static_cast<UINT>(item); }

LRESULT CALLBACK frmZelkarin::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  frmZelkarin* self = nullptr;
  if (msg == WM_NCCREATE) {
    self = static_cast<frmZelkarin*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<frmZelkarin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

LRESULT frmZelkarin::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // Multi-line, wrapping at the box's width (no horizontal scroll bar),
      // a vertical scroll bar; no length limit. Placed by Form_Resize.
      zelkarin::win32::TextView::Register(instance_);
      txtMain = CreateWindowExW(WS_EX_CLIENTEDGE, zelkarin::win32::kTextViewClass, L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                                    ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                                0, 0, 0, 0, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_TXTMAIN)),
                                instance_, nullptr);
      box_ = zelkarin::win32::TextView::Of(txtMain);
      if (!box_) return -1;
      SendMessageW(txtMain, EM_SETLIMITTEXT, 0, 0);
      SetBoxFont();
      return 0;
    case WM_SIZE:
      Form_Resize();
      return 0;
    case WM_SETFOCUS:
      if (txtMain) SetFocus(txtMain);
      return 0;
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetBoxFont();
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_COMMAND:
      if (lParam == 0 && HIWORD(wParam) == 0) OnCommand(LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      // The close box and Exit: the program ends; a command that yields
      // stops at its next pass.
      closing_ = true;
      DestroyWindow(hwnd_);
      return 0;
    case WM_ENDSESSION:
      // The session ends: the system ends the program after this; a read in
      // progress stops first.
      if (wParam) closing_ = true;
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      txtMain = nullptr;
      box_ = nullptr;
      closing_ = true;
      return DefWindowProcW(nullptr, msg, wParam, lParam);
    default:
      return DefWindowProcW(hwnd_, msg, wParam, lParam);
  }
}

void frmZelkarin::SetBoxFont() {
  // The system's message font at the window's DPI.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
  HDC dc = GetDC(nullptr);
  const int systemDpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : static_cast<int>(kDefaultDpi);
  if (dc) ReleaseDC(nullptr, dc);
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(Dpi()), systemDpi);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  if (!font) return;
  SendMessageW(txtMain, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (font_) DeleteObject(font_);
  font_ = font;
}

void frmZelkarin::Form_Resize() {
  if (!hwnd_ || !txtMain) return;
  const double dpi = Dpi();
  RECT client{};
  GetClientRect(hwnd_, &client);
  RECT box{};
  GetWindowRect(txtMain, &box);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&box), 2);
  const zelkarin::Placement current{
      zelkarin::PixelsToTwips(box.top, dpi), zelkarin::PixelsToTwips(box.left, dpi),
      zelkarin::PixelsToTwips(box.right - box.left, dpi), zelkarin::PixelsToTwips(box.bottom - box.top, dpi)};
  const zelkarin::Placement next = zelkarin::ApplyResizeRule(
      current, zelkarin::PixelsToTwips(client.right, dpi), zelkarin::PixelsToTwips(client.bottom, dpi));
  // A size the rule did not apply stays as the box has it, in pixels.
  const int width = next.width == current.width ? box.right - box.left : zelkarin::TwipsToPixels(next.width, dpi);
  const int height =
      next.height == current.height ? box.bottom - box.top : zelkarin::TwipsToPixels(next.height, dpi);
  MoveWindow(txtMain, zelkarin::TwipsToPixels(next.left, dpi), zelkarin::TwipsToPixels(next.top, dpi), width,
             height, TRUE);
}

// --- Menus ------------------------------------------------------------------

void frmZelkarin::OnCommand(UINT id) {
  RunCommand(id);
  // Read File's last lines are in the box when the command has ended.
  FlushText();
}

void frmZelkarin::RunCommand(UINT id) {
  switch (id) {
    case IDM_FILE_EXIT: mnuFile_Exit_Click(); break;
    case IDM_FSO_GETFILE: mnupFileSystemObject_GetFile_Click(); break;
    case IDM_FSO_GETFOLDER: mnupFileSystemObject_GetFolder_Click(); break;
    case IDM_FSO_FILEEXISTS: mnupFileSystemObject_FileExists_Click(); break;
    case IDM_FSO_FOLDEREXISTS: mnupFileSystemObject_FolderExists_Click(); break;
    case IDM_FSO_CREATEFOLDER: mnupFileSystemObject_CreateFolder_Click(); break;
    case IDM_TS_READFILE: mnupTextStream_ReadFile_Click(); break;
    case IDM_TS_WRITEFILE: mnupTextStream_WriteFile_Click(); break;
    case IDM_HELP_ONLINEDOC: mnuHelp_OnlineDoc_Click(); break;
    case IDM_HELP_QEX: mnuHelp_Qex_Click(); break;
    default: break;
  }
}

void frmZelkarin::mnuFile_Exit_Click() { SendMessageW(hwnd_, WM_CLOSE, 0, 0); }
void frmZelkarin::mnupFileSystemObject_GetFile_Click() { zelkarin::GetFile(*this, fs_); }
void frmZelkarin::mnupFileSystemObject_GetFolder_Click() { zelkarin::GetFolder(*this, fs_); }
void frmZelkarin::mnupFileSystemObject_FileExists_Click() { zelkarin::FileExists(*this, fs_); }
void frmZelkarin::mnupFileSystemObject_FolderExists_Click() { zelkarin::FolderExists(*this, fs_); }
void frmZelkarin::mnupFileSystemObject_CreateFolder_Click() { zelkarin::CreateFolder(*this, fs_); }
void frmZelkarin::mnupTextStream_ReadFile_Click() { zelkarin::ReadFile(*this, fs_); }
void frmZelkarin::mnupTextStream_WriteFile_Click() { zelkarin::WriteFile(*this, fs_); }
void frmZelkarin::mnuHelp_OnlineDoc_Click() { zelkarin::OnlineDoc(*this); }
void frmZelkarin::mnuHelp_Qex_Click() { zelkarin::Qex(*this); }

std::string frmZelkarin::Caption(zelkarin::Item item) {
  HMENU menu = hwnd_ ? GetMenu(hwnd_) : nullptr;
  if (!menu) return zelkarin::ItemCaption(item);
  const UINT id = CommandId(item);
  const int n = GetMenuStringW(menu, id, nullptr, 0, MF_BYCOMMAND);
  if (n <= 0) return {};
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetMenuStringW(menu, id, text.data(), n + 1, MF_BYCOMMAND);
  text.resize(static_cast<std::size_t>(n));
  return Utf8Of(text);
}

bool frmZelkarin::IsEnabled(zelkarin::Item item) {
  HMENU menu = hwnd_ ? GetMenu(hwnd_) : nullptr;
  if (!menu) return true;
  const UINT state = GetMenuState(menu, CommandId(item), MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

void frmZelkarin::SetCaption(std::string_view caption) {
  if (hwnd_) SetWindowTextW(hwnd_, BoxWide(caption).c_str());
}

// --- The text box -----------------------------------------------------------

void frmZelkarin::SetText(std::string_view text) {
  FlushText();
  inPiece_ = false;
  if (box_) box_->SetText(BoxWide(text));
}

void frmZelkarin::AppendText(std::string_view text) {
  FlushText();
  inPiece_ = false;
  if (box_) box_->Append(BoxWide(text));
}

void frmZelkarin::AppendReadText(std::string_view piece, bool endsLine) {
  if (!box_) return;
  if (endsLine && !inPiece_) {
    if (batch_.Add(piece)) FlushText();
    return;
  }
  // The box lays out only what is appended, so a long line's pieces go in
  // as they come and join up in the box's one paragraph.
  FlushText();
  BoxWideInto(piece, readBuffer_);
  if (endsLine) readBuffer_ += L"\r\n";
  box_->Append(readBuffer_);
  inPiece_ = !endsLine;
}

void frmZelkarin::FlushText() {
  if (batch_.Empty()) return;
  // One buffer for every batch.
  if (box_) {
    BoxWideInto(batch_.Text(), readBuffer_);
    box_->Append(readBuffer_);
  }
  batch_.Clear();
}

// --- Dialogs ----------------------------------------------------------------

std::string frmZelkarin::InputBox(const std::string& prompt, const std::string& title,
                                  const std::string& defaultText) {
  FlushText();  // the dialog's message loop answers whoever reads the box
  if (closing_ || !hwnd_) return {};
  InputBoxState state{BoxWide(prompt), BoxWide(title), BoxWide(defaultText)};
  const INT_PTR answer = DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_INPUTBOX), hwnd_, &InputBoxProc,
                                         reinterpret_cast<LPARAM>(&state));
  TakeFocusBack();
  return answer == IDOK ? Utf8Of(state.text) : std::string();
}

void frmZelkarin::MsgBoxCritical(const std::string& text, const std::string& title) {
  FlushText();
  if (closing_ || !hwnd_) return;
  MessageBoxFit fit;
  fit.owner = hwnd_;
  MessageBoxFit* outer = tMessageBoxFit;
  tMessageBoxFit = &fit;
  fit.hook = SetWindowsHookExW(WH_CBT, &FitMessageBox, nullptr, GetCurrentThreadId());
  MessageBoxW(hwnd_, BoxWide(text).c_str(), BoxWide(title).c_str(), MB_OK | MB_ICONERROR);
  if (fit.hook) UnhookWindowsHookEx(fit.hook);
  tMessageBoxFit = outer;
  TakeFocusBack();
}

void frmZelkarin::TakeFocusBack() {
  if (closing_ || !hwnd_) return;
  SetActiveWindow(hwnd_);
  SetFocus(txtMain);
}

// --- The rest ---------------------------------------------------------------

bool frmZelkarin::Start(const zelkarin::Launch& launch) { return launcher_(launch); }

std::string frmZelkarin::DateText(platform::DateTime value) {
  using namespace std::chrono;
  const std::int64_t ticks = duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(
                                 value.time_since_epoch())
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

// --- The event pump ---------------------------------------------------------

void frmZelkarin::Pump() {
  if (closing_ || !pacer_.Due()) return;
  FlushText();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // For the program's own loop, which ends the program.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (closing_) break;
  }
  pacer_.Passed();
}
