// by_name: a program of another project that makes the file-system
// component by its registered name and never makes a pFileSystemObject.
// It asks the component about its own folder and about a name that does
// not exist, and asks for an unknown class. Exits with 0 when every reply
// is the one it should be, 1 otherwise.
#include <zelkarin/platform/api/Failure.h>
#include <zelkarin/platform/registry/ObjectFactory.h>

#include <iostream>
#include <string>

int main() {
  int failures = 0;
  auto check = [&failures](bool ok, const std::string& what) {
    std::cout << (ok ? "ok   " : "FAIL ") << what << "\n";
    if (!ok) ++failures;
  };

  try {
    auto fs = platform::CreateObject(platform::kFileSystemObjectName);
    check(fs != nullptr, "CreateObject made the host's component");
    check(fs->FolderExists("/") && !fs->FileExists("/no/such/file/here"),
          "the component answers FolderExists and FileExists");
  } catch (const platform::Failure& f) {
    check(false, "CreateObject failed with " + std::to_string(f.Number()));
  }
  try {
    platform::CreateObject("Zelkarin.NoSuchClass");
    check(false, "an unknown class was made");
  } catch (const platform::Failure& f) {
    check(f.Number() == platform::err::kCantCreateObject, "an unknown class fails with 429");
  }
  std::cout << (failures == 0 ? "by_name: every step passed\n" : "by_name: some steps failed\n");
  return failures == 0 ? 0 : 1;
}
