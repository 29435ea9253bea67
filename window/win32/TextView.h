/// \file
/// TextView: the Windows window's text box, txtMain. A multi-line text
/// control of the window's own: it keeps its text in one UTF-16 string with
/// CR LF line ends, wraps each paragraph at the box's width (at blanks, after
/// CJK characters, or anywhere in a word longer than a row), and lays out
/// only what a change touched. So appending costs in proportion to what is
/// appended however much the box holds, a line of megabytes wraps in
/// milliseconds, and a resize rewraps everything in one pass over the text
/// with the font's character widths (measured once per block of 256
/// characters); painting draws the visible rows only.
///
/// It answers the EDIT control's messages that the window, its tests and
/// other programs use: WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETFONT,
/// WM_GETFONT, EM_GETSEL, EM_SETSEL, EM_REPLACESEL, EM_GETLINECOUNT,
/// EM_LINEINDEX, EM_LINEFROMCHAR, EM_LINELENGTH, EM_GETFIRSTVISIBLELINE,
/// EM_LINESCROLL, EM_SCROLLCARET, EM_SETLIMITTEXT, EM_GETLIMITTEXT,
/// EM_GETMODIFY, EM_SETMODIFY, EM_CANUNDO, EM_UNDO, EM_EMPTYUNDOBUFFER,
/// EM_SETREADONLY, WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR. Rows are
/// the wrapped rows, as an EDIT control counts its lines. The user edits it
/// as an EDIT control: caret, selection with the mouse (a double click
/// selects a word) and the keyboard (arrows, Home, End, Page Up, Page Down,
/// with Ctrl and Shift), typing, Enter, Tab, Backspace, Delete, Ctrl+A,
/// Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Z (one step, as EDIT's), Ctrl+Insert,
/// Shift+Insert, Shift+Delete, the context menu, the wheel and the scroll
/// bar. A user's edit sends EN_CHANGE to the parent.
///
/// Style bits: WS_VSCROLL gives the scroll bar (always shown, disabled when
/// everything fits); ES_READONLY refuses the user's edits; the other ES_
/// bits are kept for those who read them and change nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "window/win32/WinWindowApi.h"

namespace zelkarin::win32 {

inline constexpr wchar_t kTextViewClass[] = L"ZelkarinTextView";

class TextView {
 public:
  /// Registers the window class kTextViewClass in `instance` (once).
  static bool Register(HINSTANCE instance);
  /// The view of a window of that class; null for any other window.
  static TextView* Of(HWND hwnd);

  /// The whole text, CR LF line ends.
  const std::wstring& Text() const noexcept { return text_; }
  /// Replaces the whole text; the caret goes to the start, the view to the
  /// top, the undo step is forgotten.
  void SetText(std::wstring text);
  /// Appends `text` at the end. The selection and the view stay as they
  /// are, except that a caret at the end (with nothing selected) stays at
  /// the end, and the view follows it when it was in view. Touches nothing
  /// of the window system: the scroll bar and the paint follow with the next
  /// pass of the message loop, so a long run of appends costs what laying
  /// out the appended text costs.
  void Append(std::wstring_view text);

  /// The wrapped rows at the current width.
  std::size_t RowCount() const noexcept { return rows_.size(); }
  std::size_t FirstVisibleRow() const noexcept { return firstRow_; }
  std::size_t SelectionStart() const noexcept { return std::min(anchor_, caret_); }
  std::size_t SelectionEnd() const noexcept { return std::max(anchor_, caret_); }

  TextView(const TextView&) = delete;
  TextView& operator=(const TextView&) = delete;

 private:
  explicit TextView(HWND hwnd);
  ~TextView();
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  // --- Text and rows -------------------------------------------------------
  /// Replaces [from, to) by `with` and lays out the paragraphs it touched.
  void Replace(std::size_t from, std::size_t to, std::wstring_view with);
  /// Lays out every row anew (a new width or font).
  void RelayoutAll();
  /// Replaces rows_[rowBegin, rowEnd) by the rows of text_[from, to) (from is
  /// a row's start, to the end of a paragraph) and moves the rows after it
  /// by `delta`.
  void Relayout(std::size_t from, std::size_t to, std::size_t rowBegin, std::size_t rowEnd,
                std::ptrdiff_t delta);
  void WrapParagraph(std::size_t from, std::size_t to, std::vector<std::size_t>& rows);
  bool IsParagraphStart(std::size_t at) const noexcept;
  /// The first CR LF in [from, limit): the place of its CR, or `limit`.
  std::size_t FindCrLf(std::size_t from, std::size_t limit) const noexcept;
  std::size_t RowOf(std::size_t at) const noexcept;  // the row whose span holds `at`
  std::size_t RowEnd(std::size_t row) const noexcept;
  bool IsSoftEnd(std::size_t row) const noexcept;  // the row wraps into the next
  std::size_t CaretRow() const noexcept;

  // --- Measuring -------------------------------------------------------------
  void MeasureFont();
  int Width(wchar_t c);
  int PairWidth(wchar_t high, wchar_t low);
  /// The width rows wrap at: the client area's less the margins, never less
  /// than kNarrowestRowInChars average characters.
  int WrapWidth() const noexcept;
  int TabAdvance(int x) const noexcept;
  /// The advance of the character at `at` (a pair counts at its first half,
  /// `units` tells how many code units it takes) at `x` within its row.
  int Advance(std::size_t at, std::size_t end, int x, std::size_t& units);
  int XOf(std::size_t row, std::size_t at);
  std::size_t AtX(std::size_t row, int x);

  // --- Caret, selection, view ------------------------------------------------
  std::size_t Before(std::size_t at) const noexcept;
  std::size_t After(std::size_t at) const noexcept;
  std::size_t WordBefore(std::size_t at) const noexcept;
  std::size_t WordAfter(std::size_t at) const noexcept;
  void MoveCaret(std::size_t to, bool extend, bool afterWrap = false);
  void SetSelection(std::size_t anchor, std::size_t caret);
  std::size_t VisibleRows() const noexcept;
  void ScrollTo(std::ptrdiff_t row);
  void EnsureCaretVisible();
  void UpdateScrollBar();
  void UpdateCaret();
  void Refresh();  // after Append: what the window system shows
  void ScheduleRefresh();
  std::size_t PositionAt(int x, int y, bool& afterWrap);

  // --- Editing by the user ----------------------------------------------------
  void UserReplace(std::size_t from, std::size_t to, std::wstring_view with,
                   bool mergeTyping = false);
  void Type(std::wstring_view text);
  void DeleteBack();
  void DeleteForward();
  void Copy();
  void Cut();
  void Paste();
  void Undo();
  void ShowContextMenu(int x, int y);
  void OnKey(WPARAM key);
  void OnChar(wchar_t c);
  bool ReadOnly() const;
  void NotifyChange();

  void Paint();
  void PaintRow(HDC dc, std::size_t row, int y, int width);

  HWND hwnd_;
  std::wstring text_;
  std::vector<std::size_t> rows_{0};    // each row's first character, ascending
  std::vector<std::size_t> freshRows_;  // Relayout's, kept for its capacity
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
  bool afterWrap_ = false;  // the caret shows at the end of a wrapped row
  int goalX_ = -1;          // where Up and Down aim
  std::size_t firstRow_ = 0;
  std::size_t limit_ = static_cast<std::size_t>(-1);
  bool modified_ = false;
  struct UndoStep {
    bool valid = false;
    std::size_t at = 0;
    std::wstring removed;
    std::size_t inserted = 0;
  } undo_;

  HFONT font_ = nullptr;  // not owned: WM_SETFONT's
  HDC measure_ = nullptr;
  int lineHeight_ = 16;
  int averageWidth_ = 7;
  int tabWidth_ = 56;
  int margin_ = 2;
  int wrapWidth_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  std::unique_ptr<std::int16_t[]> widths_;  // per BMP code unit, -1 until measured
  std::unordered_map<std::uint32_t, int> pairWidths_;

  bool refreshPosted_ = false;
  bool followCaret_ = false;
  bool dragging_ = false;
  bool focused_ = false;
  int wheel_ = 0;
};

}  // namespace zelkarin::win32
