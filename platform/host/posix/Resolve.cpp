#include "platform/host/posix/Resolve.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/Failure.h"
#include "platform/host/posix/Errno.h"
#include "platform/host/posix/SharedFolder.h"

namespace platform::posix {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's MAXSYMLINKS

// Set once openat2 turned out to be missing (or refused by a sandbox).
std::atomic<bool> gNoOpenat2{false};
std::atomic<bool> gWalkForTesting{false};

int FolderFlags(Access access) noexcept {
  return (access != Access::kEntries ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
}

// openat2 with RESOLVE_NO_SYMLINKS: -1 with errno set on failure; ENOSYS
// (and what a sandbox answers instead) also marks the call as missing.
int OpenNoLinks(int start, const char* path, int flags, mode_t mode = 0) noexcept {
  if (gNoOpenat2.load(std::memory_order_relaxed) ||
      gWalkForTesting.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags);
  // openat2 refuses a mode where no file is made (EINVAL).
  const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  how.mode = makes ? mode : 0;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, start, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    const int e = errno;
    if (e == EINTR || e == EAGAIN) continue;
    if (e == ENOSYS || e == EPERM || e == EINVAL || e == E2BIG || e == EOPNOTSUPP) {
      gNoOpenat2.store(true, std::memory_order_relaxed);
      errno = ENOSYS;
    }
    return -1;
  }
}

struct stat StatusOfFd(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) RaiseErrno(errno, "fstat", "");
  return st;
}

// What is left to do of a walk: components to step into, back() first,
// and checks that a folder reached through a link belongs to the link's
// owner.
struct Step {
  std::string name;
  uid_t owner = kAnyOwner;  // a check, not a component, where set
};

void PushComponents(std::vector<Step>& todo, std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t begin = text.rfind('/', end - 1);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    if (end > begin) todo.push_back({std::string(text.substr(begin, end - begin))});
    if (begin == 0) break;
    end = begin - 1;
  }
}

UniqueFd OpenRoot() {
  UniqueFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) RaiseErrno(errno, "open", "/", Missing::kFolder);
  return root;
}

UniqueFd OpenStart(int start) {
  UniqueFd fd(::openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) RaiseErrno(errno, "openat", ".", Missing::kFolder);
  return fd;
}

// A symbolic link met at `name` of `folder`, read through a descriptor of
// the link itself and judged by the trust rule (70 for one it refuses).
struct Link {
  std::string target;
  uid_t owner = kAnyOwner;  // what the link leads to must be this user's
};

enum class Found { kMissing, kNoLink, kLink };

// What `name` of `folder` is; for a symbolic link, `link` is what it says.
// `links` counts the links of one resolution: 75 after kMaxLinks.
Found LookAtLink(int folder, const std::string& name, int& links, Link& link) {
  UniqueFd fd(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    const int e = errno;
    if (MeansMissing(e)) return Found::kMissing;
    RaiseErrno(e, "openat", name, Missing::kFolder);
  }
  const struct stat linkStatus = StatusOfFd(fd.Get());
  if (!S_ISLNK(linkStatus.st_mode)) return Found::kNoLink;
  // The walk follows links itself, so it answers as the kernel does after
  // as many: ELOOP.
  if (++links > kMaxLinks) Raise(err::kPathFileAccess, Cause(ELOOP, "openat", name));
  const struct stat folderStatus = StatusOfFd(folder);
  switch (TrustLink(folderStatus.st_uid, linkStatus.st_uid, ::geteuid())) {
    case LinkTrust::kRefuse:
      Raise(err::kPermissionDenied);
    case LinkTrust::kFollowToOwnersOwn:
      link.owner = linkStatus.st_uid;
      break;
    case LinkTrust::kFollow:
      link.owner = kAnyOwner;
      break;
  }
  link.target = ReadLinkAt(fd.Get(), "");
  return Found::kLink;
}

// Notes in `miss` (where given) what said that a path is missing or no
// folder: the cause of the failure that a resolution which returns false
// may lead to.
void Note(SystemCause* miss, int code, const char* call, std::string_view path) {
  if (miss != nullptr) *miss = Cause(code, call, path);
}

// The walk one component at a time: from `start` (or "/" for an absolute
// text) through every component of `text`, each opened O_NOFOLLOW relative
// to the folder before it; a link is read through a descriptor of its own,
// judged by the rule and replaced by its target's components. `links`
// counts the links followed, across the walks of one resolution. Returns
// false where a component is missing or not a folder (`miss`, where given,
// says which and how).
bool Walk(int start, std::string_view text, UniqueFd& out, int& links, SystemCause* miss) {
  UniqueFd current = !text.empty() && text.front() == '/' ? OpenRoot() : OpenStart(start);
  std::vector<Step> todo;
  PushComponents(todo, text);
  bool tryRest = false;  // after a link: the rest may hold no other
  while (!todo.empty()) {
    if (tryRest) {
      // The components up to the next owner check, in one openat2 that
      // refuses links; where one is met (ELOOP), they are walked one by
      // one.
      tryRest = false;
      std::size_t from = todo.size();
      while (from > 0 && todo[from - 1].owner == kAnyOwner) --from;
      if (todo.size() - from > 1) {
        std::string rest;
        for (std::size_t i = todo.size(); i-- > from;) {
          if (!rest.empty()) rest += '/';
          rest += todo[i].name;
        }
        const int fd = OpenNoLinks(current.Get(), rest.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
          current.Reset(fd);
          todo.resize(from);
          continue;
        }
        const int e = errno;
        if (MeansMissing(e)) {
          Note(miss, e, "openat2", rest);
          return false;
        }
        if (e != ELOOP && e != ENOSYS) RaiseErrno(e, "openat2", rest, Missing::kFolder);
      }
    }
    Step step = std::move(todo.back());
    todo.pop_back();
    if (step.owner != kAnyOwner) {
      if (StatusOfFd(current.Get()).st_uid != step.owner) Raise(err::kPermissionDenied);
      continue;
    }
    if (step.name == ".") continue;
    int fd =
        ::openat(current.Get(), step.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      current.Reset(fd);
      continue;
    }
    int e = errno;
    if (e == ENOENT) {
      Note(miss, e, "openat", step.name);
      return false;
    }
    if (e != ENOTDIR && e != ELOOP) RaiseErrno(e, "openat", step.name, Missing::kFolder);

    // Not a folder, or a symbolic link: the entry itself, not followed.
    Link link;
    if (LookAtLink(current.Get(), step.name, links, link) != Found::kLink) {
      Note(miss, e, "openat", step.name);
      return false;  // missing, or a file: not a folder
    }
    if (link.owner != kAnyOwner) todo.push_back({std::string(), link.owner});
    const std::string& target = link.target;
    if (target.empty()) {
      Note(miss, ENOENT, "readlinkat", step.name);
      return false;
    }
    PushComponents(todo, target);
    if (target.front() == '/') current = OpenRoot();
    tryRest = true;
  }
  out = std::move(current);
  return true;
}

bool Resolve(int start, std::string_view path, Access access, UniqueFd& folder, int& links,
             SystemCause* miss = nullptr) {
  const std::string text(path.empty() ? std::string_view(".") : path);
  int fd = OpenNoLinks(start, text.c_str(), FolderFlags(access));
  if (fd >= 0) {
    folder.Reset(fd);
    return true;
  }
  const int e = errno;
  if (MeansMissing(e)) {
    Note(miss, e, "openat2", text);
    return false;
  }
  // ELOOP: a link on the way (or a loop of them); ENOSYS: no openat2. Any
  // other answer came before a link was met, so the walk would give it too.
  if (e != ELOOP && e != ENOSYS) RaiseErrno(e, "openat2", text, Missing::kFolder);

  UniqueFd walked;
  if (!Walk(start, text, walked, links, miss)) return false;
  if (access != Access::kEntries) {
    fd = ::openat(walked.Get(), ".", FolderFlags(access));
    if (fd < 0) RaiseErrno(errno, "openat", text, Missing::kFolder);
    walked.Reset(fd);
  }
  folder = std::move(walked);
  return true;
}

// `path` cut into the folder that holds its last component and that
// component ("." where there is none: "/", "dir/").
std::pair<std::string_view, std::string_view> SplitLast(std::string_view path) {
  const std::size_t cut = path.rfind('/');
  if (cut == std::string_view::npos) return {std::string_view(), path.empty() ? "." : path};
  std::string_view name = path.substr(cut + 1);
  std::string_view holder = cut == 0 ? std::string_view("/") : path.substr(0, cut);
  return {holder, name.empty() ? std::string_view(".") : name};
}

Entry Resolved(int start, std::string_view path, int& links, UniqueFd& holder) {
  const auto [folderText, name] = SplitLast(path);
  SystemCause miss;
  if (!Resolve(start, folderText, Access::kEntries, holder, links, &miss)) {
    Raise(err::kPathNotFound, std::move(miss));
  }
  Entry entry = Entry::In(-1, std::string(name));
  return entry;
}

}  // namespace

std::string ReadLinkAt(int folder, const std::string& name) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (n < 0) RaiseErrno(errno, "readlinkat", name);
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

bool OpenWithoutLinks(std::string_view abs, int flags, UniqueFd& fd, mode_t mode) {
  return OpenWithoutLinks(AT_FDCWD, abs, flags, fd, mode);
}

bool OpenWithoutLinks(int start, std::string_view path, int flags, UniqueFd& fd, mode_t mode) {
  const std::string text(path);
  int got = OpenNoLinks(start, text.c_str(), flags | O_CLOEXEC, mode);
  if (got < 0) return false;
  fd.Reset(got);
  return true;
}

LinkTrust TrustLink(uid_t folderOwner, uid_t linkOwner, uid_t caller) noexcept {
  if (linkOwner == caller) return LinkTrust::kFollow;
  if (linkOwner != folderOwner) return LinkTrust::kRefuse;
  return linkOwner == 0 ? LinkTrust::kFollow : LinkTrust::kFollowToOwnersOwn;
}

Entry Entry::In(int folder, std::string name) {
  Entry entry;
  entry.borrowed_ = folder;
  entry.name_ = std::move(name);
  return entry;
}

bool TryResolveFolder(int start, std::string_view path, Access access, UniqueFd& folder) {
  int links = 0;
  return Resolve(start, path, access, folder, links);
}

bool TryResolveFolder(int start, std::string_view path, Access access, UniqueFd& folder,
                      SystemCause& miss) {
  int links = 0;
  return Resolve(start, path, access, folder, links, &miss);
}

Entry ResolveEntry(int start, std::string_view path) {
  int links = 0;
  UniqueFd holder;
  Entry entry = Resolved(start, path, links, holder);
  entry.owned_ = std::move(holder);
  return entry;
}

bool FollowLinks(Entry& entry) {
  int links = 0;
  bool followed = false;
  for (;;) {
    Link link;
    // Missing: the caller says what that means.
    if (LookAtLink(entry.Folder(), entry.name_, links, link) != Found::kLink) return followed;
    if (link.owner != kAnyOwner) {
      if (entry.owner_ != kAnyOwner && entry.owner_ != link.owner) {
        Raise(err::kPermissionDenied);  // two users' links, one target: nobody's own
      }
      entry.owner_ = link.owner;
    }
    if (link.target.empty()) Raise(err::kFileNotFound);
    UniqueFd holder;
    Entry next = Resolved(entry.Folder(), link.target, links, holder);
    entry.owned_ = std::move(holder);
    entry.borrowed_ = -1;
    entry.name_ = std::move(next.name_);
    entry.viaLink_ = true;
    followed = true;
  }
}

void RequireOwner(const Entry& entry, const struct stat& opened) {
  if (entry.Owner() != kAnyOwner && opened.st_uid != entry.Owner()) Raise(err::kPermissionDenied);
}

PlaceReport LookAtPlace(int folder) {
  PlaceReport report;
  report.folder = StatusOfFd(folder);
  struct stat here = report.folder;
  UniqueFd above;
  int at = folder;
  for (;;) {
    if (AnyoneRenamesIn(here)) report.renamable = true;
    UniqueFd up(::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!up) RaiseErrno(errno, "openat", "..", Missing::kFolder);
    const struct stat parent = StatusOfFd(up.Get());
    if (IsAnotherUsersClaim(parent, here.st_uid)) report.anotherUsers = true;
    if (parent.st_dev == here.st_dev && parent.st_ino == here.st_ino) return report;  // the root
    above = std::move(up);
    at = above.Get();
    here = parent;
  }
}

struct stat RequirePlace(int folder, Place place) {
  const PlaceReport report = LookAtPlace(folder);
  if (place != Place::kFixed && report.anotherUsers) Raise(err::kPermissionDenied);
  if (place != Place::kOwn && report.renamable) Raise(err::kPermissionDenied);
  return report.folder;
}

void WalkWithoutOpenat2ForTesting(bool on) noexcept { gWalkForTesting.store(on); }

}  // namespace platform::posix
