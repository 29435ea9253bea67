// Attributes of files and folders on Windows: the system's bits as they
// are, the four a program may set, the last access time, and the type
// texts from the registry's file classes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/api/Failure.h"
#include "platform/win32/tests/WinFixture.h"

namespace {

using namespace platform::attr;
namespace err = platform::err;
using zk_test::FailureOf;
using zk_test::W;

class WinAttributes : public zk_test::WinScratch {
 protected:
  DWORD SystemBits(const std::string& name) const {
    return GetFileAttributesW((L"\\\\?\\" + W(P(name))).c_str());
  }
};

TEST_F(WinAttributes, TheFourSettableBitsGoToTheSystemAndBack) {
  Put("f.txt", "x");
  auto file = fs_->GetFile(P("f.txt"));
  struct Case {
    std::int32_t value;
    std::int32_t bits;  // what Attributes reads afterwards
  } cases[] = {
      {kReadOnly | kHidden | kSystem | kArchive, kReadOnly | kHidden | kSystem | kArchive},
      {kHidden, kHidden},
      {kNormal, kNormal},
      {kSystem | kArchive | kDirectory | kAlias | kCompressed | kVolume, kSystem | kArchive},
      {-1, kReadOnly | kHidden | kSystem | kArchive},
      {kArchive, kArchive},
  };
  // Wine keeps Archive on every file whatever a program sets, so Archive is
  // asked to be there only where it was set.
  for (const Case& c : cases) {
    file->SetAttributes(c.value);
    const std::int32_t bits = file->Attributes();
    EXPECT_EQ(bits & ~kArchive, c.bits & ~kArchive) << c.value;
    if ((c.bits & kArchive) != 0) {
      EXPECT_EQ(bits & kArchive, kArchive) << c.value;
    }
    EXPECT_EQ(static_cast<std::int32_t>(SystemBits("f.txt") & 0xFFF) & ~0x80, bits)
        << "the system's own bits, " << c.value;
  }

  fs_->CreateFolder(P("d"));
  auto folder = fs_->GetFolder(P("d"));
  folder->SetAttributes(kHidden);
  EXPECT_EQ(folder->Attributes(), kDirectory | kHidden);
  folder->SetAttributes(kNormal);
  EXPECT_EQ(folder->Attributes(), kDirectory);
}

TEST_F(WinAttributes, TheSystemsReadOnlyIsTheComponents) {
  Put("ro.txt", "x");
  SetReadOnly("ro.txt", true);
  auto file = fs_->GetFile(P("ro.txt"));
  EXPECT_EQ(file->Attributes() & kReadOnly, kReadOnly);
  file->SetAttributes(kArchive);
  EXPECT_EQ(SystemBits("ro.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  fs_->DeleteFile(P("ro.txt"), false);
  EXPECT_FALSE(Exists("ro.txt"));
}

TEST_F(WinAttributes, DateLastAccessedIsTheSystemsAccessTime) {
  Put("f.txt", "x");
  HANDLE h = CreateFileW((L"\\\\?\\" + W(P("f.txt"))).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2014-05-13 16:53:20 UTC in 100 ns steps since 1601.
  const ULONGLONG ticks = (1'400'000'000ULL + 11'644'473'600ULL) * 10'000'000ULL;
  FILETIME access{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, &access, nullptr));
  CloseHandle(h);
  EXPECT_EQ(fs_->GetFile(P("f.txt"))->DateLastAccessed(),
            platform::DateTime(std::chrono::seconds(1'400'000'000)));
}

// A file class of the test's own in the registry, removed afterwards.
class FileClass {
 public:
  FileClass(const std::wstring& extension, const std::wstring& className,
            const std::wstring& description)
      : extension_(extension), class_(className) {
    Set(extension, className);
    if (!description.empty()) Set(className, description);
  }
  ~FileClass() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, extension_.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, class_.c_str());
  }
  FileClass(const FileClass&) = delete;
  FileClass& operator=(const FileClass&) = delete;

 private:
  static void Set(const std::wstring& key, const std::wstring& value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }
  std::wstring extension_, class_;
};

TEST_F(WinAttributes, TypesComeFromTheRegistrysFileClasses) {
  const FileClass known(L".zkattrknown", L"Zelkarin.AttrTest", L"Zelkarin test document");
  const FileClass bare(L".zkattrbare", L"Zelkarin.AttrBare", L"");
  const FileClass indirect(L".zkattrmui", L"Zelkarin.AttrMui", L"@shell32.dll,-1");
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"a.zkattrknown", "Zelkarin test document"},
      {"B.ZKATTRKNOWN", "Zelkarin test document"},  // the registry's keys know no case
      {"a.zkattrbare", "ZKATTRBARE File"},          // a class without a description
      {"a.zkattrmui", "ZKATTRMUI File"},            // an indirect text counts as none
      {"a.zkattrnone", "ZKATTRNONE File"},
      {"noext", "File"},
  };
  for (const Case& c : cases) {
    Put(c.name, "x");
    EXPECT_EQ(fs_->GetFile(P(c.name))->Type(), c.type) << c.name;
  }
}

}  // namespace
