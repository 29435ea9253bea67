/*
 * Plays the window in memory: text changes go into one string, while dialogs, message boxes and
 * launches are logged before an answer is given or a callback runs. The constructor fills the
 * caption and enabled maps that the header's lookups read. DateText and LocalTime convert in
 * opposite directions through the machine's local time zone.
 */
#include "testsupport/ScriptedWindow.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "window/Texts.h"

namespace zk_test {

void PrintTo(const InputBoxCall& c, std::ostream* os) {
  *os << "{prompt " << c.prompt << ", title " << c.title << ", default " << c.defaultText << "}";
}

void PrintTo(const MsgBoxCall& c, std::ostream* os) {
  *os << "{text " << c.text << ", title " << c.title << "}";
}

ScriptedWindow::ScriptedWindow() {
  for (const zelkarin::MenuRow& row : zelkarin::MenuRows()) {
    // Menu rows get no entry; a later lookup of an item missing here inserts an empty caption or
    // false.
    if (row.isMenu) continue;
    captions[row.item] = row.caption;
    enabled[row.item] = true;
  }
}

void ScriptedWindow::SetText(std::string_view t) {
  text = t;
  ++replaced;
}

void ScriptedWindow::AppendReadText(std::string_view piece, bool endsLine) {
  std::string added(piece);
  if (endsLine) added += "\r\n";
  text += added;
  readPieces.push_back(std::move(added));
}

std::string ScriptedWindow::InputBox(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText) {
  inputs.push_back({prompt, title, defaultText});
  Reply r;
  if (!replies.empty()) {
    r = replies.front();
    replies.pop_front();
  } else if (otherwise) {
    r = *otherwise;
  } else {
    if (unexpected) unexpected(prompt);
    return {};
  }
  switch (r.kind) {
    case Reply::Text:
      return r.text;
    case Reply::AcceptDefault:
      return defaultText;
    case Reply::Cancel:
      return {};
  }
  return {};
}

void ScriptedWindow::MsgBoxCritical(const std::string& t, const std::string& title) {
  messages.push_back({t, title});
  if (onMessage) onMessage();
}

bool ScriptedWindow::Start(const zelkarin::Launch& launch) {
  launches.push_back(launch);
  return startSucceeds;
}

namespace {

std::tm LocalTm(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

}  // namespace

std::string ScriptedWindow::DateText(platform::DateTime value) {
  using namespace std::chrono;
  // floor rounds toward the past also before 1970: half a second before the epoch gives -1, where
  // a cast would give 0.
  const auto secs = floor<seconds>(value);
  const std::tm tm = LocalTm(static_cast<std::time_t>(secs.time_since_epoch().count()));
  char buf[32];
  // tm_mon counts from 0 and tm_year from 1900: 5 March 2024 has 2 and 124, giving "05.03.24".
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
  std::string out = buf;
  // Half a second past midnight differs from secs, so " 00:00:00" is still added.
  if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0 && secs == value) return out;
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return out + buf;
}

platform::DateTime LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value makes mktime work out whether summer time applies on that date.
  tm.tm_isdst = -1;
  return platform::DateTime(std::chrono::seconds(std::mktime(&tm)));
}

}  // namespace zk_test
