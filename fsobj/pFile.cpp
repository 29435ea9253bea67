/*
 * Forwards file reads and operations to the component object in Obj, fetched through Need on each
 * call so that an empty wrapper fails with 91. No member here assigns the wrapper's own Obj, which
 * is why even those that change the file on disk are const.
 */
#include "fsobj/pFile.h"

#include "fsobj/internal/Narrow.h"
#include "fsobj/internal/Need.h"

using fsobj::detail::Need;

std::string pFile::Name() const { return Need(Obj).Name(); }
void pFile::Delete(bool Force) const { Need(Obj).Delete(Force); }
std::string pFile::Path() const { return Need(Obj).Path(); }
platform::DateTime pFile::DateLastModified() const { return Need(Obj).DateLastModified(); }
platform::DateTime pFile::DateCreated() const { return Need(Obj).DateCreated(); }
std::string pFile::ShortName() const { return Need(Obj).ShortName(); }
std::string pFile::ShortPath() const { return Need(Obj).ShortPath(); }
std::int32_t pFile::Size() const { return fsobj::detail::ToInt32(Need(Obj).Size()); }

std::int32_t pFile::Attributes() const { return Need(Obj).Attributes(); }
void pFile::Attributes(std::int32_t Value) const { Need(Obj).SetAttributes(Value); }
platform::DateTime pFile::DateLastAccessed() const { return Need(Obj).DateLastAccessed(); }
std::string pFile::Type() const { return Need(Obj).Type(); }
platform::Ref<platform::Folder> pFile::ParentFolder() const { return Need(Obj).ParentFolder(); }
platform::Ref<platform::Drive> pFile::Drive() const { return Need(Obj).Drive(); }
void pFile::Copy(const std::string& Destination, bool OverWrite) const {
  Need(Obj).Copy(Destination, OverWrite);
}
void pFile::Move(const std::string& Destination) const { Need(Obj).Move(Destination); }
std::shared_ptr<pTextStream> pFile::OpenAsTextStream(std::int32_t IOMode,
                                                     std::int32_t Format) const {
  // The wrapper stays local until the open succeeds. If Need or the component fails, it is
  // released and the caller gets the failure, not a wrapper without a stream as from
  // pFileSystemObject::OpenTextFile.
  auto stream = std::make_shared<pTextStream>();
  stream->Obj = Need(Obj).OpenAsTextStream(IOMode, Format);
  return stream;
}
