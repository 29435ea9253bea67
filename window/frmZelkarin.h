// frmZelkarin: the program's one window. A text box, txtMain, under a menu
// bar whose items run the demonstration commands of the pFileSystemObject
// library, end the program, or open the program's web pages.
//
// Every command runs on the window's thread. Read File, and the folder-chain
// walk behind CreateFolder, yield through platform::DoEvents(), so another
// command, a resize or the close box may run in between. Closing the window
// ends the program: a command that is yielding at that moment stops, and
// nothing shows the window again.
#pragma once

#include <QMainWindow>
#include <QString>
#include <span>

#include "window/Layout.h"

class QAction;
class QPlainTextEdit;
class pFileSystemObject;

namespace zelkarin {
class Dialogs;
class Launcher;
}  // namespace zelkarin

class frmZelkarin : public QMainWindow {
  Q_OBJECT

 public:
  // The window with its menus and an empty text box, sized to a client area
  // of 12750 x 6285 twips. The services are used, not owned: they must
  // outlive the window.
  frmZelkarin(zelkarin::Dialogs& dialogs, zelkarin::Launcher& launcher, QWidget* parent = nullptr);
  ~frmZelkarin() override;

  // Load: makes modZelkarin::goFS, points its log at the program's folder and
  // title, and sets the caption from the version information. When the
  // facade cannot be made, shows a critical message box with the failure's
  // number and description and returns false; goFS is left as it was.
  bool Form_Load();

  // The full path of the first file (in the component's order) of the
  // program's folder, or "" when the folder is not obtained or holds no
  // file. Leaves goFS's LastErr as GetFolder set it. A failure while
  // reading the files or the path passes to the caller.
  QString GetCurrDirFristFile();

  // The text box's content with CR LF line ends, the lines that Read File
  // has queued for it included.
  QString Text() const;

  // True from the moment the window was closed.
  bool IsClosing() const noexcept { return closing_; }

  // The documentation and home-page addresses on the configured web host,
  // and the program that opens an address (its one argument).
  static QString DocumentationAddress();
  static QString HomeAddress();
  static QString OpenerProgram();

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
  // One row of the menu bar: a menu (item == nullptr) or an item of the
  // menu above it, with the member that holds it and its Click handler.
  struct MenuRow {
    const char* name;
    const char* caption;
    QAction* frmZelkarin::*item;
    void (frmZelkarin::*click)();
  };
  static std::span<const MenuRow> MenuRows();
  void BuildMenus();

  // Runs a Click handler; a failure that leaves it is shown in a critical
  // message box titled with the item's caption, and the program goes on.
  void RunClick(QAction* item, void (frmZelkarin::*click)());

  void Form_Resize();
  double DpiX() const;
  double DpiY() const;

  static pFileSystemObject& goFS();
  QString InputBox(const QString& prompt, const QString& title, const QString& defaultText);
  void MsgBoxCritical(const QString& text, const QString& title);
  // After every dialog and message box the window is the active one again
  // and the keyboard goes to the text box; FocusBack does it when it goes
  // out of scope, so a dialog that throws does not skip it.
  void TakeFocusBack();
  struct FocusBack {
    frmZelkarin& form;
    explicit FocusBack(frmZelkarin& f) : form(f) {}
    FocusBack(const FocusBack&) = delete;
    FocusBack& operator=(const FocusBack&) = delete;
    ~FocusBack() { form.TakeFocusBack(); }
  };
  // Replaces the text box's content / appends at its end (CR LF texts).
  // Appending costs the same however much the box holds.
  void SetText(const QString& text);
  void AppendText(const QString& text);
  // Appends at the end of the box as AppendText does, in batches: queued
  // text goes into the box after kQueuedLines lines, before anything reads
  // or changes the box, before every pass of the event loop and when the
  // command ends, so nobody ever finds the box without it. Laying out the
  // box once per batch instead of once per line is most of what a long
  // file costs.
  void QueueText(const QString& text);
  void FlushText();
  // Qt lays out a paragraph as a whole, and a paragraph without a break
  // point at a cost that grows with the square of its length (1 MB: 27 s).
  // So Read File puts a line longer than kPieceChars into the box as
  // paragraphs of at most kPieceChars characters, each but the last marked
  // kContinues (its block's user state), and passes the event loop between
  // two pieces. Text() joins the pieces again: the commands read the line
  // unchanged. The pieces wrap on their own, so a piece that does not fill
  // its last row ends that row early. Appends `line` and its line end;
  // false when the window closed in between (the rest is not appended).
  bool AppendLongLine(const QString& line);
  // Where the piece of `line` that starts at `from` ends (line is longer
  // than from + kPieceChars).
  static qsizetype PieceEnd(const QString& line, qsizetype from);
  static constexpr qsizetype kPieceChars = 16384;
  static constexpr int kContinues = 1;
  void Open(const QString& address);

  zelkarin::Dialogs& dialogs_;
  zelkarin::Launcher& launcher_;
  bool closing_ = false;
  QString queued_;       // widget form ("\n" line ends)
  bool pieces_ = false;  // the box may hold pieces of a long line
  int queuedLines_ = 0;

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
