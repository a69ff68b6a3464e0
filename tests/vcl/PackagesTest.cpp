// Packages: required packages load and initialise first, unloading finalises in reverse,
// references are counted, and every failure names the file and where it was looked for.
#include "vcl/Packages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "edita/InstallDirs.h"
#include "packages/TestPackageLog.h"
#include "vcl/Exceptions.h"

namespace {

// A function-local static is built on its first use, so the log exists whenever a package writes
// its first line, even if that happens during static initialisation.
std::vector<std::string>& PackageLog() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace

// C linkage keeps the symbol's name unmangled. The line is copied into a std::string because the
// tests read the "finalize" entries after UnloadPackage, when a literal inside the package may no
// longer be mapped.
extern "C" void TestPackageLog(const char* line) { PackageLog().emplace_back(line); }

namespace {

using namespace Vcl;
using TLog = std::vector<std::string>;

// Expected file names are built by appending "/TestPkgA.so" and the like to this, and error
// messages must repeat it exactly as given here.
const std::string kFolder = EDITA_TEST_PACKAGE_DIR;

// The loaded packages, the search path, the log and the environment belong to the whole process,
// so this fixture resets them around each test. A test changes the search path by calling
// SetPackagePath again.
class TPackagesTest : public testing::Test {
 protected:
  void SetUp() override {
    PackageLog().clear();
    SetPackagePath({kFolder});
  }
  void TearDown() override {
    // A failed test must not leave packages behind for the next one.
    for (std::vector<HMODULE> loaded = LoadedPackages(); !loaded.empty(); loaded = LoadedPackages())
      UnloadPackage(loaded.back());
    // FScratch stays empty unless the test called Scratch, so there is a folder to remove only in
    // that case.
    if (!FScratch.empty()) std::filesystem::remove_all(FScratch);
    if (FSavedEnvironment) setenv("EDITA_PACKAGE_PATH", FSavedEnvironment->c_str(), 1);
    else unsetenv("EDITA_PACKAGE_PATH");
  }

  // EDITA_PACKAGE_PATH for this test (unset for nullptr), put back afterwards.
  void SetEnvironmentPath(const char* folders) {
    // Only the first call in a test saves the value. A later call, as in a loop over cases, would
    // otherwise save what the test itself had set.
    if (!FEnvironmentChanged) {
      // The value is copied into a string before setenv runs, since setenv may invalidate the
      // pointer getenv returned.
      if (const char* saved = std::getenv("EDITA_PACKAGE_PATH")) FSavedEnvironment = saved;
      FEnvironmentChanged = true;
    }
    if (folders) setenv("EDITA_PACKAGE_PATH", folders, 1);
    else unsetenv("EDITA_PACKAGE_PATH");
  }

  // An empty folder of this test's own.
  std::string Scratch() {
    // The process id keeps tests running in parallel processes out of each other's folder. A
    // second call in the same test gives the same path, emptied again.
    FScratch = testing::TempDir() + "packages_test_" + std::to_string(getpid());
    // Clears what an interrupted run with the same process id may have left.
    std::filesystem::remove_all(FScratch);
    std::filesystem::create_directories(FScratch);
    return FScratch;
  }

  // Gives the message of the EPackageError, or "no error" when the load succeeds, so a comparison
  // fails with readable text. An exception of another type passes through and fails the test. A
  // package that does load stays loaded until TearDown.
  static std::string LoadError(std::string_view name) {
    try {
      LoadPackage(name);
    } catch (const EPackageError& e) {
      return e.what();
    }
    return "no error";
  }

  std::string FScratch;
  // Tells "not saved yet" from "saved, and the variable was unset"; FSavedEnvironment is nullopt
  // in both cases.
  bool FEnvironmentChanged = false;
  std::optional<std::string> FSavedEnvironment;
};

// The folders a process looks in by itself, after EDITA_PACKAGE_PATH's: in this build tree the
// runtime library is in lib/ and the program in bin/, so bin/../lib is the runtime's folder
// again and is not repeated.
const std::string kRuntimeFolder = EDITA_RUNTIME_DIR;
std::vector<std::string> OwnFolders() {
  // canonical resolves links and throws when the folder does not exist.
  const std::filesystem::path program = std::filesystem::canonical(EDITA_PROGRAM_DIR);
  // Checks the build layout that the list below relies on: were bin/../lib another folder, it
  // would need an entry of its own.
  EXPECT_EQ(std::filesystem::canonical(program.parent_path() / "lib"), std::filesystem::canonical(kRuntimeFolder));
  return {kRuntimeFolder + "/" EDITA_PACKAGEDIR_FROM_LIBDIR, kRuntimeFolder, program.string()};
}

// TestPkgA requires TestPkgB, and each has two units, so the log shows both the order of packages
// and the order of units within one.
TEST_F(TPackagesTest, RequiredPackageInitialisesFirstAndFinalisesLast) {
  const HMODULE a = LoadPackage("TestPkgA");
  EXPECT_EQ(PackageLog(), (TLog{"B1 init", "B2 init", "A1 init", "A2 init"}));
  const std::vector<HMODULE> loaded = LoadedPackages();
  ASSERT_EQ(loaded.size(), 2u);
  // LoadedPackages lists in load order, so the required package stands before the one that asked
  // for it.
  EXPECT_EQ(GetPackageInfo(loaded[0]).Name, std::string_view("TestPkgB"));
  EXPECT_EQ(loaded[1], a);
  EXPECT_EQ(PackageFileName(a), kFolder + "/TestPkgA.so");

  // Leaves only the finalisers' lines for the next comparison.
  PackageLog().clear();
  // Unloading A also gives up its reference to B. Nobody else holds B, so both are finalised by
  // this one call.
  UnloadPackage(a);
  EXPECT_EQ(PackageLog(), (TLog{"A2 finalize", "A1 finalize", "B2 finalize", "B1 finalize"}));
  EXPECT_TRUE(LoadedPackages().empty());
}

// The second load returns the same handle and raises the count from 1 to 2 without initialising
// again, so it takes two unloads to finalise the package.
TEST_F(TPackagesTest, LoadingTwiceCountsAReference) {
  const HMODULE first = LoadPackage("TestPkgB");
  const HMODULE second = LoadPackage("TestPkgB");
  EXPECT_EQ(first, second);
  EXPECT_EQ(PackageLog(), (TLog{"B1 init", "B2 init"}));
  UnloadPackage(second);
  EXPECT_EQ(PackageLog(), (TLog{"B1 init", "B2 init"}));  // still initialised
  EXPECT_EQ(LoadedPackages(), std::vector<HMODULE>{first});
  UnloadPackage(first);
  EXPECT_EQ(PackageLog(), (TLog{"B1 init", "B2 init", "B2 finalize", "B1 finalize"}));
  EXPECT_TRUE(LoadedPackages().empty());
}

// B is held twice here, by the test and by A. Unloading A brings its count from 2 to 1, so only
// A's units are finalised and B waits for its own unload.
TEST_F(TPackagesTest, RequiredPackageAlreadyLoadedIsShared) {
  const HMODULE b = LoadPackage("TestPkgB");
  const HMODULE a = LoadPackage("TestPkgA");
  EXPECT_EQ(PackageLog(), (TLog{"B1 init", "B2 init", "A1 init", "A2 init"}));
  UnloadPackage(a);
  EXPECT_EQ(PackageLog(), (TLog{"B1 init", "B2 init", "A1 init", "A2 init", "A2 finalize", "A1 finalize"}));
  EXPECT_EQ(LoadedPackages(), std::vector<HMODULE>{b});
  UnloadPackage(b);
  EXPECT_EQ(PackageLog().back(), "B1 finalize");
}

TEST_F(TPackagesTest, MissingPackageNamesTheFileAndTheFoldersSearched) {
  // The message lists the folders in search order, so the second one shows that the search went on
  // past the first.
  SetPackagePath({kFolder, "/nonexistent/packages"});
  EXPECT_EQ(LoadError("TestPkgMissing"),
            "cannot load package 'TestPkgMissing': TestPkgMissing.so is in none of the package folders (" +
                kFolder + ", /nonexistent/packages)");
  SetPackagePath({});
  EXPECT_EQ(LoadError("TestPkgB"),
            "cannot load package 'TestPkgB': TestPkgB.so is in none of the package folders (none set)");
  EXPECT_TRUE(LoadedPackages().empty());
}

TEST_F(TPackagesTest, DefaultPathIsTheEnvironmentsThenTheInstalledThenTheBuildTreesThenTheProgramsFolders) {
  struct TCase {
    std::optional<std::string> Environment;  // nullopt: unset
    std::vector<std::string> First;
  };
  // An unset variable and an empty one add no folder: both leave just the process's own folders.
  const TCase cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {"/opt/a", {"/opt/a"}},
      // Empty entries are skipped, each folder is searched once.
      {"/opt/a::/opt/b:/opt/a:", {"/opt/a", "/opt/b"}},
      {kRuntimeFolder + ":/opt/a", {kRuntimeFolder, "/opt/a", kRuntimeFolder + "/" EDITA_PACKAGEDIR_FROM_LIBDIR}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Environment.value_or("(unset)"));
    SetEnvironmentPath(c.Environment ? c.Environment->c_str() : nullptr);
    std::vector<std::string> expected = c.First;
    // Appends each of the process's own folders unless the environment already named it. In the
    // last case the runtime and package folders are already in First, so only the program's folder
    // is added, as the fourth entry.
    for (const std::string& folder : OwnFolders())
      if (std::find(expected.begin(), expected.end(), folder) == expected.end()) expected.push_back(folder);
    EXPECT_EQ(DefaultPackagePath(), expected);
  }
}

TEST_F(TPackagesTest, DefaultPathFindsTheFirstCopyInTheEnvironmentsOrder) {
  const std::string other = Scratch();
  std::filesystem::copy_file(kFolder + "/TestPkgB.so", other + "/TestPkgB.so");
  // Both orders are tried, so the result must follow the environment and cannot come from a fixed
  // preference for one folder.
  for (const std::string& first : {other, kFolder}) {
    const std::string second = first == other ? kFolder : other;
    SetEnvironmentPath((first + ":" + second).c_str());
    // The path in force is a plain list set earlier. Changing the environment has no effect on it
    // until DefaultPackagePath is asked again and its answer is set.
    SetPackagePath(DefaultPackagePath());
    const HMODULE b = LoadPackage("TestPkgB");
    EXPECT_EQ(PackageFileName(b), first + "/TestPkgB.so");
    // A package still loaded might just be counted again, so each round has to start with nothing
    // loaded.
    UnloadPackage(b);
  }
}

TEST_F(TPackagesTest, MissingPackageNamesEveryDefaultFolder) {
  SetEnvironmentPath("/nonexistent/packages");
  SetPackagePath(DefaultPackagePath());
  std::string folders = "/nonexistent/packages";
  for (const std::string& folder : OwnFolders()) folders += ", " + folder;
  EXPECT_EQ(LoadError("TestPkgMissing"),
            "cannot load package 'TestPkgMissing': TestPkgMissing.so is in none of the package folders (" + folders + ")");
}

TEST_F(TPackagesTest, MissingRequiredPackageFailsCleanly) {
  const std::string alone = Scratch();
  // Only A is copied, so its requirement cannot be found beside it.
  std::filesystem::copy_file(kFolder + "/TestPkgA.so", alone + "/TestPkgA.so");
  SetPackagePath({alone});
  // The messages nest: the outer part names the package asked for and what it requires, the inner
  // part is the complete error for TestPkgB.
  EXPECT_EQ(LoadError("TestPkgA"),
            "cannot load package 'TestPkgA', which requires 'TestPkgB': cannot load package 'TestPkgB': "
            "TestPkgB.so is in none of the package folders (" + alone + ")");
  // None of A's units may run before its requirement is there.
  EXPECT_TRUE(PackageLog().empty());
  EXPECT_TRUE(LoadedPackages().empty());

  // Nothing of the failed attempt lingers: with its requirement at hand the package loads.
  SetPackagePath({alone, kFolder});
  const HMODULE a = LoadPackage("TestPkgA");
  EXPECT_EQ(PackageLog(), (TLog{"B1 init", "B2 init", "A1 init", "A2 init"}));
  // kFolder holds a TestPkgA.so too; the copy in the first folder wins, while B comes from the
  // second.
  EXPECT_EQ(PackageFileName(a), alone + "/TestPkgA.so");
  UnloadPackage(a);
}

// The file is found, but a package must also export the three functions named in the message. The
// rejected file must not show up among the loaded packages.
TEST_F(TPackagesTest, SharedObjectWithoutEntryPointsIsRejected) {
  EXPECT_EQ(LoadError("TestNotPackage"), "'" + kFolder +
                                             "/TestNotPackage.so' is not a package: it lacks the entry points "
                                             "GetPackageInfoTable, Initialize and Finalize");
  EXPECT_TRUE(LoadedPackages().empty());
}

TEST_F(TPackagesTest, FileThatIsNoSharedObjectGivesTheLoadersReason) {
  const std::string folder = Scratch();
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // load.
  std::ofstream(folder + "/TestGarbage.so") << "not an ELF file";
  SetPackagePath({folder});
  const std::string error = LoadError("TestGarbage");
  // rfind from position 0 finds the text only at the very start, so this tests the prefix.
  EXPECT_EQ(error.rfind("cannot load package 'TestGarbage': ", 0), 0u) << error;
  // The loader's wording differs between systems, so only the file's path is looked for in it.
  EXPECT_NE(error.find(folder + "/TestGarbage.so"), std::string::npos) << error;  // dlerror's text
  EXPECT_TRUE(LoadedPackages().empty());
}

TEST_F(TPackagesTest, NameWithAFolderIsRefused) {
  for (const char* name : {"", ".", "..", "../lib/TestPkgB", "/tmp/TestPkgB"})
    EXPECT_EQ(LoadError(name), "bad package name '" + std::string(name) + "': give a file name without a folder");
}

TEST_F(TPackagesTest, PackageInfoGivesRequiresContainsAndVersion) {
  const HMODULE a = LoadPackage("TestPkgA");
  const TPackageInfo& info = GetPackageInfo(a);
  EXPECT_STREQ(info.Name, "TestPkgA");
  ASSERT_EQ(info.Requires.size(), 1u);
  EXPECT_STREQ(info.Requires[0], "TestPkgB");
  ASSERT_EQ(info.Contains.size(), 2u);
  EXPECT_STREQ(info.Contains[0].Name, "A1");
  EXPECT_STREQ(info.Contains[1].Name, "A2");
  ASSERT_NE(info.Version, nullptr);
  EXPECT_EQ(info.Version->Language, 0x0416);
  EXPECT_EQ(info.Version->CodePage, 1252);
  ASSERT_EQ(info.Version->Strings.size(), 3u);
  EXPECT_STREQ(info.Version->Strings[0].Key, "FileDescription");
  EXPECT_STREQ(info.Version->Strings[0].Value, "Pacote de teste A");
  EXPECT_STREQ(info.Version->Strings[1].Value, "1.2.3.4");
  EXPECT_STREQ(info.Version->Strings[2].Value, "Edi\xE7\xE3o");

  // B was loaded by A's requirement and so comes first in the list.
  const TPackageInfo& b = GetPackageInfo(LoadedPackages()[0]);
  EXPECT_TRUE(b.Requires.empty());
  // A package without version information has a null Version, so callers must test it before
  // reading.
  EXPECT_EQ(b.Version, nullptr);

  // The cast must match the function's real signature, as the compiler cannot check it. The
  // pointer leads into the package's code and may be called only before UnloadPackage.
  const auto answer = reinterpret_cast<int (*)()>(GetProcAddress(a, "TestPkgAAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(a, "TestPkgANoSuchSymbol"), nullptr);
  UnloadPackage(a);
}

}  // namespace
