/// \file
/// The 8-bit form of text streams on Windows: the ANSI code page, converted
/// by the conversions of host/win32/WinText.h, for the streams of format 0 and -2.
#pragma once

#include <memory>

#include "platform/core/TextCodec.h"

namespace platform::win32 {

/// The codec of the system's ANSI code page (GetACP); null where the code
/// page is UTF-8 (65001), whose files the stream passes as they are.
std::shared_ptr<const core::EightBitCodec> AnsiCodec();

}  // namespace platform::win32
