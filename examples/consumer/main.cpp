// consumer: a small program of another project built against the installed
// library. In a scratch folder of its own it creates a folder chain, writes
// a text file through a stream, reads it back, looks at the file and the
// folder, and makes the library report a failure. Prints what it did and
// exits with 0 when every step gave what it should, 1 otherwise.
#include <zelkarin/fsobj/pFileSystemObject.h>
#include <zelkarin/platform/Failure.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::cout << (ok ? "ok   " : "FAIL ") << what << "\n";
  if (!ok) ++failures;
}

}  // namespace

int main() {
  char scratch[] = "/tmp/zelkarin-consumer-XXXXXX";
  if (mkdtemp(scratch) == nullptr) {
    std::cerr << "consumer: cannot make a scratch folder\n";
    return 1;
  }
  const std::string root = scratch;

  pFileSystemObject fso;
  fso.InitLog(root, "consumer");
  Check(fso.IsObjReady(), "the facade holds the native component");

  auto folder = fso.CreateFolder(root + "/a/b");
  Check(fso.LastErr().empty() && folder->IsObjReady(), "CreateFolder made the chain a/b");
  Check(folder->Name() == "b", "the folder is named b");

  const std::string path = root + "/a/b/hello.txt";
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

  auto missing = fso.GetFile(root + "/none.txt");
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
