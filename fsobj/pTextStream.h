// pTextStream: an open text stream of the file-system component.
//
// The guarded members (the end tests, the reads and the writes) never fail:
// on a failure they record its bare description in LastErr and return False
// or ""; when they complete they empty LastErr. CloseObj lets a failure pass.
#pragma once

#include <cstdint>
#include <string>

#include "../platform/FileSystem.h"
#include "zk_fsobj_export.h"

class ZK_FSOBJ_EXPORT pTextStream {
 public:
  // The wrapped stream; set by pFileSystemObject::OpenTextFile.
  platform::Ref<platform::TextStream> Obj;

  // The description of the last guarded member's failure, or "".
  const std::string& LastErr() const noexcept { return lastErr_; }

  // Closes the stream (Obj is kept). A failure, 91 on an empty wrapper
  // included, passes to the caller; LastErr is not touched.
  void CloseObj() const;

  bool AtEndOfLine();
  bool AtEndOfStream();
  std::string ReadAll();
  std::string ReadLine();
  void WriteStr(const std::string& Text);
  void WriteLine(const std::string& Text);
  void WriteBlankLines(std::int32_t Lines);

  bool IsObjReady() const noexcept { return Obj != nullptr; }

 private:
  std::string lastErr_;
};
