#include "testsupport/FaultInjection.h"

#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/api/Failure.h"

namespace zk_test {

// Each case leaves by an exception, so the missing breaks do not fall through. Only a value
// outside the enumeration reaches the abort, which keeps the promise of never returning that Enter
// relies on.
void Throw(Fault fault) {
  switch (fault) {
    case Fault::Failure:
      platform::Raise(platform::err::kFileNotFound);
    case Fault::BadAlloc:
      throw std::bad_alloc();
    case Fault::RuntimeError:
      throw std::runtime_error("injected fault");
  }
  std::abort();
}

// Has to agree with Throw: a changed message there needs the same change here. The text for
// bad_alloc is a fixed one and not the exception's own what(). A new Fault needs a case in all
// three switches, since without one it aborts in Throw and has an empty text here.
std::string DescriptionOf(Fault fault) {
  switch (fault) {
    case Fault::Failure:
      return "File not found";
    case Fault::BadAlloc:
      return "Out of memory";
    case Fault::RuntimeError:
      return "injected fault";
  }
  return {};
}

// Returns string literals, so the pointer stays valid for the whole run and nobody frees it.
const char* NameOf(Fault fault) {
  switch (fault) {
    case Fault::Failure:
      return "Failure";
    case Fault::BadAlloc:
      return "bad_alloc";
    case Fault::RuntimeError:
      return "runtime_error";
  }
  return "";
}

void FaultPlan::Arm(std::size_t n, Fault fault, When when) {
  const std::lock_guard<std::mutex> lock(mutex_);
  armedAt_ = n;
  fault_ = fault;
  when_ = when;
  trace_.clear();
  firedMember_.clear();
}

bool FaultPlan::Enter(const char* member) {
  Fault fault;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    trace_.emplace_back(member);
    if (armedAt_ == 0 || trace_.size() != armedAt_) return false;
    firedMember_ = member;
    if (when_ == When::After) return true;
    fault = fault_;
  }
  Throw(fault);
}

FaultPlan& FaultPlan::operator=(FaultPlan&& other) noexcept {
  if (this == &other) return *this;
  const std::scoped_lock lock(mutex_, other.mutex_);
  armedAt_ = other.armedAt_;
  fault_ = other.fault_;
  when_ = other.when_;
  trace_ = std::move(other.trace_);
  firedMember_ = std::move(other.firedMember_);
  return *this;
}

void FaultPlan::Disarm() {
  const std::lock_guard<std::mutex> lock(mutex_);
  armedAt_ = 0;
}

std::size_t FaultPlan::Calls() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return trace_.size();
}

namespace {

using platform::Ref;
using Plan = std::shared_ptr<FaultPlan>;

// Runs `work` as the call of `member`, failing where the plan says.
template <class Work>
auto Call(FaultPlan& plan, const char* member, Work&& work) -> decltype(work()) {
  // A fault in place leaves from inside Enter, so the inner object is not touched. A true result
  // means the work has to run first and the exception follows it.
  const bool failAfter = plan.Enter(member);
  // A void result cannot be stored in a variable, so such work needs its own branch. The constexpr
  // test keeps the other branch from being instantiated for it.
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
    // Reached only when the work succeeded: an exception of the inner call goes out as it is, and
    // the armed one is not thrown.
    if (failAfter) plan.ThrowArmed();
  } else {
    // The result is held while the fault is thrown and is destroyed by the unwinding. The caller
    // gets no object or text, yet what the inner component changed, such as a file it created,
    // remains.
    auto result = work();
    if (failAfter) plan.ThrowArmed();
    return result;
  }
}

// Declared ahead because the member bodies below call these functions, while their definitions
// need the decorator classes complete.
Ref<platform::File> Wrap(Ref<platform::File> inner, const Plan& plan);
Ref<platform::Folder> Wrap(Ref<platform::Folder> inner, const Plan& plan);
Ref<platform::TextStream> WrapStream(Ref<platform::TextStream> inner, const Plan& plan);
Ref<platform::Drive> Wrap(Ref<platform::Drive> inner, const Plan& plan);

// Calls on a drive are traced under "Drive." names. Most answers are plain values and pass through
// unchanged.
class FaultyDrive final : public platform::Drive {
 public:
  FaultyDrive(Ref<platform::Drive> inner, Plan plan)
      : in_(std::move(inner)), plan_(std::move(plan)) {}
  std::int64_t AvailableSpace() override {
    return Call(*plan_, "Drive.AvailableSpace", [&] { return in_->AvailableSpace(); });
  }
  std::int64_t FreeSpace() override {
    return Call(*plan_, "Drive.FreeSpace", [&] { return in_->FreeSpace(); });
  }
  std::int64_t TotalSize() override {
    return Call(*plan_, "Drive.TotalSize", [&] { return in_->TotalSize(); });
  }
  std::string DriveLetter() override {
    return Call(*plan_, "Drive.DriveLetter", [&] { return in_->DriveLetter(); });
  }
  std::int32_t DriveType() override {
    return Call(*plan_, "Drive.DriveType", [&] { return in_->DriveType(); });
  }
  std::string FileSystem() override {
    return Call(*plan_, "Drive.FileSystem", [&] { return in_->FileSystem(); });
  }
  bool IsReady() override {
    return Call(*plan_, "Drive.IsReady", [&] { return in_->IsReady(); });
  }
  std::string Path() override {
    return Call(*plan_, "Drive.Path", [&] { return in_->Path(); });
  }
  Ref<platform::Folder> RootFolder() override {
    // Wrapping happens after Call has returned, so it takes no number of its own, and a fault
    // leaves no wrapper behind. Without the wrapper, calls made through the root folder would
    // escape the count.
    return Wrap(Call(*plan_, "Drive.RootFolder", [&] { return in_->RootFolder(); }), plan_);
  }
  std::int32_t SerialNumber() override {
    return Call(*plan_, "Drive.SerialNumber", [&] { return in_->SerialNumber(); });
  }
  std::string ShareName() override {
    return Call(*plan_, "Drive.ShareName", [&] { return in_->ShareName(); });
  }
  std::string VolumeName() override {
    return Call(*plan_, "Drive.VolumeName", [&] { return in_->VolumeName(); });
  }

 private:
  Ref<platform::Drive> in_;
  Plan plan_;
};

// The collection itself is wrapped as well as its drives, so asking for the count and fetching an
// item each take a number.
class FaultyDriveCollection final : public platform::DriveCollection {
 public:
  FaultyDriveCollection(Ref<platform::DriveCollection> inner, Plan plan)
      : in_(std::move(inner)), plan_(std::move(plan)) {}
  std::int32_t Count() override {
    return Call(*plan_, "Drives.Count", [&] { return in_->Count(); });
  }
  Ref<platform::Drive> Item(std::int32_t index) override {
    return Wrap(Call(*plan_, "Drives.Item", [&] { return in_->Item(index); }), plan_);
  }
  // Traced under the same name as the lookup by index, so the trace does not tell the two
  // overloads apart.
  Ref<platform::Drive> Item(const std::string& name) override {
    return Wrap(Call(*plan_, "Drives.Item", [&] { return in_->Item(name); }), plan_);
  }

 private:
  Ref<platform::DriveCollection> in_;
  Plan plan_;
};

// Reading one property is one call: code that asks a file for its name and then its size takes two
// numbers, "File.Name" and "File.Size".
class FaultyFile final : public platform::File {
 public:
  FaultyFile(Ref<platform::File> inner, Plan plan)
      : in_(std::move(inner)), plan_(std::move(plan)) {}
  std::string Name() override {
    return Call(*plan_, "File.Name", [&] { return in_->Name(); });
  }
  std::string Path() override {
    return Call(*plan_, "File.Path", [&] { return in_->Path(); });
  }
  std::string ShortName() override {
    return Call(*plan_, "File.ShortName", [&] { return in_->ShortName(); });
  }
  std::string ShortPath() override {
    return Call(*plan_, "File.ShortPath", [&] { return in_->ShortPath(); });
  }
  platform::DateTime DateCreated() override {
    return Call(*plan_, "File.DateCreated", [&] { return in_->DateCreated(); });
  }
  platform::DateTime DateLastModified() override {
    return Call(*plan_, "File.DateLastModified", [&] { return in_->DateLastModified(); });
  }
  std::int64_t Size() override {
    return Call(*plan_, "File.Size", [&] { return in_->Size(); });
  }
  // With When::Before the file is still there after the exception; with When::After it has been
  // deleted although the caller sees a failure. The same holds for the other members that change
  // something.
  void Delete(bool force) override {
    Call(*plan_, "File.Delete", [&] { in_->Delete(force); });
  }
  Ref<platform::Drive> Drive() override {
    return Wrap(Call(*plan_, "File.Drive", [&] { return in_->Drive(); }), plan_);
  }
  std::int32_t Attributes() override {
    return Call(*plan_, "File.Attributes", [&] { return in_->Attributes(); });
  }
  void SetAttributes(std::int32_t value) override {
    Call(*plan_, "File.SetAttributes", [&] { in_->SetAttributes(value); });
  }
  platform::DateTime DateLastAccessed() override {
    return Call(*plan_, "File.DateLastAccessed", [&] { return in_->DateLastAccessed(); });
  }
  std::string Type() override {
    return Call(*plan_, "File.Type", [&] { return in_->Type(); });
  }
  Ref<platform::Folder> ParentFolder() override {
    return Wrap(Call(*plan_, "File.ParentFolder", [&] { return in_->ParentFolder(); }), plan_);
  }
  void Copy(const std::string& destination, bool overwrite) override {
    Call(*plan_, "File.Copy", [&] { in_->Copy(destination, overwrite); });
  }
  void Move(const std::string& destination) override {
    Call(*plan_, "File.Move", [&] { in_->Move(destination); });
  }
  // When the fault comes after the work, the inner stream has been opened but never reaches the
  // caller. It is dropped during unwinding, with no "Stream.Close" in the trace.
  Ref<platform::TextStream> OpenAsTextStream(std::int32_t ioMode, std::int32_t format) override {
    return WrapStream(Call(*plan_, "File.OpenAsTextStream",
                           [&] { return in_->OpenAsTextStream(ioMode, format); }),
                      plan_);
  }

 private:
  Ref<platform::File> in_;
  Plan plan_;
};

// Serves files and folders alike. Overload resolution on Ref<T> picks the matching Wrap, so items
// of a file collection become FaultyFile and those of a folder collection FaultyFolder.
template <class T>
class FaultyCollection final : public platform::Collection<T> {
 public:
  FaultyCollection(Ref<platform::Collection<T>> inner, Plan plan, const char* count,
                   const char* item)
      : in_(std::move(inner)), plan_(std::move(plan)), count_(count), item_(item) {}
  std::int32_t Count() override {
    return Call(*plan_, count_, [&] { return in_->Count(); });
  }
  Ref<T> Item(std::int32_t index) override {
    return Wrap(Call(*plan_, item_, [&] { return in_->Item(index); }), plan_);
  }
  // Has one fixed trace name for both element types, unlike Count and Item, whose names are given
  // to the constructor.
  Ref<T> Add(const std::string& name) override {
    return Wrap(Call(*plan_, "Collection.Add", [&] { return in_->Add(name); }), plan_);
  }

 private:
  Ref<platform::Collection<T>> in_;
  Plan plan_;
  // Only the pointers are kept, so the texts must outlive the collection. FaultyFolder passes
  // string literals.
  const char* count_;
  const char* item_;
};

// Besides its own members, a folder leads to files, subfolders, its parent, its drive and new
// streams, and each of these paths has to hand the plan on.
class FaultyFolder final : public platform::Folder {
 public:
  FaultyFolder(Ref<platform::Folder> inner, Plan plan)
      : in_(std::move(inner)), plan_(std::move(plan)) {}
  std::string Name() override {
    return Call(*plan_, "Folder.Name", [&] { return in_->Name(); });
  }
  std::string Path() override {
    return Call(*plan_, "Folder.Path", [&] { return in_->Path(); });
  }
  std::string ShortName() override {
    return Call(*plan_, "Folder.ShortName", [&] { return in_->ShortName(); });
  }
  std::string ShortPath() override {
    return Call(*plan_, "Folder.ShortPath", [&] { return in_->ShortPath(); });
  }
  platform::DateTime DateCreated() override {
    return Call(*plan_, "Folder.DateCreated", [&] { return in_->DateCreated(); });
  }
  platform::DateTime DateLastModified() override {
    return Call(*plan_, "Folder.DateLastModified", [&] { return in_->DateLastModified(); });
  }
  std::int64_t Size() override {
    return Call(*plan_, "Folder.Size", [&] { return in_->Size(); });
  }
  // Fetching the collection is one call and each use of it is another. Listing two files with a
  // single count gives Folder.Files, Files.Count, Files.Item, Files.Item, which is four numbers.
  Ref<platform::FileCollection> Files() override {
    auto files = Call(*plan_, "Folder.Files", [&] { return in_->Files(); });
    // A collection built around null would look valid to the caller and dereference null on its
    // first use, so null is passed on as it is.
    if (!files) return nullptr;
    return std::make_shared<FaultyCollection<platform::File>>(std::move(files), plan_,
                                                              "Files.Count", "Files.Item");
  }
  // The names differ from those of Files, so a trace shows whether files or subfolders were being
  // listed.
  Ref<platform::FolderCollection> SubFolders() override {
    auto folders = Call(*plan_, "Folder.SubFolders", [&] { return in_->SubFolders(); });
    if (!folders) return nullptr;
    return std::make_shared<FaultyCollection<platform::Folder>>(
        std::move(folders), plan_, "SubFolders.Count", "SubFolders.Item");
  }
  // The parent is asked of the inner folder and wrapped once, so a long walk upward stays one
  // decorator deep.
  Ref<platform::Folder> ParentFolder() override {
    return Wrap(Call(*plan_, "Folder.ParentFolder", [&] { return in_->ParentFolder(); }), plan_);
  }
  Ref<platform::Drive> Drive() override {
    return Wrap(Call(*plan_, "Folder.Drive", [&] { return in_->Drive(); }), plan_);
  }
  bool IsRootFolder() override {
    return Call(*plan_, "Folder.IsRootFolder", [&] { return in_->IsRootFolder(); });
  }
  std::int32_t Attributes() override {
    return Call(*plan_, "Folder.Attributes", [&] { return in_->Attributes(); });
  }
  void SetAttributes(std::int32_t value) override {
    Call(*plan_, "Folder.SetAttributes", [&] { in_->SetAttributes(value); });
  }
  platform::DateTime DateLastAccessed() override {
    return Call(*plan_, "Folder.DateLastAccessed", [&] { return in_->DateLastAccessed(); });
  }
  std::string Type() override {
    return Call(*plan_, "Folder.Type", [&] { return in_->Type(); });
  }
  void Copy(const std::string& destination, bool overwrite) override {
    Call(*plan_, "Folder.Copy", [&] { in_->Copy(destination, overwrite); });
  }
  void Move(const std::string& destination) override {
    Call(*plan_, "Folder.Move", [&] { in_->Move(destination); });
  }
  void Delete(bool force) override {
    Call(*plan_, "Folder.Delete", [&] { in_->Delete(force); });
  }
  Ref<platform::TextStream> CreateTextFile(const std::string& name, bool overwrite,
                                           bool unicode) override {
    return WrapStream(Call(*plan_, "Folder.CreateTextFile",
                           [&] { return in_->CreateTextFile(name, overwrite, unicode); }),
                      plan_);
  }

 private:
  Ref<platform::Folder> in_;
  Plan plan_;
};

// Streams are where most numbers of a read or write loop come from: a loop that tests
// AtEndOfStream before each ReadLine takes two per line and one more for the final test.
class FaultyStream final : public platform::TextStream {
 public:
  FaultyStream(Ref<platform::TextStream> inner, Plan plan)
      : in_(std::move(inner)), plan_(std::move(plan)) {}
  // A fault in place leaves the inner stream open, because its Close is not reached. A fault after
  // the work reports a failure for a stream that is already closed.
  void Close() override {
    Call(*plan_, "Stream.Close", [&] { in_->Close(); });
  }
  bool AtEndOfLine() override {
    return Call(*plan_, "Stream.AtEndOfLine", [&] { return in_->AtEndOfLine(); });
  }
  bool AtEndOfStream() override {
    return Call(*plan_, "Stream.AtEndOfStream", [&] { return in_->AtEndOfStream(); });
  }
  std::string ReadLine() override {
    return Call(*plan_, "Stream.ReadLine", [&] { return in_->ReadLine(); });
  }
  std::string ReadAll() override {
    return Call(*plan_, "Stream.ReadAll", [&] { return in_->ReadAll(); });
  }
  // A fault in place writes nothing, while one after the work leaves the text with the inner
  // stream, so a caller that tries again may write it twice.
  void Write(const std::string& text) override {
    Call(*plan_, "Stream.Write", [&] { in_->Write(text); });
  }
  void WriteLine(const std::string& text) override {
    Call(*plan_, "Stream.WriteLine", [&] { in_->WriteLine(text); });
  }
  void WriteBlankLines(std::int32_t lines) override {
    Call(*plan_, "Stream.WriteBlankLines", [&] { in_->WriteBlankLines(lines); });
  }
  std::string Read(std::int32_t characters) override {
    return Call(*plan_, "Stream.Read", [&] { return in_->Read(characters); });
  }
  void Skip(std::int32_t characters) override {
    Call(*plan_, "Stream.Skip", [&] { in_->Skip(characters); });
  }
  void SkipLine() override {
    Call(*plan_, "Stream.SkipLine", [&] { in_->SkipLine(); });
  }
  std::int32_t Line() override {
    return Call(*plan_, "Stream.Line", [&] { return in_->Line(); });
  }
  std::int32_t Column() override {
    return Call(*plan_, "Stream.Column", [&] { return in_->Column(); });
  }

 private:
  Ref<platform::TextStream> in_;
  Plan plan_;
};

class FaultyFileSystem final : public platform::FileSystem {
 public:
  FaultyFileSystem(Ref<platform::FileSystem> inner, Plan plan)
      : in_(std::move(inner)), plan_(std::move(plan)) {}
  platform::PathSyntax Syntax() const override {
    return Call(*plan_, "FS.Syntax", [&] { return in_->Syntax(); });
  }
  bool FileExists(const std::string& path) override {
    return Call(*plan_, "FS.FileExists", [&] { return in_->FileExists(path); });
  }
  bool FolderExists(const std::string& path) override {
    return Call(*plan_, "FS.FolderExists", [&] { return in_->FolderExists(path); });
  }
  void CopyFile(const std::string& source, const std::string& destination,
                bool overwrite) override {
    Call(*plan_, "FS.CopyFile", [&] { in_->CopyFile(source, destination, overwrite); });
  }
  void MoveFile(const std::string& source, const std::string& destination) override {
    Call(*plan_, "FS.MoveFile", [&] { in_->MoveFile(source, destination); });
  }
  void DeleteFile(const std::string& path, bool force) override {
    Call(*plan_, "FS.DeleteFile", [&] { in_->DeleteFile(path, force); });
  }
  Ref<platform::File> GetFile(const std::string& path) override {
    return Wrap(Call(*plan_, "FS.GetFile", [&] { return in_->GetFile(path); }), plan_);
  }
  Ref<platform::Folder> GetFolder(const std::string& path) override {
    return Wrap(Call(*plan_, "FS.GetFolder", [&] { return in_->GetFolder(path); }), plan_);
  }
  Ref<platform::Folder> CreateFolder(const std::string& path) override {
    return Wrap(Call(*plan_, "FS.CreateFolder", [&] { return in_->CreateFolder(path); }), plan_);
  }
  // The inner component's own level request, so that a component that makes
  // a level without an exception is tested as it runs; a fault injected
  // here becomes its number, as the interface's default does for a throw.
  std::int32_t CreateFolderLevel(const std::string& path, FolderChain& chain) noexcept override {
    try {
      return Call(*plan_, "FS.CreateFolderLevel",
                  [&] { return in_->CreateFolderLevel(path, chain); });
    } catch (...) {
      return platform::CurrentFailure().Number();
    }
  }
  Ref<platform::TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode,
                                         bool create) override {
    auto stream =
        Call(*plan_, "FS.OpenTextFile", [&] { return in_->OpenTextFile(path, ioMode, create); });
    if (!stream) return nullptr;
    return std::make_shared<FaultyStream>(std::move(stream), plan_);
  }
  bool DriveExists(const std::string& driveName) override {
    return Call(*plan_, "FS.DriveExists", [&] { return in_->DriveExists(driveName); });
  }
  Ref<platform::Drive> GetDrive(const std::string& driveName) override {
    return Wrap(Call(*plan_, "FS.GetDrive", [&] { return in_->GetDrive(driveName); }), plan_);
  }
  Ref<platform::DriveCollection> Drives() override {
    auto drives = Call(*plan_, "FS.Drives", [&] { return in_->Drives(); });
    if (!drives) return nullptr;
    return std::make_shared<FaultyDriveCollection>(std::move(drives), plan_);
  }
  Ref<platform::TextStream> OpenTextFile(const std::string& path, std::int32_t ioMode, bool create,
                                         std::int32_t format) override {
    return Stream(Call(*plan_, "FS.OpenTextFile",
                       [&] { return in_->OpenTextFile(path, ioMode, create, format); }));
  }
  Ref<platform::TextStream> CreateTextFile(const std::string& path, bool overwrite,
                                           bool unicode) override {
    return Stream(Call(*plan_, "FS.CreateTextFile",
                       [&] { return in_->CreateTextFile(path, overwrite, unicode); }));
  }
  Ref<platform::TextStream> GetStandardStream(std::int32_t which) override {
    return Stream(
        Call(*plan_, "FS.GetStandardStream", [&] { return in_->GetStandardStream(which); }));
  }
  void DeleteFolder(const std::string& path, bool force) override {
    Call(*plan_, "FS.DeleteFolder", [&] { in_->DeleteFolder(path, force); });
  }
  void CopyFolder(const std::string& source, const std::string& destination,
                  bool overwrite) override {
    Call(*plan_, "FS.CopyFolder", [&] { in_->CopyFolder(source, destination, overwrite); });
  }
  void MoveFolder(const std::string& source, const std::string& destination) override {
    Call(*plan_, "FS.MoveFolder", [&] { in_->MoveFolder(source, destination); });
  }

  // The path texts, special folders and file versions, each the inner
  // component's own.
  std::string BuildPath(const std::string& path, const std::string& name) override {
    // Path functions are counted too, even where they only work on text, so code that builds a
    // path before opening a file takes a number for each step.
    return Call(*plan_, "FS.BuildPath", [&] { return in_->BuildPath(path, name); });
  }
  std::string GetAbsolutePathName(const std::string& path) override {
    return Call(*plan_, "FS.GetAbsolutePathName", [&] { return in_->GetAbsolutePathName(path); });
  }
  std::string GetBaseName(const std::string& path) override {
    return Call(*plan_, "FS.GetBaseName", [&] { return in_->GetBaseName(path); });
  }
  std::string GetExtensionName(const std::string& path) override {
    return Call(*plan_, "FS.GetExtensionName", [&] { return in_->GetExtensionName(path); });
  }
  std::string GetFileName(const std::string& path) override {
    return Call(*plan_, "FS.GetFileName", [&] { return in_->GetFileName(path); });
  }
  std::string GetParentFolderName(const std::string& path) override {
    return Call(*plan_, "FS.GetParentFolderName", [&] { return in_->GetParentFolderName(path); });
  }
  std::string GetDriveName(const std::string& path) override {
    return Call(*plan_, "FS.GetDriveName", [&] { return in_->GetDriveName(path); });
  }
  std::string GetTempName() override {
    return Call(*plan_, "FS.GetTempName", [&] { return in_->GetTempName(); });
  }
  Ref<platform::Folder> GetSpecialFolder(std::int32_t folder) override {
    return Wrap(Call(*plan_, "FS.GetSpecialFolder", [&] { return in_->GetSpecialFolder(folder); }),
                plan_);
  }
  std::string GetFileVersion(const std::string& path) override {
    return Call(*plan_, "FS.GetFileVersion", [&] { return in_->GetFileVersion(path); });
  }

 private:
  // Does the work of WrapStream with the plan taken from this object. Null stays null, so a
  // missing stream can still be recognised.
  Ref<platform::TextStream> Stream(Ref<platform::TextStream> stream) {
    if (!stream) return nullptr;
    return std::make_shared<FaultyStream>(std::move(stream), plan_);
  }

  Ref<platform::FileSystem> in_;
  Plan plan_;
};

Ref<platform::TextStream> WrapStream(Ref<platform::TextStream> inner, const Plan& plan) {
  if (!inner) return nullptr;
  return std::make_shared<FaultyStream>(std::move(inner), plan);
}

// Null goes through unwrapped here and in the overloads below, so a caller's test for null keeps
// working and no decorator made here holds an empty in_. The plan pointer is copied into the
// wrapper, which thereby becomes one of its owners.
Ref<platform::File> Wrap(Ref<platform::File> inner, const Plan& plan) {
  if (!inner) return nullptr;
  return std::make_shared<FaultyFile>(std::move(inner), plan);
}

Ref<platform::Folder> Wrap(Ref<platform::Folder> inner, const Plan& plan) {
  if (!inner) return nullptr;
  return std::make_shared<FaultyFolder>(std::move(inner), plan);
}

Ref<platform::Drive> Wrap(Ref<platform::Drive> inner, const Plan& plan) {
  if (!inner) return nullptr;
  return std::make_shared<FaultyDrive>(std::move(inner), plan);
}

}  // namespace

// Builds only the outer decorator; the rest appear as objects are handed out. Neither argument may
// be null, since both are dereferenced without a test when a member is called. The caller keeps
// its own copy of the plan in order to arm it and read the trace.
platform::Ref<platform::FileSystem> InjectFaults(platform::Ref<platform::FileSystem> inner,
                                                 std::shared_ptr<FaultPlan> plan) {
  return std::make_shared<FaultyFileSystem>(std::move(inner), std::move(plan));
}

platform::CurrentDirectoryHook CountedCurrentDirectory(std::shared_ptr<FaultPlan> plan,
                                                       std::string directory) {
  // The hook owns the directory text and a share of the plan, so it may outlive the caller's
  // variables. Given the plan that InjectFaults received, its reads fall into the same numbering
  // as the file-system calls.
  return [plan = std::move(plan), directory = std::move(directory)] {
    // The inner lambda returns a copy, so the captured text is still there for the next read.
    return Call(*plan, "CurrentDirectory", [&] { return directory; });
  };
}

}  // namespace zk_test
