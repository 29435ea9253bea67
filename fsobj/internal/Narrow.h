/// \file
/// Conversions of the component's replies to the wrappers' types.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/api/Failure.h"

namespace fsobj::detail {

/// The value as a 32-bit signed integer; 6 (Overflow) when it does not fit.
inline std::int32_t ToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max() ||
      value < std::numeric_limits<std::int32_t>::min())
    platform::Raise(platform::err::kOverflow);
  return static_cast<std::int32_t>(value);
}

}  // namespace fsobj::detail
