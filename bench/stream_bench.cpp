// Text-stream pairs:
//   P4 a ReadLine loop (AtEndOfStream / ReadLine) over a 64 MB file of
//      80-character lines, against std::getline on a std::ifstream;
//   P5 WriteLine of 1,000,000 lines, against std::ofstream << line << CR LF.
// Both report the growth of the resident set during the loop (peak_rss).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchKit.h"
#include "fsobj/pFileSystemObject.h"

namespace {

std::unique_ptr<pFileSystemObject> MakeFacade() {
  auto f = std::make_unique<pFileSystemObject>();
  f->InitLog(zkbench::DataDir(), "bench");
  return f;
}

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Line i of the data: 80 printable characters that differ from line to line.
std::string DataLine(std::int64_t i) {
  std::string line(80, ' ');
  std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + 12345u;
  for (char& c : line) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(' ' + (x >> 16) % 95);
  }
  return line;
}

// ---- P4

struct TextFile {
  std::string path;
  std::int64_t lines = 0;
  std::int64_t chars = 0;  // without line ends
};

const TextFile& ReadData() {
  static const TextFile file = [] {
    TextFile f;
    f.path = zkbench::DataPath("p4.txt");
    const std::int64_t target = zkbench::Scaled<std::int64_t>(64 << 20, 64 << 10);
    std::ofstream out(f.path, std::ios::binary);
    std::string chunk;
    for (std::int64_t bytes = 0; bytes < target; bytes += 81) {
      chunk += DataLine(f.lines);
      chunk += '\n';
      ++f.lines;
      f.chars += 80;
      if (chunk.size() >= (1 << 20)) {
        out << chunk;
        chunk.clear();
      }
    }
    out << chunk;
    return f;
  }();
  return file;
}

void ReadOurs(benchmark::State& state) {
  const TextFile& file = ReadData();
  auto goFS = MakeFacade();
  std::int64_t lines = 0, chars = 0;
  bool ok = true;
  zkbench::PeakRss rss;
  rss.Start();
  for (auto _ : state) {
    auto in = goFS->OpenTextFile(file.path, platform::iomode::kForReading, false);
    lines = chars = 0;
    // A stream that fails answers "not at the end" for ever: LastErr ends
    // the loop, as it must in any caller.
    while (!in->AtEndOfStream() && in->LastErr().empty()) {
      std::string line = in->ReadLine();
      chars += static_cast<std::int64_t>(line.size());
      ++lines;
    }
    ok &= goFS->LastErr().empty() && in->LastErr().empty();
    in->CloseObj();
  }
  state.counters["peak_rss"] = zkbench::BytesCounter(rss.PeakGrowth());
  zkbench::Check(state, ok && lines == file.lines && chars == file.chars,
                 "read " + std::to_string(lines) + " lines of " + std::to_string(file.lines) +
                     ": " + goFS->LastErr());
  state.SetBytesProcessed(state.iterations() * (file.chars + file.lines));
}

void ReadAnchor(benchmark::State& state) {
  const TextFile& file = ReadData();
  std::int64_t lines = 0, chars = 0;
  zkbench::PeakRss rss;
  rss.Start();
  for (auto _ : state) {
    std::ifstream in(file.path);
    std::string line;
    lines = chars = 0;
    while (std::getline(in, line)) {
      chars += static_cast<std::int64_t>(line.size());
      ++lines;
    }
  }
  state.counters["peak_rss"] = zkbench::BytesCounter(rss.PeakGrowth());
  zkbench::Check(state, lines == file.lines && chars == file.chars, "wrong line count");
  state.SetBytesProcessed(state.iterations() * (file.chars + file.lines));
}

// ---- P5

// Writes the file's dirty pages out now, outside the timed loop, so that
// the kernel's write-back does not fall into the benchmarks that follow.
void SettleFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::close(fd);
}

std::int64_t WriteCount() { return zkbench::Scaled<std::int64_t>(1000000, 1000); }

// A few distinct lines of 78 characters, 80 bytes with CR LF, written in turn.
const std::vector<std::string>& WriteLines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 16; ++i) v.push_back(DataLine(i).substr(0, 78));
    return v;
  }();
  return lines;
}

void WriteOurs(benchmark::State& state) {
  const auto& text = WriteLines();
  const std::string path = zkbench::DataPath("p5-ours.txt");
  const std::int64_t count = WriteCount();
  auto goFS = MakeFacade();
  bool ok = true;
  zkbench::PeakRss rss;
  rss.Start();
  for (auto _ : state) {
    auto out = goFS->OpenTextFile(path, platform::iomode::kForWriting, true);
    for (std::int64_t i = 0; i < count; ++i) out->WriteLine(text[i & 15]);
    ok &= goFS->LastErr().empty() && out->LastErr().empty();
    out->CloseObj();
  }
  state.counters["peak_rss"] = zkbench::BytesCounter(rss.PeakGrowth());
  SettleFile(path);
  zkbench::Check(state, ok && FileSize(path) == count * 80,
                 "wrote " + std::to_string(FileSize(path)) + " bytes: " + goFS->LastErr());
  state.SetBytesProcessed(state.iterations() * count * 80);
}

void WriteAnchor(benchmark::State& state) {
  const auto& text = WriteLines();
  const std::string path = zkbench::DataPath("p5-anchor.txt");
  const std::int64_t count = WriteCount();
  zkbench::PeakRss rss;
  rss.Start();
  for (auto _ : state) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::int64_t i = 0; i < count; ++i) out << text[i & 15] << "\r\n";
    out.close();
  }
  state.counters["peak_rss"] = zkbench::BytesCounter(rss.PeakGrowth());
  SettleFile(path);
  zkbench::Check(state, FileSize(path) == count * 80, "wrong file size");
  state.SetBytesProcessed(state.iterations() * count * 80);
}

const bool registered = [] {
  zkbench::Bench("P4/ours", ReadOurs, benchmark::kMillisecond);
  zkbench::Bench("P4/anchor", ReadAnchor, benchmark::kMillisecond);
  zkbench::Pair("P4 ReadLine loop, 64 MB", "P4/ours", "P4/anchor", 1.0);
  zkbench::Bench("P5/ours", WriteOurs, benchmark::kMillisecond);
  zkbench::Bench("P5/anchor", WriteAnchor, benchmark::kMillisecond);
  zkbench::Pair("P5 WriteLine x 1,000,000", "P5/ours", "P5/anchor", 1.0);
  return true;
}();

}  // namespace
