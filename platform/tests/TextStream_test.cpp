// Text streams: lines, modes, opening, and writes that are never lost
// without a failure.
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
  // Every line of the file, read with ReadLine until AtEndOfStream.
  Lines ReadLines(const std::string& bytes) {
    Put("in.txt", bytes);
    auto in = Open("in.txt", iomode::kForReading);
    Lines lines;
    while (!in->AtEndOfStream()) lines.push_back(in->ReadLine());
    EXPECT_EQ(FailureOf([&] { in->ReadLine(); }), kInputPastEnd);
    in->Close();
    return lines;
  }
};

TEST_F(TextStreams, ReadLineEndsALineAtLfOrCrLf) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},  // the last line without a line end
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\n", {"a\rb"}},  // a lone CR belongs to the line
      {"x\r", {"x\r"}},
      {"\r\r\n", {"\r"}},
      {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
      {"\xef\xbb\xbfutf-8 \xc3\xa9\n", {"\xef\xbb\xbfutf-8 \xc3\xa9"}},  // bytes as they are
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLines(c.bytes), c.lines) << c.bytes;
}

TEST_F(TextStreams, LinesAcrossTheBuffer) {
  // Line ends at and around every power-of-two boundary a buffer may have.
  for (std::size_t at : {4095u, 4096u, 65535u, 65536u, 65537u}) {
    const std::string first(at, 'a');
    EXPECT_EQ(ReadLines(first + "\r\nb\r\n"), (Lines{first, "b"})) << at;
    EXPECT_EQ(ReadLines(first + "\nb"), (Lines{first, "b"})) << at;
  }
  const std::string huge(300000, 'h');
  EXPECT_EQ(ReadLines("s\n" + huge + "\r\n" + huge), (Lines{"s", huge, huge}));

  std::string many;
  Lines expected;
  for (int i = 0; i < 20000; ++i) {
    expected.push_back("line " + std::to_string(i));
    many += expected.back() + (i % 2 ? "\r\n" : "\n");
  }
  EXPECT_EQ(ReadLines(many), expected);
}

TEST_F(TextStreams, AtEndOfLineLooksAtTheNextBytes) {
  struct Case {
    std::string bytes;
    bool atEnd;
  } cases[] = {
      {"", true},
      {"\n", true},
      {"\r\n", true},
      {"\rx", false},
      {"\r", false},
      {"x\n", false},
      {std::string(65535, 'a') + "\n\r\n", true},  // the CR LF straddles a fill
  };
  for (const Case& c : cases) {
    Put("in.txt", c.bytes);
    auto in = Open("in.txt", iomode::kForReading);
    if (c.bytes.size() > 65535) in->ReadLine();
    EXPECT_EQ(in->AtEndOfLine(), c.atEnd) << c.bytes.size();
  }
}

TEST_F(TextStreams, ReadAllGivesTheRest) {
  Put("in.txt", "first\r\nsecond\nthird");
  auto in = Open("in.txt", iomode::kForReading);
  EXPECT_EQ(in->ReadLine(), "first");
  EXPECT_EQ(in->ReadAll(), "second\nthird");
  EXPECT_TRUE(in->AtEndOfStream());
  EXPECT_EQ(FailureOf([&] { in->ReadAll(); }), kInputPastEnd);

  std::string big(1 << 20, 'b');
  Put("big.txt", big);
  EXPECT_EQ(Open("big.txt", iomode::kForReading)->ReadAll(), big);
  Put("empty.txt", "");
  EXPECT_EQ(FailureOf([&] { Open("empty.txt", iomode::kForReading)->ReadAll(); }), kInputPastEnd);
}

TEST_F(TextStreams, WritesExactBytes) {
  Put("out.txt", "old content that must go");
  auto out = Open("out.txt", iomode::kForWriting);
  out->WriteLine("WriteLine");
  out->WriteBlankLines(2);
  out->Write("WriteStr");
  out->WriteBlankLines(0);
  out->Write("");
  out->Close();
  EXPECT_EQ(Get("out.txt"), "WriteLine\r\n\r\n\r\nWriteStr");
  EXPECT_EQ(Get("out.txt").size(), 23u);

  auto more = Open("out.txt", iomode::kForAppending);
  more->WriteLine("");
  more->Write("+");
  more->Close();
  EXPECT_EQ(Get("out.txt"), "WriteLine\r\n\r\n\r\nWriteStr\r\n+");

  // Pieces of every size, some beyond the buffer, come out in order.
  std::string expected;
  auto pieces = Open("pieces.txt", iomode::kForWriting, true);
  for (std::size_t i = 0, size = 1; i < 40; ++i, size = size * 3 % 200003) {
    std::string piece(size, static_cast<char>('a' + i % 26));
    pieces->Write(piece);
    expected += piece;
  }
  pieces->WriteBlankLines(70000);
  expected += [] {
    std::string s;
    for (int i = 0; i < 70000; ++i) s += "\r\n";
    return s;
  }();
  pieces->Close();
  EXPECT_EQ(Get("pieces.txt"), expected);
}

TEST_F(TextStreams, EachStreamGoesOneWay) {
  Put("f.txt", "x\n");
  auto in = Open("f.txt", iomode::kForReading);
  auto out = Open("g.txt", iomode::kForWriting, true);
  std::function<void()> reads[] = {[&] { out->ReadLine(); }, [&] { out->ReadAll(); },
                                   [&] { out->AtEndOfLine(); }, [&] { out->AtEndOfStream(); }};
  for (auto& read : reads) EXPECT_EQ(FailureOf(read), kBadFileMode);
  std::function<void()> writes[] = {[&] { in->Write("x"); }, [&] { in->WriteLine("x"); },
                                    [&] { in->WriteBlankLines(1); }};
  for (auto& write : writes) EXPECT_EQ(FailureOf(write), kBadFileMode);
  EXPECT_EQ(in->ReadLine(), "x") << "the refused writes changed nothing";
  EXPECT_EQ(FailureOf([&] { out->WriteBlankLines(-1); }), kInvalidCall);
  out->Close();
  EXPECT_EQ(Get("g.txt"), "");
}

TEST_F(TextStreams, AClosedStreamRefusesEveryMember) {
  Put("f.txt", "x\n");
  auto in = Open("f.txt", iomode::kForReading);
  auto out = Open("g.txt", iomode::kForWriting, true);
  in->Close();
  out->Close();
  in->Close();  // a second Close does nothing
  out->Close();
  std::function<void()> members[] = {[&] { in->ReadLine(); },         [&] { in->ReadAll(); },
                                     [&] { in->AtEndOfLine(); },      [&] { in->AtEndOfStream(); },
                                     [&] { out->Write("x"); },        [&] { out->WriteLine("x"); },
                                     [&] { out->WriteBlankLines(1); }};
  for (auto& member : members) EXPECT_EQ(FailureOf(member), kBadFileName);
}

TEST_F(TextStreams, Opening) {
  Put("f.txt", "content");
  MakeFolder("d");
  struct Case {
    std::string path;
    int mode;
    bool create;
    int number;
  } cases[] = {
      {P("none.txt"), 1, false, kFileNotFound},
      {P("none.txt"), 2, false, kFileNotFound},
      {P("none.txt"), 8, false, kFileNotFound},
      {P("no-folder/x.txt"), 1, false, kPathNotFound},
      {P("no-folder/x.txt"), 2, true, kPathNotFound},
      {P("f.txt/x.txt"), 2, true, kPathNotFound},
      {P("d"), 1, false, kPermissionDenied},
      {P("d"), 2, true, kPermissionDenied},
      {P("d/"), 8, true, kPermissionDenied},
      {P("f.txt/"), 1, false, kPathNotFound},
      {P("f.txt"), 0, false, kInvalidCall},
      {P("f.txt"), 3, true, kInvalidCall},
      {P("f.txt"), 4, false, kInvalidCall},
      {P("f.txt"), -1, false, kInvalidCall},
      {"", 1, false, kFileNotFound},
      {"", 2, true, kBadFileName},
      {P(std::string("f.txt\0", 6)), 1, false, kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { fs_->OpenTextFile(c.path, c.mode, c.create); }), c.number)
        << c.path << " mode " << c.mode;
  }
  EXPECT_EQ(Entries(), (Names{"d", "f.txt"})) << "nothing was made";
  EXPECT_EQ(Get("f.txt"), "content") << "nothing was emptied";

  EXPECT_TRUE(Open("new.txt", iomode::kForReading, true)->AtEndOfStream());
  EXPECT_EQ(Get("new.txt"), "");
  EXPECT_EQ(Open("f.txt", iomode::kForReading, true)->ReadAll(), "content") << "create keeps";
  Open("f.txt", iomode::kForAppending)->Close();
  EXPECT_EQ(Get("f.txt"), "content");
  Open("f.txt", iomode::kForWriting)->Close();
  EXPECT_EQ(Get("f.txt"), "");
}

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
  MakeFolder("d");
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
