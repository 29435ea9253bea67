// P7: KolLog::PrintSubErrInf against the same entry appended by hand with
// the same safety (local time, one formatted buffer, open with O_NOFOLLOW
// and O_NONBLOCK, fstat to make sure of a regular file of the caller's with
// one name, write, close).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "bench/BenchKit.h"
#include "errlog/KolLog.h"
#include "platform/api/Failure.h"

namespace {

// Both loops and EntrySize build on these three texts, so a change here keeps the two entries and
// the expected length in step.
constexpr const char* kClass = "pFileSystemObject";
constexpr const char* kSub = "GetFile";
constexpr const char* kStep = "FS.GetFile";

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  // A file that does not exist yet counts as 0 bytes, so the first entry creates it and the growth
  // still adds up.
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// "yyyy-mm-dd hh:mm:ss" CR LF, the error-information text, CR LF.
std::int64_t EntrySize(const platform::Failure& f) {
  // With these texts the fixed part is 21 + 17 + 1 + 7 + 1 + 10 + 1 + 2 = 60 bytes; the
  // description comes on top.
  return 19 + 2 + std::string(kClass).size() + 1 + std::string(kSub).size() + 1 +
         std::string(kStep).size() + 1 + f.Description().size() + 2;
}

void Ours(benchmark::State& state) {
  const platform::Failure failure(platform::err::kFileNotFound);
  KolLog log;
  log.Init(kClass, zkbench::DataDir(), "p7ours");
  log.RefreshFilePath();
  // The log is appended to and may hold entries of an earlier run, so only the growth is checked.
  const std::int64_t before = FileSize(log.LogFilePath());
  for (auto _ : state) log.PrintSubErrInf(kSub, kStep, failure);
  zkbench::Check(state,
                 FileSize(log.LogFilePath()) - before ==
                     static_cast<std::int64_t>(state.iterations()) * EntrySize(failure),
                 "the log did not grow by one entry per call");
}

void Anchor(benchmark::State& state) {
  const platform::Failure failure(platform::err::kFileNotFound);
  const std::string path = zkbench::DataPath("p7anchor.err");
  const std::int64_t before = FileSize(path);
  for (auto _ : state) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // 60 fixed bytes and the final null leave 451 for the description; n must stay below 512, as
    // it is the length written.
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d\r\n%s.%s[%s]%s\r\n",
                          tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, kClass, kSub, kStep, failure.Description().c_str());
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK,
                    0600);
    if (fd >= 0) {
      struct stat st;
      // The test is made on the open descriptor, not the path, so the file examined is the one
      // written to.
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
          st.st_uid == ::geteuid()) {
        benchmark::DoNotOptimize(::write(fd, buf, static_cast<size_t>(n)));
      }
      ::close(fd);
    }
  }
  // A failed open, a skipped write or a short one passes silently in the loop and shows up here as
  // missing bytes.
  zkbench::Check(
      state,
      FileSize(path) - before == static_cast<std::int64_t>(state.iterations()) * EntrySize(failure),
      "the log did not grow by one entry per call");
}

// Initialising this constant runs the registrations; Pair refers to the benchmarks by the names
// given to Bench.
const bool registered = [] {
  zkbench::Bench("P7/ours", Ours);
  zkbench::Bench("P7/anchor", Anchor);
  zkbench::Pair("P7 PrintSubErrInf", "P7/ours", "P7/anchor", 1.2);
  return true;
}();

}  // namespace
