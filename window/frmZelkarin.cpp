#include "window/frmZelkarin.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <optional>
#include <string>

#include "ZelkarinSettings.h"
#include "ZelkarinVersion.h"
#include "fsobj/pFileSystemObject.h"
#include "platform/AppInfo.h"
#include "platform/EventPump.h"
#include "platform/Failure.h"
#include "window/Services.h"
#include "window/Texts.h"
#include "window/modZelkarin.h"

using zelkarin::BoolText;
using zelkarin::DateText;
using zelkarin::FromStd;
using zelkarin::Line;
using zelkarin::ToStd;
using zelkarin::Visible;

namespace {

// The client area at design time, in twips.
constexpr int kClientWidthTwips = 12750;
constexpr int kClientHeightTwips = 6285;

const QString kFilePrompt = QStringLiteral("输入文件路径");
const QString kFolderPrompt = QStringLiteral("输入目录路径");

// Fixed paths, in the host's form (window/Services.cpp).
const QString kCreateFolderDefault = zelkarin::CreateFolderDefault();
const QString kWriteFileDefault = zelkarin::WriteFileDefault();

QString AppFolder() { return FromStd(platform::AppPath()); }

template <class Wrapper>
bool Ready(const std::shared_ptr<Wrapper>& w) {
  return w && w->IsObjReady();
}

}  // namespace

std::span<const frmZelkarin::MenuRow> frmZelkarin::MenuRows() {
  using F = frmZelkarin;
  static const MenuRow rows[] = {
      {"mnuFile", "文件", nullptr, nullptr},
      {"mnuFile_Exit", "退出", &F::mnuFile_Exit, &F::mnuFile_Exit_Click},
      {"mnupFileSystemObject", "pFileSystemObject", nullptr, nullptr},
      {"mnupFileSystemObject_GetFile", "GetFile", &F::mnupFileSystemObject_GetFile,
       &F::mnupFileSystemObject_GetFile_Click},
      {"mnupFileSystemObject_GetFolder", "GetFolder", &F::mnupFileSystemObject_GetFolder,
       &F::mnupFileSystemObject_GetFolder_Click},
      {"mnupFileSystemObject_FileExists", "FileExists", &F::mnupFileSystemObject_FileExists,
       &F::mnupFileSystemObject_FileExists_Click},
      {"mnupFileSystemObject_FolderExists", "FolderExists", &F::mnupFileSystemObject_FolderExists,
       &F::mnupFileSystemObject_FolderExists_Click},
      {"mnupFileSystemObject_CreateFolder", "CreateFolder", &F::mnupFileSystemObject_CreateFolder,
       &F::mnupFileSystemObject_CreateFolder_Click},
      {"mnupTextStream", "pTextStream", nullptr, nullptr},
      {"mnupTextStream_ReadFile", "Read File", &F::mnupTextStream_ReadFile,
       &F::mnupTextStream_ReadFile_Click},
      {"mnupTextStream_WriteFile", "Write File", &F::mnupTextStream_WriteFile,
       &F::mnupTextStream_WriteFile_Click},
      {"mnuHelp", "帮助", nullptr, nullptr},
      {"mnuHelp_OnlineDoc", "在线文档", &F::mnuHelp_OnlineDoc, &F::mnuHelp_OnlineDoc_Click},
      {"mnuHelp_Qex", "Lumo工作室", &F::mnuHelp_Qex, &F::mnuHelp_Qex_Click},
  };
  return rows;
}

frmZelkarin::frmZelkarin(zelkarin::Dialogs& dialogs, zelkarin::Launcher& launcher, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), launcher_(launcher) {
  setObjectName(QStringLiteral("frmZelkarin"));
  setWindowTitle(QStringLiteral("Zelkarin"));
  BuildMenus();

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->installEventFilter(this);
  setCentralWidget(client);

  txtMain = new QPlainTextEdit(client);
  txtMain->setObjectName(QStringLiteral("txtMain"));
  txtMain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txtMain->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  txtMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // Whatever a pass of the event loop runs (a paint, a key, another
  // command) finds the queued lines in the box.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &frmZelkarin::FlushText);

  resize(zelkarin::TwipsToPixels(kClientWidthTwips, DpiX()),
         zelkarin::TwipsToPixels(kClientHeightTwips, DpiY()) + menuBar()->sizeHint().height());
}

frmZelkarin::~frmZelkarin() = default;

void frmZelkarin::BuildMenus() {
  QMenu* menu = nullptr;
  for (const MenuRow& row : MenuRows()) {
    const QString caption = QString::fromUtf8(row.caption);
    if (!row.item) {
      menu = menuBar()->addMenu(caption);
      menu->setObjectName(QString::fromLatin1(row.name));
      continue;
    }
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(row.name));
    this->*row.item = action;
    connect(action, &QAction::triggered, this,
            [this, action, click = row.click] { RunClick(action, click); });
  }
}

void frmZelkarin::RunClick(QAction* item, void (frmZelkarin::*click)()) {
  std::optional<platform::Failure> failure;
  try {
    (this->*click)();
  } catch (...) {
    failure = platform::CurrentFailure();
  }
  FlushText();
  if (!failure) return;
  try {
    MsgBoxCritical(zelkarin::FailureText(*failure), item->text());
  } catch (...) {
    // Nothing is left to tell the user with; the program goes on.
  }
}

bool frmZelkarin::Form_Load() {
  try {
    auto fs = std::make_unique<pFileSystemObject>();
    const std::string folder = platform::AppPath();
    const std::string title = platform::AppTitle();
    fs->InitLog(folder, title);
    modZelkarin::goFS = std::move(fs);
  } catch (...) {
    const platform::Failure failure = platform::CurrentFailure();
    dialogs_.MsgBox(this, zelkarin::FailureText(failure), zelkarin::MsgIcon::Critical,
                    windowTitle());
    return false;
  }
  setWindowTitle(QString::fromUtf8(zelkarin::version::kProductName) +
                 QString::fromUtf8(zelkarin::version::kFileDescription));
  return true;
}

// --- Resize ---------------------------------------------------------------

double frmZelkarin::DpiX() const { return logicalDpiX(); }
double frmZelkarin::DpiY() const { return logicalDpiY(); }

bool frmZelkarin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == centralWidget() && event->type() == QEvent::Resize) Form_Resize();
  return QMainWindow::eventFilter(watched, event);
}

void frmZelkarin::Form_Resize() {
  using zelkarin::PixelsToTwips;
  using zelkarin::TwipsToPixels;
  const double dx = DpiX();
  const double dy = DpiY();
  const QWidget* client = centralWidget();
  const zelkarin::Placement now{PixelsToTwips(txtMain->y(), dy), PixelsToTwips(txtMain->x(), dx),
                                PixelsToTwips(txtMain->width(), dx),
                                PixelsToTwips(txtMain->height(), dy)};
  const zelkarin::Placement next = zelkarin::ApplyResizeRule(
      now, PixelsToTwips(client->width(), dx), PixelsToTwips(client->height(), dy));
  txtMain->setGeometry(TwipsToPixels(next.left, dx), TwipsToPixels(next.top, dy),
                       TwipsToPixels(next.width, dx), TwipsToPixels(next.height, dy));
}

// --- Closing --------------------------------------------------------------

void frmZelkarin::closeEvent(QCloseEvent* event) {
  closing_ = true;
  event->accept();
  QCoreApplication::quit();
}

// --- The text box and the dialogs -----------------------------------------

QString frmZelkarin::Text() const {
  QString text = txtMain->toPlainText();
  if (pieces_) {
    // Drop the breaks between the pieces of a long line: toPlainText has one
    // character per position of the document, so a block's break is at the
    // position of its end.
    QString joined;
    joined.reserve(text.size());
    qsizetype from = 0;
    for (QTextBlock b = txtMain->document()->begin(); b.isValid(); b = b.next()) {
      if (b.userState() != kContinues || !b.next().isValid()) continue;
      const qsizetype end = b.position() + b.length() - 1;
      joined += QStringView(text).mid(from, end - from);
      from = end + 1;
    }
    joined += QStringView(text).mid(from);
    text = std::move(joined);
  }
  return zelkarin::ToCrLf(text + queued_);
}

void frmZelkarin::SetText(const QString& text) {
  FlushText();
  txtMain->setPlainText(zelkarin::FromCrLf(text));
  pieces_ = false;  // setPlainText made new blocks, none of them a piece
}

qsizetype frmZelkarin::PieceEnd(const QString& line, qsizetype from) {
  // After a blank near the end of the piece, where Qt may wrap anyway, so
  // that a join does not cut a word; otherwise never between the two halves
  // of a surrogate pair.
  constexpr qsizetype kLookBack = 256;
  const qsizetype to = from + kPieceChars;
  for (qsizetype i = to; i > to - kLookBack; --i)
    if (line[i - 1].isSpace()) return i;
  return line[to].isLowSurrogate() ? to - 1 : to;
}

bool frmZelkarin::AppendLongLine(const QString& line) {
  FlushText();
  for (qsizetype from = 0; from < line.size();) {
    const bool last = from + kPieceChars >= line.size();
    qsizetype to = last ? line.size() : PieceEnd(line, from);
    // Text and break in one insertion: a change that makes a new block only
    // marks the blocks for layout, which then happens when one is shown, a
    // piece at a time; a change inside one block would lay it out at once.
    QTextCursor end(txtMain->document());
    end.movePosition(QTextCursor::End);
    end.insertText(line.mid(from, to - from) + QLatin1Char('\n'));
    from = to;
    if (last) break;
    end.block().previous().setUserState(kContinues);
    pieces_ = true;  // again each time: a command run in between may replace the box
    platform::DoEvents();
    if (closing_) return false;
  }
  return true;
}

void frmZelkarin::AppendText(const QString& text) {
  QueueText(text);
  FlushText();
}

void frmZelkarin::QueueText(const QString& text) {
  // A batch of this many 80-character lines takes about a millisecond to
  // go into the box.
  constexpr int kQueuedLines = 512;
  queued_ += zelkarin::FromCrLf(text);
  if (++queuedLines_ >= kQueuedLines) FlushText();
}

void frmZelkarin::FlushText() {
  queuedLines_ = 0;
  if (queued_.isEmpty()) return;
  QTextCursor end(txtMain->document());
  end.movePosition(QTextCursor::End);
  end.insertText(queued_);
  queued_.clear();
}

QString frmZelkarin::InputBox(const QString& prompt, const QString& title,
                              const QString& defaultText) {
  const FocusBack focusBack(*this);
  return dialogs_.InputBox(this, prompt, title, defaultText);
}

void frmZelkarin::MsgBoxCritical(const QString& text, const QString& title) {
  // A closed window stays closed: nothing more is shown over it.
  if (closing_) return;
  const FocusBack focusBack(*this);
  dialogs_.MsgBox(this, text, zelkarin::MsgIcon::Critical, title);
}

void frmZelkarin::TakeFocusBack() {
  // A dialog that closes hands the activation back to whatever the window
  // system picks, which need not be this window: when it was shown from a
  // pass of the event loop inside Read File, nothing was active afterwards
  // and keys reached neither the menu bar nor the box.
  if (closing_ || !isVisible()) return;
  activateWindow();
  txtMain->setFocus(Qt::ActiveWindowFocusReason);
}

pFileSystemObject& frmZelkarin::goFS() {
  if (!modZelkarin::goFS) platform::Raise(platform::err::kObjectNotSet);
  return *modZelkarin::goFS;
}

// --- File and folder commands ---------------------------------------------

QString frmZelkarin::GetCurrDirFristFile() {
  const auto folder = goFS().GetFolder(platform::AppPath());
  QString result;
  if (Ready(folder)) {
    const auto files = folder->Files();
    if (files) {
      for (const platform::Ref<platform::File>& item : *files) {
        pFile file;
        file.Obj = item;
        result = FromStd(file.Path());
        break;
      }
    }
  }
  return result;
}

void frmZelkarin::mnupFileSystemObject_GetFile_Click() {
  const QString title = mnupFileSystemObject_GetFile->text();
  const QString path = InputBox(kFilePrompt, title, GetCurrDirFristFile());
  const auto oFile = goFS().GetFile(ToStd(path));
  if (!Ready(oFile)) {
    MsgBoxCritical(QStringLiteral("oFile.IsObjReady = ") + BoolText(Ready(oFile)),
                   mnupFileSystemObject_GetFile->text());
    return;
  }
  SetText(Line(QStringLiteral("DateCreated:"), DateText(oFile->DateCreated())));
  AppendText(Line(QStringLiteral("DateLastModified:"), DateText(oFile->DateLastModified())));
  AppendText(Line(QStringLiteral("Name:"), Visible(oFile->Name())));
  AppendText(Line(QStringLiteral("Path:"), Visible(oFile->Path())));
}

void frmZelkarin::mnupFileSystemObject_GetFolder_Click() {
  const QString title = mnupFileSystemObject_GetFolder->text();
  const QString path = InputBox(kFolderPrompt, title, AppFolder());
  const auto oFolder = goFS().GetFolder(ToStd(path));
  if (!Ready(oFolder)) {
    MsgBoxCritical(QStringLiteral("oFolder.IsObjReady = ") + BoolText(Ready(oFolder)),
                   mnupFileSystemObject_GetFolder->text());
    return;
  }
  SetText(Line(QStringLiteral("DateCreated:"), DateText(oFolder->DateCreated())));
  AppendText(Line(QStringLiteral("DateLastModified:"), DateText(oFolder->DateLastModified())));
  AppendText(Line(QStringLiteral("Name:"), Visible(oFolder->Name())));
  AppendText(Line(QStringLiteral("IsRootFolder:"), BoolText(oFolder->IsRootFolder())));
}

void frmZelkarin::mnupFileSystemObject_FileExists_Click() {
  const QString title = mnupFileSystemObject_FileExists->text();
  const QString path = InputBox(kFilePrompt, title, GetCurrDirFristFile());
  SetText(Line(QStringLiteral("FileExists:"), BoolText(goFS().FileExists(ToStd(path)))));
}

void frmZelkarin::mnupFileSystemObject_FolderExists_Click() {
  const QString title = mnupFileSystemObject_FolderExists->text();
  const QString path = InputBox(kFolderPrompt, title, AppFolder());
  SetText(Line(QStringLiteral("FolderExists:"), BoolText(goFS().FolderExists(ToStd(path)))));
}

// --- Folder creation and text file commands -------------------------------

void frmZelkarin::mnupFileSystemObject_CreateFolder_Click() {
  const QString title = mnupFileSystemObject_CreateFolder->text();
  const QString path = InputBox(kFolderPrompt, title, kCreateFolderDefault);
  goFS().CreateFolder(ToStd(path));  // the folder itself is not used
  SetText(QStringLiteral("CreateFolder:\t"));
  // The chain walk yields, so another command may have changed LastErr.
  const std::string& err = goFS().LastErr();
  AppendText((err.empty() ? QStringLiteral("OK") : Visible(err)) + QStringLiteral("\r\n"));
}

void frmZelkarin::mnupTextStream_ReadFile_Click() {
  const QString title = mnupTextStream_ReadFile->text();
  const QString path =
      InputBox(kFilePrompt, title,
               AppFolder() + QLatin1Char(platform::kPathSeparator) + QStringLiteral("README.cmd"));
  const auto stream = goFS().OpenTextFile(ToStd(path), platform::iomode::kForReading, true);
  if (!goFS().LastErr().empty()) {
    MsgBoxCritical(FromStd(goFS().LastErr()), mnupTextStream_ReadFile->text());
    return;
  }
  // A failed end test or read answers "not at the end" and "": its LastErr
  // is the only way out of the loop then.
  std::string readErr;
  for (;;) {
    const bool atEnd = stream->AtEndOfStream();
    if (!stream->LastErr().empty()) {
      readErr = stream->LastErr();
      break;
    }
    if (atEnd) break;
    const std::string line = stream->ReadLine();
    if (!stream->LastErr().empty()) {
      readErr = stream->LastErr();
      break;
    }
    // The file's own text, not a value beside a label: shown as it is (a
    // backslash stays one), since whoever wrote the file chose every line
    // of it anyway.
    const QString text = FromStd(line);
    if (text.size() > kPieceChars) {
      if (!AppendLongLine(text)) break;
    } else {
      QueueText(text + QStringLiteral("\r\n"));
    }
    platform::DoEvents();
    if (closing_) break;
  }
  FlushText();
  stream->CloseObj();
  if (!readErr.empty()) MsgBoxCritical(FromStd(readErr), mnupTextStream_ReadFile->text());
}

void frmZelkarin::mnupTextStream_WriteFile_Click() {
  const QString title = mnupTextStream_WriteFile->text();
  const QString path = InputBox(kFilePrompt, title, kWriteFileDefault);
  const auto stream = goFS().OpenTextFile(ToStd(path), platform::iomode::kForWriting, true);
  if (!goFS().LastErr().empty()) {
    MsgBoxCritical(FromStd(goFS().LastErr()), mnupTextStream_WriteFile->text());
    return;
  }
  std::string firstErr;
  const auto note = [&firstErr](const std::string& err) {
    if (firstErr.empty()) firstErr = err;
  };
  stream->WriteLine("WriteLine");
  note(stream->LastErr());
  stream->WriteBlankLines(2);
  note(stream->LastErr());
  stream->WriteStr("WriteStr");
  note(stream->LastErr());
  try {
    stream->CloseObj();
  } catch (...) {
    note(platform::CurrentFailure().Description());
  }
  if (!firstErr.empty()) {
    MsgBoxCritical(FromStd(firstErr), mnupTextStream_WriteFile->text());
    return;
  }
  SetText(BoolText(mnupTextStream_WriteFile->isEnabled()) + QLatin1Char(':') + Visible(path) +
          QStringLiteral(" OK"));
}

// --- Exit and help --------------------------------------------------------

void frmZelkarin::mnuFile_Exit_Click() { close(); }

QString frmZelkarin::DocumentationAddress() {
  return QString::fromUtf8(zelkarin::settings::kWebHost) + QStringLiteral("/oss/Zelkarin/");
}

QString frmZelkarin::HomeAddress() { return QString::fromUtf8(zelkarin::settings::kWebHost); }

QString frmZelkarin::OpenerProgram() { return zelkarin::OpenerProgram(); }

void frmZelkarin::Open(const QString& address) {
  // A launch that fails changes nothing: there is nothing the user could do.
  (void)launcher_.Start(OpenerProgram(), {address});
}

void frmZelkarin::mnuHelp_OnlineDoc_Click() { Open(DocumentationAddress()); }

void frmZelkarin::mnuHelp_Qex_Click() { Open(HomeAddress()); }
