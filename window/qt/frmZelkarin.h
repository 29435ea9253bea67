/// \file
/// frmZelkarin on Qt Widgets: the program's one window. A text box, txtMain,
/// under a menu bar whose items run the demonstration commands of the
/// pFileSystemObject library (window/Commands.h), end the program, or open
/// the program's web pages. It implements zelkarin::Window, the one
/// interface the shared commands talk to.
///
/// Every command runs on the window's thread. Read File, and the folder-chain
/// walk behind CreateFolder, yield through platform::DoEvents(), so another
/// command, a resize or the close box may run in between. Closing the window
/// ends the program: a command that is yielding at that moment stops, and
/// nothing shows the window again.
#pragma once

#include <QMainWindow>
#include <QString>
#include <span>

#include "window/Commands.h"
#include "window/Layout.h"
#include "window/ReadPacing.h"
#include "window/Window.h"

class QAction;
class QPlainTextEdit;

namespace zelkarin {
class Dialogs;
class Launcher;
class VersionReader;
class DateFormat;
}  // namespace zelkarin

class frmZelkarin : public QMainWindow, public zelkarin::Window {
  Q_OBJECT

 public:
  /// The window with its menus and an empty text box, sized to a client area
  /// of 12750 x 6285 twips. Its commands use the facade in `fs` (Load makes
  /// it there), Load's caption comes from `version` and the dates the
  /// commands show from `dates`. The holder and the services are used, not
  /// owned: they must outlive the window.
  frmZelkarin(zelkarin::Facade& fs, zelkarin::Dialogs& dialogs, zelkarin::Launcher& launcher,
              zelkarin::VersionReader& version, zelkarin::DateFormat& dates,
              QWidget* parent = nullptr);
  /// The same with the program's version and dates (zelkarin::BuiltVersion,
  /// zelkarin::LocaleDates).
  frmZelkarin(zelkarin::Facade& fs, zelkarin::Dialogs& dialogs, zelkarin::Launcher& launcher,
              QWidget* parent = nullptr);
  /// The same over the program's one facade, modZelkarin::goFS.
  frmZelkarin(zelkarin::Dialogs& dialogs, zelkarin::Launcher& launcher, QWidget* parent = nullptr);
  ~frmZelkarin() override;

  /// Load (zelkarin::FormLoad) with the version information of the version
  /// service: makes the window's facade, points its log at the program's
  /// folder and title, and sets the caption. When the facade cannot be made,
  /// shows a critical message box with the failure's number and description
  /// and returns false; the facade's holder is left as it was.
  bool Form_Load();

  /// zelkarin::GetCurrDirFristFile(), as a QString.
  QString GetCurrDirFristFile();

  /// What the box shows, read back for the tests and benchmarks: its
  /// content with CR LF line ends, the lines that Read File has queued for it
  /// included and the pieces of a long line joined again. The commands never
  /// read the box.
  QString Text() const;

  /// The documentation and home-page addresses on the configured web host,
  /// and the program that opens an address (its one argument).
  static QString DocumentationAddress();
  static QString HomeAddress();
  static QString OpenerProgram();

  /// zelkarin::Window.
  void SetText(std::string_view text) override;
  void AppendText(std::string_view text) override;
  void AppendReadText(std::string_view piece, bool endsLine) override;
  std::string Caption(zelkarin::Item item) override;
  bool IsEnabled(zelkarin::Item item) override;
  void SetCaption(std::string_view caption) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  void MsgBoxCritical(const std::string& text, const std::string& title) override;
  bool Start(const zelkarin::Launch& launch) override;
  /// True from the moment the window was closed.
  bool IsClosing() override { return closing_; }
  std::string DateText(platform::DateTime value) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void mnuFile_Exit_Click();
  void mnupFileSystemObject_GetFile_Click();
  void mnupFileSystemObject_GetFolder_Click();
  void mnupFileSystemObject_FileExists_Click();
  void mnupFileSystemObject_FolderExists_Click();
  void mnupFileSystemObject_CreateFolder_Click();
  void mnupTextStream_ReadFile_Click();
  void mnupTextStream_WriteFile_Click();
  void mnuHelp_OnlineDoc_Click();
  void mnuHelp_Qex_Click();

 private:
  /// The member that holds each item's action, and its Click handler.
  struct ItemSlots {
    zelkarin::Item item;
    QAction* frmZelkarin::*action;
    void (frmZelkarin::*click)();
  };
  static std::span<const ItemSlots> Slots();
  void BuildMenus();
  QAction* ActionOf(zelkarin::Item item) const;

  void Form_Resize();
  double DpiX() const;
  double DpiY() const;

  /// After every dialog and message box the window is the active one again
  /// and the keyboard goes to the text box; FocusBack does it when it goes
  /// out of scope, so a dialog that throws does not skip it.
  void TakeFocusBack();
  struct FocusBack {
    frmZelkarin& form;
    explicit FocusBack(frmZelkarin& f) : form(f) {}
    FocusBack(const FocusBack&) = delete;
    FocusBack& operator=(const FocusBack&) = delete;
    ~FocusBack() { form.TakeFocusBack(); }
  };
  /// Read File's whole lines go into the box in batches (window/ReadPacing.h):
  /// FlushText puts the batch in, when it is full, before anything reads or
  /// changes the box, before every pass of the event loop and when the
  /// command ends.
  void FlushText();
  /// Qt lays out a paragraph as a whole, and a paragraph without a break
  /// point at a cost that grows with the square of its length (1 MB: 27 s).
  /// So a line that comes in pieces (Window::AppendReadText) goes into the
  /// box as one paragraph per piece, each but the last marked kContinues
  /// (its block's user state). Text() joins the pieces again: the commands
  /// read the line unchanged. The pieces wrap on their own, so a piece that
  /// does not fill its last row ends that row early.
  void AppendPiece(const QString& piece, bool endsLine);
  static constexpr int kContinues = 1;

  zelkarin::Facade& fs_;
  zelkarin::Dialogs& dialogs_;
  zelkarin::Launcher& launcher_;
  zelkarin::VersionReader& version_;
  zelkarin::DateFormat& dates_;
  bool closing_ = false;
  zelkarin::ReadBatch batch_{"\n"};  // widget form
  bool pieces_ = false;              // the box may hold pieces of a long line
  bool inPiece_ = false;             // the last piece handed over did not end its line

  QPlainTextEdit* txtMain = nullptr;
  QAction* mnuFile_Exit = nullptr;
  QAction* mnupFileSystemObject_GetFile = nullptr;
  QAction* mnupFileSystemObject_GetFolder = nullptr;
  QAction* mnupFileSystemObject_FileExists = nullptr;
  QAction* mnupFileSystemObject_FolderExists = nullptr;
  QAction* mnupFileSystemObject_CreateFolder = nullptr;
  QAction* mnupTextStream_ReadFile = nullptr;
  QAction* mnupTextStream_WriteFile = nullptr;
  QAction* mnuHelp_OnlineDoc = nullptr;
  QAction* mnuHelp_Qex = nullptr;
};
