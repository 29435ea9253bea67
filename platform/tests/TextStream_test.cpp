// Text streams of the native component: a full disk, a stream released
// without Close, descriptors. Lines, modes and opening are the conformance
// suite's (testsupport/Conformance.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tests/NativeFixture.h"
#include "testsupport/SmallDisk.h"

namespace {

using namespace platform::err;
using platform::Ref;
using platform::TextStream;
using zk_test::FailureOf;
using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;
namespace iomode = platform::iomode;

class TextStreams : public zk_test::NativeTest {
 protected:
  Ref<TextStream> Open(const std::string& name, int mode, bool create = false) {
    return fs_->OpenTextFile(P(name), mode, create);
  }
};

TEST_F(TextStreams, AFullDiskIsReportedByAWriteOrByClose) {
  zk_test::SmallDisk disk;
  if (!disk.Made()) GTEST_SKIP() << "no small disk to fill: " << disk.Why();
  // Fills the disk but for a few bytes, so that the buffer cannot go out.
  const auto fill = [&] {
    ::unlink(disk.P("filler").c_str());
    const int fd = ::open(disk.P("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  };
  const std::string full = disk.P("out.txt");
  for (int mode : {iomode::kForWriting, iomode::kForAppending}) {
    ::unlink(full.c_str());
    auto small = fs_->OpenTextFile(full, mode, true);
    fill();
    small->WriteLine("fits in the buffer");
    EXPECT_EQ(FailureOf([&] { small->Close(); }), kDiskFull) << mode;
    EXPECT_EQ(FailureOf([&] { small->Write("x"); }), kBadFileName) << "closed all the same";

    auto big = fs_->OpenTextFile(full, mode, false);
    EXPECT_EQ(FailureOf([&] { big->Write(std::string(1 << 20, 'x')); }), kDiskFull) << mode;

    // Line by line, a write reports the failure once the buffer must go out;
    // after it, every later write that must pass bytes on fails too.
    auto lines = fs_->OpenTextFile(full, mode, false);
    int failedAt = -1;
    for (int i = 0; i < 100000 && failedAt < 0; ++i) {
      if (FailureOf([&] { lines->WriteLine("a line of text"); }) == kDiskFull) failedAt = i;
    }
    EXPECT_GT(failedAt, 0) << mode;
    EXPECT_EQ(FailureOf([&] { lines->WriteBlankLines(1 << 20); }), kDiskFull);
    EXPECT_EQ(FailureOf([&] { lines->Close(); }), kDiskFull);
  }
  // A stream released without Close cannot report, and must not throw.
  EXPECT_NO_THROW({
    auto unclosed = fs_->OpenTextFile(full, iomode::kForWriting, false);
    unclosed->Write("lost, without a report");
  });
}

TEST_F(TextStreams, AStreamReleasedWithoutCloseWritesWhatItHolds) {
  {
    auto out = Open("out.txt", iomode::kForWriting, true);
    out->WriteLine("kept");
    out->Write("also kept");
  }
  EXPECT_EQ(Get("out.txt"), "kept\r\nalso kept");
}

TEST_F(TextStreams, NoDescriptorIsLeftOpen) {
  Put("f.txt", "x");
  MakeTestFolder("d");
  zk_test::SmallDisk disk(16 * 1024);  // a write that fails, where a disk can be made
  const int before = zk_test::OpenDescriptorCount();
  for (int i = 0; i < 3; ++i) {
    FailureOf([&] { fs_->OpenTextFile(P("d"), 1, false); });
    FailureOf([&] { fs_->OpenTextFile(P("f.txt"), 3, false); });
    FailureOf([&] { fs_->OpenTextFile("/dev/full", 2, false); });  // a device: refused
    if (disk.Made()) {
      FailureOf(
          [&] { fs_->OpenTextFile(disk.P("full"), 2, true)->Write(std::string(1 << 20, 'x')); });
    }
    Open("f.txt", iomode::kForReading)->ReadAll();
    Open("f.txt", iomode::kForAppending)->Write("y");
  }
  EXPECT_EQ(zk_test::OpenDescriptorCount(), before);
  int fd = ::open(P("f.txt").c_str(), O_RDONLY);
  auto in = Open("f.txt", iomode::kForReading);
  ::close(fd);
  EXPECT_EQ(::fcntl(fd + 1, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "opened close-on-exec";
}

}  // namespace
