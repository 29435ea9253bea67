/// \file
/// The conformance suite of file-system components: the replies, failure
/// numbers and data-safety rules that every component has, whatever system
/// it runs on. Written once (Conformance.cpp) as a value-parameterised
/// GoogleTest suite; each component instantiates it with a Setup:
///
///   INSTANTIATE_TEST_SUITE_P(Posix, ComponentConformance,
///                            ::testing::Values(PosixSetup()), zk_test::SetupName);
///
/// The cases of folders as trees (DeleteFolder, CopyFolder, MoveFolder, a
/// folder's Size) are a suite of their own, run with the serial walk and
/// with a walk of four threads that hands every folder out:
///
///   INSTANTIATE_TEST_SUITE_P(Posix, TreeConformance,
///                            ::testing::Values(zk_test::WithTreeWorkers(PosixSetup(), 1),
///                                              zk_test::WithTreeWorkers(PosixSetup(), 4)),
///                            zk_test::SetupName);
///
/// The suite makes files and folders only through the component itself
/// (OpenTextFile, CreateFolder) and through the Scratch the setup provides,
/// and builds paths with the component's separator, so it needs no call of
/// the host system and runs wherever the component does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/api/FileSystem.h"
#include "testsupport/Failures.h"

namespace zk_test {

/// A fresh, empty folder of one test, and what the component itself cannot
/// do to a file.
class Scratch {
 public:
  virtual ~Scratch() = default;
  /// The folder's absolute path in the component's syntax, without a
  /// trailing separator.
  virtual std::string Root() const = 0;
  /// Takes the write permission of the file at `path` away (the component's
  /// read-only), or gives it back.
  virtual void SetReadOnly(const std::string& path, bool readOnly) = 0;
  /// Makes the file at `path` `bytes` long without writing them (a sparse
  /// file where the system has them).
  virtual void SetSize(const std::string& path, std::int64_t bytes) = 0;
  /// A path of the system that names a device, not a file ("" where the
  /// component has none): no text file for any component.
  virtual std::string DevicePath() const { return ""; }
  /// Makes a symbolic link at `link` that leads to the absolute path
  /// `target` (a folder when `folder` is true), the caller's own. Only where
  /// the component has links (Traits::links).
  virtual void MakeLink(const std::string& link, const std::string& target, bool folder) {
    static_cast<void>(link), static_cast<void>(target), static_cast<void>(folder);
    ADD_FAILURE() << "this component has no links";
  }
  /// Makes the empty folder `folder` the root of a file system of its own (a
  /// mount) for the rest of the test: "" where it did, else why it cannot
  /// here.
  virtual std::string MountOther(const std::string& folder) {
    static_cast<void>(folder);
    return "no mounts in this component's tests";
  }
};

/// The rules that legitimately differ between systems.
struct Traits {
  /// Names that differ only in case name different files.
  bool caseSensitive = true;
  /// "*.*" matches names without a dot too, as on Windows.
  bool starDotStarMatchesAll = false;
  /// A wildcard matches a leading dot only when the pattern starts with one
  /// (names starting with a dot are hidden, as on POSIX systems); on Windows
  /// a hidden file is one with the hidden attribute, and "*" matches ".x".
  bool leadingDotHidden = true;
  /// Names are bytes: a name that is no valid UTF-8 (the byte 0xFF) is a
  /// name like any other, and '?' matches such a byte as one character. On
  /// Windows names are UTF-16, which no such byte converts to.
  bool namesAreBytes = true;
  /// How many '?' a character beyond U+FFFF takes: one where a character is
  /// a UTF-8 sequence, two where names are UTF-16 and '?' takes one unit of
  /// a surrogate pair, as the system's matching on Windows does.
  int questionMarksPerAstralCharacter = 1;
  /// '?' takes one character that is no dot, or none before a dot or at the
  /// end of the name, as the DOS rules of the wildcards on Windows have it:
  /// "??.txt" takes "a.txt". Elsewhere '?' takes exactly one character.
  bool dosQuestionMarks = false;
  /// Names are taken as Windows takes them: each component loses its
  /// trailing dots and blanks ("name " is "name"), and a reserved device
  /// name ("NUL", "CON", "aux.txt", "COM1.txt") or a colon ("a.txt:stream")
  /// is refused with 52 by every member. Elsewhere they are ordinary names.
  bool windowsNames = false;
  /// Drives have letters ("C:"), as on Windows; elsewhere a drive is named
  /// by the path of its root.
  bool driveLetters = false;
  /// The system has symbolic links (Scratch::MakeLink): the tests and
  /// lookups follow them, DeleteFile and MoveFile act on the link itself,
  /// a copy takes its target's bytes. The in-memory component has none.
  bool links = true;
  /// The default text format of a stream is UTF-8, bytes as they are: text
  /// that is no ASCII reads back as it was written, and bytes that are no
  /// UTF-8 are read as they are. Where the default is a code page of 8-bit
  /// characters (the ANSI code page on Windows), the cases with such text
  /// are left out.
  bool defaultTextIsUtf8 = true;
  /// GetStandardStream gives the process's standard streams; a component
  /// over no process (in memory) fails with 5 for every number.
  bool standardStreams = true;
  /// The component has folders as trees: DeleteFolder, CopyFolder,
  /// MoveFolder and the tree members of its File, Folder and SubFolders
  /// objects (elsewhere they fail with 5, and the suite passes them over).
  bool trees = false;
  /// GetSpecialFolder has the Windows folder (0) and the system folder (1),
  /// as on Windows; elsewhere they fail with 5.
  bool systemFolders = false;
  /// GetSpecialFolder has the temporary folder (2); a component over no
  /// system fails with 5.
  bool temporaryFolder = true;
};

struct Setup {
  std::string name;  // the instantiation's name: letters and digits only
  std::function<platform::Ref<platform::FileSystem>()> make;
  std::function<std::unique_ptr<Scratch>(const platform::Ref<platform::FileSystem>&)> scratch;
  Traits traits;
  /// The threads of a tree's walk in TreeConformance (1: the serial walk),
  /// handing every folder out from the first entry on; `make` must give a
  /// platform::core::Component.
  unsigned treeWorkers = 1;
};

/// `setup` for TreeConformance with `workers` threads, its name told apart.
Setup WithTreeWorkers(Setup setup, unsigned workers);

inline std::string SetupName(const ::testing::TestParamInfo<Setup>& info) {
  return info.param.name;
}
inline void PrintTo(const Setup& s, std::ostream* os) { *os << s.name; }

class ComponentConformance : public ::testing::TestWithParam<Setup> {
 protected:
  void SetUp() override;

  /// The path of `name` (with "/" between its parts) inside the scratch
  /// folder, in the component's syntax.
  std::string P(const std::string& name) const;
  /// `text` with every "/" turned into the component's separator.
  std::string Sep(std::string text) const;
  /// Makes or replaces the file `name` with `bytes`, through the component.
  void Put(const std::string& name, const std::string& bytes) const;
  /// The bytes of the file `name`, read through the component.
  std::string Get(const std::string& name) const;
  void MakeTestFolder(const std::string& name) const;
  /// The names of the files and folders in the scratch folder (or in one of
  /// its folders), sorted, as the component lists them.
  std::vector<std::string> Entries(const std::string& folder = "") const;
  bool Exists(const std::string& name) const;
  platform::Ref<platform::TextStream> Open(const std::string& name, int mode,
                                           bool create = false) const;
  /// Every line of a file of `bytes`, read with ReadLine until AtEndOfStream;
  /// one more ReadLine must fail with 62.
  std::vector<std::string> ReadLines(const std::string& bytes) const;
  /// Every file ("path=bytes") and folder ("path/") below the folder
  /// `name`, with "/" between the parts of a path, sorted, as the component
  /// lists them.
  std::vector<std::string> Tree(const std::string& name) const;
  /// Makes the folder `name` holding a.txt, sub/b.txt, sub/deeper/c.txt and
  /// the empty folder empty/.
  void MakeTree(const std::string& name) const;

  platform::Ref<platform::FileSystem> fs_;
  std::unique_ptr<Scratch> scratch_;
  std::string dir_;  // the scratch folder
  char sep_ = '/';
  Traits traits_;
};

/// The cases of folders as trees, with the walk's threads of the setup.
class TreeConformance : public ComponentConformance {
 protected:
  void SetUp() override;
};

}  // namespace zk_test
