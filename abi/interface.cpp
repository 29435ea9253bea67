// The types of the installed headers, as a program built against them sees
// them. scripts/abi.sh compiles this file against an installation and
// describes it with abidw (abi/interface.abi): the one function below takes
// every class, struct and enumeration of the installed headers by a plain
// pointer, so that the description holds each one in full, the virtual
// tables of the interfaces that programs implement (FileSystem, Entry,
// File, Folder, TextStream, Collection, Drive, DriveCollection) included. The
// libraries' own descriptions (abi/libzk_*.abi) hold what each library
// exports.
//
// Every type that a top-level declaration of an installed header defines
// must be named here; scripts/abi.sh fails and names the header when one is
// not.
#include <zelkarin/errlog/KolLog.h>
#include <zelkarin/errlog/VisibleText.h>
#include <zelkarin/fsobj/pDrive.h>
#include <zelkarin/fsobj/pEntry.h>
#include <zelkarin/fsobj/pFile.h>
#include <zelkarin/fsobj/pFileSystemObject.h>
#include <zelkarin/fsobj/pFolder.h>
#include <zelkarin/fsobj/pTextStream.h>
#include <zelkarin/platform/api/Failure.h>
#include <zelkarin/platform/api/FileSystem.h>
#include <zelkarin/platform/host/AppInfo.h>
#include <zelkarin/platform/host/AppendToFile.h>
#include <zelkarin/platform/host/Clock.h>
#include <zelkarin/platform/host/CurrentDirectory.h>
#include <zelkarin/platform/host/EventPump.h>
#include <zelkarin/platform/host/LogFileText.h>
#include <zelkarin/platform/registry/ObjectFactory.h>

extern "C" __attribute__((visibility("default"))) void zk_interface(
    // platform/
    platform::Failure*, platform::FileSystem*, platform::Entry*, platform::File*, platform::Folder*,
    platform::TextStream*, platform::Collection<platform::File>* files,
    platform::Collection<platform::Folder>* folders, platform::PathSyntax*, platform::LocalTime*,
    platform::Drive*, platform::DriveCollection* drives, platform::err::Number*,
    platform::SystemCause*, platform::FileSystem::FolderChain*,
    // errlog/
    KolLog*,
    // fsobj/
    pFileSystemObject*, pEntry<platform::File>*, pEntry<platform::Folder>*, pFile*, pFolder*,
    pTextStream*, pDrive*) {
  // A class template is described in full only where it is made: walking
  // the collections makes them, as a program that lists a folder does.
  for (const auto& file : *files) (void)file;
  for (const auto& folder : *folders) (void)folder;
  for (const auto& drive : *drives) (void)drive;
}
