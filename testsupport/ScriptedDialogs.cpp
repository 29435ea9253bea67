/*
 * Answers dialogs from a script and logs what was asked, so a test can drive dialogs without a
 * user. Each call is recorded before it is answered, so the log also holds prompts that nothing
 * was queued for. The launcher likewise only notes the command line and starts nothing.
 */
#include "testsupport/ScriptedDialogs.h"

namespace zk_test {

void PrintTo(const InputCall& c, std::ostream* os) {
  *os << "{prompt " << c.prompt.toStdString() << ", title " << c.title.toStdString() << ", default "
      << c.defaultText.toStdString() << "}";
}

void PrintTo(const MsgCall& c, std::ostream* os) {
  *os << "{text " << c.text.toStdString() << ", icon "
      << (c.icon == zelkarin::MsgIcon::Critical ? "critical" : "other") << ", title "
      << c.title.toStdString() << "}";
}

QString ScriptedDialogs::InputBox(QWidget*, const QString& prompt, const QString& title,
                                  const QString& defaultText) {
  inputs.push_back({prompt, title, defaultText});
  Answer a;
  if (!answers.empty()) {
    a = answers.front();
    answers.pop_front();
  } else if (otherwise) {
    // Copied and not used up, so one fallback serves any number of further dialogs.
    a = *otherwise;
  } else {
    if (unexpected) unexpected(prompt);
    return {};
  }
  switch (a.kind) {
    case Answer::Text:
      return a.text;
    case Answer::AcceptDefault:
      return defaultText;
    case Answer::Cancel:
      return {};
  }
  return {};
}

void ScriptedDialogs::MsgBox(QWidget*, const QString& text, zelkarin::MsgIcon icon,
                             const QString& title) {
  messages.push_back({text, icon, title});
  // Runs after the push, so the callback finds this message at messages.back().
  if (onMessage) onMessage();
}

bool RecordingLauncher::Start(const QString& program, const QStringList& arguments) {
  commandLines.push_back(zelkarin::CommandLine(program, arguments));
  return succeed;
}

}  // namespace zk_test
