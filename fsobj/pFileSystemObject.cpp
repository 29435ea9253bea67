#include "fsobj/pFileSystemObject.h"

#include <utility>

#include "fsobj/internal/Guard.h"
#include "fsobj/internal/PathText.h"
#include "platform/host/CurrentDirectory.h"
#include "platform/host/EventPump.h"
#include "platform/registry/ObjectFactory.h"

namespace {

using fsobj::detail::NoResult;

// InitLog gives this to each new log, where it heads the error texts, as in
// pFileSystemObject.GetFile[FS.GetFile] followed by the description.
constexpr const char* kClassName = "pFileSystemObject";

// Records the outcome of a facade operation in the facade's log.
struct LogRecorder {
  // Held by reference, so the log must outlive the operation that records into it.
  KolLog& log;
  const char* subName;
  // Clearing on success makes LastErr describe the latest operation, not the latest failure: a
  // GetFile that fails followed by a FileExists that completes leaves it empty.
  void Completed() noexcept { log.ClearErr(); }
  void Failed(const std::string& step, const platform::Failure& f) noexcept {
    // SetSubErrInf does not fail; only the SubName copy could.
    fsobj::detail::IgnoreFailure([&] { log.SetSubErrInf(subName, step, f); });
  }
};

// Runs a facade operation under the guard, its outcome recorded in `log`
// for `subName`.
template <class Result, class Body>
Result Guard(KolLog& log, const char* subName, Result result, Body&& body) noexcept {
  // The result passed in is what the caller receives if the body fails before assigning it, so
  // each operation starts from its neutral value: false, an empty text or a null pointer.
  return fsobj::detail::Guarded(LogRecorder{log, subName}, std::move(result),
                                std::forward<Body>(body));
}

// The steps that hand out a wrapper: `newStep` makes the wrapper into
// `result`, `fsStep` fills its Obj with what `obtain` gets from the
// component. A failure of the component thus leaves the wrapper without an
// object.
template <class Wrapper, class Obtain>
void MakeWrapper(std::string& step, std::shared_ptr<Wrapper>& result, const char* newStep,
                 const char* fsStep, Obtain&& obtain) {
  // The step is set before the work it names, because a failure is reported under the step current
  // at that moment. It also tells two outcomes apart: a failure in "New pFile" leaves the result
  // null, while one in "FS.GetFile" leaves a wrapper whose IsObjReady is False.
  step = newStep;
  result = std::make_shared<Wrapper>();
  step = fsStep;
  // If obtain throws, this assignment never happens and Obj keeps its initial empty state.
  result->Obj = obtain();
}

// Checks the reference on its way into moFS, so an empty one ends construction before a log is
// made.
platform::Ref<platform::FileSystem> Required(platform::Ref<platform::FileSystem> fs) {
  if (!fs) platform::Raise(platform::err::kObjectNotSet);
  return fs;
}

}  // namespace

// Delegates, so the component made here passes the same check and log setup as one supplied by the
// caller.
pFileSystemObject::pFileSystemObject()
    : pFileSystemObject(platform::CreateObject(platform::kFileSystemObjectName)) {}

pFileSystemObject::pFileSystemObject(platform::Ref<platform::FileSystem> fs)
    : moFS(Required(std::move(fs))) {
  // Gives moKolLog its first log; without it the first operation would dereference a null pointer.
  InitLog("", "");
}

pFileSystemObject::~pFileSystemObject() {
  // Members are destroyed in reverse order of declaration, which would release the log before the
  // component. The explicit resets turn that order round.
  moFS.reset();
  moKolLog.reset();
}

void pFileSystemObject::InitLog(const std::string& LogDir, const std::string& LogFileTitle) {
  // The new log is built and initialised apart from the current one. If Init throws, moKolLog
  // still holds the old log with its LastErr; only the final move discards it.
  auto log = std::make_unique<KolLog>();
  log->Init(kClassName, LogDir, LogFileTitle);
  moKolLog = std::move(log);
}

// Stays outside Guard, like the three reads after it: a completed guarded operation clears the
// error, so reading the text would erase it.
std::string pFileSystemObject::LastErr() const { return moKolLog->LastErr(); }

platform::SystemCause pFileSystemObject::LastErrCause() const { return moKolLog->LastErrCause(); }

std::string pFileSystemObject::LogDir() const { return moKolLog->LogDir(); }

std::string pFileSystemObject::GetFuncDemo(const std::string& FuncName,
                                           const std::string& FuncPara) const {
  return moKolLog->GetFuncDemo(FuncName, FuncPara);
}

std::string pFileSystemObject::GetSubDemo(const std::string& SubName,
                                          const std::string& SubPara) const {
  return moKolLog->GetSubDemo(SubName, SubPara);
}

void pFileSystemObject::MoveFile(const std::string& Source, const std::string& Destination) {
  // NoResult stands in where there is nothing to return, so the outcome shows only in LastErr. The
  // body ignores both parameters: with a single component call it has no steps to name.
  Guard(*moKolLog, "MoveFile", NoResult{},
        [&](std::string&, auto&) { moFS->MoveFile(Source, Destination); });
}

void pFileSystemObject::DeleteFile(const std::string& FileSpec, bool Force) {
  Guard(*moKolLog, "DeleteFile", NoResult{},
        [&](std::string&, auto&) { moFS->DeleteFile(FileSpec, Force); });
}

std::shared_ptr<pTextStream> pFileSystemObject::OpenTextFile(const std::string& FileName,
                                                             std::int32_t IOMode, bool Create,
                                                             std::int32_t Format) {
  return Guard(*moKolLog, "OpenTextFile", std::shared_ptr<pTextStream>(),
               [&](std::string& step, std::shared_ptr<pTextStream>& result) {
                 MakeWrapper(step, result, "New pTextStream", "FS.OpenTextFile",
                             [&] { return moFS->OpenTextFile(FileName, IOMode, Create, Format); });
               });
}

std::shared_ptr<pTextStream> pFileSystemObject::CreateTextFile(const std::string& FileName,
                                                               bool Overwrite, bool Unicode) {
  return Guard(*moKolLog, "CreateTextFile", std::shared_ptr<pTextStream>(),
               [&](std::string& step, std::shared_ptr<pTextStream>& result) {
                 MakeWrapper(step, result, "New pTextStream", "FS.CreateTextFile",
                             [&] { return moFS->CreateTextFile(FileName, Overwrite, Unicode); });
               });
}

std::shared_ptr<pTextStream> pFileSystemObject::GetStandardStream(std::int32_t StandardStreamType) {
  return Guard(*moKolLog, "GetStandardStream", std::shared_ptr<pTextStream>(),
               [&](std::string& step, std::shared_ptr<pTextStream>& result) {
                 MakeWrapper(step, result, "New pTextStream", "FS.GetStandardStream",
                             [&] { return moFS->GetStandardStream(StandardStreamType); });
               });
}

std::shared_ptr<pFile> pFileSystemObject::GetFile(const std::string& FilePath) {
  return Guard(*moKolLog, "GetFile", std::shared_ptr<pFile>(),
               [&](std::string& step, std::shared_ptr<pFile>& result) {
                 MakeWrapper(step, result, "New pFile", "FS.GetFile",
                             [&] { return moFS->GetFile(FilePath); });
               });
}

std::shared_ptr<pFolder> pFileSystemObject::GetFolder(const std::string& FolderPath) {
  return Guard(*moKolLog, "GetFolder", std::shared_ptr<pFolder>(),
               [&](std::string& step, std::shared_ptr<pFolder>& result) {
                 MakeWrapper(step, result, "New pFolder", "FS.GetFolder",
                             [&] { return moFS->GetFolder(FolderPath); });
               });
}

bool pFileSystemObject::FolderExists(const std::string& FolderSpec) {
  // False stands both for a missing folder and for a failed query; LastErr is empty only in the
  // first case.
  return Guard(*moKolLog, "FolderExists", false,
               [&](std::string&, bool& result) { result = moFS->FolderExists(FolderSpec); });
}

bool pFileSystemObject::FileExists(const std::string& FileSpec) {
  return Guard(*moKolLog, "FileExists", false,
               [&](std::string&, bool& result) { result = moFS->FileExists(FileSpec); });
}

std::shared_ptr<pFolder> pFileSystemObject::CreateFolder(const std::string& Path) {
  return Guard(*moKolLog, "CreateFolder", std::shared_ptr<pFolder>(),
               [&](std::string& step, std::shared_ptr<pFolder>& result) {
                 step = "mGEMkDir(" + Path + ")";
                 platform::SystemCause cause;
                 std::string r = mGEMkDir(Path, cause);
                 if (r != "OK") {
                   platform::Raise(platform::err::kProgram, std::move(r), std::move(cause));
                 }
                 MakeWrapper(step, result, "New pFolder", "FS.GetFolder",
                             [&] { return moFS->GetFolder(Path); });
               });
}

void pFileSystemObject::CopyFile(const std::string& Source, const std::string& Destination,
                                 bool OverWriteFiles) {
  Guard(*moKolLog, "CopyFile", NoResult{},
        [&](std::string&, auto&) { moFS->CopyFile(Source, Destination, OverWriteFiles); });
}

bool pFileSystemObject::DriveExists(const std::string& DriveSpec) {
  return Guard(*moKolLog, "DriveExists", false,
               [&](std::string&, bool& result) { result = moFS->DriveExists(DriveSpec); });
}

std::shared_ptr<pDrive> pFileSystemObject::GetDrive(const std::string& DriveSpec) {
  return Guard(*moKolLog, "GetDrive", std::shared_ptr<pDrive>(),
               [&](std::string& step, std::shared_ptr<pDrive>& result) {
                 MakeWrapper(step, result, "New pDrive", "FS.GetDrive",
                             [&] { return moFS->GetDrive(DriveSpec); });
               });
}

platform::Ref<platform::DriveCollection> pFileSystemObject::Drives() {
  // Hands out the component's own collection with no wrapper around it, so a failure shows as an
  // empty reference.
  return Guard(*moKolLog, "Drives", platform::Ref<platform::DriveCollection>(),
               [&](std::string&, platform::Ref<platform::DriveCollection>& result) {
                 result = moFS->Drives();
               });
}

void pFileSystemObject::DeleteFolder(const std::string& FolderSpec, bool Force) {
  Guard(*moKolLog, "DeleteFolder", NoResult{},
        [&](std::string&, auto&) { moFS->DeleteFolder(FolderSpec, Force); });
}

void pFileSystemObject::CopyFolder(const std::string& Source, const std::string& Destination,
                                   bool OverWriteFiles) {
  // Both paths and the flag pass through as given; wildcards, merging and refusals are decided by
  // the component.
  Guard(*moKolLog, "CopyFolder", NoResult{},
        [&](std::string&, auto&) { moFS->CopyFolder(Source, Destination, OverWriteFiles); });
}

void pFileSystemObject::MoveFolder(const std::string& Source, const std::string& Destination) {
  Guard(*moKolLog, "MoveFolder", NoResult{},
        [&](std::string&, auto&) { moFS->MoveFolder(Source, Destination); });
}

std::string pFileSystemObject::BuildPath(const std::string& Path, const std::string& Name) {
  return Guard(*moKolLog, "BuildPath", std::string(),
               [&](std::string&, std::string& result) { result = moFS->BuildPath(Path, Name); });
}

std::string pFileSystemObject::GetAbsolutePathName(const std::string& Path) {
  return Guard(
      *moKolLog, "GetAbsolutePathName", std::string(),
      [&](std::string&, std::string& result) { result = moFS->GetAbsolutePathName(Path); });
}

std::string pFileSystemObject::GetBaseName(const std::string& Path) {
  return Guard(*moKolLog, "GetBaseName", std::string(),
               [&](std::string&, std::string& result) { result = moFS->GetBaseName(Path); });
}

std::string pFileSystemObject::GetExtensionName(const std::string& Path) {
  return Guard(*moKolLog, "GetExtensionName", std::string(),
               [&](std::string&, std::string& result) { result = moFS->GetExtensionName(Path); });
}

std::string pFileSystemObject::GetFileName(const std::string& Path) {
  return Guard(*moKolLog, "GetFileName", std::string(),
               [&](std::string&, std::string& result) { result = moFS->GetFileName(Path); });
}

std::string pFileSystemObject::GetParentFolderName(const std::string& Path) {
  return Guard(
      *moKolLog, "GetParentFolderName", std::string(),
      [&](std::string&, std::string& result) { result = moFS->GetParentFolderName(Path); });
}

std::string pFileSystemObject::GetDriveName(const std::string& Path) {
  // An empty text can be a proper answer as well as the sign of a failure, so a caller that must
  // tell them apart reads LastErr.
  return Guard(*moKolLog, "GetDriveName", std::string(),
               [&](std::string&, std::string& result) { result = moFS->GetDriveName(Path); });
}

std::string pFileSystemObject::GetTempName() {
  return Guard(*moKolLog, "GetTempName", std::string(),
               [&](std::string&, std::string& result) { result = moFS->GetTempName(); });
}

std::shared_ptr<pFolder> pFileSystemObject::GetSpecialFolder(std::int32_t SpecialFolder) {
  // The wrapper is made before the component judges the number, so an unknown folder yields an
  // empty wrapper with the step "FS.GetSpecialFolder" in LastErr.
  return Guard(*moKolLog, "GetSpecialFolder", std::shared_ptr<pFolder>(),
               [&](std::string& step, std::shared_ptr<pFolder>& result) {
                 MakeWrapper(step, result, "New pFolder", "FS.GetSpecialFolder",
                             [&] { return moFS->GetSpecialFolder(SpecialFolder); });
               });
}

std::string pFileSystemObject::GetFileVersion(const std::string& FileName) {
  // A file without a version and a missing file both give an empty text; only the missing one
  // leaves an error (53) in LastErr.
  return Guard(*moKolLog, "GetFileVersion", std::string(),
               [&](std::string&, std::string& result) { result = moFS->GetFileVersion(FileName); });
}

std::string pFileSystemObject::mGEMkDir(const std::string& path, platform::SystemCause& cause) {
  platform::PathSyntax syntax{};
  fsobj::detail::ChainStart chain;
  std::string failure;
  fsobj::detail::DescriptionRecorder recorder{failure, &cause};
  const bool ready = fsobj::detail::Guarded<bool>(recorder, [&] {
    syntax = moFS->Syntax();
    chain = fsobj::detail::PrepareChain(path, syntax, [] { return platform::CurrentDirectory(); });
    return true;
  });
  if (!ready) return failure;
  // Every failure of a level is ignored: whether the chain stands is decided
  // by the caller's request for the folder afterwards. The component reports
  // a level's failure (58 for each level that exists) without throwing,
  // and keeps what it made for the next level through `made`.
  platform::FileSystem::FolderChain made;
  for (std::string level = std::move(chain.first); !level.empty();
       level = fsobj::detail::NextLevel(chain.completed, level, syntax)) {
    // Each step on its own: a failing yield still leaves its level asked for.
    fsobj::detail::IgnoreFailure([] { platform::DoEvents(); });
    static_cast<void>(moFS->CreateFolderLevel(level, made));
  }
  return "OK";
}
