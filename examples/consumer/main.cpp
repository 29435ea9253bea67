// consumer: a small program of another project built against the installed
// library, on Linux or on Windows. In a scratch folder of its own it creates
// a folder chain, writes a text file through a stream, reads it back, looks
// at the file and the folder, and makes the library report a failure. Prints
// what it did and exits with 0 when every step gave what it should, 1
// otherwise.
#include <zelkarin/fsobj/pFileSystemObject.h>
#include <zelkarin/platform/api/Failure.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <string>

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::cout << (ok ? "ok   " : "FAIL ") << what << "\n";
  if (!ok) ++failures;
}

// A new folder of its own in the system's temporary folder ("" when none
// can be made). Paths are in the host's form, as the library takes them.
std::string MakeScratchFolder() {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) return "";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto folder = temp / ("zelkarin-consumer-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder, ec)) return folder.string();
  }
  return "";
}

// parent + the host's separator + name.
std::string Join(const std::string& parent, const std::string& name) {
  return parent + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

}  // namespace

int main() {
  const std::string root = MakeScratchFolder();
  if (root.empty()) {
    std::cerr << "consumer: cannot make a scratch folder\n";
    return 1;
  }

  pFileSystemObject fso;
  fso.InitLog(root, "consumer");
  Check(fso.IsObjReady(), "the facade holds the native component");

  auto folder = fso.CreateFolder(Join(Join(root, "a"), "b"));
  Check(fso.LastErr().empty() && folder->IsObjReady(), "CreateFolder made the chain a/b");
  Check(folder->Name() == "b", "the folder is named b");

  const std::string path = Join(Join(Join(root, "a"), "b"), "hello.txt");
  auto out = fso.OpenTextFile(path, 2, true);
  Check(fso.LastErr().empty() && out->IsObjReady(), "OpenTextFile for writing");
  out->WriteLine("first line");
  out->WriteStr("second");
  Check(out->LastErr().empty(), "the stream wrote two lines");
  out->CloseObj();

  auto file = fso.GetFile(path);
  Check(file->IsObjReady() && file->Name() == "hello.txt", "GetFile found hello.txt");
  Check(file->Size() == 18, "the file holds 18 bytes");
  Check(folder->Files()->Count() == 1, "the folder lists one file");

  auto in = fso.OpenTextFile(path, 1);
  std::string lines;
  while (!in->AtEndOfStream() && in->LastErr().empty()) lines += in->ReadLine() + "|";
  in->CloseObj();
  Check(lines == "first line|second|", "the stream read back both lines");

  auto missing = fso.GetFile(Join(root, "none.txt"));
  Check(!missing->IsObjReady() &&
            fso.LastErr() == "pFileSystemObject.GetFile[FS.GetFile]File not found",
        "a missing file is reported in LastErr");
  try {
    (void)missing->Name();
    Check(false, "an empty wrapper's read throws");
  } catch (const platform::Failure& f) {
    Check(f.Number() == 91, "an empty wrapper's read throws platform::Failure 91");
  }

  fso.DeleteFile(path);
  Check(fso.LastErr().empty() && !fso.FileExists(path), "DeleteFile removed the file");

  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::cout << (failures == 0 ? "consumer: every step passed\n" : "consumer: some steps failed\n");
  return failures == 0 ? 0 : 1;
}
