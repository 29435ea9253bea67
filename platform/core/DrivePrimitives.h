/// \file
/// What the component's drives (Drives.h) need of a system: list its
/// drives, tell the facts of one, and tell which drive holds a path. One
/// implementation per system; a system's Primitives hands it out through
/// Primitives::Drives().
///
/// A drive is known by its key: the text its Drive reports as Path ("C:",
/// "\\server\share", "/mnt/usb"). A primitive throws platform::Failure with
/// the component's numbers unless it says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zk_platform_export.h"

namespace platform::core {

/// The facts of a drive a reader asks for, beside its letter and root,
/// which come always: each costs the system calls of its own, so a read
/// of one member asks for no more than that member needs.
namespace drivefact {
inline constexpr unsigned kType = 1;        ///< type
inline constexpr unsigned kShare = 2;       ///< shareName
inline constexpr unsigned kMedium = 4;      ///< ready, fileSystem, serial
inline constexpr unsigned kVolumeName = 8;  ///< volumeName (with kMedium)
}  // namespace drivefact

/// What a drive is, read anew. The fields marked "medium" are left as they
/// are when the drive is not ready; fields not asked for may be left too.
struct DriveFacts {
  std::string letter;       ///< "C"; "" where drives have no letter
  std::string root;         ///< the full path of its root folder
  std::int32_t type = 0;    ///< one of platform::drivetype
  bool ready = true;        ///< false for a drive without its medium
  std::string shareName;    ///< the share of a network drive, else ""
  std::string fileSystem;   ///< medium: the file system's type
  std::int32_t serial = 0;  ///< medium: the serial number's 32 bits
  std::string volumeName;   ///< medium: the label, "" where there is none
};

/// The space of a drive, in bytes.
struct DriveSpace {
  std::int64_t available = 0;  ///< what the caller may still use
  std::int64_t free = 0;       ///< what is free
  std::int64_t total = 0;      ///< the drive's size
};

class ZK_PLATFORM_EXPORT DrivePrimitives {
 public:
  virtual ~DrivePrimitives() = default;

  /// The keys of the drives the system lists, in the system's order.
  virtual std::vector<std::string> ListDrives() = 0;
  /// The key of the drive `driveName` names, in `key`: 0, 5 for a text that
  /// names no drive, 68 for a drive that is not there. Throws only where
  /// the system refuses to answer.
  virtual std::int32_t FindDrive(std::string_view driveName, std::string& key) = 0;
  /// The facts of the drive `key` that `wanted` (drivefact) names, with its
  /// letter and root; false when it is not there any more.
  virtual bool Describe(const std::string& key, unsigned wanted, DriveFacts& facts) = 0;
  /// The space of the drive `key`: 68 when it is not there any more, 71
  /// when it is not ready.
  virtual DriveSpace SpaceOf(const std::string& key) = 0;
  /// The key of the drive that holds the full path `full`, which is there.
  virtual std::string DriveOf(const std::string& full) = 0;
};

}  // namespace platform::core
