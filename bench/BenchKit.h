/// \file
/// The benchmark runner of the project: pairs of Google Benchmark benchmarks
/// (ours, anchor) run in one process on the same data, reported as a ratio.
///
/// Each benchmark executable registers its benchmarks and pairs at static
/// initialisation and calls zkbench::Main from main(). After the Google
/// Benchmark run, Main prints the table
///   pair | ours | anchor | ratio | target
/// where ours and anchor are the median real time per iteration over the
/// repetitions, and the ratio is ours / anchor.
///
/// ZK_BENCH_SMOKE=1 shrinks every data set (Scaled) and runs each benchmark
/// for one iteration: a check that the benchmarks build and give the right
/// answers, not a measurement. ZK_BENCH_KEEP=1 keeps the data folder.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

namespace zkbench {

/// True under ZK_BENCH_SMOKE=1.
bool Smoke();

/// `full`, or `smoke` under ZK_BENCH_SMOKE=1.
template <class T>
T Scaled(T full, T smoke) {
  return Smoke() ? smoke : full;
}

/// The data folder of this run, made on first use under $TMPDIR (or /tmp)
/// and removed when Main ends. Never ends in a separator.
const std::string& DataDir();

/// DataDir() + "/" + name.
std::string DataPath(const std::string& name);

using BenchFn = std::function<void(benchmark::State&)>;

/// Registers a benchmark that measures real time, shown in `unit`.
benchmark::internal::Benchmark* Bench(const std::string& name, BenchFn fn,
                                      benchmark::TimeUnit unit = benchmark::kMicrosecond);

/// Declares a pair of benchmarks registered with Bench. `target` is the
/// largest acceptable ours / anchor ratio; 0 means the ratio is only
/// reported.
void Pair(const std::string& id, const std::string& ours, const std::string& anchor, double target);

/// Reports a measure with an upper limit below the table of pairs, e.g. the
/// longest pause of the event loop. Of several reports under one name, the
/// largest value is shown.
void Limit(const std::string& what, double value, double limit, const std::string& unit);

/// Marks the benchmark as failed with `message` unless `ok`; Main then
/// returns 1. Returns ok.
bool Check(benchmark::State& state, bool ok, const std::string& message);

/// The growth of the resident set, in bytes, since Start(): the high-water
/// mark (VmHWM, reset at Start where the kernel allows) less the resident
/// size at Start.
class PeakRss {
 public:
  void Start();
  std::int64_t PeakGrowth() const;
  /// The resident size now less the resident size at Start.
  std::int64_t Growth() const;

 private:
  std::int64_t startRss_ = 0;
};

/// A counter of bytes, shown with binary prefixes (8k = 8 KiB).
inline benchmark::Counter BytesCounter(std::int64_t bytes) {
  return benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kDefaults,
                            benchmark::Counter::OneK::kIs1024);
}

/// Runs `fn` when Main ends, before the data folder goes (the last one
/// registered first): the place to tear down what a benchmark made once.
void AtEnd(std::function<void()> fn);

/// Runs the benchmarks (argv may hold any Google Benchmark flag) and prints
/// the table of pairs. Returns 0, or 1 when a benchmark failed.
int Main(int argc, char** argv);

}  // namespace zkbench
