#include "platform/win32/WinAnsiCodec.h"

#include <string>
#include <string_view>

#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinText.h"

namespace platform::win32 {
namespace {

class AnsiCodePageCodec final : public core::EightBitCodec {
 public:
  std::size_t ToUtf8(std::string_view bytes, bool final, std::string& out) const override {
    // The caller must give the bytes past the returned count again, before the next ones.
    const std::size_t whole = final ? bytes.size() : AnsiWholeCharacters(bytes);
    out += Utf8FromAnsiCodePage(bytes.substr(0, whole));
    return whole;
  }
  void FromUtf8(std::string_view text, std::string& out) const override {
    out += AnsiCodePage(text);
  }
};

}  // namespace

std::shared_ptr<const core::EightBitCodec> AnsiCodec() {
  if (GetACP() == CP_UTF8) return nullptr;
  return std::make_shared<AnsiCodePageCodec>();
}

}  // namespace platform::win32
