// The 8-bit form of text streams on Windows (the ANSI code page, through
// the conversions of host/win32/WinText.h) and the channels of the standard streams.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/BufferedTextStream.h"
#include "platform/core/tests/TestChannel.h"
#include "platform/host/win32/WinApi.h"
#include "platform/host/win32/WinText.h"
#include "platform/win32/WinAnsiCodec.h"
#include "platform/win32/WinStandardChannel.h"
#include "testsupport/Failures.h"

namespace {

using platform::core::MakeBufferedTextStream;
using zk_core_test::FileBytes;
using zk_core_test::TestChannel;

TEST(WinTextForms, TheEightBitFormIsTheAnsiCodePage) {
  // The expected bytes below hold for this code page only, so another one skips the test instead
  // of failing it.
  if (GetACP() != 1252) GTEST_SKIP() << "written for code page 1252, the system has " << GetACP();
  const auto codec = platform::win32::AnsiCodec();
  ASSERT_TRUE(codec);
  // Both channels share these bytes: what the first stream writes is what the second one reads
  // back.
  auto file = std::make_shared<FileBytes>();
  auto out = MakeBufferedTextStream(std::make_unique<TestChannel>(file), false,
                                    platform::tristate::kFalse, codec);
  out->WriteLine("caf\xC3\xA9 \xE2\x82\xAC");
  out->Write("\xF0\x9F\x98\x80 \xC3");  // 1252 lacks the first; the last is cut
  out->Write("\xA9");
  out->Close();
  // The euro sign is 0x80 in this code page. The character outside it becomes one "?", though
  // UTF-16 needs two units for it. The cut 0xC3 waits for the 0xA9 of the next Write, and together
  // they give 0xE9.
  EXPECT_EQ(file->bytes, "caf\xE9 \x80\r\n? \xE9");

  auto in = MakeBufferedTextStream(std::make_unique<TestChannel>(file, 1), true,
                                   platform::tristate::kUseDefault, codec);
  EXPECT_EQ(in->ReadLine(), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(in->Read(1), "?");
  // Columns count from 1, so one character read from the second line leaves the column at 2.
  EXPECT_EQ(in->Column(), 2);
  EXPECT_EQ(in->ReadAll(), " \xC3\xA9");
  EXPECT_EQ(platform::win32::AnsiWholeCharacters("caf\xE9"), 4u) << "no double-byte characters";
}

TEST(WinTextForms, StandardChannelsAreZeroOneAndTwo) {
  // These are the nearest numbers outside the valid range on either side.
  for (int which : {-1, 3}) {
    EXPECT_EQ(zk_test::FailureOf([&] { platform::win32::StandardChannel(which); }),
              platform::err::kInvalidCall)
        << which;
  }
}

}  // namespace
