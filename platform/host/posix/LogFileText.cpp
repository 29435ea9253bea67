// The log file's text on POSIX systems (platform/host/LogFileText.h): UTF-8, as
// the library holds it.
#include "platform/host/LogFileText.h"

namespace platform {

std::string LogFileText(std::string_view text) noexcept {
  try {
    return std::string(text);
  } catch (...) {
    return {};
  }
}

}  // namespace platform
