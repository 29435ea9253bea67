// pFileSystemObject::CreateFolder over a recording component, with any path
// and current directory in either syntax.
//
// The component records each folder it is asked to create and fails or
// succeeds as the input says; its GetFolder always fails, so every call ends
// in the final "FS.GetFolder" failure unless the preparation failed first.
// Checked on every input:
//   - nothing escapes CreateFolder, and the outcome is one of the two above,
//     with its exact LastErr text;
//   - the walk ends: the component aborts once asked for more folders than
//     the completed path (PrepareChain's) has characters;
//   - it yields once before each creation call;
//   - the first level is PrepareChain's, and each further one extends the
//     one before by at least one character and a separator, as a piece of
//     the completed path (the piece may itself begin with a separator, as
//     "\b" does after "D:\a\" in "D:\a\\b").
//
// Input: a flags byte, then path NUL current-directory NUL, then one byte per
// creation call (low two bits: 0 succeed, 1 Failure, 2 std::bad_alloc,
// 3 std::runtime_error; succeed once the bytes run out).
// Flags: bit 0 POSIX syntax (else Windows); bit 1 reading the current
// directory fails, bits 2-3 saying how (as for the calls, 0 meaning Failure).
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "fsobj/internal/PathText.h"
#include "fsobj/pFileSystemObject.h"
#include "fuzz/FuzzInput.h"
#include "platform/host/CurrentDirectory.h"
#include "platform/host/EventPump.h"
#include "testsupport/RecordingFileSystem.h"

namespace {

using platform::PathSyntax;

[[noreturn]] void Throw(unsigned how) {
  switch (how & 3) {
    case 2:
      throw std::bad_alloc();
    case 3:
      throw std::runtime_error("level refused");
    default:
      platform::Raise(platform::err::kPermissionDenied);
  }
}

// The description CurrentFailure gives for what Throw(how) throws.
std::string DescriptionOf(unsigned how) {
  switch (how & 3) {
    case 2:
      return "Out of memory";
    case 3:
      return "level refused";
    default:
      return "Permission denied";
  }
}

// The recording component, failing each creation call as the plan says and
// aborting on any other call than CreateFolder and GetFolder (CreateFolder
// touches nothing else), or once asked for more than `maxCalls` folders.
std::shared_ptr<zk_test::RecordingFileSystem> Recording(PathSyntax syntax, std::string_view plan,
                                                        std::size_t maxCalls) {
  auto fs = std::make_shared<zk_test::RecordingFileSystem>(syntax);
  fs->raise = [fs = fs.get(), plan, maxCalls, made = std::size_t{0}]() mutable {
    const std::string& member = fs->calls.back().member;
    if (member == "GetFolder") return;
    if (member != "CreateFolder") std::abort();
    const std::size_t i = made++;
    if (i >= maxCalls) std::abort();  // the walk does not end
    if (i < plan.size() && (plan[i] & 3) != 0) Throw(static_cast<unsigned>(plan[i]));
  };
  return fs;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned flags = data[0];
  const PathSyntax syntax = (flags & 1) ? PathSyntax::Posix : PathSyntax::Windows;
  const bool cwdFails = (flags & 2) != 0;
  const unsigned cwdHow = (flags >> 2) & 3;
  zkfuzz::Pieces in(data + 1, size - 1);
  const std::string path = in.Next();
  const std::string cwd = in.Next();
  const std::string_view plan = in.Rest();
  const char sep = platform::Separator(syntax);

  auto readCwd = [&]() -> std::string {
    if (cwdFails) Throw(cwdHow == 0 ? 1 : cwdHow);
    return cwd;
  };
  // Windows syntax reads the current directory for a path without a drive
  // part (its drive gives the root); POSIX syntax only for a relative path.
  const bool readsCwd = syntax == PathSyntax::Posix
                            ? (path.empty() || path.front() != sep)
                            : fsobj::detail::GetPathPart(path, syntax).empty();
  const bool prepares = !(cwdFails && readsCwd);
  fsobj::detail::ChainStart chain;
  if (prepares) chain = fsobj::detail::PrepareChain(path, syntax, readCwd);

  auto fs = Recording(syntax, plan, chain.completed.size());
  std::size_t yields = 0;
  auto oldPump = platform::SetEventPump([&] { ++yields; });
  auto oldCwd = platform::SetCurrentDirectoryHook(readCwd);

  std::shared_ptr<pFolder> folder;
  std::string lastErr;
  {
    pFileSystemObject facade(fs);
    folder = facade.CreateFolder(path);
    lastErr = facade.LastErr();
  }
  platform::SetEventPump(std::move(oldPump));
  platform::SetCurrentDirectoryHook(std::move(oldCwd));
  const std::vector<std::string> asked = fs->Created();

  if (!prepares) {
    Check(folder == nullptr);
    Check(asked.empty() && yields == 0);
    Check(lastErr == "pFileSystemObject.CreateFolder[mGEMkDir(" + path + ")]" +
                         DescriptionOf(cwdHow == 0 ? 1 : cwdHow));
    return 0;
  }

  Check(folder != nullptr && !folder->IsObjReady());
  Check(lastErr == "pFileSystemObject.CreateFolder[FS.GetFolder]Path not found");
  Check(!asked.empty() && asked.size() <= chain.completed.size());
  Check(yields == asked.size());
  Check(asked.front() == chain.first);
  for (std::size_t i = 1; i < asked.size(); ++i) {
    const std::string& before = asked[i - 1];
    const std::string& level = asked[i];
    Check(level.size() >= before.size() + 2);
    Check(level.compare(0, before.size(), before) == 0);
    Check(level.back() == sep);
    Check(chain.completed.find(level) != std::string::npos);
  }
  return 0;
}
