#include "bench/BenchKit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace zkbench {
namespace {

struct PairSpec {
  std::string id;
  std::string ours;
  std::string anchor;
  double target;
};

struct LimitSpec {
  std::string what;
  double value;
  double limit;
  std::string unit;
};

struct Registry {
  std::vector<PairSpec> pairs;
  std::vector<LimitSpec> limits;
  std::string dataDir;
  std::vector<std::function<void()>> atEnd;
  bool failed = false;
};

// Built on first call, so registrations made during static initialisation of other source files
// find it ready, whatever order those files are initialised in.
Registry& TheRegistry() {
  static Registry r;
  return r;
}

// Unset, empty and exactly "0" count as off; other values, even "no", count as on.
bool EnvOn(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// One field of /proc/self/status, in bytes; 0 when it cannot be read.
std::int64_t StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    // The colon check keeps a longer field name with the same start from matching. For "VmRSS:
    // 1234 kB", atoll skips the blanks and stops at " kB", giving 1234 * 1024 = 1263616.
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::atoll(line.c_str() + n + 1) * 1024;
  }
  return 0;
}

// Keeps the real time per iteration of every repetition, by benchmark name,
// and shows the runs as the console reporter does.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter()
      : ConsoleReporter(
            static_cast<OutputOptions>(OO_Tabular | (::isatty(1) ? OO_Color : OO_None))) {}

  std::map<std::string, std::vector<double>> seconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        TheRegistry().failed = true;
        continue;
      }
      // Skips the mean, median and deviation rows the library adds after repetitions; they would
      // distort our own median.
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      // The accumulated time covers the whole repetition: 2 s over 1000 iterations is stored as
      // 0.002. function_name leaves out suffixes such as "/iterations:3" and "/real_time", so the
      // key equals the name given to Bench.
      seconds[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                    static_cast<double>(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Needs at least one value, which holds for the reporter's lists since an entry is created only by
// adding to it. Sorts its own copy: five values give v[2], four give the mean of v[1] and v[2].
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string FormatTime(double s) {
  char buf[32];
  if (s >= 1)
    std::snprintf(buf, sizeof buf, "%.3f s", s);
  else if (s >= 1e-3)
    std::snprintf(buf, sizeof buf, "%.3f ms", s * 1e3);
  else if (s >= 1e-6)
    std::snprintf(buf, sizeof buf, "%.3f us", s * 1e6);
  else
    std::snprintf(buf, sizeof buf, "%.1f ns", s * 1e9);
  return buf;
}

void PrintTable(const CollectingReporter& reporter) {
  const auto& reg = TheRegistry();
  std::printf("\n| pair | ours | anchor | ratio | target |\n|---|---|---|---|---|\n");
  for (const PairSpec& p : reg.pairs) {
    auto o = reporter.seconds.find(p.ours);
    auto a = reporter.seconds.find(p.anchor);
    if (o == reporter.seconds.end() || a == reporter.seconds.end()) continue;
    const double ours = Median(o->second);
    const double anchor = Median(a->second);
    const double ratio = anchor > 0 ? ours / anchor : 0;
    std::string target;
    if (p.target > 0) {
      char buf[48];
      const char* verdict = Smoke() ? "smoke run" : ratio <= p.target ? "met" : "MISSED";
      std::snprintf(buf, sizeof buf, "<= %.3g (%s)", p.target, verdict);
      target = buf;
    } else {
      target = "reported";
    }
    std::printf("| %s | %s | %s | %.2f | %s |\n", p.id.c_str(), FormatTime(ours).c_str(),
                FormatTime(anchor).c_str(), ratio, target.c_str());
  }
  if (!reg.limits.empty()) {
    std::printf("\n| measure | value | limit |\n|---|---|---|\n");
    for (const LimitSpec& l : reg.limits) {
      const char* verdict = Smoke() ? "smoke run" : l.value <= l.limit ? "met" : "MISSED";
      std::printf("| %s | %.3g %s | <= %.3g %s (%s) |\n", l.what.c_str(), l.value, l.unit.c_str(),
                  l.limit, l.unit.c_str(), verdict);
    }
  }
  std::fflush(stdout);
}

}  // namespace

bool Smoke() {
  static const bool smoke = EnvOn("ZK_BENCH_SMOKE");
  return smoke;
}

const std::string& DataDir() {
  std::string& dir = TheRegistry().dataDir;
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zk-bench-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so templ holds the real path
    // afterwards.
    if (mkdtemp(templ.data()) == nullptr) {
      std::fprintf(stderr, "cannot make the data folder %s: %s\n", templ.c_str(),
                   std::strerror(errno));
      std::exit(2);
    }
    dir = templ;
  }
  return dir;
}

std::string DataPath(const std::string& name) { return DataDir() + "/" + name; }

benchmark::internal::Benchmark* Bench(const std::string& name, BenchFn fn,
                                      benchmark::TimeUnit unit) {
  // A failure thrown out of a benchmark fails that benchmark, not the run.
  return benchmark::RegisterBenchmark(name.c_str(),
                                      [fn = std::move(fn)](benchmark::State& s) {
                                        try {
                                          fn(s);
                                        } catch (const std::exception& e) {
                                          Check(s, false, std::string("threw: ") + e.what());
                                        } catch (...) {
                                          Check(s, false, "threw an unknown exception");
                                        }
                                      })
      ->UseRealTime()
      ->Unit(unit);
}

void Pair(const std::string& id, const std::string& ours, const std::string& anchor,
          double target) {
  TheRegistry().pairs.push_back(PairSpec{id, ours, anchor, target});
}

void Limit(const std::string& what, double value, double limit, const std::string& unit) {
  auto& limits = TheRegistry().limits;
  for (LimitSpec& l : limits) {
    if (l.what == what) {
      // The limit and unit of the first report stay; only the value can rise. Reports of 3, 5 and
      // 4 leave 5.
      l.value = std::max(l.value, value);
      return;
    }
  }
  limits.push_back(LimitSpec{what, value, limit, unit});
}

bool Check(benchmark::State& state, bool ok, const std::string& message) {
  if (!ok) {
    TheRegistry().failed = true;
    // SkipWithError does not leave the benchmark function, so a caller inside its timing loop uses
    // the returned value to return at once.
    state.SkipWithError(message.c_str());
  }
  return ok;
}

void PeakRss::Start() {
  // "5" resets the high-water mark of the resident set (Linux 4.0 and
  // later); where it cannot, the mark keeps the whole run's peak.
  int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    [[maybe_unused]] ssize_t n = ::write(fd, "5", 1);
    ::close(fd);
  }
  // Read after the reset, so that the baseline and the new high-water mark start from about the
  // same point.
  startRss_ = StatusKiB("VmRSS");
}

std::int64_t PeakRss::PeakGrowth() const { return StatusKiB("VmHWM") - startRss_; }

// Negative when the process has given memory back since Start.
std::int64_t PeakRss::Growth() const { return StatusKiB("VmRSS") - startRss_; }

void AtEnd(std::function<void()> fn) { TheRegistry().atEnd.push_back(std::move(fn)); }

int Main(int argc, char** argv) {
  // Defaults go first, so that the caller's own flags override them.
  std::vector<char*> args{argv[0]};
  // These strings must outlive Initialize, because args holds pointers into them.
  std::string minTime = "--benchmark_min_time=0";
  std::string reps1 = "--benchmark_repetitions=1";
  std::string reps = "--benchmark_repetitions=5";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (Smoke()) {
    args.push_back(minTime.data());
    args.push_back(reps1.data());
  } else {
    args.push_back(reps.data());
    args.push_back(interleave.data());
  }
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int n = static_cast<int>(args.size());
  // Ends the list as argv does; n was taken before, so the null is not counted.
  args.push_back(nullptr);

  benchmark::Initialize(&n, args.data());
  // Initialize has removed the flags it knows and lowered n; whatever remains besides the program
  // name stops the run before a benchmark starts.
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintTable(reporter);

  Registry& reg = TheRegistry();
  while (!reg.atEnd.empty()) {
    // Taken off the list before the call, so a function may itself call AtEnd; the loop then runs
    // the new one next.
    auto fn = std::move(reg.atEnd.back());
    reg.atEnd.pop_back();
    fn();
  }
  // An empty name means that no benchmark asked for the folder, so there is nothing to remove.
  if (!reg.dataDir.empty() && !EnvOn("ZK_BENCH_KEEP")) {
    // With an error code, a failed removal neither throws nor changes the result.
    std::error_code ec;
    std::filesystem::remove_all(reg.dataDir, ec);
  }
  return reg.failed ? 1 : 0;
}

}  // namespace zkbench
