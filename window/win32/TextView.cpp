#include "window/win32/TextView.h"

#include <algorithm>
#include <cwchar>

namespace zelkarin::win32 {

namespace {

// Append's deferred refresh: a timer of this id, this many milliseconds on.
constexpr UINT_PTR kRefreshTimer = 0x2A;
constexpr UINT kRefreshMs = 40;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// A box narrower than this many average characters wraps at this width all
// the same: a line of megabytes in a box of no width would otherwise make a
// row per character.
constexpr int kNarrowestRowInChars = 8;

enum MenuCommand : UINT { kUndo = 1, kCut, kCopy, kPaste, kDelete, kSelectAll };

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// CJK characters: a row may end after any of them.
bool BreaksAfter(wchar_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsWordChar(wchar_t c) { return !IsBlank(c) && c != L'\r' && c != L'\n'; }

}  // namespace

bool TextView::Register(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(instance, kTextViewClass, &wc)) return true;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &TextView::WndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kTextViewClass;
  return RegisterClassExW(&wc) != 0;
}

TextView* TextView::Of(HWND hwnd) {
  if (!hwnd) return nullptr;
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (std::wcscmp(name, kTextViewClass) != 0) return nullptr;
  return reinterpret_cast<TextView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

TextView::TextView(HWND hwnd) : hwnd_(hwnd), widths_(new std::int16_t[65536]) {
  std::fill_n(widths_.get(), 65536, static_cast<std::int16_t>(-1));
  measure_ = CreateCompatibleDC(nullptr);
  MeasureFont();
}

TextView::~TextView() {
  if (measure_) DeleteDC(measure_);
}

LRESULT CALLBACK TextView::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* view = new TextView(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto* view = reinterpret_cast<TextView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!view) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    delete view;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  return view->Handle(msg, wParam, lParam);
}

// --- Text and rows -----------------------------------------------------------

bool TextView::IsParagraphStart(std::size_t at) const noexcept {
  // A paragraph holds no CR LF, so a row that starts right after one starts
  // a paragraph, and a wrapped row never does.
  return at == 0 || (at >= 2 && text_[at - 2] == L'\r' && text_[at - 1] == L'\n');
}

std::size_t TextView::FindCrLf(std::size_t from, std::size_t limit) const noexcept {
  for (std::size_t at = from; at < limit;) {
    const wchar_t* cr = std::wmemchr(text_.data() + at, L'\r', limit - at);
    if (!cr) break;
    at = static_cast<std::size_t>(cr - text_.data());
    if (at + 1 < text_.size() && text_[at + 1] == L'\n') return at;
    ++at;
  }
  return limit;
}

std::size_t TextView::RowOf(std::size_t at) const noexcept {
  const auto it = std::upper_bound(rows_.begin(), rows_.end(), at);
  return static_cast<std::size_t>(it - rows_.begin()) - 1;
}

std::size_t TextView::RowEnd(std::size_t row) const noexcept {
  if (row + 1 >= rows_.size()) return text_.size();
  const std::size_t next = rows_[row + 1];
  return IsParagraphStart(next) ? next - 2 : next;
}

bool TextView::IsSoftEnd(std::size_t row) const noexcept {
  return row + 1 < rows_.size() && !IsParagraphStart(rows_[row + 1]);
}

std::size_t TextView::CaretRow() const noexcept {
  std::size_t row = RowOf(caret_);
  if (afterWrap_ && row > 0 && rows_[row] == caret_ && IsSoftEnd(row - 1)) --row;
  return row;
}

void TextView::SetText(std::wstring text) {
  text_ = std::move(text);
  anchor_ = caret_ = 0;
  afterWrap_ = false;
  goalX_ = -1;
  firstRow_ = 0;
  undo_ = UndoStep{};
  modified_ = false;
  RelayoutAll();
  UpdateScrollBar();
  UpdateCaret();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void TextView::Append(std::wstring_view text) {
  if (text.empty()) return;
  const std::size_t end = text_.size();
  const bool caretAtEnd = anchor_ == end && caret_ == end;
  const std::size_t visible = VisibleRows();
  const std::size_t caretRow = CaretRow();
  const bool caretInView =
      caretRow >= firstRow_ && caretRow < firstRow_ + std::max<std::size_t>(visible, 1);
  Replace(end, end, text);
  if (caretAtEnd) {
    anchor_ = caret_ = text_.size();
    afterWrap_ = false;
    if (caretInView) followCaret_ = true;
  }
  ScheduleRefresh();
}

void TextView::Replace(std::size_t from, std::size_t to, std::wstring_view with) {
  from = std::min(from, text_.size());
  to = std::min(std::max(to, from), text_.size());
  // The rows from the first that the change may move: for an append, the
  // last row (the rows before it keep their breaks whatever follows them);
  // otherwise the first row of the paragraph that holds `from`.
  std::size_t firstRow = RowOf(from);
  const bool appending = from == to && from == text_.size();
  if (!appending)
    while (firstRow > 0 && !IsParagraphStart(rows_[firstRow])) --firstRow;
  const std::size_t regionStart = rows_[firstRow];
  // To the end of the paragraph that holds `to`; one whose CR LF the change
  // cuts in two joins the next.
  std::size_t searchFrom = to;
  if (to > 0 && to < text_.size() && text_[to - 1] == L'\r' && text_[to] == L'\n')
    searchFrom = to + 1;
  const std::size_t regionEnd = FindCrLf(searchFrom, text_.size());
  const auto endRow = static_cast<std::size_t>(
      std::upper_bound(rows_.begin(), rows_.end(), regionEnd) - rows_.begin());
  text_.replace(from, to - from, with);
  const auto delta =
      static_cast<std::ptrdiff_t>(with.size()) - static_cast<std::ptrdiff_t>(to - from);
  Relayout(regionStart, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(regionEnd) + delta),
           firstRow, endRow, delta);
}

void TextView::RelayoutAll() {
  rows_.clear();
  Relayout(0, text_.size(), 0, 0, 0);
}

void TextView::Relayout(std::size_t from, std::size_t to, std::size_t rowBegin, std::size_t rowEnd,
                        std::ptrdiff_t delta) {
  std::vector<std::size_t>& fresh = freshRows_;
  fresh.clear();
  std::size_t at = from;
  for (;;) {
    const std::size_t end = FindCrLf(at, to);
    WrapParagraph(at, end, fresh);
    if (end >= to) break;
    at = end + 2;
  }
  for (std::size_t r = rowEnd; r < rows_.size(); ++r)
    rows_[r] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(rows_[r]) + delta);
  if (rowEnd == rows_.size()) {
    rows_.resize(rowBegin);
    rows_.insert(rows_.end(), fresh.begin(), fresh.end());
  } else {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(rowBegin),
                rows_.begin() + static_cast<std::ptrdiff_t>(rowEnd));
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(rowBegin), fresh.begin(), fresh.end());
  }
  if (rows_.empty()) rows_.push_back(0);
}

void TextView::WrapParagraph(std::size_t from, std::size_t to, std::vector<std::size_t>& rows) {
  rows.push_back(from);
  const int width = wrapWidth_;
  int x = 0;
  std::size_t rowStart = from;
  std::size_t breakAt = kNone;  // the last place where the row may end
  for (std::size_t i = from; i < to;) {
    std::size_t units = 1;
    const int w = Advance(i, to, x, units);
    const wchar_t c = text_[i];
    if (IsBlank(c)) {  // blanks hang past the row's end
      x += w;
      i += units;
      breakAt = i;
      continue;
    }
    if (x + w > width && i > rowStart) {
      const std::size_t next = breakAt != kNone && breakAt > rowStart ? breakAt : i;
      rows.push_back(next);
      rowStart = next;
      breakAt = kNone;
      x = 0;
      for (std::size_t j = next; j < i;) {
        std::size_t n = 1;
        x += Advance(j, to, x, n);
        if (BreaksAfter(text_[j])) breakAt = j + n;
        j += n;
      }
      continue;  // the character again, on the new row
    }
    x += w;
    i += units;
    if (BreaksAfter(c)) breakAt = i;
  }
}

// --- Measuring ---------------------------------------------------------------

void TextView::MeasureFont() {
  SelectObject(measure_, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(measure_, &metrics);
  lineHeight_ = std::max(1, static_cast<int>(metrics.tmHeight));
  // The average width of the dialog units (the letters' mean, as the
  // system computes it): EDIT's default tab stops are 32 dialog units
  // apart, 8 of these.
  static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE letters{};
  if (GetTextExtentPoint32W(measure_, kLetters, 52, &letters) && letters.cx > 0)
    averageWidth_ = std::max(1, static_cast<int>((letters.cx / 26 + 1) / 2));
  else
    averageWidth_ = std::max(1, static_cast<int>(metrics.tmAveCharWidth));
  tabWidth_ = averageWidth_ * 8;
  margin_ = std::max(1, averageWidth_ / 3);
  std::fill_n(widths_.get(), 65536, static_cast<std::int16_t>(-1));
  pairWidths_.clear();
}

int TextView::Width(wchar_t c) {
  std::int16_t w = widths_[c];
  if (w < 0) {
    const UINT first = static_cast<UINT>(c) & ~0xFFu;
    INT block[256] = {};
    if (!GetCharWidth32W(measure_, first, first + 255, block))
      std::fill_n(block, 256, averageWidth_);
    for (UINT k = 0; k < 256; ++k)
      widths_[first + k] = static_cast<std::int16_t>(std::clamp(block[k], 0, 0x7FFF));
    w = widths_[c];
  }
  return w;
}

int TextView::PairWidth(wchar_t high, wchar_t low) {
  const std::uint32_t key = (static_cast<std::uint32_t>(high) << 16) | low;
  const auto it = pairWidths_.find(key);
  if (it != pairWidths_.end()) return it->second;
  const wchar_t pair[2] = {high, low};
  SIZE size{};
  const int w =
      GetTextExtentPoint32W(measure_, pair, 2, &size) ? static_cast<int>(size.cx) : averageWidth_;
  pairWidths_.emplace(key, w);
  return w;
}

int TextView::WrapWidth() const noexcept {
  return std::max(clientWidth_ - 2 * margin_, averageWidth_ * kNarrowestRowInChars);
}

int TextView::TabAdvance(int x) const noexcept { return tabWidth_ - x % tabWidth_; }

int TextView::Advance(std::size_t at, std::size_t end, int x, std::size_t& units) {
  const wchar_t c = text_[at];
  units = 1;
  if (c == L'\t') return TabAdvance(x);
  if (IS_HIGH_SURROGATE(c) && at + 1 < end && IS_LOW_SURROGATE(text_[at + 1])) {
    units = 2;
    return PairWidth(c, text_[at + 1]);
  }
  return Width(c);
}

int TextView::XOf(std::size_t row, std::size_t at) {
  const std::size_t rowEnd = RowEnd(row);
  const std::size_t end = std::min(at, rowEnd);
  int x = 0;
  for (std::size_t i = rows_[row]; i < end;) {
    std::size_t n = 1;
    x += Advance(i, rowEnd, x, n);
    i += n;
  }
  return x;
}

std::size_t TextView::AtX(std::size_t row, int x) {
  const std::size_t end = RowEnd(row);
  int left = 0;
  for (std::size_t i = rows_[row]; i < end;) {
    std::size_t n = 1;
    const int w = Advance(i, end, left, n);
    if (x < left + w / 2) return i;
    left += w;
    i += n;
  }
  return end;
}

// --- Caret, selection, view ----------------------------------------------------

std::size_t TextView::Before(std::size_t at) const noexcept {
  if (at == 0) return 0;
  if (at >= 2 && text_[at - 2] == L'\r' && text_[at - 1] == L'\n') return at - 2;
  if (at >= 2 && IS_LOW_SURROGATE(text_[at - 1]) && IS_HIGH_SURROGATE(text_[at - 2])) return at - 2;
  return at - 1;
}

std::size_t TextView::After(std::size_t at) const noexcept {
  if (at >= text_.size()) return text_.size();
  if (at + 1 < text_.size() && ((text_[at] == L'\r' && text_[at + 1] == L'\n') ||
                                (IS_HIGH_SURROGATE(text_[at]) && IS_LOW_SURROGATE(text_[at + 1]))))
    return at + 2;
  return at + 1;
}

std::size_t TextView::WordBefore(std::size_t at) const noexcept {
  while (at > 0 && !IsWordChar(text_[at - 1])) at = Before(at);
  while (at > 0 && IsWordChar(text_[at - 1])) at = Before(at);
  return at;
}

std::size_t TextView::WordAfter(std::size_t at) const noexcept {
  while (at < text_.size() && IsWordChar(text_[at])) at = After(at);
  while (at < text_.size() && !IsWordChar(text_[at])) at = After(at);
  return at;
}

void TextView::SetSelection(std::size_t anchor, std::size_t caret) {
  anchor_ = std::min(anchor, text_.size());
  caret_ = std::min(caret, text_.size());
  afterWrap_ = false;
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateCaret();
}

void TextView::MoveCaret(std::size_t to, bool extend, bool afterWrap) {
  caret_ = std::min(to, text_.size());
  if (!extend) anchor_ = caret_;
  afterWrap_ = afterWrap;
  EnsureCaretVisible();
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateCaret();
}

std::size_t TextView::VisibleRows() const noexcept {
  return static_cast<std::size_t>(std::max(0, clientHeight_ / lineHeight_));
}

void TextView::ScrollTo(std::ptrdiff_t row) {
  const auto last = static_cast<std::ptrdiff_t>(rows_.size()) -
                    static_cast<std::ptrdiff_t>(std::max<std::size_t>(VisibleRows(), 1));
  row = std::clamp<std::ptrdiff_t>(row, 0, std::max<std::ptrdiff_t>(last, 0));
  if (static_cast<std::size_t>(row) == firstRow_) return;
  firstRow_ = static_cast<std::size_t>(row);
  UpdateScrollBar();
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateCaret();
}

void TextView::EnsureCaretVisible() {
  const std::size_t row = CaretRow();
  const std::size_t visible = std::max<std::size_t>(VisibleRows(), 1);
  if (row < firstRow_)
    ScrollTo(static_cast<std::ptrdiff_t>(row));
  else if (row >= firstRow_ + visible)
    ScrollTo(static_cast<std::ptrdiff_t>(row + 1 - visible));
}

void TextView::UpdateScrollBar() {
  if (!(GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VSCROLL)) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = static_cast<int>(std::min<std::size_t>(rows_.size() - 1, 0x7FFFFFFE));
  info.nPage = static_cast<UINT>(std::max<std::size_t>(VisibleRows(), 1));
  info.nPos = static_cast<int>(std::min<std::size_t>(firstRow_, 0x7FFFFFFE));
  SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
}

void TextView::UpdateCaret() {
  if (!focused_) return;
  const std::size_t row = CaretRow();
  if (row < firstRow_ || row >= firstRow_ + VisibleRows() + 1) {
    SetCaretPos(-1000, -1000);
    return;
  }
  const int x =
      margin_ + (afterWrap_ && row != RowOf(caret_) ? XOf(row, RowEnd(row)) : XOf(row, caret_));
  SetCaretPos(x, static_cast<int>(row - firstRow_) * lineHeight_);
}

void TextView::ScheduleRefresh() {
  // A timer rather than a message: during a long run of appends the box
  // shows them kRefreshMs apart, and the passes of the message loop
  // in between cost nothing here.
  if (refreshPosted_) return;
  refreshPosted_ = SetTimer(hwnd_, kRefreshTimer, kRefreshMs, nullptr) != 0;
  if (!refreshPosted_) Refresh();
}

void TextView::Refresh() {
  if (refreshPosted_) KillTimer(hwnd_, kRefreshTimer);
  refreshPosted_ = false;
  if (followCaret_) {
    followCaret_ = false;
    EnsureCaretVisible();
  }
  UpdateScrollBar();
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateCaret();
}

std::size_t TextView::PositionAt(int x, int y, bool& afterWrap) {
  afterWrap = false;
  std::ptrdiff_t row = static_cast<std::ptrdiff_t>(firstRow_) +
                       (y < 0 ? -1 - (-y - 1) / lineHeight_ : y / lineHeight_);
  row = std::clamp<std::ptrdiff_t>(row, 0, static_cast<std::ptrdiff_t>(rows_.size()) - 1);
  const auto r = static_cast<std::size_t>(row);
  const std::size_t at = AtX(r, x - margin_);
  if (at == RowEnd(r) && IsSoftEnd(r)) afterWrap = true;
  return at;
}

// --- Editing by the user ---------------------------------------------------------

bool TextView::ReadOnly() const { return (GetWindowLongPtrW(hwnd_, GWL_STYLE) & ES_READONLY) != 0; }

void TextView::NotifyChange() {
  HWND parent = GetParent(hwnd_);
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), EN_CHANGE),
                 reinterpret_cast<LPARAM>(hwnd_));
}

void TextView::UserReplace(std::size_t from, std::size_t to, std::wstring_view with,
                           bool mergeTyping) {
  if (ReadOnly()) {
    MessageBeep(MB_OK);
    return;
  }
  // The length limit counts the text as it would be.
  const std::size_t kept = text_.size() - (to - from);
  if (limit_ != kNone && kept + with.size() > limit_)
    with = with.substr(0, limit_ > kept ? limit_ - kept : 0);
  if (from == to && with.empty()) return;
  if (mergeTyping && undo_.valid && to == from && undo_.at + undo_.inserted == from) {
    undo_.inserted += with.size();
  } else {
    undo_ = UndoStep{true, from, text_.substr(from, to - from), with.size()};
  }
  Replace(from, to, with);
  modified_ = true;
  goalX_ = -1;
  UpdateScrollBar();
  MoveCaret(from + with.size(), false);
  NotifyChange();
}

void TextView::Type(std::wstring_view text) {
  UserReplace(SelectionStart(), SelectionEnd(), text, true);
}

void TextView::DeleteBack() {
  if (anchor_ != caret_) {
    UserReplace(SelectionStart(), SelectionEnd(), {});
  } else if (caret_ > 0) {
    UserReplace(Before(caret_), caret_, {});
  }
}

void TextView::DeleteForward() {
  if (anchor_ != caret_) {
    UserReplace(SelectionStart(), SelectionEnd(), {});
  } else if (caret_ < text_.size()) {
    UserReplace(caret_, After(caret_), {});
  }
}

void TextView::Copy() {
  if (anchor_ == caret_ || !OpenClipboard(hwnd_)) return;
  const std::size_t from = SelectionStart();
  const std::size_t n = SelectionEnd() - from;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * sizeof(wchar_t));
  if (memory) {
    auto* to = static_cast<wchar_t*>(GlobalLock(memory));
    if (to) {
      std::wmemcpy(to, text_.data() + from, n);
      to[n] = L'\0';
      GlobalUnlock(memory);
      if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
}

void TextView::Cut() {
  if (ReadOnly() || anchor_ == caret_) return;
  Copy();
  UserReplace(SelectionStart(), SelectionEnd(), {});
}

void TextView::Paste() {
  if (ReadOnly() || !IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(hwnd_)) return;
  std::wstring pasted;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* from = static_cast<const wchar_t*>(GlobalLock(data))) {
      const std::size_t most = GlobalSize(data) / sizeof(wchar_t);
      pasted.assign(from, std::find(from, from + most, L'\0'));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  if (!pasted.empty()) UserReplace(SelectionStart(), SelectionEnd(), pasted);
}

void TextView::Undo() {
  if (!undo_.valid || ReadOnly()) return;
  const UndoStep step = undo_;
  const std::size_t end = std::min(step.at + step.inserted, text_.size());
  const std::wstring inserted = text_.substr(step.at, end - step.at);
  Replace(step.at, end, step.removed);
  // Undo again puts the change back, as EDIT's undo does.
  undo_ = UndoStep{true, step.at, inserted, step.removed.size()};
  modified_ = true;
  UpdateScrollBar();
  anchor_ = step.at;
  MoveCaret(step.at + step.removed.size(), true);
  NotifyChange();
}

void TextView::ShowContextMenu(int x, int y) {
  if (x == -1 && y == -1) {  // from the keyboard: at the caret
    POINT caret{};
    GetCaretPos(&caret);
    caret.y += lineHeight_;
    ClientToScreen(hwnd_, &caret);
    x = caret.x;
    y = caret.y;
  }
  const bool selected = anchor_ != caret_;
  const bool editable = !ReadOnly();
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const auto add = [&](UINT id, const wchar_t* text, bool enabled) {
    AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text);
  };
  add(kUndo, L"&Undo", editable && undo_.valid);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kCut, L"Cu&t", editable && selected);
  add(kCopy, L"&Copy", selected);
  add(kPaste, L"&Paste", editable && IsClipboardFormatAvailable(CF_UNICODETEXT));
  add(kDelete, L"&Delete", editable && selected);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kSelectAll, L"Select &All", !text_.empty());
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, hwnd_, nullptr));
  DestroyMenu(menu);
  switch (chosen) {
    case kUndo:
      Undo();
      break;
    case kCut:
      Cut();
      break;
    case kCopy:
      Copy();
      break;
    case kPaste:
      Paste();
      break;
    case kDelete:
      DeleteForward();
      break;
    case kSelectAll:
      SetSelection(0, text_.size());
      break;
    default:
      break;
  }
}

void TextView::OnKey(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const std::size_t row = CaretRow();
  const auto vertical = [&](std::ptrdiff_t rows) {
    if (goalX_ < 0)
      goalX_ = afterWrap_ && row != RowOf(caret_) ? XOf(row, RowEnd(row)) : XOf(row, caret_);
    const auto target = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
        static_cast<std::ptrdiff_t>(row) + rows, 0, static_cast<std::ptrdiff_t>(rows_.size()) - 1));
    const std::size_t at = AtX(target, goalX_);
    const int keep = goalX_;
    MoveCaret(at, shift, at == RowEnd(target) && IsSoftEnd(target));
    goalX_ = keep;
  };
  switch (key) {
    case VK_LEFT:
      goalX_ = -1;
      if (!shift && anchor_ != caret_ && !control)
        MoveCaret(SelectionStart(), false);
      else
        MoveCaret(control ? WordBefore(caret_) : Before(caret_), shift);
      break;
    case VK_RIGHT:
      goalX_ = -1;
      if (!shift && anchor_ != caret_ && !control)
        MoveCaret(SelectionEnd(), false);
      else
        MoveCaret(control ? WordAfter(caret_) : After(caret_), shift);
      break;
    case VK_UP:
      vertical(-1);
      break;
    case VK_DOWN:
      vertical(1);
      break;
    case VK_PRIOR:
      ScrollTo(static_cast<std::ptrdiff_t>(firstRow_) -
               static_cast<std::ptrdiff_t>(std::max<std::size_t>(VisibleRows(), 2) - 1));
      vertical(-static_cast<std::ptrdiff_t>(std::max<std::size_t>(VisibleRows(), 2) - 1));
      break;
    case VK_NEXT:
      ScrollTo(
          static_cast<std::ptrdiff_t>(firstRow_ + std::max<std::size_t>(VisibleRows(), 2) - 1));
      vertical(static_cast<std::ptrdiff_t>(std::max<std::size_t>(VisibleRows(), 2) - 1));
      break;
    case VK_HOME:
      goalX_ = -1;
      MoveCaret(control ? 0 : rows_[row], shift);
      break;
    case VK_END:
      goalX_ = -1;
      if (control)
        MoveCaret(text_.size(), shift);
      else
        MoveCaret(RowEnd(row), shift, IsSoftEnd(row));
      break;
    case VK_DELETE:
      if (shift)
        Cut();
      else
        DeleteForward();
      break;
    case VK_INSERT:
      if (control)
        Copy();
      else if (shift)
        Paste();
      break;
    default:
      break;
  }
}

void TextView::OnChar(wchar_t c) {
  switch (c) {
    case 0x01:
      SetSelection(0, text_.size());
      return;  // Ctrl+A
    case 0x03:
      Copy();
      return;  // Ctrl+C
    case 0x16:
      Paste();
      return;  // Ctrl+V
    case 0x18:
      Cut();
      return;  // Ctrl+X
    case 0x1A:
      Undo();
      return;  // Ctrl+Z
    case L'\b':
      DeleteBack();
      return;
    case L'\r':
      Type(L"\r\n");
      return;
    case L'\t':
      Type(L"\t");
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F) return;
  Type(std::wstring_view(&c, 1));
}

// --- Painting ----------------------------------------------------------------

void TextView::PaintRow(HDC dc, std::size_t row, int y, int width) {
  const std::size_t from = rows_[row];
  const std::size_t rowEnd = RowEnd(row);
  // What starts inside the client area, no more: blanks hang past a row's
  // end, so one row may hold a long run of them.
  std::wstring shown;
  std::vector<INT> dx;
  std::size_t to = from;
  for (int x = 0; to < rowEnd && margin_ + x < width;) {
    std::size_t n = 1;
    const int w = Advance(to, rowEnd, x, n);
    for (std::size_t k = 0; k < n; ++k) {
      const wchar_t c = text_[to + k];
      shown.push_back(c < 0x20 ? L' ' : c);  // TAB and other controls take their room blank
      dx.push_back(k == 0 ? w : 0);
    }
    x += w;
    to += n;
  }
  const std::size_t selFrom = std::clamp(SelectionStart(), from, to);
  const std::size_t selTo = std::clamp(SelectionEnd(), from, to);
  RECT line{0, y, width, y + lineHeight_};
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  ExtTextOutW(dc, 0, y, ETO_OPAQUE, &line, nullptr, 0, nullptr);
  const auto segment = [&](std::size_t a, std::size_t b, bool selected, int left) {
    if (a >= b) return left;
    int w = 0;
    for (std::size_t i = a; i < b; ++i) w += dx[i - from];
    RECT box{left, y, left + w, y + lineHeight_};
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ExtTextOutW(dc, left, y, ETO_OPAQUE, &box, shown.data() + (a - from), static_cast<UINT>(b - a),
                dx.data() + (a - from));
    return left + w;
  };
  int left = margin_;
  left = segment(from, selFrom, false, left);
  left = segment(selFrom, selTo, true, left);
  segment(selTo, to, false, left);
}

void TextView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  HGDIOBJ oldFont =
      SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(SYSTEM_FONT));
  int y = 0;
  for (std::size_t row = firstRow_; row < rows_.size() && y < client.bottom;
       ++row, y += lineHeight_) {
    if (y + lineHeight_ <= ps.rcPaint.top) continue;
    if (y >= ps.rcPaint.bottom) break;
    PaintRow(dc, row, y, client.right);
  }
  if (y < client.bottom) {
    RECT rest{0, y, client.right, client.bottom};
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    ExtTextOutW(dc, 0, y, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd_, &ps);
}

// --- Messages ----------------------------------------------------------------

LRESULT TextView::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      RECT client{};
      GetClientRect(hwnd_, &client);
      clientWidth_ = client.right;
      clientHeight_ = client.bottom;
      wrapWidth_ = WrapWidth();
      UpdateScrollBar();
      return 0;
    }
    case WM_SIZE: {
      clientWidth_ = LOWORD(lParam);
      clientHeight_ = HIWORD(lParam);
      const int width = WrapWidth();
      if (width != wrapWidth_) {
        // The top row's first character stays at the top.
        const std::size_t top = rows_[std::min(firstRow_, rows_.size() - 1)];
        wrapWidth_ = width;
        RelayoutAll();
        firstRow_ = RowOf(top);
      }
      const auto before = firstRow_;
      ScrollTo(static_cast<std::ptrdiff_t>(firstRow_));  // within the new bounds
      if (before == firstRow_) UpdateScrollBar();
      InvalidateRect(hwnd_, nullptr, FALSE);
      UpdateCaret();
      return 0;
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam == kRefreshTimer) Refresh();
      return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      MeasureFont();
      wrapWidth_ = WrapWidth();
      RelayoutAll();
      firstRow_ = std::min(firstRow_, rows_.size() - 1);
      UpdateScrollBar();
      if (focused_) {
        DestroyCaret();
        CreateCaret(hwnd_, nullptr, 1, lineHeight_);
        ShowCaret(hwnd_);
      }
      UpdateCaret();
      if (LOWORD(lParam)) InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT:
      SetText(lParam ? std::wstring(reinterpret_cast<const wchar_t*>(lParam)) : std::wstring());
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text_.size());
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      const std::size_t n = std::min<std::size_t>(wParam - 1, text_.size());
      auto* to = reinterpret_cast<wchar_t*>(lParam);
      std::wmemcpy(to, text_.data(), n);
      to[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_HASSETSEL;
    case WM_SETFOCUS:
      focused_ = true;
      CreateCaret(hwnd_, nullptr, 1, lineHeight_);
      UpdateCaret();
      ShowCaret(hwnd_);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      DestroyCaret();
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd_);
      bool afterWrap = false;
      const std::size_t at = PositionAt(static_cast<short>(LOWORD(lParam)),
                                        static_cast<short>(HIWORD(lParam)), afterWrap);
      goalX_ = -1;
      MoveCaret(at, (wParam & MK_SHIFT) != 0, afterWrap);
      dragging_ = true;
      SetCapture(hwnd_);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      bool afterWrap = false;
      std::size_t at = PositionAt(static_cast<short>(LOWORD(lParam)),
                                  static_cast<short>(HIWORD(lParam)), afterWrap);
      std::size_t from = at;
      std::size_t to = at;
      while (from > 0 && IsWordChar(text_[from - 1])) --from;
      while (to < text_.size() && IsWordChar(text_[to])) ++to;
      anchor_ = from;
      MoveCaret(to, true);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_) {
        const int y = static_cast<short>(HIWORD(lParam));
        if (y < 0) ScrollTo(static_cast<std::ptrdiff_t>(firstRow_) - 1);
        if (y >= clientHeight_) ScrollTo(static_cast<std::ptrdiff_t>(firstRow_) + 1);
        bool afterWrap = false;
        const std::size_t at = PositionAt(static_cast<short>(LOWORD(lParam)), y, afterWrap);
        if (at != caret_) MoveCaret(at, true, afterWrap);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (dragging_) {
        dragging_ = false;
        if (msg == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_CONTEXTMENU:
      SetFocus(hwnd_);
      ShowContextMenu(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_MOUSEWHEEL: {
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      wheel_ += GET_WHEEL_DELTA_WPARAM(wParam);
      const int notches = wheel_ / WHEEL_DELTA;
      wheel_ -= notches * WHEEL_DELTA;
      if (lines == WHEEL_PAGESCROLL)
        lines = static_cast<UINT>(std::max<std::size_t>(VisibleRows(), 1));
      ScrollTo(static_cast<std::ptrdiff_t>(firstRow_) -
               static_cast<std::ptrdiff_t>(notches) * static_cast<std::ptrdiff_t>(lines));
      return 0;
    }
    case WM_VSCROLL: {
      const auto page = static_cast<std::ptrdiff_t>(std::max<std::size_t>(VisibleRows(), 2) - 1);
      const auto top = static_cast<std::ptrdiff_t>(firstRow_);
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          ScrollTo(top - 1);
          break;
        case SB_LINEDOWN:
          ScrollTo(top + 1);
          break;
        case SB_PAGEUP:
          ScrollTo(top - page);
          break;
        case SB_PAGEDOWN:
          ScrollTo(top + page);
          break;
        case SB_TOP:
          ScrollTo(0);
          break;
        case SB_BOTTOM:
          ScrollTo(static_cast<std::ptrdiff_t>(rows_.size()));
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO info{};
          info.cbSize = sizeof info;
          info.fMask = SIF_TRACKPOS;
          GetScrollInfo(hwnd_, SB_VERT, &info);
          ScrollTo(info.nTrackPos);
          break;
        }
        default:
          break;
      }
      return 0;
    }
    case WM_KEYDOWN:
      OnKey(wParam);
      return 0;
    case WM_CHAR:
      OnChar(static_cast<wchar_t>(wParam));
      return 0;
    case EM_GETSEL: {
      const std::size_t from = SelectionStart();
      const std::size_t to = SelectionEnd();
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
      return (from > 0xFFFF || to > 0xFFFF) ? -1 : static_cast<LRESULT>(MAKELONG(from, to));
    }
    case EM_SETSEL: {
      const auto start = static_cast<std::ptrdiff_t>(static_cast<INT_PTR>(wParam));
      const auto end = static_cast<std::ptrdiff_t>(static_cast<INT_PTR>(lParam));
      if (start < 0) {
        SetSelection(caret_, caret_);
        return 0;
      }
      const std::size_t to = end < 0 ? text_.size() : static_cast<std::size_t>(end);
      SetSelection(static_cast<std::size_t>(start), to);
      return 0;
    }
    case EM_REPLACESEL: {
      const std::wstring_view with =
          lParam ? std::wstring_view(reinterpret_cast<const wchar_t*>(lParam))
                 : std::wstring_view();
      const std::size_t from = SelectionStart();
      const std::size_t to = SelectionEnd();
      if (wParam) undo_ = UndoStep{true, from, text_.substr(from, to - from), with.size()};
      Replace(from, to, with);
      modified_ = true;
      UpdateScrollBar();
      MoveCaret(from + with.size(), false);
      return 0;
    }
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(rows_.size());
    case EM_GETFIRSTVISIBLELINE:
      return static_cast<LRESULT>(firstRow_);
    case EM_LINEINDEX: {
      const auto row = static_cast<INT_PTR>(wParam);
      if (row < 0) return static_cast<LRESULT>(rows_[CaretRow()]);
      return static_cast<std::size_t>(row) < rows_.size()
                 ? static_cast<LRESULT>(rows_[static_cast<std::size_t>(row)])
                 : -1;
    }
    case EM_LINEFROMCHAR: {
      const auto at = static_cast<INT_PTR>(wParam);
      return static_cast<LRESULT>(at < 0 ? CaretRow() : RowOf(static_cast<std::size_t>(at)));
    }
    case EM_LINELENGTH: {
      const auto at = static_cast<INT_PTR>(wParam);
      const std::size_t row = at < 0 ? CaretRow() : RowOf(static_cast<std::size_t>(at));
      return static_cast<LRESULT>(RowEnd(row) - rows_[row]);
    }
    case EM_LINESCROLL:
      ScrollTo(static_cast<std::ptrdiff_t>(firstRow_) +
               static_cast<std::ptrdiff_t>(static_cast<INT_PTR>(lParam)));
      return TRUE;
    case EM_SCROLLCARET:
      EnsureCaretVisible();
      return TRUE;
    case EM_SETLIMITTEXT:
      limit_ = wParam == 0 ? kNone : static_cast<std::size_t>(wParam);
      return 0;
    case EM_GETLIMITTEXT:
      return limit_ == kNone ? static_cast<LRESULT>(-1) : static_cast<LRESULT>(limit_);
    case EM_GETMODIFY:
      return modified_ ? TRUE : FALSE;
    case EM_SETMODIFY:
      modified_ = wParam != 0;
      return 0;
    case EM_CANUNDO:
      return undo_.valid ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
      Undo();
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      undo_ = UndoStep{};
      return 0;
    case EM_SETREADONLY: {
      const auto style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
      SetWindowLongPtrW(
          hwnd_, GWL_STYLE,
          wParam ? (style | ES_READONLY) : (style & ~static_cast<LONG_PTR>(ES_READONLY)));
      return TRUE;
    }
    case WM_COPY:
      Copy();
      return 0;
    case WM_CUT:
      Cut();
      return 0;
    case WM_PASTE:
      Paste();
      return 0;
    case WM_CLEAR:
      if (anchor_ != caret_) UserReplace(SelectionStart(), SelectionEnd(), {});
      return 0;
    default:
      return DefWindowProcW(hwnd_, msg, wParam, lParam);
  }
}

}  // namespace zelkarin::win32
