// The failure type: its cause beside the number and the description, kept
// by CurrentFailure and out of every text built from the description.
#include "platform/api/Failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#ifndef _WIN32
#include <cerrno>
#endif

namespace {

using platform::Failure;
using platform::SystemCause;

#ifdef _WIN32
constexpr std::int32_t kDenied = 5;  // ERROR_ACCESS_DENIED
constexpr const char* kCodeLabel = "error";
#else
constexpr std::int32_t kDenied = EACCES;
constexpr const char* kCodeLabel = "errno";
#endif

// The numbers stay plain int32 values for comparisons, switches and
// callers' own numbers.
static_assert(platform::err::kFileNotFound == 53 && platform::err::kProgram == -1);
static_assert(sizeof(platform::err::Number) == sizeof(std::int32_t));

TEST(FailureCause, StaysOutOfTheDescription) {
  const SystemCause cause{kDenied, "openat", "/x/y"};
  const Failure plain(platform::err::kPermissionDenied);
  const Failure caused(platform::err::kPermissionDenied, cause);
  EXPECT_EQ(caused.Number(), plain.Number());
  EXPECT_EQ(caused.Description(), plain.Description());
  EXPECT_STREQ(caused.what(), "Permission denied");
  EXPECT_EQ(caused.Cause(), cause);
  EXPECT_TRUE(plain.Cause().Empty());

  const Failure own(12345, "mine", cause);  // a caller's own number and text
  EXPECT_EQ(own.Number(), 12345);
  EXPECT_EQ(own.Description(), "mine");
  EXPECT_EQ(own.Cause(), cause);
}

TEST(FailureCause, CurrentFailureKeepsTheCauseOfAFailureOnly) {
  const SystemCause cause{kDenied, "renameat2", "/a/b"};
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::int32_t number;
    SystemCause cause;
  } cases[] = {
      {"a failure with its cause",
       [&] { platform::Raise(platform::err::kPermissionDenied, cause); }, 70, cause},
      {"a failure with a description and its cause",
       [&] { platform::Raise(platform::err::kProgram, "text", cause); }, -1, cause},
      {"a failure without one", [] { platform::Raise(platform::err::kFileNotFound); }, 53, {}},
      {"a standard exception", [] { throw std::runtime_error("boom"); }, 51, {}},
      {"an allocation", [] { throw std::bad_alloc(); }, 7, {}},
      {"anything else", [] { throw 42; }, 51, {}},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (...) {
      const Failure f = platform::CurrentFailure();
      EXPECT_EQ(f.Number(), c.number) << c.what;
      EXPECT_EQ(f.Cause(), c.cause) << c.what;
    }
  }
}

TEST(FailureCause, TextIsOneLineOfWhatIsKnown) {
  const std::string system = platform::SystemErrorText(kDenied);
  EXPECT_FALSE(system.empty());
  EXPECT_EQ(system.find_first_of("\r\n"), std::string::npos) << system;
#ifndef _WIN32
  EXPECT_EQ(system, "Permission denied");
#endif
  const std::string code = std::string("(") + kCodeLabel + " " + std::to_string(kDenied) + ")";
  struct Case {
    SystemCause cause;
    std::string text;
  } cases[] = {
      {{kDenied, "openat", "/x/y"}, "openat '/x/y': " + system + " " + code},
      {{kDenied, "fstat", ""}, "fstat: " + system + " " + code},
      {{0, "write", "/x/y"}, "write '/x/y'"},
      {{0, "", "/x/y"}, "'/x/y'"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cause.Text(), c.text);
  EXPECT_EQ(platform::SystemErrorText(0), "");
}

}  // namespace
