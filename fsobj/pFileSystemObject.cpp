#include "fsobj/pFileSystemObject.h"

#include <utility>

#include "fsobj/Guard.h"
#include "fsobj/PathText.h"
#include "platform/Host.h"
#include "platform/ObjectFactory.h"

namespace {

constexpr const char* kClassName = "pFileSystemObject";

// Records the outcome of a facade operation in the facade's log.
struct LogRecorder {
  KolLog& log;
  const char* subName;
  void Completed() noexcept { log.ClearErr(); }
  void Failed(const std::string& step, const platform::Failure& f) noexcept {
    try {
      log.SetSubErrInf(subName, step, f);
    } catch (...) {
      // SetSubErrInf does not fail; only the SubName copy could.
    }
  }
};

platform::Ref<platform::FileSystem> Required(platform::Ref<platform::FileSystem> fs) {
  if (!fs) platform::Raise(platform::err::kObjectNotSet);
  return fs;
}

}  // namespace

template <class Result, class Body>
Result pFileSystemObject::Guard(const char* subName, Result result, Body&& body) noexcept {
  return fsobj::detail::Guarded(LogRecorder{*moKolLog, subName}, std::move(result),
                                std::forward<Body>(body));
}

pFileSystemObject::pFileSystemObject()
    : pFileSystemObject(platform::CreateObject(platform::kFileSystemObjectName)) {}

pFileSystemObject::pFileSystemObject(platform::Ref<platform::FileSystem> fs)
    : moFS(Required(std::move(fs))) {
  InitLog("", "");
}

pFileSystemObject::~pFileSystemObject() {
  moFS.reset();
  moKolLog.reset();
}

void pFileSystemObject::InitLog(const std::string& LogDir, const std::string& LogFileTitle) {
  auto log = std::make_unique<KolLog>();
  log->Init(kClassName, LogDir, LogFileTitle);
  moKolLog = std::move(log);
}

std::string pFileSystemObject::LastErr() const { return moKolLog->LastErr(); }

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
  Guard("MoveFile", fsobj::detail::NoResult{},
        [&](std::string&, auto&) { moFS->MoveFile(Source, Destination); });
}

void pFileSystemObject::DeleteFile(const std::string& FileSpec, bool Force) {
  Guard("DeleteFile", fsobj::detail::NoResult{},
        [&](std::string&, auto&) { moFS->DeleteFile(FileSpec, Force); });
}

std::shared_ptr<pTextStream> pFileSystemObject::OpenTextFile(const std::string& FileName,
                                                             std::int32_t IOMode, bool Create) {
  return Guard("OpenTextFile", std::shared_ptr<pTextStream>(),
               [&](std::string& step, std::shared_ptr<pTextStream>& result) {
                 step = "New pTextStream";
                 result = std::make_shared<pTextStream>();
                 step = "FS.OpenTextFile";
                 result->Obj = moFS->OpenTextFile(FileName, IOMode, Create);
               });
}

std::shared_ptr<pFile> pFileSystemObject::GetFile(const std::string& FilePath) {
  return Guard("GetFile", std::shared_ptr<pFile>(),
               [&](std::string& step, std::shared_ptr<pFile>& result) {
                 step = "New pFile";
                 result = std::make_shared<pFile>();
                 step = "FS.GetFile";
                 result->Obj = moFS->GetFile(FilePath);
               });
}

std::shared_ptr<pFolder> pFileSystemObject::GetFolder(const std::string& FolderPath) {
  return Guard("GetFolder", std::shared_ptr<pFolder>(),
               [&](std::string& step, std::shared_ptr<pFolder>& result) {
                 step = "New pFolder";
                 result = std::make_shared<pFolder>();
                 step = "FS.GetFolder";
                 result->Obj = moFS->GetFolder(FolderPath);
               });
}

bool pFileSystemObject::FolderExists(const std::string& FolderSpec) {
  return Guard("FolderExists", false,
               [&](std::string&, bool& result) { result = moFS->FolderExists(FolderSpec); });
}

bool pFileSystemObject::FileExists(const std::string& FileSpec) {
  return Guard("FileExists", false,
               [&](std::string&, bool& result) { result = moFS->FileExists(FileSpec); });
}

std::shared_ptr<pFolder> pFileSystemObject::CreateFolder(const std::string& Path) {
  return Guard("CreateFolder", std::shared_ptr<pFolder>(),
               [&](std::string& step, std::shared_ptr<pFolder>& result) {
                 step = "mGEMkDir(" + Path + ")";
                 std::string r = mGEMkDir(Path);
                 if (r != "OK") platform::Raise(platform::err::kProgram, std::move(r));
                 step = "New pFolder";
                 result = std::make_shared<pFolder>();
                 step = "FS.GetFolder";
                 result->Obj = moFS->GetFolder(Path);
               });
}

void pFileSystemObject::CopyFile(const std::string& Source, const std::string& Destination,
                                 bool OverWriteFiles) {
  Guard("CopyFile", fsobj::detail::NoResult{},
        [&](std::string&, auto&) { moFS->CopyFile(Source, Destination, OverWriteFiles); });
}

std::string pFileSystemObject::mGEMkDir(const std::string& path) {
  platform::PathSyntax syntax;
  fsobj::detail::ChainStart chain;
  try {
    syntax = moFS->Syntax();
    chain = fsobj::detail::PrepareChain(path, syntax, [] { return platform::CurrentDirectory(); });
  } catch (...) {
    return platform::CurrentFailure().Description();
  }
  // Every failure of a level is ignored: whether the chain stands is decided
  // by the caller's request for the folder afterwards.
  for (std::string level = std::move(chain.first); !level.empty();
       level = fsobj::detail::NextLevel(chain.completed, level, syntax)) {
    // Each step on its own: a failing yield still leaves its level asked for.
    try {
      platform::DoEvents();
    } catch (...) {
    }
    try {
      moFS->CreateFolder(level);
    } catch (...) {
    }
  }
  return "OK";
}
