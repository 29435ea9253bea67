// File-system pairs of the facade and its wrappers:
//   P1 FileExists against stat(), on an existing and on a missing file;
//   P2 GetFile and the four properties the GetFile command shows, against
//      one statx() and against the same reads through std::filesystem;
//   P3 CreateFolder of a 64-level chain against create_directories, and the
//      walk over a chain whose every level is present against one mkdir()
//      per level;
//   P6 Folder Size of a tree against an nftw() sum;
//   PC CopyFile of a 64 MiB file over its last copy, and of a 256 MiB
//      file with three data blocks, against std::filesystem::copy_file;
//   PO OpenTextFile + CloseObj of a file at the end of an 8-level path
//      (without links, and with one trusted link in its middle) against
//      open() + close(), and open() + fstat() + close();
//   PD DeleteFile of a wildcard that matches 2,000 files against a loop of
//      unlinkat() over them;
//   PV the Drives collection with every member of every drive read,
//      against one read of /proc/self/mountinfo and a statvfs() and a
//      statfs() per drive; the time of each drive is reported beside it;
//   PA a file's Attributes, DateLastAccessed and Type (the shared MIME
//      database of the system) through pFile, against one lstat() and one
//      statx(), which the attributes and the access time need at least,
//      and against the calls the three reads make: a statx() each and a
//      stat() of every data folder's globs2;
//   PT DeleteFolder of a tree of 50,000 files in 110 folders against
//      std::filesystem::remove_all and against rm -rf run as a process, and
//      CopyFolder of the same tree against std::filesystem::copy with
//      copy_options::recursive and against cp -a; P6's Size also against
//      du -sb. Each of the three also against the serial walk (the
//      component with one thread), and on one folder of 50,000 files and a
//      chain of 10,000 levels.
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchKit.h"
#include "fsobj/internal/PathText.h"
#include "fsobj/pFileSystemObject.h"
#include "platform/core/Component.h"
#include "platform/posix/MimeTypes.h"
#include "platform/posix/NativeFileSystem.h"

namespace fs = std::filesystem;

namespace {

// A facade whose log lives in the data folder.
std::unique_ptr<pFileSystemObject> MakeFacade() {
  auto f = std::make_unique<pFileSystemObject>();
  f->InitLog(zkbench::DataDir(), "bench");
  return f;
}

void MakeFile(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0) {
    std::perror(path.c_str());
    std::exit(2);
  }
  ::close(fd);
}

// ---- P1, P2: one small file and a name that does not exist.

const std::string& PresentFile() {
  static const std::string path = [] {
    fs::create_directories(zkbench::DataPath("p1"));
    std::string p = zkbench::DataPath("p1/present.txt");
    MakeFile(p, 100);
    return p;
  }();
  return path;
}

const std::string& MissingFile() {
  static const std::string path = [] {
    PresentFile();
    return zkbench::DataPath("p1/missing.txt");
  }();
  return path;
}

void FileExistsOurs(benchmark::State& state, const std::string& path, bool expected) {
  auto goFS = MakeFacade();
  bool answer = !expected;
  for (auto _ : state) {
    answer = goFS->FileExists(path);
    benchmark::DoNotOptimize(answer);
  }
  zkbench::Check(state, answer == expected && goFS->LastErr().empty(),
                 "FileExists gave a wrong answer: " + goFS->LastErr());
}

void FileExistsAnchor(benchmark::State& state, const std::string& path, bool expected) {
  bool answer = !expected;
  for (auto _ : state) {
    struct stat st;
    answer = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    benchmark::DoNotOptimize(answer);
  }
  zkbench::Check(state, answer == expected, "stat gave a wrong answer");
}

void GetFileOurs(benchmark::State& state) {
  auto goFS = MakeFacade();
  const std::string& path = PresentFile();
  std::string name, where;
  for (auto _ : state) {
    auto oFile = goFS->GetFile(path);
    platform::DateTime created = oFile->DateCreated();
    platform::DateTime modified = oFile->DateLastModified();
    name = oFile->Name();
    where = oFile->Path();
    benchmark::DoNotOptimize(created);
    benchmark::DoNotOptimize(modified);
    benchmark::DoNotOptimize(name.data());
    benchmark::DoNotOptimize(where.data());
  }
  zkbench::Check(state, name == "present.txt" && where == path,
                 "GetFile read " + name + " at " + where);
}

// The limit: one statx() for the type and both dates; the name and the path
// are cut from the text.
void GetFileStatx(benchmark::State& state) {
  const std::string& path = PresentFile();
  std::string name, where;
  for (auto _ : state) {
    struct statx stx;
    int rc = ::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_MTIME | STATX_BTIME, &stx);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(stx.stx_btime);
    benchmark::DoNotOptimize(stx.stx_mtime);
    name = path.substr(path.rfind('/') + 1);
    where = path;
    benchmark::DoNotOptimize(name.data());
    benchmark::DoNotOptimize(where.data());
  }
  zkbench::Check(state, name == "present.txt", "wrong name " + name);
}

// The same reads through std::filesystem: a status for the object, the
// absolute normalised path, its file name and the modification time. It
// has no birth time, so that one date comes from statx() as above.
void GetFileStdFs(benchmark::State& state) {
  const std::string& path = PresentFile();
  std::string name, where;
  for (auto _ : state) {
    fs::path p = fs::absolute(fs::path(path)).lexically_normal();
    bool regular = fs::is_regular_file(p);
    struct statx stx;
    int rc = ::statx(AT_FDCWD, p.c_str(), 0, STATX_BTIME, &stx);
    fs::file_time_type modified = fs::last_write_time(p);
    name = p.filename().string();
    where = p.string();
    benchmark::DoNotOptimize(regular);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(stx.stx_btime);
    benchmark::DoNotOptimize(modified);
    benchmark::DoNotOptimize(name.data());
    benchmark::DoNotOptimize(where.data());
  }
  zkbench::Check(state, name == "present.txt" && where == path, "wrong name " + name);
}

// ---- P3: a chain of 64 new levels below <data>/p3/<side>/c<n>.

constexpr int kLevels = 64;

std::string Chain(const std::string& side, long n) {
  std::string p = zkbench::DataPath("p3/" + side + "/c" + std::to_string(n));
  for (int i = 1; i < kLevels; ++i) p += "/l" + std::to_string(i);
  return p;
}

std::string ChainTop(const std::string& side, long n) {
  return zkbench::DataPath("p3/" + side + "/c" + std::to_string(n));
}

void PrepareSide(const std::string& side) {
  fs::remove_all(zkbench::DataPath("p3/" + side));
  fs::create_directories(zkbench::DataPath("p3/" + side));
}

bool CreateOurs(pFileSystemObject& goFS, const std::string& path) {
  auto oFolder = goFS.CreateFolder(path);
  return oFolder && oFolder->IsObjReady() && goFS.LastErr().empty();
}

bool CreateAnchor(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return !ec && fs::is_directory(path);
}

// mode: 0 = a new chain, 1 = every level present, 2 = new, then again.
template <bool kOurs>
void CreateChain(benchmark::State& state, int mode) {
  const std::string side = std::string(kOurs ? "ours" : "anchor") + std::to_string(mode);
  PrepareSide(side);
  auto goFS = MakeFacade();
  auto create = [&](const std::string& p) {
    return kOurs ? CreateOurs(*goFS, p) : CreateAnchor(p);
  };
  bool ok = true;
  long n = 0;
  std::string path = Chain(side, n);
  if (mode == 1) ok = CreateAnchor(path);
  for (auto _ : state) {
    if (mode == 1) {
      ok &= create(path);
      continue;
    }
    ok &= create(path);
    if (mode == 2) ok &= create(path);
    state.PauseTiming();
    ok &= fs::is_directory(path);
    fs::remove_all(ChainTop(side, n));
    path = Chain(side, ++n);
    state.ResumeTiming();
  }
  zkbench::Check(state, ok, "the chain was not made: " + goFS->LastErr());
  fs::remove_all(zkbench::DataPath("p3/" + side));
}

// The levels the walk asks for on the way to `path`, in its own texts
// ("//tmp/", "//tmp/zk-bench-.../", ...).
std::vector<std::string> WalkLevels(const std::string& path) {
  using namespace fsobj::detail;
  const platform::PathSyntax syntax = platform::PathSyntax::Posix;
  ChainStart chain = PrepareChain(path, syntax, [] { return std::string(); });
  std::vector<std::string> levels;
  for (std::string level = chain.first; !level.empty();
       level = NextLevel(chain.completed, level, syntax)) {
    levels.push_back(level);
  }
  return levels;
}

// The limit of the walk over a chain whose every level is present: one
// mkdir() per level over the same texts, each refused with EEXIST. Ours is
// P3/present/ours.
void WalkAnchor(benchmark::State& state) {
  const std::string side = "mkdir";
  PrepareSide(side);
  const std::string path = Chain(side, 0);
  const bool made = CreateAnchor(path);
  const std::vector<std::string> levels = WalkLevels(path);
  std::size_t refused = 0;
  for (auto _ : state) {
    refused = 0;
    for (const std::string& level : levels) {
      refused += ::mkdir(level.c_str(), 0777) != 0 && errno == EEXIST;
    }
    benchmark::DoNotOptimize(refused);
  }
  zkbench::Check(
      state, made && levels.size() > static_cast<std::size_t>(kLevels) && refused == levels.size(),
      "mkdir() did not refuse every level: " + std::to_string(refused) + " of " +
          std::to_string(levels.size()));
  state.counters["levels"] = static_cast<double>(levels.size());
  fs::remove_all(zkbench::DataPath("p3/" + side));
}

// ---- P6: a tree of folders holding 50,000 files of assorted sizes.

struct Tree {
  std::string root;
  std::int64_t bytes = 0;
  std::int64_t files = 0;
};

const Tree& SizeTree() {
  static const Tree tree = [] {
    Tree t;
    t.root = zkbench::DataPath("p6");
    const int top = zkbench::Scaled(10, 2), mid = zkbench::Scaled(10, 2),
              leaf = zkbench::Scaled(500, 5);
    for (int a = 0; a < top; ++a) {
      for (int b = 0; b < mid; ++b) {
        std::string dir = t.root + "/t" + std::to_string(a) + "/m" + std::to_string(b);
        fs::create_directories(dir);
        for (int c = 0; c < leaf; ++c) {
          off_t size = (t.files * 7919) % 1500;
          MakeFile(dir + "/f" + std::to_string(c) + ".dat", size);
          t.bytes += size;
          ++t.files;
        }
      }
    }
    return t;
  }();
  return tree;
}

void SizeOurs(benchmark::State& state) {
  const Tree& tree = SizeTree();
  auto goFS = MakeFacade();
  auto oFolder = goFS->GetFolder(tree.root);
  if (!zkbench::Check(state, oFolder->IsObjReady(), "GetFolder failed: " + goFS->LastErr())) return;
  std::int64_t size = -1;
  try {
    for (auto _ : state) {
      size = oFolder->Size();
      benchmark::DoNotOptimize(size);
    }
  } catch (const platform::Failure& f) {
    zkbench::Check(state, false, "Size failed: " + f.Description());
    return;
  }
  zkbench::Check(state, size == tree.bytes,
                 "Size gave " + std::to_string(size) + ", not " + std::to_string(tree.bytes));
  state.counters["files"] = static_cast<double>(tree.files);
}

std::int64_t gNftwSum = 0;

int AddSize(const char*, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_F) gNftwSum += st->st_size;
  return 0;
}

void SizeAnchor(benchmark::State& state) {
  const Tree& tree = SizeTree();
  std::int64_t size = -1;
  for (auto _ : state) {
    gNftwSum = 0;
    ::nftw(tree.root.c_str(), AddSize, 64, FTW_PHYS);
    size = gNftwSum;
    benchmark::DoNotOptimize(size);
  }
  zkbench::Check(state, size == tree.bytes, "nftw gave " + std::to_string(size));
  state.counters["files"] = static_cast<double>(tree.files);
}

// ---- PC: CopyFile of a dense file and of a sparse one, over the last copy.

const std::string& CopySource(bool sparse) {
  static const std::string dense = [] {
    fs::create_directories(zkbench::DataPath("pc"));
    std::string p = zkbench::DataPath("pc/dense");
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string chunk(1 << 20, 'x');
    for (int i = 0; i < zkbench::Scaled(64, 1); ++i) {
      chunk[0] = static_cast<char>('a' + i % 26);
      if (fd < 0 || ::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
        std::perror(p.c_str());
        std::exit(2);
      }
    }
    ::close(fd);
    return p;
  }();
  static const std::string holes = [] {
    fs::create_directories(zkbench::DataPath("pc"));
    std::string p = zkbench::DataPath("pc/sparse");
    const off_t size = zkbench::Scaled(off_t{256} << 20, off_t{4} << 20);
    MakeFile(p, size);
    int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
    std::string block(64 << 10, 'd');
    for (off_t at : {off_t{0}, size / 2, size - off_t{64 << 10}}) {
      if (fd < 0 || ::pwrite(fd, block.data(), block.size(), at) != 65536) {
        std::perror(p.c_str());
        std::exit(2);
      }
    }
    ::close(fd);
    return p;
  }();
  return sparse ? holes : dense;
}

void CopyOurs(benchmark::State& state, bool sparse) {
  const std::string& from = CopySource(sparse);
  const std::string to = from + ".ours";
  auto goFS = MakeFacade();
  for (auto _ : state) {
    goFS->CopyFile(from, to, true);
    if (!zkbench::Check(state, goFS->LastErr().empty(), "CopyFile: " + goFS->LastErr())) return;
  }
  zkbench::Check(state, fs::file_size(to) == fs::file_size(from), "the copy's size differs");
}

void CopyAnchor(benchmark::State& state, bool sparse) {
  const std::string& from = CopySource(sparse);
  const std::string to = from + ".anchor";
  for (auto _ : state) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!zkbench::Check(state, !ec, "copy_file: " + ec.message())) return;
  }
  zkbench::Check(state, fs::file_size(to) == fs::file_size(from), "the copy's size differs");
}

// ---- PO: a file 8 levels down, reached by a path without links and by
// one with the caller's own link as its fourth component.

const std::string& DeepFile(bool viaLink) {
  static const std::string plain = [] {
    std::string dir = zkbench::DataPath("po");
    for (int level = 1; level < 8; ++level) dir += "/l" + std::to_string(level);
    fs::create_directories(dir);
    MakeFile(dir + "/file.txt", 100);
    fs::create_directory_symlink(zkbench::DataPath("po/l1/l2/l3"),
                                 zkbench::DataPath("po/l1/l2/link"));
    return dir + "/file.txt";
  }();
  static const std::string linked = zkbench::DataPath("po/l1/l2/link/l4/l5/l6/l7/file.txt");
  return viaLink ? linked : plain;
}

void OpenOurs(benchmark::State& state, bool viaLink) {
  auto goFS = MakeFacade();
  const std::string& path = DeepFile(viaLink);
  for (auto _ : state) {
    auto stream = goFS->OpenTextFile(path, 1, false);
    stream->CloseObj();
  }
  zkbench::Check(state, goFS->LastErr().empty(), "OpenTextFile: " + goFS->LastErr());
}

// open() + close(); with `kind`, also the fstat() that tells a regular
// file from a folder, a pipe or a device: what OpenTextFile must ask.
void OpenAnchor(benchmark::State& state, bool kind) {
  const std::string& path = DeepFile(false);
  bool ok = true;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    ok = fd >= 0 && (!kind || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)));
    ok = ::close(fd) == 0 && ok;
  }
  zkbench::Check(state, ok, "open() failed");
}

// ---- PD: 2,000 files made anew before each round, outside the timing.

constexpr int kDeleteFiles = 2000;

std::string DeleteFolder() {
  static const std::string dir = [] {
    std::string d = zkbench::DataPath("pd");
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void FillDeleteFolder(int files) {
  for (int i = 0; i < files; ++i) MakeFile(DeleteFolder() + "/f" + std::to_string(i), 0);
}

void DeleteOurs(benchmark::State& state, bool force) {
  auto goFS = MakeFacade();
  const int files = zkbench::Scaled(kDeleteFiles, 20);
  for (auto _ : state) {
    state.PauseTiming();
    FillDeleteFolder(files);
    state.ResumeTiming();
    goFS->DeleteFile(DeleteFolder() + "/f*", force);
    if (!zkbench::Check(state, goFS->LastErr().empty(), "DeleteFile: " + goFS->LastErr())) return;
  }
  zkbench::Check(state, fs::is_empty(DeleteFolder()), "files are left");
}

void DeleteAnchor(benchmark::State& state, bool sorted) {
  const int files = zkbench::Scaled(kDeleteFiles, 20);
  std::vector<std::string> names;
  for (int i = 0; i < files; ++i) names.push_back("f" + std::to_string(i));
  if (sorted) std::sort(names.begin(), names.end());
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    FillDeleteFolder(files);
    state.ResumeTiming();
    const int dir = ::open(DeleteFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& name : names) ok = ::unlinkat(dir, name.c_str(), 0) == 0 && ok;
    ::close(dir);
  }
  zkbench::Check(state, ok && fs::is_empty(DeleteFolder()), "unlinkat failed");
}

// ---- PT: a tree of 110 folders (10 holding 10 each) and 50,000 files of
// assorted sizes, made anew outside the timing where a round removes it.

constexpr int kTreeFolders = 10;
constexpr int kTreeFilesPerFolder = 500;

// A file of `size` bytes written out (no holes: a copy copies its data).
void MakeDataFile(const std::string& path, std::size_t size) {
  static const std::string bytes(1500, 'z');
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), size) != static_cast<ssize_t>(size)) {
    std::perror(path.c_str());
    std::exit(2);
  }
  ::close(fd);
}

// Makes the tree at `root`; its file count.
std::int64_t MakeTree(const std::string& root) {
  const int top = zkbench::Scaled(kTreeFolders, 2), mid = zkbench::Scaled(kTreeFolders, 2),
            leaf = zkbench::Scaled(kTreeFilesPerFolder, 5);
  std::int64_t files = 0;
  for (int a = 0; a < top; ++a) {
    for (int b = 0; b < mid; ++b) {
      const std::string dir = root + "/t" + std::to_string(a) + "/m" + std::to_string(b);
      fs::create_directories(dir);
      for (int c = 0; c < leaf; ++c) {
        MakeDataFile(dir + "/f" + std::to_string(c) + ".dat",
                     static_cast<std::size_t>((files * 7919) % 1500));
        ++files;
      }
    }
  }
  return files;
}

// The tree copies are made from, made once.
const std::string& TreeSource() {
  static const std::string root = [] {
    std::string r = zkbench::DataPath("pt/source");
    MakeTree(r);
    return r;
  }();
  return root;
}

std::int64_t CountFiles(const std::string& root) {
  std::int64_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) files += e.is_regular_file();
  return files;
}

// mode: 0 = DeleteFolder(force), 1 = DeleteFolder (each file's mode read
// first), 2 = remove_all.
void DeleteTree(benchmark::State& state, int mode) {
  auto goFS = MakeFacade();
  const std::string root = zkbench::DataPath("pt/delete");
  for (auto _ : state) {
    state.PauseTiming();
    MakeTree(root);
    state.ResumeTiming();
    if (mode == 2) {
      fs::remove_all(root);
    } else {
      goFS->DeleteFolder(root, mode == 0);
      if (!zkbench::Check(state, goFS->LastErr().empty(), "DeleteFolder: " + goFS->LastErr())) {
        return;
      }
    }
  }
  zkbench::Check(state, !fs::exists(root), "the tree is left");
}

void CopyTree(benchmark::State& state, bool ours) {
  auto goFS = MakeFacade();
  const std::string& source = TreeSource();
  const std::string copy = zkbench::DataPath("pt/copy");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(copy);
    state.ResumeTiming();
    if (ours) {
      goFS->CopyFolder(source, copy, false);
      if (!zkbench::Check(state, goFS->LastErr().empty(), "CopyFolder: " + goFS->LastErr())) {
        return;
      }
    } else {
      fs::copy(source, copy, fs::copy_options::recursive);
    }
  }
  zkbench::Check(state, CountFiles(copy) == CountFiles(source), "the copy is not whole");
}

// MoveFolder of the tree to another file system (a folder in /dev/shm, a
// tmpfs) against mv run as a process; each round moves a fresh copy, made
// outside the timing. Skipped where /dev/shm is the same file system.
void MoveTree(benchmark::State& state, bool ours) {
  auto goFS = MakeFacade();
  const std::string& source = TreeSource();
  const std::string from = zkbench::DataPath("pt/move");
  // One name a process: two benchmark runs side by side must not move into
  // each other's tree.
  const std::string to = "/dev/shm/zk-bench-pt-move-" + std::to_string(::getpid());
  struct stat a, b;
  if (::stat(zkbench::DataPath("").c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 ||
      a.st_dev == b.st_dev) {
    state.SkipWithError("no /dev/shm on another file system");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(to);
    fs::remove_all(from);
    fs::copy(source, from, fs::copy_options::recursive);
    state.ResumeTiming();
    if (ours) {
      goFS->MoveFolder(from, to);
      if (!zkbench::Check(state, goFS->LastErr().empty(), "MoveFolder: " + goFS->LastErr())) {
        return;
      }
    } else {
      pid_t pid = 0;
      const char* argv[] = {"mv", "-T", from.c_str(), to.c_str(), nullptr};
      int status = 0;
      if (::posix_spawnp(&pid, "mv", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
              0 ||
          ::waitpid(pid, &status, 0) != pid || status != 0) {
        state.SkipWithError("mv failed");
        return;
      }
    }
  }
  zkbench::Check(state, CountFiles(to) == CountFiles(source) && !fs::exists(from),
                 "the move is not whole");
  fs::remove_all(to);
}

// ---- PT and P6 against processes (rm -rf, cp -a, du -sb) and against the
// serial walk, and on two other shapes: one folder of 50,000 files and a
// chain of 10,000 levels.

// Runs `argv` as a process; false where it did not end well.
bool RunProcess(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()),
                        environ) == 0 &&
         ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The host's component, with the walk's threads as it has them by default
// (`serial` false) or with one thread: the serial walk.
platform::Ref<platform::FileSystem> Component(bool serial) {
  platform::Ref<platform::FileSystem> fs = platform::posix::MakeFileSystem();
  if (serial) dynamic_cast<platform::core::Component&>(*fs).SetTreeWorkers({1, 0});
  return fs;
}

// The shapes of tree: 0 the PT tree, 1 one folder of 50,000 files, 2 a
// chain of 10,000 levels (a file of 100 bytes in each).
void MakeShape(const std::string& root, int shape) {
  if (shape == 0) {
    MakeTree(root);
    return;
  }
  if (shape == 1) {
    fs::create_directories(root);
    const int files = zkbench::Scaled(50000, 20);
    for (int i = 0; i < files; ++i) {
      MakeDataFile(root + "/f" + std::to_string(i) + ".dat",
                   static_cast<std::size_t>((i * 7919) % 1500));
    }
    return;
  }
  fs::create_directories(root);
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string bytes(100, 'c');
  for (int level = zkbench::Scaled(10000, 20); fd >= 0 && level > 0; --level) {
    const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0 || ::write(file, bytes.data(), bytes.size()) != 100) std::exit(2);
    ::close(file);
    if (::mkdirat(fd, "d", 0755) != 0) std::exit(2);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  if (fd >= 0) ::close(fd);
}

// The tree of `shape` that copies and sizes read, made once.
const std::string& ShapeSource(int shape) {
  static std::map<int, std::string> made;
  auto it = made.find(shape);
  if (it == made.end()) {
    std::string root = zkbench::DataPath("shape" + std::to_string(shape));
    if (shape == 0) {
      root = TreeSource();
    } else {
      MakeShape(root, shape);
    }
    it = made.emplace(shape, root).first;
  }
  return it->second;
}

// DeleteFolder(True) of a tree of `shape` made anew outside the timing:
// by the component (serial or not), or by rm -rf.
void DeleteShape(benchmark::State& state, int shape, int mode) {
  const auto component = Component(mode == 1);
  const std::string root = zkbench::DataPath("shape-delete");
  for (auto _ : state) {
    state.PauseTiming();
    MakeShape(root, shape);
    state.ResumeTiming();
    if (mode == 2) {
      if (!zkbench::Check(state, RunProcess({"rm", "-rf", root.c_str()}), "rm failed")) return;
    } else {
      component->DeleteFolder(root, true);
    }
  }
  zkbench::Check(state, !fs::exists(root), "the tree is left");
}

// CopyFolder of a tree of `shape` to a place emptied outside the timing:
// by the component (serial or not), or by cp -a.
void CopyShape(benchmark::State& state, int shape, int mode) {
  const auto component = Component(mode == 1);
  const std::string& source = ShapeSource(shape);
  const std::string copy = zkbench::DataPath("shape-copy");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(copy);
    state.ResumeTiming();
    if (mode == 2) {
      if (!zkbench::Check(state, RunProcess({"cp", "-a", source.c_str(), copy.c_str()}),
                          "cp failed")) {
        return;
      }
    } else {
      component->CopyFolder(source, copy, false);
    }
  }
  if (shape != 2) {
    zkbench::Check(state, CountFiles(copy) == CountFiles(source), "the copy is not whole");
  }
  fs::remove_all(copy);
}

// A folder's Size of a tree of `shape` by the component (serial or not),
// or du -sb of P6's tree (its output thrown away).
void SizeShape(benchmark::State& state, int shape, int mode) {
  const auto component = Component(mode == 1);
  const std::string& root = shape == 0 ? SizeTree().root : ShapeSource(shape);
  std::int64_t size = -1;
  for (auto _ : state) {
    if (mode == 2) {
      pid_t pid = 0;
      int status = 0;
      posix_spawn_file_actions_t actions;
      ::posix_spawn_file_actions_init(&actions);
      ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      const char* argv[] = {"du", "-sb", root.c_str(), nullptr};
      const bool ok = ::posix_spawnp(&pid, "du", &actions, nullptr, const_cast<char* const*>(argv),
                                     environ) == 0 &&
                      ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                      WEXITSTATUS(status) == 0;
      ::posix_spawn_file_actions_destroy(&actions);
      if (!zkbench::Check(state, ok, "du failed")) return;
    } else {
      size = component->GetFolder(root)->Size();
      benchmark::DoNotOptimize(size);
    }
  }
  if (shape == 0 && mode != 2) {
    zkbench::Check(state, size == SizeTree().bytes, "Size gave " + std::to_string(size));
  }
}

// ---- PV: the drives of this machine.

// Reads every member of `drive` (the component's own 64-bit reads); false
// when one fails.
bool ReadEveryMember(platform::Drive& drive, std::int64_t& sum) {
  try {
    sum += drive.AvailableSpace() + drive.FreeSpace() + drive.TotalSize() + drive.DriveType() +
           drive.SerialNumber();
    sum += static_cast<std::int64_t>(drive.DriveLetter().size() + drive.FileSystem().size() +
                                     drive.Path().size() + drive.ShareName().size() +
                                     drive.VolumeName().size());
    sum += drive.IsReady() ? 1 : 0;
    sum += drive.RootFolder() != nullptr ? 1 : 0;
    return true;
  } catch (const platform::Failure&) {
    return false;
  }
}

void DrivesOurs(benchmark::State& state) {
  auto goFS = MakeFacade();
  std::map<std::string, std::chrono::nanoseconds> perDrive;
  std::int64_t sum = 0;
  bool ok = true;
  for (auto _ : state) {
    const platform::Ref<platform::DriveCollection> drives = goFS->Drives();
    if (!zkbench::Check(state, drives != nullptr, "Drives: " + goFS->LastErr())) return;
    const std::int32_t count = drives->Count();
    for (std::int32_t i = 0; i < count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const platform::Ref<platform::Drive> drive = drives->Item(i);
      ok = ReadEveryMember(*drive, sum) && ok;
      perDrive[drive->Path()] += std::chrono::steady_clock::now() - start;
    }
  }
  benchmark::DoNotOptimize(sum);
  zkbench::Check(state, ok, "a member of a drive failed");
  state.counters["drives"] = static_cast<double>(perDrive.size());
  // The microseconds of each drive's twelve reads, per round.
  for (const auto& [path, time] : perDrive) {
    state.counters["us " + path] = std::chrono::duration<double, std::micro>(time).count() /
                                   static_cast<double>(state.iterations());
  }
}

// What any listing of the drives with their space and id must ask: the
// mount table once, and statvfs and statfs of each drive.
void DrivesAnchor(benchmark::State& state) {
  std::vector<std::string> paths;
  {
    auto goFS = MakeFacade();
    const platform::Ref<platform::DriveCollection> drives = goFS->Drives();
    if (!zkbench::Check(state, drives != nullptr, "Drives: " + goFS->LastErr())) return;
    for (const platform::Ref<platform::Drive> drive : *drives) paths.push_back(drive->Path());
  }
  bool ok = true;
  std::int64_t sum = 0;
  for (auto _ : state) {
    std::ifstream table("/proc/self/mountinfo");
    const std::string text((std::istreambuf_iterator<char>(table)),
                           std::istreambuf_iterator<char>());
    sum += static_cast<std::int64_t>(text.size());
    for (const std::string& path : paths) {
      struct statvfs vfs;
      struct statfs sfs;
      ok = ::statvfs(path.c_str(), &vfs) == 0 && ::statfs(path.c_str(), &sfs) == 0 && ok;
      sum += static_cast<std::int64_t>(vfs.f_bavail + vfs.f_bfree + vfs.f_blocks);
    }
  }
  benchmark::DoNotOptimize(sum);
  zkbench::Check(state, ok, "statvfs or statfs failed");
  state.counters["drives"] = static_cast<double>(paths.size());
}

// ---- PA: the attribute reads of one file.

void AttributeReadsOurs(benchmark::State& state) {
  auto goFS = MakeFacade();
  auto oFile = goFS->GetFile(PresentFile());
  std::int32_t bits = 0;
  std::string type;
  for (auto _ : state) {
    bits = oFile->Attributes();
    platform::DateTime accessed = oFile->DateLastAccessed();
    type = oFile->Type();
    benchmark::DoNotOptimize(bits);
    benchmark::DoNotOptimize(accessed);
    benchmark::DoNotOptimize(type.data());
  }
  zkbench::Check(state, (bits & platform::attr::kArchive) != 0 && !type.empty(),
                 "Attributes " + std::to_string(bits) + ", Type " + type);
}

void AttributeReadsAnchor(benchmark::State& state) {
  const std::string& path = PresentFile();
  int rc = 0;
  for (auto _ : state) {
    struct stat own;
    struct statx stx;
    rc = ::lstat(path.c_str(), &own) |
         ::statx(AT_FDCWD, path.c_str(), 0, STATX_MODE | STATX_ATIME, &stx);
    benchmark::DoNotOptimize(own.st_mode);
    benchmark::DoNotOptimize(stx.stx_atime);
  }
  zkbench::Check(state, rc == 0, "stat failed");
}

// The globs2 of every data folder of the shared MIME database, as the
// component finds them.
std::vector<std::string> MimeGlobs() {
  std::vector<std::string> globs;
  for (const std::string& folder : platform::posix::MimeFolders())
    globs.push_back(folder + "globs2");
  return globs;
}

// What the three reads ask the system at least, each read answering from
// the file system anew: a statx() of the bits (the path itself, not
// followed), a statx() of the access time, a statx() of the file's status
// (Type's look: the file must still be a file) and a stat() of each
// globs2, so that a change of the database is seen at the next Type.
void AttributeReadsLimit(benchmark::State& state) {
  const std::string& path = PresentFile();
  const std::vector<std::string> globs = MimeGlobs();
  int rc = 0;
  for (auto _ : state) {
    struct statx bits;
    struct statx accessed;
    struct statx status;
    rc = ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE, &bits) |
         ::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_ATIME, &accessed) |
         ::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME,
                 &status);
    for (const std::string& g : globs) {
      struct stat st;
      benchmark::DoNotOptimize(::stat(g.c_str(), &st));
    }
    benchmark::DoNotOptimize(bits.stx_mode);
    benchmark::DoNotOptimize(accessed.stx_atime);
    benchmark::DoNotOptimize(status.stx_size);
  }
  zkbench::Check(state, rc == 0, "statx failed");
}

const bool registered = [] {
  using zkbench::Bench;
  using zkbench::Pair;
  Bench(
      "P1/exists/ours", [](auto& s) { FileExistsOurs(s, PresentFile(), true); },
      benchmark::kNanosecond);
  Bench(
      "P1/exists/anchor", [](auto& s) { FileExistsAnchor(s, PresentFile(), true); },
      benchmark::kNanosecond);
  Bench(
      "P1/missing/ours", [](auto& s) { FileExistsOurs(s, MissingFile(), false); },
      benchmark::kNanosecond);
  Bench(
      "P1/missing/anchor", [](auto& s) { FileExistsAnchor(s, MissingFile(), false); },
      benchmark::kNanosecond);
  Pair("P1 FileExists, existing file", "P1/exists/ours", "P1/exists/anchor", 1.3);
  Pair("P1 FileExists, missing file", "P1/missing/ours", "P1/missing/anchor", 1.3);

  Bench("P2/ours", GetFileOurs, benchmark::kNanosecond);
  Bench("P2/anchor-statx", GetFileStatx, benchmark::kNanosecond);
  Bench("P2/anchor-stdfs", GetFileStdFs, benchmark::kNanosecond);
  Pair("P2 GetFile + 4 reads vs one statx", "P2/ours", "P2/anchor-statx", 0);
  Pair("P2 GetFile + 4 reads vs std::filesystem", "P2/ours", "P2/anchor-stdfs", 0);

  Bench("P3/new/ours", [](auto& s) { CreateChain<true>(s, 0); });
  Bench("P3/new/anchor", [](auto& s) { CreateChain<false>(s, 0); });
  Bench("P3/present/ours", [](auto& s) { CreateChain<true>(s, 1); });
  Bench("P3/present/anchor", [](auto& s) { CreateChain<false>(s, 1); });
  Bench("P3/new+again/ours", [](auto& s) { CreateChain<true>(s, 2); });
  Bench("P3/new+again/anchor", [](auto& s) { CreateChain<false>(s, 2); });
  Pair("P3 CreateFolder, 64 new levels", "P3/new/ours", "P3/new/anchor", 1.5);
  Pair("P3 CreateFolder, 64 levels present", "P3/present/ours", "P3/present/anchor", 1.5);
  Pair("P3 CreateFolder, new then again", "P3/new+again/ours", "P3/new+again/anchor", 1.5);
  Bench("P3/present/anchor-mkdir", WalkAnchor);
  Pair("P3 walk, 64 levels present, vs one mkdir() per level", "P3/present/ours",
       "P3/present/anchor-mkdir", 1.3);

  Bench("P6/ours", SizeOurs, benchmark::kMillisecond);
  Bench("P6/anchor", SizeAnchor, benchmark::kMillisecond);
  Pair("P6 Folder Size, 50,000 files", "P6/ours", "P6/anchor", 0.5);

  Bench(
      "PC/dense/ours", [](auto& s) { CopyOurs(s, false); }, benchmark::kMillisecond);
  Bench(
      "PC/dense/anchor", [](auto& s) { CopyAnchor(s, false); }, benchmark::kMillisecond);
  Bench(
      "PC/sparse/ours", [](auto& s) { CopyOurs(s, true); }, benchmark::kMillisecond);
  Bench(
      "PC/sparse/anchor", [](auto& s) { CopyAnchor(s, true); }, benchmark::kMillisecond);
  Pair("PC CopyFile, 64 MiB over the last copy", "PC/dense/ours", "PC/dense/anchor", 0);
  Pair("PC CopyFile, 256 MiB with 3 blocks", "PC/sparse/ours", "PC/sparse/anchor", 0);

  Bench(
      "PO/plain/ours", [](auto& s) { OpenOurs(s, false); }, benchmark::kNanosecond);
  Bench(
      "PO/link/ours", [](auto& s) { OpenOurs(s, true); }, benchmark::kNanosecond);
  Bench(
      "PO/anchor", [](auto& s) { OpenAnchor(s, false); }, benchmark::kNanosecond);
  Bench(
      "PO/anchor-fstat", [](auto& s) { OpenAnchor(s, true); }, benchmark::kNanosecond);
  Pair("PO OpenTextFile + CloseObj, 8 levels", "PO/plain/ours", "PO/anchor", 0);
  Pair("PO the same vs open + fstat + close", "PO/plain/ours", "PO/anchor-fstat", 1.25);
  Pair("PO the same through a trusted link", "PO/link/ours", "PO/anchor", 0);

  Bench("PD/force/ours", [](auto& s) { DeleteOurs(s, true); });
  Bench("PD/plain/ours", [](auto& s) { DeleteOurs(s, false); });
  Bench("PD/anchor", [](auto& s) { DeleteAnchor(s, false); });
  Bench("PD/anchor-sorted", [](auto& s) { DeleteAnchor(s, true); });
  Pair("PD DeleteFile(f*, True) of 2,000 files", "PD/force/ours", "PD/anchor", 1.1);
  Pair("PD DeleteFile(f*, False): each file's mode read first", "PD/plain/ours", "PD/anchor", 0);
  Pair("PD DeleteFile(f*, True) vs unlinkat in name order", "PD/force/ours", "PD/anchor-sorted", 0);

  Bench("PV/ours", DrivesOurs);
  Bench("PV/anchor", DrivesAnchor);
  Pair("PV Drives, every member of every drive", "PV/ours", "PV/anchor", 3);

  Bench("PA/ours", AttributeReadsOurs, benchmark::kNanosecond);
  Bench("PA/anchor", AttributeReadsAnchor, benchmark::kNanosecond);
  Bench("PA/anchor-calls", AttributeReadsLimit, benchmark::kNanosecond);
  Pair("PA Attributes + DateLastAccessed + Type vs lstat + statx", "PA/ours", "PA/anchor", 0);
  Pair("PA the same vs its calls: 3 statx + a stat per globs2", "PA/ours", "PA/anchor-calls", 1.2);

  const int treeRounds = zkbench::Scaled(3, 1);
  Bench(
      "PT/delete/force/ours", [](auto& s) { DeleteTree(s, 0); }, benchmark::kMillisecond)
      ->Iterations(treeRounds);
  Bench(
      "PT/delete/plain/ours", [](auto& s) { DeleteTree(s, 1); }, benchmark::kMillisecond)
      ->Iterations(treeRounds);
  Bench(
      "PT/delete/anchor", [](auto& s) { DeleteTree(s, 2); }, benchmark::kMillisecond)
      ->Iterations(treeRounds);
  Bench(
      "PT/copy/ours", [](auto& s) { CopyTree(s, true); }, benchmark::kMillisecond)
      ->Iterations(treeRounds);
  Bench(
      "PT/copy/anchor", [](auto& s) { CopyTree(s, false); }, benchmark::kMillisecond)
      ->Iterations(treeRounds);
  Pair("PT DeleteFolder(True), 50,000 files in 110 folders", "PT/delete/force/ours",
       "PT/delete/anchor", 0.3);
  Pair("PT DeleteFolder(False): each file's mode read first", "PT/delete/plain/ours",
       "PT/delete/anchor", 0);
  Pair("PT CopyFolder, 50,000 files in 110 folders", "PT/copy/ours", "PT/copy/anchor", 0.5);
  Bench(
      "PT/move/ours", [](auto& s) { MoveTree(s, true); }, benchmark::kMillisecond)
      ->Iterations(treeRounds);
  Bench(
      "PT/move/anchor", [](auto& s) { MoveTree(s, false); }, benchmark::kMillisecond)
      ->Iterations(treeRounds);
  Pair("PT MoveFolder to another file system vs mv, 50,000 files", "PT/move/ours", "PT/move/anchor",
       0);

  // The walk across cores: against processes and against the serial walk.
  struct Shape {
    int shape;
    const char* id;
    const char* what;
  };
  for (const Shape& shape : {Shape{0, "tree", "50,000 files in 110 folders"},
                             Shape{1, "flat", "one folder of 50,000 files"},
                             Shape{2, "chain", "a chain of 10,000 levels"}}) {
    const std::string id = shape.id;
    const int n = shape.shape;
    Bench(
        "PW/delete/" + id + "/ours", [n](auto& s) { DeleteShape(s, n, 0); },
        benchmark::kMillisecond)
        ->Iterations(treeRounds);
    Bench(
        "PW/delete/" + id + "/serial", [n](auto& s) { DeleteShape(s, n, 1); },
        benchmark::kMillisecond)
        ->Iterations(treeRounds);
    Bench(
        "PW/copy/" + id + "/ours", [n](auto& s) { CopyShape(s, n, 0); }, benchmark::kMillisecond)
        ->Iterations(treeRounds);
    Bench(
        "PW/copy/" + id + "/serial", [n](auto& s) { CopyShape(s, n, 1); }, benchmark::kMillisecond)
        ->Iterations(treeRounds);
    Bench(
        "PW/size/" + id + "/ours", [n](auto& s) { SizeShape(s, n, 0); }, benchmark::kMillisecond);
    Bench(
        "PW/size/" + id + "/serial", [n](auto& s) { SizeShape(s, n, 1); }, benchmark::kMillisecond);
    Pair(std::string("PW DeleteFolder(True) vs the serial walk, ") + shape.what,
         "PW/delete/" + id + "/ours", "PW/delete/" + id + "/serial", 0);
    Pair(std::string("PW CopyFolder vs the serial walk, ") + shape.what, "PW/copy/" + id + "/ours",
         "PW/copy/" + id + "/serial", 0);
    Pair(std::string("PW Folder Size vs the serial walk, ") + shape.what, "PW/size/" + id + "/ours",
         "PW/size/" + id + "/serial", 0);
  }
  Bench(
      "PW/delete/tree/rm", [](auto& s) { DeleteShape(s, 0, 2); }, benchmark::kMillisecond)
      ->Iterations(treeRounds);
  Bench(
      "PW/copy/tree/cp", [](auto& s) { CopyShape(s, 0, 2); }, benchmark::kMillisecond)
      ->Iterations(treeRounds);
  Bench(
      "PW/size/tree/du", [](auto& s) { SizeShape(s, 0, 2); }, benchmark::kMillisecond);
  Pair("PW DeleteFolder(True) vs rm -rf, 50,000 files in 110 folders", "PW/delete/tree/ours",
       "PW/delete/tree/rm", 0.3);
  Pair("PW CopyFolder vs cp -a, 50,000 files in 110 folders", "PW/copy/tree/ours",
       "PW/copy/tree/cp", 0.5);
  Pair("PW Folder Size vs du -sb, 50,000 files in 110 folders", "PW/size/tree/ours",
       "PW/size/tree/du", 0.5);
  return true;
}();

}  // namespace
