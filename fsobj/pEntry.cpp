#include "fsobj/pEntry.h"

#include "fsobj/internal/Narrow.h"
#include "fsobj/internal/Need.h"

using fsobj::detail::Need;

template <class T>
std::string pEntry<T>::Name() const {
  return Need(Obj).Name();
}
template <class T>
std::string pEntry<T>::Path() const {
  return Need(Obj).Path();
}
template <class T>
std::string pEntry<T>::ShortName() const {
  return Need(Obj).ShortName();
}
template <class T>
std::string pEntry<T>::ShortPath() const {
  return Need(Obj).ShortPath();
}
template <class T>
platform::DateTime pEntry<T>::DateCreated() const {
  return Need(Obj).DateCreated();
}
template <class T>
platform::DateTime pEntry<T>::DateLastModified() const {
  return Need(Obj).DateLastModified();
}
template <class T>
std::int32_t pEntry<T>::Size() const {
  return fsobj::detail::ToInt32(Need(Obj).Size());
}
template <class T>
platform::Ref<platform::Folder> pEntry<T>::ParentFolder() const {
  return Need(Obj).ParentFolder();
}
template <class T>
std::int32_t pEntry<T>::Attributes() const {
  return Need(Obj).Attributes();
}
template <class T>
void pEntry<T>::Attributes(std::int32_t Value) const {
  Need(Obj).SetAttributes(Value);
}
template <class T>
platform::DateTime pEntry<T>::DateLastAccessed() const {
  return Need(Obj).DateLastAccessed();
}
template <class T>
std::string pEntry<T>::Type() const {
  return Need(Obj).Type();
}
template <class T>
void pEntry<T>::Copy(const std::string& Destination, bool OverWrite) const {
  Need(Obj).Copy(Destination, OverWrite);
}
template <class T>
void pEntry<T>::Move(const std::string& Destination) const {
  Need(Obj).Move(Destination);
}
template <class T>
void pEntry<T>::Delete(bool Force) const {
  Need(Obj).Delete(Force);
}
template <class T>
platform::Ref<platform::Drive> pEntry<T>::Drive() const {
  return Need(Obj).Drive();
}

template class pEntry<platform::File>;
template class pEntry<platform::Folder>;
