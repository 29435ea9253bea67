/// \file
/// The one resolver of Windows paths, with its trust rule for links: every
/// operation that changes, creates, deletes or renames something, copies
/// from a file, or appends to the error log reaches its target through it.
///
/// A path is resolved once. Where the system resolves it without meeting a
/// reparse point (the fast way, OpenByPath: the rest of the path opened
/// relative to its root with OBJ_DONT_REPARSE, which stops at any reparse
/// point on the way), that open is the folder. Otherwise the path is walked one component at a
/// time, each opened as itself relative to the handle of the folder before it, and a component that
/// is a link (a symbolic link or junction, or a reparse point without a tag, as Wine shows a Unix
/// link) is followed only where the trust rule allows it (TrustLink); a refused link fails with 70
/// and nothing is touched. After 63 links the walk fails with 75.
///
/// A system that follows a link on every open (Wine: OBJ_DONT_REPARSE and
/// FILE_OPEN_REPARSE_POINT change nothing for a Unix link) is told by the
/// fast way's folder: the path the system gives for it must be the path
/// asked for, and where it is not (or the system cannot say), the path is
/// walked; on the way each component is looked at in its folder's listing
/// too (WinNative.h, EntryAttributes), which marks the link.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinHandle.h"
#include "platform/host/win32/WinNative.h"

namespace platform::win32 {

/// Who owns what the trust rule looks at, as the text of a SID
/// ("S-1-5-18"). The system's answers come from GetSecurityInfo and the
/// process's token (SystemOwners); tests give their own.
class OwnerLookups {
 public:
  virtual ~OwnerLookups() = default;
  /// The owner of what `h` holds (opened with READ_CONTROL); empty where
  /// the system does not say.
  virtual std::wstring OwnerOf(HANDLE h) = 0;
  /// Whether `sid` is the caller's own: the token's user, or its default
  /// owner of new objects (the Administrators group for an elevated
  /// administrator).
  virtual bool IsCallers(std::wstring_view sid) = 0;
};

/// The owner lookups of the system.
OwnerLookups& SystemOwners();

/// The owner lookups every resolution of the process uses: SystemOwners(),
/// or those given to UseOwnerLookups until it is given null again (for
/// tests, which show the rule for owners that Wine cannot make).
OwnerLookups& Owners() noexcept;
void UseOwnerLookups(OwnerLookups* lookups) noexcept;

/// Whether `sid` is the system's: SYSTEM, the Administrators group or
/// TrustedInstaller.
bool IsSystemOwner(std::wstring_view sid) noexcept;

/// What the trust rule says of a link.
enum class LinkTrust {
  kRefused,
  kFollowed,
  /// Followed only where what it leads to belongs to the same owner.
  kFollowedToHoldersOwn,
};

/// The trust rule, over the owner of a link and the owner of the folder
/// that holds it. A link is followed when it is the caller's own; when it
/// is the system's and lies in a folder of the system's; or when it
/// belongs to the owner of its folder and leads to that owner's folder or
/// file (kFollowedToHoldersOwn). Any other link is refused. An owner the
/// system does not tell (empty) is nobody's.
LinkTrust TrustLink(std::wstring_view link, std::wstring_view holder, OwnerLookups& owners);

/// A link's judgement: what the rule says, and the owner of the folder
/// that holds the link, which what a kFollowedToHoldersOwn link leads to
/// must have too.
struct LinkJudgement {
  LinkTrust trust = LinkTrust::kFollowed;
  std::wstring holderOwner;
};

/// Judges the link held as itself by `link` in the folder held by `holder`
/// by the trust rule (TrustLink, over Owners()): a refused link fails with
/// 70, its cause naming `at`. The handles need no READ_CONTROL: an owner is
/// asked by a handle of its own where the one given may not read it.
LinkJudgement JudgeLink(HANDLE holder, HANDLE link, const std::wstring& at);

/// What the link judged `judged` led to, held by `target`: 70 (naming
/// `at`) where the judgement asks it to be the holder's owner's and it is
/// not.
void CheckLedTo(const LinkJudgement& judged, HANDLE target, const std::wstring& at);

/// Whether the entry held by `h`, opened as itself, or as the folder
/// `folder` lists the entry `name`, is a link: a reparse point that stands
/// for another name (a symbolic link, a junction), or one without a tag.
bool IsLinkEntry(HANDLE h, HANDLE folder, std::wstring_view name);

/// Opens what the full path `full` names as `how` says, through the
/// resolver: the folders on the way and, with `followTrusted` (and
/// `how.itself` false) a final link: a link there is judged by the rule (70
/// where refused, nothing opened or made), and what it leads to is resolved
/// in its turn and must be there (nothing is made through a link: a dangling
/// one is a name collision, 58). The fast way
/// first, one open by the path that stops at any reparse point (where the
/// system does not stop at them, for an open that makes nothing only). The
/// status of the open; STATUS_OBJECT_PATH_NOT_FOUND where a folder on the
/// way is missing or no folder.
native::NtStatus OpenResolved(const std::wstring& full, const native::OpenFor& how,
                              bool followTrusted, UniqueHandle& out);

/// Opens (or makes, as `how.disposition` says) the entry `full` by its
/// path in one go, as itself (a final reparse point not followed): where
/// the system stops at reparse points, its root by its full name and the
/// rest relative to it with OBJ_DONT_REPARSE (STATUS_REPARSE_POINT_
/// ENCOUNTERED where one lies on the way); elsewhere by its full name.
/// `vouched` tells whether the entry was reached without following a link
/// on the way: always after the former; after the latter where the system
/// gives the handle the path asked for.
native::NtStatus OpenByPath(const std::wstring& full, const native::OpenFor& how, UniqueHandle& out,
                            bool& vouched);

/// The NT form of a full path ("\??\C:\a"), for a native call without a
/// root folder.
std::wstring NtPathOf(const std::wstring& full);

/// The resolver walks every path instead of trying the fast way first
/// (tests, so that the walk is shown on every path).
void WalkEveryPathForTesting(bool walk) noexcept;

}  // namespace platform::win32
