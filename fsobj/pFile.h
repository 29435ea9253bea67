/// \file
/// pFile, the wrapper of a file object.
#pragma once

#include <cstdint>
#include <memory>

#include "fsobj/pEntry.h"
#include "fsobj/pTextStream.h"
#include "platform/api/FileSystem.h"
#include "zk_fsobj_export.h"

/// pFile: a file object of the file-system component behind typed reads;
/// the members it shares with pFolder are pEntry's, over Obj, the wrapped
/// platform::File.
///
/// No member captures a failure: a failure of the component, or 91 on an
/// empty wrapper, passes to the caller and no last-error text changes.
class ZK_FSOBJ_EXPORT pFile : public pEntry<platform::File> {
 public:
  /// Opens the file as a text stream in IOMode (1 read, 2 write, 8 append)
  /// in a new wrapper, in Format (platform::tristate: -2 the default, -1
  /// UTF-16LE with a byte-order mark, 0 the system's 8-bit form; any other
  /// fails with 5). The file's name is a name, never a wildcard.
  std::shared_ptr<pTextStream> OpenAsTextStream(
      std::int32_t IOMode = platform::iomode::kForReading,
      std::int32_t Format = platform::tristate::kUseDefault) const;
};
