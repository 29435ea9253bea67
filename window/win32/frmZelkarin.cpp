#include "window/win32/frmZelkarin.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "platform/host/EventPump.h"
#include "window/Commands.h"
#include "window/Texts.h"
#include "window/modZelkarin.h"
#include "window/win32/WinText.h"
#include "window/win32/resource.h"

using zelkarin::win32::BoxWide;
using zelkarin::win32::BoxWideInto;
using zelkarin::win32::DpiOfWindow;
using zelkarin::win32::kDefaultDpi;
using zelkarin::win32::Utf8Of;

namespace {

constexpr wchar_t kClassName[] = L"ZelkarinMainWindow";

// AdjustWindowRectExForDpi exists from Windows 10 1607 on; it is looked up,
// so that the program also starts on older systems (system DPI there).
BOOL AdjustForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<AdjustFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust) return adjust(rect, style, menu, exStyle, dpi);
  return AdjustWindowRectEx(rect, style, menu, exStyle);
}

}  // namespace

// --- The window -------------------------------------------------------------

frmZelkarin::frmZelkarin(HINSTANCE instance)
    : frmZelkarin(instance, modZelkarin::goFS, zelkarin::win32::SystemServices()) {}

frmZelkarin::frmZelkarin(HINSTANCE instance, zelkarin::Facade& fs,
                         const zelkarin::win32::Services& services)
    : instance_(instance), fs_(fs), services_(services) {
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
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_ZELKARIN),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
  }
  HMENU menu = LoadMenuW(instance_, MAKEINTRESOURCEW(IDR_MAINMENU));
  const std::wstring caption = BoxWide(zelkarin::kDesignCaption);
  CreateWindowExW(0, kClassName, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu,
                  instance_, this);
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
    SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left,
                 rect.bottom - rect.top + wantHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

frmZelkarin::~frmZelkarin() {
  // The pump's function holds `this`, so it must go before the form does, but only if this form
  // installed it.
  if (pumpInstalled_) platform::SetEventPump({});
  // Null when the window was already closed. Otherwise closing_ is set first, because
  // DestroyWindow sends messages back into Handle.
  if (hwnd_) {
    closing_ = true;
    DestroyWindow(hwnd_);
  }
  // Only after the window is gone, as the box used the font until then.
  if (font_) DeleteObject(font_);
}

void frmZelkarin::InstallEventPump() {
  platform::SetEventPump([this] { Pump(); });
  pumpInstalled_ = true;
}

bool frmZelkarin::Form_Load() { return zelkarin::FormLoad(*this, fs_, services_.version.Read()); }

void frmZelkarin::Show(int showCommand) {
  if (!hwnd_) return;
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  SetFocus(txtMain);
}

UINT frmZelkarin::Dpi() const { return DpiOfWindow(hwnd_); }

std::string frmZelkarin::GetCurrDirFristFile() { return zelkarin::GetCurrDirFristFile(fs_); }

// The menu ids follow the order of Item, so the item with value 3 has the id IDM_FIRST + 3. The
// enum and the ids in the resource must be changed together.
UINT frmZelkarin::CommandId(zelkarin::Item item) { return IDM_FIRST + static_cast<UINT>(item); }

LRESULT CALLBACK frmZelkarin::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  frmZelkarin* self = nullptr;
  // The first message that carries the form. hwnd_ is set here because WM_CREATE uses it before
  // CreateWindowExW has returned; messages that come earlier find no form and get the default
  // handling.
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
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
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
  metrics.lfMessageFont.lfHeight =
      MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(Dpi()), systemDpi);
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
  const zelkarin::Placement current{zelkarin::PixelsToTwips(box.top, dpi),
                                    zelkarin::PixelsToTwips(box.left, dpi),
                                    zelkarin::PixelsToTwips(box.right - box.left, dpi),
                                    zelkarin::PixelsToTwips(box.bottom - box.top, dpi)};
  const zelkarin::Placement next =
      zelkarin::ApplyResizeRule(current, zelkarin::PixelsToTwips(client.right, dpi),
                                zelkarin::PixelsToTwips(client.bottom, dpi));
  // A size the rule did not apply stays as the box has it, in pixels.
  const int width =
      next.width == current.width ? box.right - box.left : zelkarin::TwipsToPixels(next.width, dpi);
  const int height = next.height == current.height ? box.bottom - box.top
                                                   : zelkarin::TwipsToPixels(next.height, dpi);
  MoveWindow(txtMain, zelkarin::TwipsToPixels(next.left, dpi),
             zelkarin::TwipsToPixels(next.top, dpi), width, height, TRUE);
}

// --- Menus ------------------------------------------------------------------

void frmZelkarin::OnCommand(UINT id) {
  RunCommand(id);
  // Read File's last lines are in the box when the command has ended.
  FlushText();
}

void frmZelkarin::RunCommand(UINT id) {
  switch (id) {
    case IDM_FILE_EXIT:
      mnuFile_Exit_Click();
      break;
    case IDM_FSO_GETFILE:
      mnupFileSystemObject_GetFile_Click();
      break;
    case IDM_FSO_GETFOLDER:
      mnupFileSystemObject_GetFolder_Click();
      break;
    case IDM_FSO_FILEEXISTS:
      mnupFileSystemObject_FileExists_Click();
      break;
    case IDM_FSO_FOLDEREXISTS:
      mnupFileSystemObject_FolderExists_Click();
      break;
    case IDM_FSO_CREATEFOLDER:
      mnupFileSystemObject_CreateFolder_Click();
      break;
    case IDM_TS_READFILE:
      mnupTextStream_ReadFile_Click();
      break;
    case IDM_TS_WRITEFILE:
      mnupTextStream_WriteFile_Click();
      break;
    case IDM_HELP_ONLINEDOC:
      mnuHelp_OnlineDoc_Click();
      break;
    case IDM_HELP_QEX:
      mnuHelp_Qex_Click();
      break;
    default:
      break;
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
  // Without a window or its menu the item's fixed caption stands in; an item that the menu does
  // not have gives an empty text.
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
  // GetMenuState answers -1 for an id that the menu lacks, and such an item counts as disabled.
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
  std::string answer = services_.dialogs.InputBox(hwnd_, prompt, title, defaultText);
  TakeFocusBack();
  return answer;
}

void frmZelkarin::MsgBoxCritical(const std::string& text, const std::string& title) {
  FlushText();
  if (closing_ || !hwnd_) return;
  services_.dialogs.MsgBox(hwnd_, text, zelkarin::MsgIcon::Critical, title);
  TakeFocusBack();
}

void frmZelkarin::TakeFocusBack() {
  // A dialog's loop also dispatches this window's messages, so the window may be closing by the
  // time the dialog returns.
  if (closing_ || !hwnd_) return;
  SetActiveWindow(hwnd_);
  SetFocus(txtMain);
}

// --- The rest ---------------------------------------------------------------

bool frmZelkarin::Start(const zelkarin::Launch& launch) { return services_.launcher.Start(launch); }

std::string frmZelkarin::DateText(platform::DateTime value) {
  return services_.dates.DateText(value);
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
