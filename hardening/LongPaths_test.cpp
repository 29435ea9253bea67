// Paths longer than the host allows: the component fails them with 52
// without asking the system, so the chain creation, which asks for every
// level of a path, stays bounded by what the host can hold.
//
// The system calls that take a path are counted here by standing in for
// the C library's functions in this program (each counts its call, then
// hands it on to the C library's own): the component is linked statically
// into the program, so its calls come here.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>

#include "fsobj/pFileSystemObject.h"
#include "platform/api/Failure.h"
#include "testsupport/TempFolder.h"

namespace {

std::atomic<long> gPathCalls{0};     // every call counted below
std::atomic<long> gTooLongCalls{0};  // those with a path the host refuses

void Count(const char* path) {
  ++gPathCalls;
  if (path != nullptr && std::strlen(path) >= PATH_MAX) ++gTooLongCalls;
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int mkdir(const char* path, mode_t mode) {
  Count(path);
  static auto next = Next<int (*)(const char*, mode_t)>("mkdir");
  return next(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
  Count(path);
  static auto next = Next<int (*)(int, const char*, mode_t)>("mkdirat");
  return next(dirfd, path, mode);
}

int stat(const char* path, struct stat* st) {
  Count(path);
  static auto next = Next<int (*)(const char*, struct stat*)>("stat");
  return next(path, st);
}

int lstat(const char* path, struct stat* st) {
  Count(path);
  static auto next = Next<int (*)(const char*, struct stat*)>("lstat");
  return next(path, st);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  Count(path);
  static auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  return next(dirfd, path, st, flags);
}

int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* sx) {
  Count(path);
  static auto next = Next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
  return next(dirfd, path, flags, mask, sx);
}

int open(const char* path, int flags, ...) {
  Count(path);
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  static auto next = Next<int (*)(const char*, int, ...)>("open");
  return next(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  Count(path);
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  static auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  return next(dirfd, path, flags, mode);
}

}  // extern "C"

namespace {

std::string Std(std::int32_t number) { return std::string(platform::StandardDescription(number)); }

TEST(LongPaths, TheCountingStandInsSeeTheComponentsCalls) {
  zk_test::TempFolder tmp("zk-long");
  ASSERT_TRUE(tmp.Made());
  pFileSystemObject fso;
  const long before = gPathCalls;
  EXPECT_TRUE(fso.FolderExists(tmp.Path()));
  EXPECT_TRUE(fso.CreateFolder(tmp.P("a/b"))->IsObjReady());
  EXPECT_GT(gPathCalls - before, 2) << "the counts below would prove nothing";
}

TEST(LongPaths, AChainFarLongerThanTheHostAllowsFailsWith52AskingTheSystemOnlyWithinIt) {
  zk_test::TempFolder tmp("zk-long");
  ASSERT_TRUE(tmp.Made());
  // 100,000 characters: levels of ten, far past PATH_MAX.
  std::string path = tmp.Path();
  while (path.size() < 100000) path += "/0123456789";
  pFileSystemObject fso;
  gPathCalls = 0;
  gTooLongCalls = 0;
  auto folder = fso.CreateFolder(path);
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->IsObjReady());
  EXPECT_EQ(fso.LastErr(),
            "pFileSystemObject.CreateFolder[FS.GetFolder]" + Std(platform::err::kBadFileName));
  // The walk still asks for every level; past the host's limit the
  // component answers without the system.
  EXPECT_EQ(gTooLongCalls, 0) << "a path of PATH_MAX bytes or more was handed to the system";
  EXPECT_LE(gPathCalls, PATH_MAX / 11 + 16) << "calls: at most about one per level within PATH_MAX";

  // A component longer than NAME_MAX: 52 as well, and nothing is asked for
  // it or for any level below it.
  gPathCalls = 0;
  const std::string longName = tmp.P(std::string(NAME_MAX + 1, 'n'));
  EXPECT_FALSE(fso.CreateFolder(longName + "/below")->IsObjReady());
  EXPECT_EQ(fso.LastErr(),
            "pFileSystemObject.CreateFolder[FS.GetFolder]" + Std(platform::err::kBadFileName));
  EXPECT_LE(gPathCalls, 8) << "the levels above the long name only";
}

}  // namespace
