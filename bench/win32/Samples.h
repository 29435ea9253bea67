/// \file
/// What the Windows benchmarks share: UTF-16 texts for the plain anchors,
/// and pairs measured in samples, ours and the anchor taking turns, each
/// figure the median of the samples with the spread of their ratios.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace zk_bench {

inline std::wstring Wide(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// The milliseconds `runs` runs of `run` take; false from `run` spoils the
/// figure.
template <class Run>
double Time(int runs, Run run, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) ok &= run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Pair {
  const char* what;
  double oursMs = 0;    // one run, median
  double anchorMs = 0;  // one run, median
  double ratio = 0;     // median of the samples' ratios
  double lowest = 0;
  double highest = 0;
};

/// `samples` samples of `runs` runs of `ours` and of `anchor`, in turns,
/// after one warming run of each.
template <class Ours, class Anchor>
Pair Measure(const char* what, int samples, int runs, Ours ours, Anchor anchor, bool& ok) {
  std::vector<double> o, a, r;
  ok &= ours() && anchor();  // warm: the system's caches and our first allocations
  for (int s = 0; s < samples; ++s) {
    const double ms = Time(runs, ours, ok);
    const double anchorMs = Time(runs, anchor, ok);
    o.push_back(ms / runs);
    a.push_back(anchorMs / runs);
    r.push_back(ms / anchorMs);
  }
  return {what,
          Median(o),
          Median(a),
          Median(r),
          *std::min_element(r.begin(), r.end()),
          *std::max_element(r.begin(), r.end())};
}

}  // namespace zk_bench
