/// \file
/// The object a wrapper holds, for the wrappers' members that reach it.
#pragma once

#include "platform/api/Failure.h"
#include "platform/api/FileSystem.h"

namespace fsobj::detail {

/// The object `obj` refers to; 91 (Object variable not set) when the wrapper
/// holds none. The failure's description is not empty, so a guarded member
/// on an empty wrapper always leaves a LastErr.
template <class T>
T& Need(const platform::Ref<T>& obj) {
  if (!obj) platform::Raise(platform::err::kObjectNotSet);
  return *obj;
}

}  // namespace fsobj::detail
