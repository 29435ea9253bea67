// The Windows window for real, under the window system (Wine on Xvfb here):
// its size, the text box's place after resizes, the menu bar of the
// resource script, every command through WM_COMMAND with the real input
// dialog and message box answered from another thread, the help items'
// launches, and Read File with the window answering and closed mid-read.
//
// The window runs in this process, on the test's thread; the user is
// another thread (WinDriver.h). In-process, because the launcher can then
// be a recording one (nothing is really started) and the box can be read
// directly; the program itself (zelkarin.exe) is driven from outside in
// Win32Program_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/AppInfo.h"
#include "testsupport/TempFolder.h"
#include "window/Layout.h"
#include "window/Texts.h"
#include "window/modZelkarin.h"
#include "window/win32/frmZelkarin.h"
#include "window/win32/resource.h"
#include "window/win32/tests/WinDriver.h"

using namespace zk_win_test;
using zelkarin::Item;

namespace {

// Records each launch; nothing is started.
class RecordingLauncher final : public zelkarin::win32::Launcher {
 public:
  bool Start(const zelkarin::Launch& launch) override {
    launches.push_back(launch);
    return true;
  }
  std::vector<zelkarin::Launch> launches;
};

// The window over the system's dialogs (answered by the user's thread),
// version information and dates, and a recording launcher.
class WinWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetAppTitle("Zelkarin");
    const zelkarin::win32::Services system = zelkarin::win32::SystemServices();
    form_ = std::make_unique<frmZelkarin>(
        GetModuleHandleW(nullptr), modZelkarin::goFS,
        zelkarin::win32::Services{system.dialogs, launcher_, system.version, system.dates});
    ASSERT_NE(form_->Handle(), nullptr);
    form_->InstallEventPump();
    ASSERT_TRUE(form_->Form_Load());
    form_->Show(SW_SHOWNORMAL);
    Pump();
  }
  void TearDown() override {
    form_.reset();
    modZelkarin::goFS.reset();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Dispatches for `ms`: what the box shows of appended text follows on a
  // timer.
  static void PumpFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      Pump();
      Sleep(5);
    }
  }
  HWND Main() const { return form_->Handle(); }
  HWND Box() const { return form_->TextBox(); }
  static DWORD Thread() { return GetCurrentThreadId(); }
  // The menu item's command, as a click on it sends it.
  void Click(Item item) {
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(frmZelkarin::CommandId(item), 0), 0);
  }
  std::wstring BoxText() const { return TextOf(Box()); }
  // The box as WM_GETTEXT gives it, in UTF-8 as the commands wrote it.
  std::string BoxUtf8() const { return Utf8(BoxText()); }

  // Runs `item` with the input dialog answered `answer` (Cancel when null).
  SeenInput RunWithInput(Item item, const std::wstring* answer) {
    SeenInput seen;
    User user(Thread(), Wide(zelkarin::ItemCaption(item)),
              [&](HWND d) { AnswerInput(d, answer, seen); });
    Click(item);
    EXPECT_TRUE(user.Found()) << "no input dialog for " << zelkarin::ItemCaption(item);
    return seen;
  }
  SeenInput RunWithInput(Item item, const std::wstring& answer) {
    return RunWithInput(item, &answer);
  }

  // Runs `item`, answering its input dialog and then its message box.
  std::pair<SeenInput, SeenMessage> RunToMessage(Item item, const std::wstring* answer) {
    SeenInput input;
    SeenMessage message;
    const std::wstring title = Wide(zelkarin::ItemCaption(item));
    const DWORD thread = Thread();
    User user(thread, title, [&](HWND d) {
      AnswerInput(d, answer, input);
      // The message box has the same title: wait for the dialog to go first.
      while (IsWindow(d) && IsWindowVisible(d)) Sleep(5);
      HWND box = WaitForDialog(thread, title);
      if (box) CloseMessage(box, message);
    });
    Click(item);
    EXPECT_TRUE(user.Found());
    return {input, message};
  }

  bool FocusInBox() const { return GetFocus() == Box(); }

  RecordingLauncher launcher_;
  std::vector<zelkarin::Launch>& launches_ = launcher_.launches;
  std::unique_ptr<frmZelkarin> form_;
};

RECT ChildRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// --- Size, menus, caption -----------------------------------------------

TEST_F(WinWindow, ClientAreaIs12750By6285TwipsAt96DpiPlusTheMenuBar) {
  if (form_->Dpi() != 96) GTEST_SKIP() << "the display is at " << form_->Dpi() << " DPI";
  RECT client{};
  GetClientRect(Main(), &client);
  EXPECT_EQ(client.right, 850);
  EXPECT_EQ(client.bottom, 419);
  // The window is the client area, the menu bar (one row) and the frame.
  MENUBARINFO bar{};
  bar.cbSize = sizeof bar;
  ASSERT_TRUE(GetMenuBarInfo(Main(), OBJID_MENU, 0, &bar));
  EXPECT_GT(bar.rcBar.bottom - bar.rcBar.top, 0);
  RECT expected{0, 0, 850, 419};
  AdjustWindowRectEx(&expected, static_cast<DWORD>(GetWindowLongPtrW(Main(), GWL_STYLE)), TRUE,
                     static_cast<DWORD>(GetWindowLongPtrW(Main(), GWL_EXSTYLE)));
  RECT window{};
  GetWindowRect(Main(), &window);
  EXPECT_EQ(window.right - window.left, expected.right - expected.left);
  EXPECT_EQ(window.bottom - window.top, expected.bottom - expected.top);
}

TEST_F(WinWindow, CaptionIsProductNameAndFileDescriptionOfTheVersionInformation) {
  const WinVersionInfo version = VersionInfoOfModule();
  EXPECT_EQ(version.productName, "Zelkarin");
  EXPECT_EQ(version.fileDescription, "");
  EXPECT_EQ(TextOf(Main()), L"Zelkarin");
  EXPECT_EQ(platform::AppTitle(), "Zelkarin");
}

TEST_F(WinWindow, MenuBarHasEveryCaptionInTheTablesOrder) {
  HMENU bar = GetMenu(Main());
  ASSERT_NE(bar, nullptr);
  int menu = -1;
  int position = 0;
  HMENU current = nullptr;
  const auto text = [](HMENU m, UINT pos) {
    wchar_t buffer[256] = {};
    GetMenuStringW(m, pos, buffer, 256, MF_BYPOSITION);
    return std::wstring(buffer);
  };
  for (const zelkarin::MenuRow& row : zelkarin::MenuRows()) {
    SCOPED_TRACE(row.name);
    if (row.isMenu) {
      ++menu;
      position = 0;
      EXPECT_EQ(text(bar, static_cast<UINT>(menu)), Wide(row.caption));
      current = GetSubMenu(bar, menu);
      ASSERT_NE(current, nullptr);
      continue;
    }
    const std::wstring caption = text(current, static_cast<UINT>(position));
    EXPECT_EQ(caption, Wide(row.caption));
    EXPECT_EQ(caption.find_first_of(L"&\t"), std::wstring::npos) << "access key or shortcut";
    EXPECT_EQ(GetMenuItemID(current, position), frmZelkarin::CommandId(row.item));
    EXPECT_EQ(form_->Caption(row.item), row.caption);
    EXPECT_TRUE(form_->IsEnabled(row.item));
    const UINT state = GetMenuState(current, static_cast<UINT>(position), MF_BYPOSITION);
    EXPECT_EQ(state & (MF_GRAYED | MF_DISABLED | MF_CHECKED), 0u);
    ++position;
  }
  EXPECT_EQ(GetMenuItemCount(bar), menu + 1);
}

TEST_F(WinWindow, TextBoxIsMultiLineWrappingWithAVerticalScrollBarAndStartsEmpty) {
  const auto style = GetWindowLongPtrW(Box(), GWL_STYLE);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_FALSE(style & WS_HSCROLL);
  EXPECT_FALSE(style & ES_AUTOHSCROLL) << "long lines wrap";
  EXPECT_EQ(BoxText(), L"");
  EXPECT_TRUE(FocusInBox());
}

// --- The resize rule ------------------------------------------------------

// Gives the window a client area of `width` x `height` pixels (the menu bar
// takes more rows in a narrow window, so the height is adjusted until the
// client area has it); false when the window system would not.
bool SetClientSize(HWND hwnd, int width, int height) {
  for (int attempt = 0; attempt < 6; ++attempt) {
    RECT client{};
    RECT window{};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &window);
    if (client.right == width && client.bottom == height) return true;
    SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left + width - client.right,
                 window.bottom - window.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  return client.right == width && client.bottom == height;
}

TEST_F(WinWindow, ResizeRulePlacesTheBoxInTwipsAndSkipsNegativeSizes) {
  if (form_->Dpi() != 96) GTEST_SKIP() << "the table is in pixels at 96 DPI";
  // One after another, so that a skipped size keeps the one before (the
  // window system keeps a window wider than 100 twips; a width under 100
  // twips is the minimised window's, below). At 96
  // DPI 50 twips are 3 pixels (3.33); a size of n pixels is n * 15 twips.
  struct Case {
    int clientWidth, clientHeight;
    RECT box;  // left, top, right, bottom in client pixels
  };
  const Case cases[] = {
      {850, 419, {3, 3, 3 + 843, 3 + 412}},  // the first showing: 12650 x 6185 twips
      {400, 300, {3, 3, 3 + 393, 3 + 293}},  // 5900 x 4400 twips
      {640, 6, {3, 3, 3 + 633, 3 + 293}},    // 90 twips high: the height is kept
      {640, 0, {3, 3, 3 + 633, 3 + 293}},    // no client area left: kept again
      {640, 7, {3, 3, 3 + 633, 3 + 0}},      // 105 twips: 5 twips, no whole pixel
      {300, 200, {3, 3, 3 + 293, 3 + 193}}, {850, 419, {3, 3, 3 + 843, 3 + 412}},  // back again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clientWidth) + " x " + std::to_string(c.clientHeight));
    if (!SetClientSize(Main(), c.clientWidth, c.clientHeight)) {
      RECT client{};
      GetClientRect(Main(), &client);
      ADD_FAILURE() << "the client area is " << client.right << " x " << client.bottom;
      continue;
    }
    const RECT box = ChildRect(Box());
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.right - box.left, c.box.right - c.box.left);
    EXPECT_EQ(box.bottom - box.top, c.box.bottom - c.box.top);
  }
}

TEST_F(WinWindow, MinimisedWindowKeepsTheBoxSizeAndRestoringAppliesAllFour) {
  SetClientSize(Main(), 600, 300);
  const RECT before = ChildRect(Box());
  ShowWindow(Main(), SW_MINIMIZE);
  Pump();
  if (!IsIconic(Main())) GTEST_SKIP() << "the window system did not minimise the window";
  RECT client{};
  GetClientRect(Main(), &client);
  EXPECT_LT(client.right, 7);
  const RECT minimised = ChildRect(Box());
  EXPECT_EQ(minimised.right - minimised.left, before.right - before.left);
  EXPECT_EQ(minimised.bottom - minimised.top, before.bottom - before.top);
  ShowWindow(Main(), SW_RESTORE);
  Pump();
  const RECT restored = ChildRect(Box());
  EXPECT_EQ(restored.left, before.left);
  EXPECT_EQ(restored.right - restored.left, before.right - before.left);
  EXPECT_EQ(restored.bottom - restored.top, before.bottom - before.top);
}

// --- The commands with the real dialogs -----------------------------------

TEST_F(WinWindow, InputDialogShowsPromptTitleDefaultSelectedAndNoLengthLimit) {
  const std::wstring answer = L"C:\\nothing-here.txt";
  const SeenInput seen = RunWithInput(Item::FileExists, answer);
  EXPECT_EQ(seen.prompt, Wide(std::string(zelkarin::kFilePrompt)));
  EXPECT_EQ(seen.text, Wide(form_->GetCurrDirFristFile()));
  EXPECT_EQ(seen.selStart, 0u);
  EXPECT_EQ(seen.selEnd, seen.text.size());
  EXPECT_GE(seen.limit, 0x7FFFFFFE);
  EXPECT_EQ(BoxText(), L"FileExists:\tFalse\r\n");
  EXPECT_TRUE(FocusInBox());
}

TEST_F(WinWindow, A100000CharacterDefaultAndPasteAreKeptWhole) {
  const std::string longDefault(100000, 'd');
  const std::wstring paste(100000, L'p');
  SeenInput seen;
  std::string got;
  {
    User user(Thread(), L"Long", [&](HWND d) { AnswerInput(d, &paste, seen); });
    got = form_->InputBox("prompt", "Long", longDefault);
    EXPECT_TRUE(user.Found());
  }
  EXPECT_EQ(seen.text.size(), 100000u);
  EXPECT_EQ(seen.confirmed.size(), 100000u);
  EXPECT_EQ(got, std::string(100000, 'p'));
  EXPECT_TRUE(FocusInBox());
}

TEST_F(WinWindow, EachCommandThroughItsMenuCommand) {
  zk_test::TempFolder scratch("zk-window");
  ASSERT_TRUE(scratch.Made());
  scratch.Put("data.txt", "one\r\ntwo\n");
  const std::string file = scratch.P("data.txt");
  const std::string written = scratch.P("written.txt");
  const std::string chain = scratch.P("a") + "\\b\\c";

  struct Case {
    Item item;
    std::string prompt;
    std::string defaultText;
    std::string answer;
    std::wstring boxBefore;  // what the box holds before the command
    std::wstring boxAfter;   // what it holds afterwards
  };
  const std::string appPath = platform::AppPath();
  const std::string first = form_->GetCurrDirFristFile();
  const Case cases[] = {
      {Item::FileExists, "输入文件路径", first, file, L"typed", L"FileExists:\tTrue\r\n"},
      {Item::FolderExists, "输入目录路径", appPath, scratch.Path(), L"",
       L"FolderExists:\tTrue\r\n"},
      {Item::FolderExists, "输入目录路径", appPath, file, L"", L"FolderExists:\tFalse\r\n"},
      {Item::CreateFolder, "输入目录路径", "c:\\temp\\a\\b\\c", chain, L"x",
       L"CreateFolder:\tOK\r\n"},
      {Item::WriteFile, "输入文件路径", "c:\\temp\\TestTarvisk.txt", written, L"",
       Wide("True:" + zelkarin::Visible(written) + " OK")},
      {Item::ReadFile, "输入文件路径", appPath + "\\README.cmd", written, L"before\r\n",
       L"before\r\nWriteLine\r\n\r\n\r\nWriteStr\r\n"},
      {Item::ReadFile, "输入文件路径", appPath + "\\README.cmd", file, L"", L"one\r\ntwo\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(zelkarin::ItemCaption(c.item)) + " " + c.answer);
    SetWindowTextW(Box(), c.boxBefore.c_str());
    const SeenInput seen = RunWithInput(c.item, Wide(c.answer));
    EXPECT_EQ(seen.prompt, Wide(c.prompt));
    EXPECT_EQ(seen.text, Wide(c.defaultText));
    EXPECT_EQ(BoxText(), c.boxAfter);
    EXPECT_EQ(BoxUtf8(), Utf8(c.boxAfter));
    EXPECT_TRUE(FocusInBox());
  }
  EXPECT_EQ(zk_test::ReadFile(written), "WriteLine\r\n\r\n\r\nWriteStr");
  EXPECT_NE(GetFileAttributesW(Wide(chain).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WinWindow, GetFileAndGetFolderWriteTheirFourLines) {
  zk_test::TempFolder scratch("zk-window");
  ASSERT_TRUE(scratch.Made());
  scratch.Put("shown.txt", "x");
  const std::string file = scratch.P("shown.txt");
  RunWithInput(Item::GetFile, Wide(file));
  const std::string text = BoxUtf8();
  EXPECT_EQ(text.rfind("DateCreated:\t", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nDateLastModified:\t"), std::string::npos);
  EXPECT_NE(text.find("\r\nName:\tshown.txt\r\nPath:\t" + zelkarin::Visible(file) + "\r\n"),
            std::string::npos);

  RunWithInput(Item::GetFolder, Wide(scratch.Path()));
  const std::string folder = BoxUtf8();
  EXPECT_EQ(folder.rfind("DateCreated:\t", 0), 0u) << folder;
  EXPECT_NE(folder.find("\r\nIsRootFolder:\tFalse\r\n"), std::string::npos) << folder;
  EXPECT_TRUE(FocusInBox());
}

TEST_F(WinWindow, FailuresShowTheCriticalMessageBoxAndLeaveTheBox) {
  struct Case {
    Item item;
    const wchar_t* answer;  // null: Cancel
    std::wstring message;
  };
  const Case cases[] = {
      {Item::GetFile, nullptr, L"oFile.IsObjReady = False"},
      {Item::GetFolder, L"C:\\zk-no-such-folder\\x", L"oFolder.IsObjReady = False"},
      {Item::ReadFile, L"C:\\zk-no-such-folder\\x.txt",
       L"pFileSystemObject.OpenTextFile[FS.OpenTextFile]Path not found"},
      {Item::WriteFile, nullptr, L"pFileSystemObject.OpenTextFile[FS.OpenTextFile]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zelkarin::ItemCaption(c.item));
    SetWindowTextW(Box(), L"kept");
    const std::wstring answer = c.answer ? c.answer : L"";
    const auto [input, message] = RunToMessage(c.item, c.answer ? &answer : nullptr);
    ASSERT_TRUE(message.found) << "no message box";
    EXPECT_EQ(message.text.rfind(c.message, 0), 0u) << Utf8(message.text);
    EXPECT_TRUE(message.hasIcon);
    EXPECT_EQ(message.buttons, 1);
    EXPECT_EQ(BoxText(), L"kept");
    EXPECT_TRUE(FocusInBox());
  }
}

TEST_F(WinWindow, CancelledFileExistsShowsFalse) {
  const SeenInput seen = RunWithInput(Item::FileExists, nullptr);
  EXPECT_TRUE(seen.found);
  EXPECT_EQ(BoxText(), L"FileExists:\tFalse\r\n");
}

// --- The dialogs on their window ------------------------------------------
//
// Also run under a window manager (openbox, the windows managed by it) by
// the test window_win32_dialogs_under_a_window_manager.

POINT CentreOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The width of `text` in the caption font: what a title bar needs for it.
int CaptionTextWidth(HWND hwnd, const std::wstring& text) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HDC dc = GetDC(hwnd);
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

TEST_F(WinWindow, InputDialogIsCentredOnTheWindowThatAsked) {
  for (const POINT at : {POINT{20, 20}, POINT{380, 280}}) {
    SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
    SetWindowPos(Main(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpFor(100);
    const POINT window = CentreOf(Main());
    POINT dialog{};
    RECT rect{};
    SeenInput seen;
    {
      User user(Thread(), L"Where", [&](HWND d) {
        dialog = CentreOf(d);
        GetWindowRect(d, &rect);
        AnswerInput(d, nullptr, seen);
      });
      form_->InputBox("prompt", "Where", "text");
      ASSERT_TRUE(user.Found());
    }
    EXPECT_NEAR(dialog.x, window.x, 2);
    EXPECT_NEAR(dialog.y, window.y, 2);
    EXPECT_GT(rect.right - rect.left, 100);
  }
}

TEST_F(WinWindow, MessageBoxShowsItsWholeTitleAndIsCentredOnItsWindow) {
  SetWindowPos(Main(), nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  PumpFor(100);
  const std::wstring titles[] = {L"Read File", L"Write File", L"CreateFolder",
                                 L"pFileSystemObject.OpenTextFile and a longer title"};
  for (const std::wstring& title : titles) {
    SCOPED_TRACE(Utf8(title));
    RECT box{};
    RECT client{};
    RECT button{};
    SeenMessage seen;
    POINT centre{};
    {
      User user(Thread(), title, [&](HWND d) {
        GetWindowRect(d, &box);
        GetClientRect(d, &client);
        HWND ok = GetDlgItem(d, IDOK);
        GetWindowRect(ok, &button);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&button), 2);
        centre = CentreOf(d);
        CloseMessage(d, seen);
      });
      form_->MsgBoxCritical("x", Utf8(title));
      ASSERT_TRUE(user.Found());
    }
    // Room for the title beside the caption's icon and its three buttons.
    const int needed = CaptionTextWidth(Main(), title) + GetSystemMetrics(SM_CXSMICON) +
                       3 * GetSystemMetrics(SM_CXSIZE) + 2 * GetSystemMetrics(SM_CXFRAME);
    EXPECT_GE(box.right - box.left, needed);
    EXPECT_EQ(seen.text, L"x");
    EXPECT_EQ(seen.buttons, 1);
    // The OK button stays inside, about the middle.
    EXPECT_GE(button.left, 0);
    EXPECT_LE(button.right, client.right);
    EXPECT_NEAR((button.left + button.right) / 2, client.right / 2, client.right / 4);
    const POINT window = CentreOf(Main());
    EXPECT_NEAR(centre.x, window.x, 2);
    EXPECT_NEAR(centre.y, window.y, 2);
  }
}

// --- CJK captions ------------------------------------------------------------
//
// Run in the tests' prefix (font links to WenQuanYi Micro Hei) and, by the
// test window_win32_cjk_without_font_links, in a prefix without them
// (ZK_PLAIN_PREFIX=1), where it tells what the captions show.

// The pixels of `text` drawn black on white in `font`.
std::vector<std::uint32_t> Drawn(HFONT font, const std::wstring& text) {
  constexpr int kSide = 48;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kSide;
  info.bmiHeader.biHeight = -kSide;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all{0, 0, kSide, kSide};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 4, 4, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();
  const auto* from = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> pixels(from, from + kSide * kSide);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

TEST(WinCjk, MenuCaptionsDrawTheirCharactersInTheMenuFont) {
  wchar_t flag[8] = {};
  const bool plain = GetEnvironmentVariableW(L"ZK_PLAIN_PREFIX", flag, 8) > 0 && flag[0] == L'1';
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  ASSERT_NE(font, nullptr);
  // What the font draws for a character it has no glyph for (U+0378 is
  // unassigned): the box, or nothing.
  const auto missing = Drawn(font, L"\x0378");
  const auto blank = Drawn(font, L" ");
  int drawn = 0;
  int characters = 0;
  std::wstring boxes;
  for (const zelkarin::MenuRow& row : zelkarin::MenuRows()) {
    for (const wchar_t c : Wide(row.caption)) {
      if (c < 0x2E80) continue;
      ++characters;
      const auto pixels = Drawn(font, std::wstring(1, c));
      if (pixels != missing && pixels != blank) {
        ++drawn;
      } else {
        boxes += c;
      }
    }
  }
  DeleteObject(font);
  ASSERT_EQ(characters, 13);  // 文件 退出 帮助 在线文档 工作室
  std::cout << (plain ? "prefix without font links" : "prefix with the font links") << ": " << drawn
            << " of " << characters
            << " CJK characters of the menu captions drawn in the menu font \""
            << Utf8(metrics.lfMenuFont.lfFaceName) << "\"; as boxes: \"" << Utf8(boxes) << "\"\n";
  RecordProperty("cjk_drawn", std::to_string(drawn));
  if (!plain) {
    EXPECT_EQ(drawn, characters) << "the prefix's font links do not reach these: " << Utf8(boxes);
  } else {
    // Wine without font links draws them as boxes (docs/windows.md says
    // what a user does about it); the captions are right all the same.
    EXPECT_EQ(drawn, 0)
        << "Wine draws CJK captions without font links now: docs/windows.md is out of date";
  }
  // The window comes up with the table's captions either way.
  platform::SetAppTitle("Zelkarin");
  RecordingLauncher launcher;
  const zelkarin::win32::Services system = zelkarin::win32::SystemServices();
  frmZelkarin form(
      GetModuleHandleW(nullptr), modZelkarin::goFS,
      zelkarin::win32::Services{system.dialogs, launcher, system.version, system.dates});
  ASSERT_NE(form.Handle(), nullptr);
  form.Show(SW_SHOWNORMAL);
  for (const zelkarin::MenuRow& row : zelkarin::MenuRows()) {
    if (!row.isMenu) {
      EXPECT_EQ(form.Caption(row.item), row.caption);
    }
  }
}

// --- The window over fakes of its services ------------------------------

// Answers each input dialog from a queue (Cancel once it is empty) and
// records every dialog and message box.
class ScriptedDialogs final : public zelkarin::win32::Dialogs {
 public:
  struct Input {
    HWND owner;
    std::string prompt, title, defaultText;
  };
  struct Message {
    HWND owner;
    std::string text;
    zelkarin::MsgIcon icon;
    std::string title;
  };
  std::string InputBox(HWND owner, const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override {
    inputs.push_back({owner, prompt, title, defaultText});
    if (answers.empty()) return {};
    std::string answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void MsgBox(HWND owner, const std::string& text, zelkarin::MsgIcon icon,
              const std::string& title) override {
    messages.push_back({owner, text, icon, title});
  }
  std::vector<std::string> answers;
  std::vector<Input> inputs;
  std::vector<Message> messages;
};

class FixedVersion final : public zelkarin::VersionReader {
 public:
  zelkarin::VersionInfo Read() override { return {"Scripted", " product"}; }
};

// Every date as one text, so that a box line shows which service wrote it.
class FixedDates final : public zelkarin::DateFormat {
 public:
  std::string DateText(platform::DateTime) override { return "the date"; }
};

class WinWindowOverFakes : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetAppTitle("Zelkarin");
    form_ = std::make_unique<frmZelkarin>(
        GetModuleHandleW(nullptr), modZelkarin::goFS,
        zelkarin::win32::Services{dialogs_, launcher_, version_, dates_});
    ASSERT_NE(form_->Handle(), nullptr);
    form_->InstallEventPump();
    ASSERT_TRUE(form_->Form_Load());
    form_->Show(SW_SHOWNORMAL);
  }
  void TearDown() override {
    form_.reset();  // removes its event pump
    modZelkarin::goFS.reset();
  }
  void Click(Item item) {
    SendMessageW(form_->Handle(), WM_COMMAND, MAKEWPARAM(frmZelkarin::CommandId(item), 0), 0);
  }
  std::string BoxUtf8() const { return Utf8(TextOf(form_->TextBox())); }

  ScriptedDialogs dialogs_;
  RecordingLauncher launcher_;
  FixedVersion version_;
  FixedDates dates_;
  std::unique_ptr<frmZelkarin> form_;
};

TEST_F(WinWindowOverFakes, LoadTakesTheCaptionFromTheVersionService) {
  EXPECT_EQ(Utf8(TextOf(form_->Handle())), "Scripted product");
  EXPECT_TRUE(dialogs_.messages.empty());
}

// Every dialog goes through the dialog service, owned by the window, and
// the keyboard is back in the box afterwards; the dates come from the date
// service.
TEST_F(WinWindowOverFakes, CommandsAskAndTellThroughTheDialogServiceAndDateThroughTheDateService) {
  zk_test::TempFolder scratch("zk-window-fakes");
  ASSERT_TRUE(scratch.Made());
  scratch.Put("shown.txt", "x");
  const std::string file = scratch.P("shown.txt");
  const std::string missing = scratch.P("missing.txt");
  struct Case {
    Item item;
    std::string answer;
    std::string prompt;
    std::string box;      // what the box holds afterwards ("" : as it was)
    std::string message;  // the critical message box's text, "" for none
  };
  const Case cases[] = {
      {Item::GetFile, file, "输入文件路径",
       "DateCreated:\tthe date\r\nDateLastModified:\tthe date\r\nName:\tshown.txt\r\nPath:\t" +
           zelkarin::Visible(file) + "\r\n",
       ""},
      {Item::GetFile, missing, "输入文件路径", "", "oFile.IsObjReady = False"},
      {Item::FolderExists, scratch.Path(), "输入目录路径", "FolderExists:\tTrue\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(zelkarin::ItemCaption(c.item)) + " " + c.answer);
    SetWindowTextW(form_->TextBox(), L"before");
    dialogs_.inputs.clear();
    dialogs_.messages.clear();
    dialogs_.answers = {c.answer};
    Click(c.item);
    ASSERT_EQ(dialogs_.inputs.size(), 1u);
    EXPECT_EQ(dialogs_.inputs[0].owner, form_->Handle());
    EXPECT_EQ(dialogs_.inputs[0].prompt, c.prompt);
    EXPECT_EQ(dialogs_.inputs[0].title, zelkarin::ItemCaption(c.item));
    EXPECT_EQ(BoxUtf8(), c.box.empty() ? "before" : c.box);
    if (c.message.empty()) {
      EXPECT_TRUE(dialogs_.messages.empty());
    } else {
      ASSERT_EQ(dialogs_.messages.size(), 1u);
      EXPECT_EQ(dialogs_.messages[0].owner, form_->Handle());
      EXPECT_EQ(dialogs_.messages[0].text, c.message);
      EXPECT_EQ(dialogs_.messages[0].icon, zelkarin::MsgIcon::Critical);
      EXPECT_EQ(dialogs_.messages[0].title, zelkarin::ItemCaption(c.item));
    }
    EXPECT_EQ(GetFocus(), form_->TextBox());
  }
  EXPECT_TRUE(launcher_.launches.empty());
}

// --- Help items ---------------------------------------------------------

TEST_F(WinWindow, HelpItemsLaunchExplorerWithTheAddressMinimised) {
  Click(Item::OnlineDoc);
  Click(Item::Qex);
  Click(Item::Qex);
  ASSERT_EQ(launches_.size(), 3u);
  EXPECT_EQ(launches_[0].CommandLine(), "explorer " + zelkarin::DocumentationAddress());
  EXPECT_EQ(launches_[1].CommandLine(), "explorer " + zelkarin::HomeAddress());
  EXPECT_EQ(launches_[2], launches_[1]);
  EXPECT_NE(launches_[0].CommandLine().find("/oss/Zelkarin/"), std::string::npos);
  for (const auto& launch : launches_) EXPECT_EQ(launch.showMode, SW_SHOWMINIMIZED);
  EXPECT_FALSE(AnyDialog(Thread()));
}

TEST(WinLaunch, StartProcessStartsWithoutWaitingAndReportsAMissingProgram) {
  zelkarin::Launch ok{"cmd.exe", {"/c", "exit", "3"}, SW_SHOWMINIMIZED};
  EXPECT_TRUE(StartProcess(ok));
  zelkarin::Launch missing{"zk-no-such-program-here.exe", {"x"}, SW_SHOWMINIMIZED};
  EXPECT_FALSE(StartProcess(missing));
}

std::wstring FolderFrom(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t folder[MAX_PATH] = {};
  get(folder, MAX_PATH);
  return folder;
}

std::wstring Lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The file of a process's program.
std::wstring ImageOf(HANDLE process) {
  wchar_t image[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  if (!QueryFullProcessImageNameW(process, 0, image, &size)) return L"?";
  return image;
}

// A program named explorer.exe in the program's folder (the tests' own) and
// in the current folder, where CreateProcessW without an application name
// would find one before the system's; taken away again afterwards.
class PlantedExplorers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Made());
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    programFolder_ = self;
    programFolder_.resize(programFolder_.find_last_of(L'\\'));
    const std::wstring standIn = programFolder_ + L"\\zk_explorer_standin.exe";
    inProgramFolder_ = programFolder_ + L"\\explorer.exe";
    inCurrentFolder_ = Wide(scratch_.P("explorer.exe"));
    ASSERT_TRUE(CopyFileW(standIn.c_str(), inProgramFolder_.c_str(), FALSE)) << Utf8(standIn);
    ASSERT_TRUE(CopyFileW(standIn.c_str(), inCurrentFolder_.c_str(), FALSE));
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    previousFolder_ = current;
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(scratch_.Path()).c_str()));
  }
  void TearDown() override {
    for (HANDLE h : processes_) {
      TerminateProcess(h, 0);
      CloseHandle(h);
    }
    SetCurrentDirectoryW(previousFolder_.c_str());
    DeleteFileW(inProgramFolder_.c_str());
    DeleteFileW((programFolder_ + L"\\explorer-ran.txt").c_str());
  }
  // The program that CreateProcessW starts for "explorer <address>" when it
  // searches for it: started suspended and ended, so that it never runs.
  std::wstring SearchedFor(const std::string& address) {
    std::wstring line = L"explorer " + Wide(address);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION p{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &p))
      return L"(none)";
    CloseHandle(p.hThread);
    const std::wstring image = ImageOf(p.hProcess);
    TerminateProcess(p.hProcess, 0);
    WaitForSingleObject(p.hProcess, 5000);
    CloseHandle(p.hProcess);
    return image;
  }

  zk_test::TempFolder scratch_{"zk-explorer"};
  std::wstring programFolder_, inProgramFolder_, inCurrentFolder_, previousFolder_;
  std::vector<HANDLE> processes_;
};

TEST_F(PlantedExplorers, HelpItemsStartTheWindowsFoldersExplorerNotAPlantedOne) {
  const std::wstring system = Lower(FolderFrom(&GetWindowsDirectoryW) + L"\\explorer.exe");
  const std::wstring systemFolder = Lower(FolderFrom(&GetSystemDirectoryW) + L"\\explorer.exe");
  // The plants are where a search looks first: the program's folder, and
  // once that one is gone, the current folder.
  ASSERT_EQ(Lower(SearchedFor(zelkarin::HomeAddress())), Lower(inProgramFolder_));
  ASSERT_TRUE(DeleteFileW(inProgramFolder_.c_str()));
  ASSERT_EQ(Lower(SearchedFor(zelkarin::HomeAddress())), Lower(inCurrentFolder_));
  ASSERT_TRUE(CopyFileW((programFolder_ + L"\\zk_explorer_standin.exe").c_str(),
                        inProgramFolder_.c_str(), FALSE));

  EXPECT_EQ(Lower(SystemProgramPath("explorer")), system);
  // Each help item's launch, started suspended (what runs then is the
  // system's shell opening a browser), by the program it starts.
  for (const std::string& address : {zelkarin::DocumentationAddress(), zelkarin::HomeAddress()}) {
    SCOPED_TRACE(address);
    const zelkarin::Launch launch = zelkarin::OpenAddress(address);
    EXPECT_EQ(launch.CommandLine(), "explorer " + address);
    PROCESS_INFORMATION p{};
    ASSERT_TRUE(StartProcessWith(launch, CREATE_SUSPENDED, &p));
    CloseHandle(p.hThread);
    processes_.push_back(p.hProcess);
    // Wine runs its builtin explorer for the Windows folder's stub and
    // names the system folder's file as the process's image.
    const std::wstring image = Lower(ImageOf(p.hProcess));
    EXPECT_TRUE(image == system || image == systemFolder) << Utf8(image);
  }
  // And the launch as the window makes it: neither plant records a run.
  EXPECT_FALSE(StartProcess(zelkarin::Launch{"zk_explorer_standin", {"x"}, SW_SHOWMINIMIZED}))
      << "found outside the system's folders";
  Sleep(200);
  EXPECT_EQ(GetFileAttributesW((programFolder_ + L"\\explorer-ran.txt").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(Wide(scratch_.P("explorer-ran.txt")).c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST(WinLaunch, SystemProgramPathLooksInTheWindowsAndSystemFoldersOnly) {
  const std::wstring windows = Lower(FolderFrom(&GetWindowsDirectoryW));
  const std::wstring system = Lower(FolderFrom(&GetSystemDirectoryW));
  struct Case {
    const char* program;
    std::wstring path;  // lower case; "" for none
  };
  const Case cases[] = {
      {"explorer", windows + L"\\explorer.exe"},
      {"explorer.exe", windows + L"\\explorer.exe"},
      {"EXPLORER", windows + L"\\explorer.exe"},
      {"cmd", system + L"\\cmd.exe"},
      {"zk-no-such-program-here", L""},
      {"zk_explorer_standin", L""},  // beside the tests, not in those folders
      {".\\explorer", L""},
      {"..\\windows\\explorer", L""},
      {"c:explorer", L""},
      {"C:\\windows\\explorer.exe", L""},
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(Lower(SystemProgramPath(c.program)), c.path);
  }
}

// --- Read File: long files and the close box ------------------------------

std::string NumberedLines(int count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 14);
  char line[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "line %06d\r\n", i);
    text += line;
  }
  return text;
}

TEST_F(WinWindow, ReadFileOf200000LinesKeepsTheWindowAnswering) {
  zk_test::TempFolder scratch("zk-window");
  ASSERT_TRUE(scratch.Made());
  const std::string content = NumberedLines(200000);
  scratch.Put("long.txt", content);
  const std::wstring path = Wide(scratch.P("long.txt"));
  SeenInput seen;
  double longest = 0;
  int answers = 0;
  const auto start = std::chrono::steady_clock::now();
  {
    std::unique_ptr<StallProbe> probe;
    User user(Thread(), L"Read File", [&](HWND d) {
      AnswerInput(d, &path, seen);
      while (IsWindow(d)) Sleep(1);
      probe = std::make_unique<StallProbe>(Main());
    });
    Click(Item::ReadFile);
    ASSERT_TRUE(user.Found());
    ASSERT_TRUE(probe);
    probe->Stop();
    longest = probe->LongestMs();
    answers = probe->Answers();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "Read File of 200,000 lines: " << seconds << " s, longest stall " << longest
            << " ms over " << answers << " answers\n";
  RecordProperty("longest_stall_ms", std::to_string(static_cast<int>(longest)));
  EXPECT_EQ(BoxUtf8(), content);
  // The window answered throughout: at least once per 50 ms of the read.
  EXPECT_GT(answers, 0);
  EXPECT_GE(answers, static_cast<int>(seconds * 1000 / 50));
  // A generous bound: the window answers throughout (the measured figure is
  // printed above; the goal is met in the benchmark).
  EXPECT_LT(longest, 2000.0);
}

TEST_F(WinWindow, CloseMidReadEndsTheReadWithStatusZeroAndShowsNothing) {
  zk_test::TempFolder scratch("zk-window");
  ASSERT_TRUE(scratch.Made());
  scratch.Put("long.txt", NumberedLines(200000));
  const std::wstring path = Wide(scratch.P("long.txt"));
  SeenInput seen;
  HWND main = Main();
  {
    User user(Thread(), L"Read File", [&](HWND d) {
      AnswerInput(d, &path, seen);
      // Once the first lines are in, the close box.
      while (SendMessageW(Box(), WM_GETTEXTLENGTH, 0, 0) == 0) Sleep(1);
      PostMessageW(main, WM_CLOSE, 0, 0);
    });
    Click(Item::ReadFile);
    ASSERT_TRUE(user.Found());
  }
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(form_->IsClosing());
  EXPECT_FALSE(AnyDialog(Thread()));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no WM_QUIT";
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(WinWindow, ALongLineReadsBackWholeAndWrapsIntoRowsAtBlanks) {
  zk_test::TempFolder scratch("zk-window");
  ASSERT_TRUE(scratch.Made());
  std::string line;
  for (int i = 0; line.size() < 300000; ++i)
    line += "word" + std::to_string(i % 97) + (i % 11 ? " " : "");
  // Characters outside the BMP, so that a row could end between the halves
  // of a pair.
  std::string pairs = "x";
  for (int i = 0; i < 5000; ++i) pairs += "\xF0\x9F\x98\x80";
  scratch.Put("line.txt", line + "\r\nnext\r\n" + pairs + "\n");
  RunWithInput(Item::ReadFile, Wide(scratch.P("line.txt")));
  const std::string expected = line + "\r\nnext\r\n" + pairs + "\r\n";
  EXPECT_EQ(BoxUtf8(), expected);
  // The box's own text is the same: the pieces in which Read File hands the
  // line over join up in one paragraph.
  const std::wstring own = BoxText();
  EXPECT_EQ(own, Wide(expected));
  // It shows as rows of the box's width, each wrapped after a blank (the
  // words are short), none between the halves of a pair.
  const auto rows = SendMessageW(Box(), EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(rows, 300);
  const std::size_t lineEnd = Wide(line).size();
  for (LRESULT row = 1; row < rows; ++row) {
    const auto at =
        static_cast<std::size_t>(SendMessageW(Box(), EM_LINEINDEX, static_cast<WPARAM>(row), 0));
    ASSERT_LT(at, own.size() + 1);
    ASSERT_FALSE(IS_LOW_SURROGATE(own[at]) && IS_HIGH_SURROGATE(own[at - 1]))
        << "a row between a pair at " << at;
    if (at < lineEnd) {
      ASSERT_EQ(own[at - 1], L' ') << "row " << row << " starts inside a word at " << at;
    }
  }
  // An edit keeps the line whole.
  SendMessageW(Box(), EM_SETSEL, 0, 0);
  SendMessageW(Box(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L">"));
  EXPECT_EQ(BoxUtf8(), ">" + expected);
  // A narrower box has more rows and the same text.
  SetClientSize(Main(), 300, 200);
  EXPECT_GT(SendMessageW(Box(), EM_GETLINECOUNT, 0, 0), rows);
  EXPECT_EQ(BoxUtf8(), ">" + expected);
  // A command that replaces the box.
  const std::wstring none = L"C:\\zk-none.txt";
  RunWithInput(Item::FileExists, none);
  EXPECT_EQ(BoxUtf8(), "FileExists:\tFalse\r\n");
  EXPECT_EQ(SendMessageW(Box(), EM_GETLINECOUNT, 0, 0), 2);
}

// --- The box as the user edits it -------------------------------------------

void PutOnClipboard(HWND owner, const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  auto* to = static_cast<wchar_t*>(GlobalLock(memory));
  std::copy(text.begin(), text.end(), to);
  to[text.size()] = L'\0';
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

std::wstring FromClipboard(HWND owner) {
  std::wstring text;
  if (!OpenClipboard(owner)) return L"(no clipboard)";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* from = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = from;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void Type(HWND box, const std::wstring& keys) {
  for (const wchar_t c : keys) SendMessageW(box, WM_CHAR, c, 0);
}

using Sel = std::pair<DWORD, DWORD>;

Sel Selection(HWND box) {
  DWORD from = 0;
  DWORD to = 0;
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return {from, to};
}

TEST_F(WinWindow, TheUserTypesSelectsCopiesPastesAndUndoesInTheBox) {
  SetFocus(Box());
  Type(Box(), L"abc\rdef");
  EXPECT_EQ(BoxText(), L"abc\r\ndef");
  EXPECT_EQ(BoxUtf8(), "abc\r\ndef");
  SendMessageW(Box(), WM_KEYDOWN, VK_LEFT, 0);
  SendMessageW(Box(), WM_KEYDOWN, VK_LEFT, 0);
  SendMessageW(Box(), WM_KEYDOWN, VK_LEFT, 0);
  Type(Box(), L"\b");  // the line break goes as one
  EXPECT_EQ(BoxText(), L"abcdef");
  SendMessageW(Box(), WM_KEYDOWN, VK_HOME, 0);
  SendMessageW(Box(), WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(BoxText(), L"bcdef");

  // 100,000 characters in many lines, pasted, copied back whole.
  std::wstring paste;
  for (int i = 0; paste.size() < 100000; ++i)
    paste += L"paste " + std::to_wstring(i) + (i % 9 ? L" " : L"\r\n");
  paste.resize(100000);
  PutOnClipboard(Main(), paste);
  SendMessageW(Box(), EM_SETSEL, 2, 2);
  Type(Box(), std::wstring(1, wchar_t{0x16}));  // Ctrl+V
  const std::wstring pasted = L"bc" + paste + L"def";
  EXPECT_EQ(BoxText(), pasted);
  EXPECT_EQ(Selection(Box()), Sel(100002, 100002)) << "the caret after the paste";
  SendMessageW(Box(), EM_SETSEL, 2, 100002);
  Type(Box(), std::wstring(1, wchar_t{0x03}));  // Ctrl+C
  EXPECT_EQ(FromClipboard(Main()), paste);
  Type(Box(), std::wstring(1, wchar_t{0x01}));  // Ctrl+A
  EXPECT_EQ(Selection(Box()), Sel(0, static_cast<DWORD>(pasted.size())));
  SendMessageW(Box(), WM_COPY, 0, 0);
  EXPECT_EQ(FromClipboard(Main()), pasted);
  EXPECT_EQ(BoxUtf8(), Utf8(pasted));
  // Cut and undo, and undo again.
  SendMessageW(Box(), EM_SETSEL, 0, 2);
  Type(Box(), std::wstring(1, wchar_t{0x18}));  // Ctrl+X
  EXPECT_EQ(BoxText(), paste + L"def");
  EXPECT_EQ(FromClipboard(Main()), L"bc");
  Type(Box(), std::wstring(1, wchar_t{0x1A}));  // Ctrl+Z
  EXPECT_EQ(BoxText(), pasted);
  Type(Box(), std::wstring(1, wchar_t{0x1A}));
  EXPECT_EQ(BoxText(), paste + L"def");
  // A read-only box takes no typing.
  SendMessageW(Box(), EM_SETREADONLY, TRUE, 0);
  Type(Box(), L"x");
  EXPECT_EQ(BoxText(), paste + L"def");
  SendMessageW(Box(), EM_SETREADONLY, FALSE, 0);
}

TEST_F(WinWindow, ReadFileKeepsTheUsersSelectionAndViewAndACaretAtTheEndFollows) {
  zk_test::TempFolder scratch("zk-window");
  ASSERT_TRUE(scratch.Made());
  scratch.Put("lines.txt", NumberedLines(2000));
  const std::wstring path = Wide(scratch.P("lines.txt"));
  // A selection in the middle and the view at the top stay.
  SetWindowTextW(Box(), L"first\r\nsecond\r\n");
  SendMessageW(Box(), EM_SETSEL, 2, 9);
  RunWithInput(Item::ReadFile, path);
  PumpFor(200);
  EXPECT_EQ(Selection(Box()), Sel(2, 9));
  EXPECT_EQ(SendMessageW(Box(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // A caret at the end stays at the end, and the view goes with it.
  const auto length = static_cast<DWORD>(SendMessageW(Box(), WM_GETTEXTLENGTH, 0, 0));
  SendMessageW(Box(), EM_SETSEL, length, length);
  SendMessageW(Box(), EM_SCROLLCARET, 0, 0);
  RunWithInput(Item::ReadFile, path);
  PumpFor(200);
  const auto total = static_cast<DWORD>(SendMessageW(Box(), WM_GETTEXTLENGTH, 0, 0));
  EXPECT_EQ(total, length + (length - 15));
  EXPECT_EQ(Selection(Box()), Sel(total, total));
  const auto rows = SendMessageW(Box(), EM_GETLINECOUNT, 0, 0);
  const auto first = SendMessageW(Box(), EM_GETFIRSTVISIBLELINE, 0, 0);
  RECT client{};
  GetClientRect(Box(), &client);
  EXPECT_GT(first, 2000);
  EXPECT_LE(rows - first, client.bottom / 8) << "the last row is in view";
}

}  // namespace
