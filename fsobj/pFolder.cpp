#include "fsobj/pFolder.h"

#include "fsobj/internal/Need.h"

using fsobj::detail::Need;

platform::Ref<platform::FileCollection> pFolder::Files() const { return Need(Obj).Files(); }
bool pFolder::IsRootFolder() const { return Need(Obj).IsRootFolder(); }
platform::Ref<platform::FolderCollection> pFolder::SubFolders() const {
  return Need(Obj).SubFolders();
}
std::shared_ptr<pTextStream> pFolder::CreateTextFile(const std::string& FileName, bool Overwrite,
                                                     bool Unicode) const {
  auto stream = std::make_shared<pTextStream>();
  stream->Obj = Need(Obj).CreateTextFile(FileName, Overwrite, Unicode);
  return stream;
}
