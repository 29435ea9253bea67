// The channels of the standard streams: text streams over descriptors 0, 1
// and 2, which Close leaves open.
#include "platform/posix/StandardChannel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/core/BufferedTextStream.h"
#include "testsupport/Failures.h"

namespace {

using platform::core::MakeBufferedTextStream;
using platform::posix::StandardChannel;
using zk_test::FailureOf;

// Puts a pipe in place of descriptor `fd` while it lives; the other end is
// `peer`.
class PipeInPlaceOf {
 public:
  explicit PipeInPlaceOf(int fd) : fd_(fd), saved_(::dup(fd)) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    const bool reading = fd == STDIN_FILENO;
    ::dup2(ends[reading ? 0 : 1], fd);
    ::close(ends[reading ? 0 : 1]);
    peer = ends[reading ? 1 : 0];
  }
  ~PipeInPlaceOf() {
    ::dup2(saved_, fd_);
    ::close(saved_);
    if (peer >= 0) ::close(peer);
  }
  int peer = -1;

 private:
  int fd_;
  int saved_;
};

TEST(StandardChannel, StandardInputReadsAndCloseLeavesItOpen) {
  PipeInPlaceOf in(STDIN_FILENO);
  const std::string text = "first\r\nsecond";
  ASSERT_EQ(::write(in.peer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(in.peer);
  in.peer = -1;
  auto stream = MakeBufferedTextStream(StandardChannel(0), true);
  EXPECT_EQ(stream->ReadLine(), "first");
  EXPECT_EQ(stream->ReadLine(), "second");
  EXPECT_TRUE(stream->AtEndOfStream());
  stream->Close();
  EXPECT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1) << "descriptor 0 is still the process's";
}

TEST(StandardChannel, StandardOutputAndErrorWrite) {
  for (int which : {1, 2}) {
    PipeInPlaceOf out(which);
    auto stream = MakeBufferedTextStream(StandardChannel(which), false);
    stream->WriteLine("to the stream");
    stream->Close();
    EXPECT_NE(::fcntl(which, F_GETFD), -1);
    char got[64] = {};
    EXPECT_EQ(::read(out.peer, got, sizeof got), 15) << which;
    EXPECT_EQ(std::string(got), "to the stream\r\n") << which;
  }
}

TEST(StandardChannel, OnlyZeroOneAndTwo) {
  for (int which : {-1, 3, 4}) {
    EXPECT_EQ(FailureOf([&] { StandardChannel(which); }), platform::err::kInvalidCall) << which;
  }
}

}  // namespace
