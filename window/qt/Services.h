/// \file
/// The services of the host that the window asks the user and the system
/// through: a modal text-input dialog, a modal message box and the launch of a
/// process, and, for Load and the dates the commands show, the program's
/// version information and the locale's date text (the interfaces of
/// window/Services.h). The window holds them by interface, so that tests can
/// script the user's answers, record what would have been launched and give
/// the window a version and dates of their own; the Qt ones below are the
/// program's.
#pragma once

#include <QString>
#include <QStringList>

#include "window/Services.h"  // MsgIcon, VersionReader, DateFormat

class QWidget;

namespace zelkarin {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  /// Shows a modal text-input dialog over `parent` with `prompt`, `title` and
  /// `defaultText` filled in. Returns the text the user confirmed, unchanged,
  /// or "" when the user cancelled.
  virtual QString InputBox(QWidget* parent, const QString& prompt, const QString& title,
                           const QString& defaultText) = 0;
  /// Shows a modal message box over `parent` with `text`, `icon`, one OK
  /// button and `title`, and returns when the user closed it.
  virtual void MsgBox(QWidget* parent, const QString& text, MsgIcon icon, const QString& title) = 0;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  /// Starts `program` with `arguments`, directly (no shell), and returns
  /// without waiting for it. True when the process was started.
  virtual bool Start(const QString& program, const QStringList& arguments) = 0;
};

/// The command line of a launch, as the help items document it: the program,
/// then each argument after one blank.
QString CommandLine(const QString& program, const QStringList& arguments);

/// A QInputDialog for text and a QMessageBox.
class QtDialogs final : public Dialogs {
 public:
  QString InputBox(QWidget* parent, const QString& prompt, const QString& title,
                   const QString& defaultText) override;
  void MsgBox(QWidget* parent, const QString& text, MsgIcon icon, const QString& title) override;
};

/// QProcess::startDetached.
class QtLauncher final : public Launcher {
 public:
  bool Start(const QString& program, const QStringList& arguments) override;
};

/// The version information built into the program: the product name and
/// file description of the generated ZelkarinVersion.h.
class BuiltVersion final : public VersionReader {
 public:
  VersionInfo Read() override;
};

/// DateText of window/qt/QtTexts.h (the default QLocale's general date
/// text), as UTF-8.
class LocaleDates final : public DateFormat {
 public:
  std::string DateText(platform::DateTime value) override;
};

}  // namespace zelkarin
