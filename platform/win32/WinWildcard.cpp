#include "platform/win32/WinWildcard.h"

#include <algorithm>
#include <cstddef>

#include "platform/host/win32/WinNative.h"

namespace platform::win32 {
namespace {

// The DOS wildcards of the file systems' matching, which FindFirstFileExW
// makes of its pattern: characters that no name holds.
constexpr wchar_t kDosStar = L'<';
constexpr wchar_t kDosQuestion = L'>';
constexpr wchar_t kDosDot = L'"';

wchar_t Upper(wchar_t c) noexcept {
  if (c < 0x80) return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
  return native::Upcase(c);
}

}  // namespace

WinWildcard::WinWildcard(std::wstring_view pattern) {
  if (pattern == L"*.*") pattern = L"*";
  expression_.resize(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    const wchar_t next = i + 1 < pattern.size() ? pattern[i + 1] : L'\0';
    if (c == L'?') {
      expression_[i] = kDosQuestion;
    } else if (c == L'*' && next == L'.') {
      expression_[i] = kDosStar;
    } else if (c == L'.' && (next == L'?' || next == L'*')) {
      expression_[i] = kDosDot;
    } else {
      expression_[i] = Upper(c);
    }
  }
  now_.resize(expression_.size() + 1);
  next_.resize(expression_.size() + 1);
}

bool WinWildcard::Matches(std::wstring_view name) {
  const std::size_t m = expression_.size();
  if (m == 1 && expression_[0] == L'*') return true;
  name_.resize(name.size());
  std::size_t lastDot = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    name_[i] = Upper(name[i]);
    if (name[i] == L'.') lastDot = i;
  }
  std::fill(now_.begin(), now_.end(), 0);
  now_[0] = 1;
  for (std::size_t i = 0;; ++i) {
    const bool end = i == name_.size();
    const wchar_t c = end ? L'\0' : name_[i];
    // What the expression matches further without taking a character (each
    // such step goes forward, so one pass in order reaches them all).
    for (std::size_t j = 0; j < m; ++j) {
      if (!now_[j]) continue;
      const wchar_t x = expression_[j];
      if (x == L'*' || x == kDosStar || (x == kDosQuestion && (end || c == L'.')) ||
          (x == kDosDot && end)) {
        now_[j + 1] = 1;
      }
    }
    if (end) return now_[m] != 0;
    // Then what it matches taking the character.
    std::fill(next_.begin(), next_.end(), 0);
    bool any = false;
    for (std::size_t j = 0; j < m; ++j) {
      if (!now_[j]) continue;
      const wchar_t x = expression_[j];
      std::size_t to = m + 1;  // none
      if (x == L'*') {
        to = j;
      } else if (x == kDosStar) {
        if (c != L'.' || i != lastDot) to = j;
      } else if (x == kDosQuestion) {
        if (c != L'.') to = j + 1;
      } else if (x == kDosDot) {
        if (c == L'.') to = j + 1;
      } else if (x == c) {
        to = j + 1;
      }
      if (to <= m) {
        next_[to] = 1;
        any = true;
      }
    }
    if (!any) return false;
    now_.swap(next_);
  }
}

}  // namespace platform::win32
