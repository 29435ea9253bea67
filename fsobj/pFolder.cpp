/*
 * Each member forwards to the wrapped platform folder through Need, which turns an empty Obj into
 * failure 91 before the component is reached. Nothing is caught here, so a failure leaves by
 * exception and no error text is kept. Results go back as the component gives them, except that
 * Size is narrowed to 32 bits and CreateTextFile puts its stream in a new wrapper.
 */
#include "fsobj/pFolder.h"

#include "fsobj/internal/Narrow.h"
#include "fsobj/internal/Need.h"

using fsobj::detail::Need;

std::string pFolder::Name() const { return Need(Obj).Name(); }
platform::DateTime pFolder::DateLastModified() const { return Need(Obj).DateLastModified(); }
platform::DateTime pFolder::DateCreated() const { return Need(Obj).DateCreated(); }
std::string pFolder::Path() const { return Need(Obj).Path(); }
std::string pFolder::ShortName() const { return Need(Obj).ShortName(); }
std::string pFolder::ShortPath() const { return Need(Obj).ShortPath(); }
// ToInt32 lets 2147483647 through and fails with 6 for 2147483648, where a plain cast could turn
// it negative.
std::int32_t pFolder::Size() const { return fsobj::detail::ToInt32(Need(Obj).Size()); }
platform::Ref<platform::FileCollection> pFolder::Files() const { return Need(Obj).Files(); }
platform::Ref<platform::Folder> pFolder::ParentFolder() const { return Need(Obj).ParentFolder(); }
bool pFolder::IsRootFolder() const { return Need(Obj).IsRootFolder(); }
platform::Ref<platform::FolderCollection> pFolder::SubFolders() const {
  return Need(Obj).SubFolders();
}

std::int32_t pFolder::Attributes() const { return Need(Obj).Attributes(); }
void pFolder::Attributes(std::int32_t Value) const { Need(Obj).SetAttributes(Value); }
platform::DateTime pFolder::DateLastAccessed() const { return Need(Obj).DateLastAccessed(); }
std::string pFolder::Type() const { return Need(Obj).Type(); }
platform::Ref<platform::Drive> pFolder::Drive() const { return Need(Obj).Drive(); }
void pFolder::Copy(const std::string& Destination, bool OverWriteFiles) const {
  Need(Obj).Copy(Destination, OverWriteFiles);
}
void pFolder::Move(const std::string& Destination) const { Need(Obj).Move(Destination); }
void pFolder::Delete(bool Force) const { Need(Obj).Delete(Force); }
std::shared_ptr<pTextStream> pFolder::CreateTextFile(const std::string& FileName, bool Overwrite,
                                                     bool Unicode) const {
  // When the next line throws, the shared_ptr frees this wrapper, so the caller gets a filled
  // wrapper or an exception.
  auto stream = std::make_shared<pTextStream>();
  stream->Obj = Need(Obj).CreateTextFile(FileName, Overwrite, Unicode);
  return stream;
}
