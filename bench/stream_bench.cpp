// Text-stream pairs:
//   P4 a ReadLine loop (AtEndOfStream / ReadLine) over a 64 MB file of
//      80-character lines, against std::getline on a std::ifstream;
//   P5 WriteLine of 1,000,000 lines, against std::ofstream << line << CR LF.
// Both report the growth of the resident set during the loop (peak_rss).
//   PR a Read(4096) loop over the 64 MB file of P4, against an fread of
//      4096 bytes in a loop;
//   PU a ReadLine loop over a 64 MB UTF-16 file, against the same loop over
//      its UTF-8 twin: once with lines of ASCII, once with lines where one
//      character in eight is beyond ASCII (Latin letters, CJK, emoji).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchKit.h"
#include "fsobj/pFileSystemObject.h"
#include "platform/api/Failure.h"
#include "platform/core/BufferedTextStream.h"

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

// ---- PR

void ReadCharactersOurs(benchmark::State& state) {
  const TextFile& file = ReadData();
  auto goFS = MakeFacade();
  std::int64_t bytes = 0;
  bool ok = true;
  for (auto _ : state) {
    auto in = goFS->OpenTextFile(file.path, platform::iomode::kForReading, false);
    bytes = 0;
    while (!in->AtEndOfStream() && in->LastErr().empty()) {
      bytes += static_cast<std::int64_t>(in->Read(4096).size());
    }
    ok &= goFS->LastErr().empty() && in->LastErr().empty();
    in->CloseObj();
  }
  zkbench::Check(state, ok && bytes == FileSize(file.path),
                 "read " + std::to_string(bytes) + " bytes: " + goFS->LastErr());
  state.SetBytesProcessed(state.iterations() * FileSize(file.path));
}

void ReadCharactersAnchor(benchmark::State& state) {
  const TextFile& file = ReadData();
  std::int64_t bytes = 0;
  char buffer[4096];
  for (auto _ : state) {
    std::FILE* in = std::fopen(file.path.c_str(), "rb");
    bytes = 0;
    std::size_t n = 0;
    while (in != nullptr && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
      benchmark::DoNotOptimize(buffer);
      bytes += static_cast<std::int64_t>(n);
    }
    if (in != nullptr) std::fclose(in);
  }
  zkbench::Check(state, bytes == FileSize(file.path), "wrong byte count");
  state.SetBytesProcessed(state.iterations() * FileSize(file.path));
}

// ---- PU

// A channel over a descriptor, as the POSIX component's own: the stream
// of either form is made the same way, so that the pair differs in the
// file's form only.
class FdChannel final : public platform::core::ByteChannel {
 public:
  explicit FdChannel(int fd) : fd_(fd) {}
  ~FdChannel() override {
    if (fd_ >= 0) ::close(fd_);
  }
  std::size_t ReadSome(char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, data, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) platform::Raise(platform::err::kPathFileAccess);
    }
  }
  std::size_t WriteSome(const char*, std::size_t) override {
    platform::Raise(platform::err::kBadFileMode);
  }
  void Close() override {
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Line i of the mixed text: 80 characters, one in eight beyond ASCII.
std::u32string MixedLine(std::int64_t i) {
  static const char32_t kOthers[] = {U'\u00e9', U'\u00fc', U'\u00df', U'\u20ac',
                                     U'\u4e2d', U'\u6587', U'\u0416', U'\U0001F600'};
  const std::string ascii = DataLine(i);
  std::u32string line(ascii.begin(), ascii.end());
  std::uint32_t x = static_cast<std::uint32_t>(i) * 2246822519u + 7u;
  for (std::size_t k = 0; k < line.size(); k += 8) {
    x = x * 1103515245u + 12345u;
    line[k + (x >> 16) % 8] = kOthers[(x >> 8) % 8];
  }
  return line;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(char32_t c, std::string& out) {
  const auto unit = [&](std::uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  if (c < 0x10000) {
    unit(c);
  } else {
    unit(0xD800 + ((c - 0x10000) >> 10));
    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

// A UTF-16 file (with its mark) of 64 MB and its UTF-8 twin, both CR LF.
struct Twins {
  std::string utf16, utf8;
  std::int64_t lines = 0;
  std::int64_t utf8Bytes = 0;  // of the lines, without line ends
};

Twins MakeTwins(const std::string& name, bool mixed) {
  Twins t;
  t.utf16 = zkbench::DataPath(name + "-16.txt");
  t.utf8 = zkbench::DataPath(name + "-8.txt");
  const std::int64_t target = zkbench::Scaled<std::int64_t>(64 << 20, 64 << 10);
  std::ofstream out16(t.utf16, std::ios::binary), out8(t.utf8, std::ios::binary);
  std::string chunk16 = "\xFF\xFE", chunk8;
  for (std::int64_t bytes = 2; bytes < target; bytes = static_cast<std::int64_t>(chunk16.size())) {
    const std::u32string line = mixed ? MixedLine(t.lines) : [&] {
      const std::string a = DataLine(t.lines);
      return std::u32string(a.begin(), a.end());
    }();
    const std::size_t before = chunk8.size();
    for (char32_t c : line) {
      AppendUtf16(c, chunk16);
      AppendUtf8(c, chunk8);
    }
    t.utf8Bytes += static_cast<std::int64_t>(chunk8.size() - before);
    AppendUtf16(U'\r', chunk16);
    AppendUtf16(U'\n', chunk16);
    chunk8 += "\r\n";
    ++t.lines;
  }
  out16 << chunk16;
  out8 << chunk8;
  return t;
}

const Twins& AsciiTwins() {
  static const Twins twins = MakeTwins("pu-ascii", false);
  return twins;
}
const Twins& MixedTwins() {
  static const Twins twins = MakeTwins("pu-mixed", true);
  return twins;
}

// A ReadLine loop over the component's stream of either form, made over
// the file. (The stream itself, not pTextStream: the wrapper's guard is
// the same on both sides, and P4 measures it.)
void ReadLinesOf(benchmark::State& state, const Twins& twins, bool utf16) {
  const std::string& path = utf16 ? twins.utf16 : twins.utf8;
  std::int64_t lines = 0, bytes = 0;
  bool ok = true;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    lines = bytes = 0;
    try {
      auto in = platform::core::MakeBufferedTextStream(
          std::make_unique<FdChannel>(fd), true,
          utf16 ? platform::tristate::kTrue : platform::tristate::kFalse);
      while (!in->AtEndOfStream()) {
        bytes += static_cast<std::int64_t>(in->ReadLine().size());
        ++lines;
      }
      in->Close();
    } catch (...) {
      ok = false;
    }
    ok &= fd >= 0;
  }
  zkbench::Check(state, ok && lines == twins.lines && bytes == twins.utf8Bytes,
                 "read " + std::to_string(lines) + " lines of " + std::to_string(twins.lines));
  state.SetBytesProcessed(state.iterations() * FileSize(path));
}

const bool registered = [] {
  zkbench::Bench("P4/ours", ReadOurs, benchmark::kMillisecond);
  zkbench::Bench("P4/anchor", ReadAnchor, benchmark::kMillisecond);
  zkbench::Pair("P4 ReadLine loop, 64 MB", "P4/ours", "P4/anchor", 1.0);
  zkbench::Bench("P5/ours", WriteOurs, benchmark::kMillisecond);
  zkbench::Bench("P5/anchor", WriteAnchor, benchmark::kMillisecond);
  zkbench::Pair("P5 WriteLine x 1,000,000", "P5/ours", "P5/anchor", 1.0);
  zkbench::Bench("PR/ours", ReadCharactersOurs, benchmark::kMillisecond);
  zkbench::Bench("PR/anchor", ReadCharactersAnchor, benchmark::kMillisecond);
  zkbench::Pair("PR Read(4096) loop, 64 MB", "PR/ours", "PR/anchor", 1.1);
  zkbench::Bench(
      "PU/ascii-utf16", [](benchmark::State& s) { ReadLinesOf(s, AsciiTwins(), true); },
      benchmark::kMillisecond);
  zkbench::Bench(
      "PU/ascii-utf8", [](benchmark::State& s) { ReadLinesOf(s, AsciiTwins(), false); },
      benchmark::kMillisecond);
  zkbench::Pair("PU ReadLine, 64 MB UTF-16 vs UTF-8 twin, ASCII", "PU/ascii-utf16", "PU/ascii-utf8",
                1.3);
  zkbench::Bench(
      "PU/mixed-utf16", [](benchmark::State& s) { ReadLinesOf(s, MixedTwins(), true); },
      benchmark::kMillisecond);
  zkbench::Bench(
      "PU/mixed-utf8", [](benchmark::State& s) { ReadLinesOf(s, MixedTwins(), false); },
      benchmark::kMillisecond);
  zkbench::Pair("PU ReadLine, 64 MB UTF-16 vs UTF-8 twin, mixed", "PU/mixed-utf16", "PU/mixed-utf8",
                1.3);
  return true;
}();

}  // namespace
