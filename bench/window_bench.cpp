// P8: the window's Read File command over a 100,000-line file, through
// zk_window's own command with a scripted dialog, against
// QPlainTextEdit::setPlainText of the whole file, on Qt's offscreen
// platform (unless QT_QPA_PLATFORM names another).
//
// Besides the time, it reports the longest time between two passes of the
// event loop during the read (max_gap, target 50 ms), and what the text box
// holds in memory: the growth of the resident set after one read, and its
// peak, against the file's size.
//
// P8 long line: Read File of a file that is one 10 MB line without a break
// point. It reports the longest pause of the event loop during the read
// (limit 200 ms), and, on a window of its own, how long the program takes
// to end the read after the close box is pressed during it (limit 1 s).
//
// P8 no line break: Read File of a 512 MiB file without a line break
// (sparse: zeros) and of /proc/self/pagemap (a file that never ends). The
// stream's line bound ends each read with "Out of memory"; it reports the
// longest pause of the event loop (limit 200 ms) and the peak growth of the
// resident set.
#include <malloc.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/BenchKit.h"
#include "platform/host/EventPump.h"
#include "testsupport/ScriptedDialogs.h"
#include "window/modZelkarin.h"
#include "window/qt/Program.h"
#include "window/qt/Services.h"
#include "window/qt/frmZelkarin.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest stretch without an event-loop pass while armed: from Arm() to
// the first pass, between passes, and from the last pass to Disarm().
class GapMeter {
 public:
  void Arm() {
    last_ = Clock::now();
    armed_ = true;
  }
  void Pass() {
    if (!armed_) return;
    auto now = Clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  void Disarm() {
    Pass();
    armed_ = false;
  }
  double LongestMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }

 private:
  Clock::time_point last_;
  Clock::duration longest_{};
  bool armed_ = false;
};

struct Window {
  std::unique_ptr<QApplication> app;
  zk_test::ScriptedDialogs dialogs;  // answers every input dialog with the file's path
  zk_test::RecordingLauncher launcher;
  std::unique_ptr<frmZelkarin> form;
  QPlainTextEdit* box = nullptr;
  QAction* readFile = nullptr;
  GapMeter gaps;
  std::string path;
  QString content;  // the file as the box should show it
  std::int64_t fileSize = 0;
  std::string longPath;  // one line without a break point
  QString longContent;   // that file as Text() gives it back
};

Window& TheWindow() {
  static Window* w = [] {
    static int argc = 1;
    static char name[] = "zk_bench_window";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* win = new Window;
    win->app = std::make_unique<QApplication>(argc, argv);

    win->path = zkbench::DataPath("p8.txt");
    const int lines = zkbench::Scaled(100000, 100);
    {
      std::string text;
      for (int i = 0; i < lines; ++i) {
        std::string line(80, ' ');
        for (int j = 0; j < 80; ++j) line[j] = static_cast<char>('!' + (i * 31 + j * 7) % 94);
        text += line;
        text += '\n';
      }
      std::ofstream(win->path, std::ios::binary) << text;
      win->content = QString::fromStdString(text);
      win->fileSize = static_cast<std::int64_t>(text.size());
    }

    win->longPath = zkbench::DataPath("p8-long.txt");
    {
      std::string text(zkbench::Scaled<size_t>(10'000'000, 100'000), 'a');
      for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
      std::ofstream(win->longPath, std::ios::binary) << text;
      win->longContent = QString::fromStdString(text) + QStringLiteral("\r\n");
    }

    zelkarin::InstallEventPump();
    win->form = std::make_unique<frmZelkarin>(win->dialogs, win->launcher);
    if (!win->form->Form_Load()) std::exit(2);
    win->form->show();
    QCoreApplication::processEvents();
    win->box = win->form->findChild<QPlainTextEdit*>(QStringLiteral("txtMain"));
    win->readFile = win->form->findChild<QAction*>(QStringLiteral("mnupTextStream_ReadFile"));
    if (!win->box || !win->readFile) std::exit(2);
    win->dialogs.otherwise = zk_test::Answer::Type(QString::fromStdString(win->path));
    win->launcher.succeed = false;  // nothing is launched
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [win] { win->gaps.Pass(); });

    zkbench::AtEnd([win] {
      win->form.reset();
      platform::SetEventPump(nullptr);
      modZelkarin::goFS.reset();
      win->app.reset();
      delete win;
    });
    return win;
  }();
  return *w;
}

// Empties the box and gives the memory it held back to the system, so that
// the next read starts from the same state.
void Reset(Window& w) {
  w.dialogs.messages.clear();
  w.box->clear();
  QCoreApplication::processEvents();
  malloc_trim(0);
}

template <class Read>
void RunRead(benchmark::State& state, Read read) {
  Window& w = TheWindow();
  bool first = true, ok = true;
  zkbench::PeakRss rss;
  for (auto _ : state) {
    state.PauseTiming();
    Reset(w);
    if (first) rss.Start();
    w.gaps.Arm();
    state.ResumeTiming();

    read(w);

    state.PauseTiming();
    w.gaps.Disarm();
    if (first) {
      state.counters["rss_growth"] = zkbench::BytesCounter(rss.Growth());
      state.counters["peak_rss"] = zkbench::BytesCounter(rss.PeakGrowth());
      state.counters["file_size"] = zkbench::BytesCounter(w.fileSize);
      ok = w.box->toPlainText() == w.content && w.dialogs.messages.empty();
      first = false;
    }
    state.ResumeTiming();
  }
  state.counters["max_gap_ms"] = w.gaps.LongestMs();
  zkbench::Check(
      state, ok,
      "the box does not hold the file" +
          (w.dialogs.messages.empty() ? std::string()
                                      : ": " + w.dialogs.messages.back().text.toStdString()));
}

void ReadFileOurs(benchmark::State& state) {
  GapMeter& gaps = TheWindow().gaps;
  gaps = GapMeter();
  RunRead(state, [](Window& w) { w.readFile->trigger(); });
  zkbench::Limit("P8 longest time between event-loop passes", gaps.LongestMs(), 50, "ms");
}

void ReadFileAnchor(benchmark::State& state) {
  TheWindow().gaps = GapMeter();
  RunRead(state, [](Window& w) {
    QFile file(QString::fromStdString(w.path));
    file.open(QIODevice::ReadOnly);
    w.box->setPlainText(QString::fromUtf8(file.readAll()));
    QCoreApplication::processEvents();
  });
}

void ReadLongLine(benchmark::State& state) {
  Window& w = TheWindow();
  w.gaps = GapMeter();
  w.dialogs.otherwise = zk_test::Answer::Type(QString::fromStdString(w.longPath));
  bool first = true, ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    Reset(w);
    w.gaps.Arm();
    state.ResumeTiming();
    w.readFile->trigger();
    state.PauseTiming();
    w.gaps.Disarm();
    if (first) {
      ok = w.form->Text() == w.longContent && w.dialogs.messages.empty();
      first = false;
    }
    state.ResumeTiming();
  }
  w.dialogs.otherwise = zk_test::Answer::Type(QString::fromStdString(w.path));
  Reset(w);
  state.counters["max_gap_ms"] = w.gaps.LongestMs();
  zkbench::Check(state, ok, "the box does not hold the long line");
  zkbench::Limit("P8 long line: longest pause of the event loop during the read",
                 w.gaps.LongestMs(), 200, "ms");
}

// The close box pressed while the long line is read, on a window of its own
// (a closed window stays closed): the time from the close to the end of the
// command, after which the program's event loop ends.
void CloseDuringLongLine(benchmark::State& state) {
  Window& w = TheWindow();
  double longestMs = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    zk_test::ScriptedDialogs dialogs;
    dialogs.otherwise = zk_test::Answer::Type(QString::fromStdString(w.longPath));
    auto form = std::make_unique<frmZelkarin>(dialogs, w.launcher);
    if (!form->Form_Load()) std::exit(2);
    form->show();
    QCoreApplication::processEvents();
    auto* readFile = form->findChild<QAction*>(QStringLiteral("mnupTextStream_ReadFile"));
    Clock::time_point closedAt{};
    QTimer::singleShot(zkbench::Scaled(300, 5), form.get(), [&] {
      closedAt = Clock::now();
      form->close();
    });
    state.ResumeTiming();
    readFile->trigger();
    state.PauseTiming();
    const auto ended = Clock::now();
    if (closedAt == Clock::time_point{}) {
      ok = zkbench::Smoke();  // tiny data may be read before the close comes
    } else {
      longestMs =
          std::max(longestMs, std::chrono::duration<double, std::milli>(ended - closedAt).count());
      ok = ok && form->IsClosing() && !form->isVisible();
    }
    form.reset();
    modZelkarin::goFS.reset();
    if (!w.form->Form_Load()) std::exit(2);  // the shared window's facade again
    QCoreApplication::processEvents();
    malloc_trim(0);
    state.ResumeTiming();
  }
  state.counters["close_to_end_ms"] = longestMs;
  zkbench::Check(state, ok, "the read did not end at the close");
  zkbench::Limit("P8 long line: from the close box to the end of the read", longestMs / 1000, 1,
                 "s");
}

// Read File of a file that has no line break within the stream's bound.
void ReadWithoutLineBreaks(benchmark::State& state, std::string path) {
  Window& w = TheWindow();
  if (path.empty()) {
    path = zkbench::DataPath("p8-zeros.bin");
    std::ofstream(path).close();
    std::filesystem::resize_file(path, std::uintmax_t{512} << 20);
  }
  w.gaps = GapMeter();
  w.dialogs.otherwise = zk_test::Answer::Type(QString::fromStdString(path));
  bool ok = true;
  zkbench::PeakRss rss;
  rss.Start();
  for (auto _ : state) {
    state.PauseTiming();
    Reset(w);
    w.gaps.Arm();
    state.ResumeTiming();
    w.readFile->trigger();
    state.PauseTiming();
    w.gaps.Disarm();
    ok = ok && w.dialogs.messages.size() == 1 &&
         w.dialogs.messages[0].text == QStringLiteral("Out of memory");
    state.ResumeTiming();
  }
  state.counters["peak_rss"] = zkbench::BytesCounter(rss.PeakGrowth());
  state.counters["max_gap_ms"] = w.gaps.LongestMs();
  w.dialogs.otherwise = zk_test::Answer::Type(QString::fromStdString(w.path));
  Reset(w);
  zkbench::Check(state, ok, "the read did not end in Out of memory");
  zkbench::Limit("P8 no line break: longest pause of the event loop during the read",
                 w.gaps.LongestMs(), 200, "ms");
}

void ReadZeros(benchmark::State& state) { ReadWithoutLineBreaks(state, {}); }
void ReadPagemap(benchmark::State& state) { ReadWithoutLineBreaks(state, "/proc/self/pagemap"); }

const bool registered = [] {
  zkbench::Bench("P8/ours", ReadFileOurs, benchmark::kMillisecond);
  zkbench::Bench("P8/anchor", ReadFileAnchor, benchmark::kMillisecond);
  zkbench::Pair("P8 Read File, 100,000 lines", "P8/ours", "P8/anchor", 3.0);
  zkbench::Bench("P8/long line", ReadLongLine, benchmark::kMillisecond);
  zkbench::Bench("P8/close during long line", CloseDuringLongLine, benchmark::kMillisecond);
  zkbench::Bench("P8/no line break, 512 MiB", ReadZeros, benchmark::kMillisecond);
  zkbench::Bench("P8/no line break, /proc/self/pagemap", ReadPagemap, benchmark::kMillisecond);
  return true;
}();

}  // namespace
