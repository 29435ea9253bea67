/// \file
/// The window's services for tests and benchmarks: dialogs answered from a
/// script, and a launcher that records command lines. Needs zk_window (Qt),
/// not a test framework.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "window/qt/Services.h"

namespace zk_test {

struct InputCall {
  QString prompt, title, defaultText;
  bool operator==(const InputCall&) const = default;
};
void PrintTo(const InputCall& c, std::ostream* os);

struct MsgCall {
  QString text;
  zelkarin::MsgIcon icon;
  QString title;
  bool operator==(const MsgCall&) const = default;
};
void PrintTo(const MsgCall& c, std::ostream* os);

/// The user's answer to one input dialog.
struct Answer {
  enum Kind { Text, AcceptDefault, Cancel } kind = Cancel;
  QString text;
  static Answer Type(QString t) { return {Text, std::move(t)}; }
  static Answer Default() { return {AcceptDefault, {}}; }
  static Answer Cancelled() { return {Cancel, {}}; }
};

/// Each input dialog takes the next queued answer; once the queue is empty,
/// `otherwise` when set, else `unexpected` is told of the prompt and the
/// dialog is cancelled. Every dialog and message box is recorded.
class ScriptedDialogs final : public zelkarin::Dialogs {
 public:
  ScriptedDialogs() = default;
  explicit ScriptedDialogs(std::function<void(const QString& prompt)> onUnexpected)
      : unexpected(std::move(onUnexpected)) {}

  std::deque<Answer> answers;
  std::optional<Answer> otherwise;
  std::function<void(const QString& prompt)> unexpected;
  std::vector<InputCall> inputs;
  std::vector<MsgCall> messages;
  std::function<void()> onMessage;  // runs as each message box is shown

  QString InputBox(QWidget*, const QString& prompt, const QString& title,
                   const QString& defaultText) override;
  void MsgBox(QWidget*, const QString& text, zelkarin::MsgIcon icon, const QString& title) override;
};

/// Records each command line; Start answers `succeed`.
class RecordingLauncher final : public zelkarin::Launcher {
 public:
  std::vector<QString> commandLines;
  bool succeed = true;
  bool Start(const QString& program, const QStringList& arguments) override;
};

}  // namespace zk_test
