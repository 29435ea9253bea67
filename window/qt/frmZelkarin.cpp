#include "window/qt/frmZelkarin.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <string>

#include "ZelkarinSettings.h"
#include "window/Commands.h"
#include "window/Texts.h"
#include "window/modZelkarin.h"
#include "window/qt/QtTexts.h"
#include "window/qt/Services.h"

using zelkarin::FromStd;
using zelkarin::Item;
using zelkarin::ToStd;

namespace {

QString FromView(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The program's version and dates, for the constructors that are given none.
zelkarin::VersionReader& ProgramVersion() {
  static zelkarin::BuiltVersion version;
  return version;
}
zelkarin::DateFormat& ProgramDates() {
  static zelkarin::LocaleDates dates;
  return dates;
}

}  // namespace

std::span<const frmZelkarin::ItemSlots> frmZelkarin::Slots() {
  using F = frmZelkarin;
  static const ItemSlots table[] = {
      {Item::FileExit, &F::mnuFile_Exit, &F::mnuFile_Exit_Click},
      {Item::GetFile, &F::mnupFileSystemObject_GetFile, &F::mnupFileSystemObject_GetFile_Click},
      {Item::GetFolder, &F::mnupFileSystemObject_GetFolder,
       &F::mnupFileSystemObject_GetFolder_Click},
      {Item::FileExists, &F::mnupFileSystemObject_FileExists,
       &F::mnupFileSystemObject_FileExists_Click},
      {Item::FolderExists, &F::mnupFileSystemObject_FolderExists,
       &F::mnupFileSystemObject_FolderExists_Click},
      {Item::CreateFolder, &F::mnupFileSystemObject_CreateFolder,
       &F::mnupFileSystemObject_CreateFolder_Click},
      {Item::ReadFile, &F::mnupTextStream_ReadFile, &F::mnupTextStream_ReadFile_Click},
      {Item::WriteFile, &F::mnupTextStream_WriteFile, &F::mnupTextStream_WriteFile_Click},
      {Item::OnlineDoc, &F::mnuHelp_OnlineDoc, &F::mnuHelp_OnlineDoc_Click},
      {Item::Qex, &F::mnuHelp_Qex, &F::mnuHelp_Qex_Click},
  };
  return table;
}

frmZelkarin::frmZelkarin(zelkarin::Dialogs& dialogs, zelkarin::Launcher& launcher, QWidget* parent)
    : frmZelkarin(modZelkarin::goFS, dialogs, launcher, parent) {}

frmZelkarin::frmZelkarin(zelkarin::Facade& fs, zelkarin::Dialogs& dialogs,
                         zelkarin::Launcher& launcher, QWidget* parent)
    : frmZelkarin(fs, dialogs, launcher, ProgramVersion(), ProgramDates(), parent) {}

frmZelkarin::frmZelkarin(zelkarin::Facade& fs, zelkarin::Dialogs& dialogs,
                         zelkarin::Launcher& launcher, zelkarin::VersionReader& version,
                         zelkarin::DateFormat& dates, QWidget* parent)
    : QMainWindow(parent),
      fs_(fs),
      dialogs_(dialogs),
      launcher_(launcher),
      version_(version),
      dates_(dates) {
  setObjectName(QStringLiteral("frmZelkarin"));
  setWindowTitle(FromView(zelkarin::kDesignCaption));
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

  resize(zelkarin::TwipsToPixels(zelkarin::kClientWidthTwips, DpiX()),
         zelkarin::TwipsToPixels(zelkarin::kClientHeightTwips, DpiY()) +
             menuBar()->sizeHint().height());
}

frmZelkarin::~frmZelkarin() = default;

void frmZelkarin::BuildMenus() {
  // The menu bar of the shared table; each item's triggered runs its slot,
  // and Read File's queued text is in the box when the command has ended.
  QMenu* menu = nullptr;
  for (const zelkarin::MenuRow& row : zelkarin::MenuRows()) {
    const QString caption = QString::fromUtf8(row.caption);
    if (row.isMenu) {
      menu = menuBar()->addMenu(caption);
      menu->setObjectName(QString::fromLatin1(row.name));
      continue;
    }
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(row.name));
    for (const ItemSlots& slot : Slots()) {
      if (slot.item != row.item) continue;
      this->*slot.action = action;
      connect(action, &QAction::triggered, this, [this, click = slot.click] {
        (this->*click)();
        FlushText();
      });
    }
  }
}

QAction* frmZelkarin::ActionOf(Item item) const {
  for (const ItemSlots& slot : Slots())
    if (slot.item == item) return this->*slot.action;
  return nullptr;
}

bool frmZelkarin::Form_Load() { return zelkarin::FormLoad(*this, fs_, version_.Read()); }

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

// --- The text box ---------------------------------------------------------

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
  return zelkarin::ToCrLf(text + FromView(batch_.Text()));
}

void frmZelkarin::SetText(std::string_view text) {
  FlushText();
  txtMain->setPlainText(zelkarin::FromCrLf(FromView(text)));
  pieces_ = false;  // setPlainText made new blocks, none of them a piece
  inPiece_ = false;
}

void frmZelkarin::AppendText(std::string_view text) {
  FlushText();
  inPiece_ = false;
  QTextCursor end(txtMain->document());
  end.movePosition(QTextCursor::End);
  end.insertText(zelkarin::FromCrLf(FromView(text)));
}

void frmZelkarin::AppendReadText(std::string_view piece, bool endsLine) {
  if (endsLine && !inPiece_) {
    if (batch_.Add(piece)) FlushText();
    return;
  }
  AppendPiece(FromView(piece), endsLine);
}

void frmZelkarin::AppendPiece(const QString& piece, bool endsLine) {
  FlushText();
  // Text and break in one insertion: a change that makes a new block only
  // marks the blocks for layout, which then happens when one is shown, a
  // piece at a time; a change inside one block would lay it out at once.
  QTextCursor end(txtMain->document());
  end.movePosition(QTextCursor::End);
  end.insertText(piece + QLatin1Char('\n'));
  inPiece_ = !endsLine;
  if (endsLine) return;
  end.block().previous().setUserState(kContinues);
  pieces_ = true;  // again each time: a command run in between may replace the box
}

void frmZelkarin::FlushText() {
  if (batch_.Empty()) return;
  QTextCursor end(txtMain->document());
  end.movePosition(QTextCursor::End);
  end.insertText(FromView(batch_.Text()));
  batch_.Clear();
}

// --- Menus, caption, dialogs, launch, dates --------------------------------

std::string frmZelkarin::Caption(Item item) {
  const QAction* action = ActionOf(item);
  return action ? ToStd(action->text()) : std::string();
}

bool frmZelkarin::IsEnabled(Item item) {
  const QAction* action = ActionOf(item);
  return action && action->isEnabled();
}

void frmZelkarin::SetCaption(std::string_view caption) { setWindowTitle(FromView(caption)); }

std::string frmZelkarin::InputBox(const std::string& prompt, const std::string& title,
                                  const std::string& defaultText) {
  const FocusBack focusBack(*this);
  return ToStd(dialogs_.InputBox(this, FromStd(prompt), FromStd(title), FromStd(defaultText)));
}

void frmZelkarin::MsgBoxCritical(const std::string& text, const std::string& title) {
  // A closed window stays closed: nothing more is shown over it.
  if (closing_) return;
  const FocusBack focusBack(*this);
  dialogs_.MsgBox(this, FromStd(text), zelkarin::MsgIcon::Critical, FromStd(title));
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

bool frmZelkarin::Start(const zelkarin::Launch& launch) {
  QStringList arguments;
  for (const std::string& a : launch.arguments) arguments << FromStd(a);
  return launcher_.Start(FromStd(launch.program), arguments);
}

std::string frmZelkarin::DateText(platform::DateTime value) { return dates_.DateText(value); }

QString frmZelkarin::GetCurrDirFristFile() { return FromStd(zelkarin::GetCurrDirFristFile(fs_)); }

QString frmZelkarin::DocumentationAddress() { return FromStd(zelkarin::DocumentationAddress()); }
QString frmZelkarin::HomeAddress() { return FromStd(zelkarin::HomeAddress()); }
QString frmZelkarin::OpenerProgram() { return FromStd(zelkarin::OpenerProgram()); }

// --- The Click handlers: one shared command each ---------------------------

void frmZelkarin::mnuFile_Exit_Click() { close(); }
void frmZelkarin::mnupFileSystemObject_GetFile_Click() { zelkarin::GetFile(*this, fs_); }
void frmZelkarin::mnupFileSystemObject_GetFolder_Click() { zelkarin::GetFolder(*this, fs_); }
void frmZelkarin::mnupFileSystemObject_FileExists_Click() { zelkarin::FileExists(*this, fs_); }
void frmZelkarin::mnupFileSystemObject_FolderExists_Click() { zelkarin::FolderExists(*this, fs_); }
void frmZelkarin::mnupFileSystemObject_CreateFolder_Click() { zelkarin::CreateFolder(*this, fs_); }
void frmZelkarin::mnupTextStream_ReadFile_Click() { zelkarin::ReadFile(*this, fs_); }
void frmZelkarin::mnupTextStream_WriteFile_Click() { zelkarin::WriteFile(*this, fs_); }
void frmZelkarin::mnuHelp_OnlineDoc_Click() { zelkarin::OnlineDoc(*this); }
void frmZelkarin::mnuHelp_Qex_Click() { zelkarin::Qex(*this); }
