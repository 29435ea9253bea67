/// \file
/// A window for the commands' tests, with no toolkit and no display: it
/// implements zelkarin::Window over plain values. The user's answers to the
/// input dialog come from a script; every dialog, message box and launch is
/// recorded; the text box is a string. Needs zk_window_shared, not a test
/// framework.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "window/Window.h"

namespace zk_test {

struct InputBoxCall {
  std::string prompt, title, defaultText;
  bool operator==(const InputBoxCall&) const = default;
};
void PrintTo(const InputBoxCall& c, std::ostream* os);

/// A critical message box.
struct MsgBoxCall {
  std::string text, title;
  bool operator==(const MsgBoxCall&) const = default;
};
void PrintTo(const MsgBoxCall& c, std::ostream* os);

/// The user's answer to one input dialog.
struct Reply {
  enum Kind { Text, AcceptDefault, Cancel } kind = Cancel;
  std::string text;
  static Reply Type(std::string t) { return {Text, std::move(t)}; }
  static Reply Default() { return {AcceptDefault, {}}; }
  static Reply Cancelled() { return {Cancel, {}}; }
};

class ScriptedWindow : public zelkarin::Window {
 public:
  /// Each input dialog takes the next queued reply; once the queue is empty,
  /// `otherwise` when set, else `unexpected` is told of the prompt and the
  /// dialog is cancelled.
  std::deque<Reply> replies;
  std::optional<Reply> otherwise;
  std::function<void(const std::string& prompt)> unexpected;
  std::vector<InputBoxCall> inputs;
  std::vector<MsgBoxCall> messages;
  std::function<void()> onMessage;  // runs as each message box is shown
  std::vector<zelkarin::Launch> launches;
  bool startSucceeds = true;

  /// The text box, CR LF line ends, and what Read File handed over: one
  /// entry per AppendReadText, the piece with "\r\n" when it ended its line.
  std::string text;
  std::vector<std::string> readPieces;
  int replaced = 0;  // SetText calls

  std::map<zelkarin::Item, std::string> captions;  // the design-time ones at first
  std::map<zelkarin::Item, bool> enabled;          // all true at first
  std::string caption = "Zelkarin";
  bool closing = false;

  ScriptedWindow();

  void SetText(std::string_view t) override;
  void AppendText(std::string_view t) override { text.append(t); }
  void AppendReadText(std::string_view piece, bool endsLine) override;
  std::string Caption(zelkarin::Item item) override { return captions[item]; }
  bool IsEnabled(zelkarin::Item item) override { return enabled[item]; }
  void SetCaption(std::string_view c) override { caption = c; }
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  void MsgBoxCritical(const std::string& t, const std::string& title) override;
  bool Start(const zelkarin::Launch& launch) override;
  bool IsClosing() override { return closing; }
  /// A fixed form in local time, the same in every locale: "dd.MM.yy
  /// HH:mm:ss", the date alone at exactly midnight.
  std::string DateText(platform::DateTime value) override;
};

/// A local date and time as a component reports it.
platform::DateTime LocalTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace zk_test
