// Manager libraries: the name mapping, the search order of TARVO_MANAGER_PATH and the default
// directory, and the fault hooks of load, look-up and release.
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

using namespace tarvo::platform;
using tarvo::test::ScopedEnv;
using tarvo::test::TempDir;

namespace {

class Dynlib : public ::testing::Test {
 protected:
  // The default directory is a fresh temporary one, so a manager installed on the machine cannot
  // satisfy a search by chance.
  void SetUp() override { libraryDefaultDirSet(empty.path().c_str()); }
  void TearDown() override {
    // Runs before the members are destroyed, so `empty` still exists while the default directory
    // is switched away from it. The count then shows whether the test gave back every library it
    // loaded.
    libraryFaultsClear();
    libraryDefaultDirSet(nullptr);
    EXPECT_EQ(libraryLiveCount(), 0u);
  }
  // Copies a built manager into `dir` under `name`.
  static void place(const TempDir &dir, const char *built, const std::string &name) {
    // copy_file fails when the target exists, so a name can be placed only once in each directory.
    std::filesystem::copy_file(std::string(TARVO_MANAGER_BUILD_DIR) + "/" + built, dir.file(name));
  }
  TempDir empty;
};

struct MappingCase {
  const char *test;
  const char *asked;  // the name the engine asks for
  bool loads;         // with KORVA32.so and zorman32.so on the path
  friend void PrintTo(const MappingCase &c, std::ostream *os) { *os << c.test; }
};

class DynlibMapping : public Dynlib, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(DynlibMapping, MapsTheNameToAFileOfThisSystem) {
  ScopedEnv path("TARVO_MANAGER_PATH", TARVO_MANAGER_BUILD_DIR);
  // Starts as a non-null dummy, so that the check below proves a failed load writes null rather
  // than leaving the handle as it was.
  LibraryHandle lib = reinterpret_cast<LibraryHandle>(1);
  const int rc = libraryLoad(GetParam().asked, &lib);
  EXPECT_EQ(rc, GetParam().loads ? 0 : 1);
  EXPECT_EQ(lib != nullptr, GetParam().loads);
  if (lib != nullptr) {
    EXPECT_EQ(libraryRelease(lib), 0);
  }
}

// A final .dll in any letter case gives way to .so and the rest keeps its case: zorman32.DlL finds
// zorman32.so, while korva32.dll misses KORVA32.so. A bare zorman32 is found too, but a name
// already ending in .so is not.
INSTANTIATE_TEST_SUITE_P(Names, DynlibMapping,
                         ::testing::Values(MappingCase{"UpperDll", "KORVA32.DLL", true},
                                           MappingCase{"LowerDll", "zorman32.dll", true},
                                           MappingCase{"MixedDll", "zorman32.DlL", true},
                                           MappingCase{"NoEnding", "zorman32", true},
                                           MappingCase{"CaseOfTheRestKept", "korva32.dll", false},
                                           MappingCase{"SoAsked", "KORVA32.so", false},
                                           MappingCase{"DllInside", "KORVA32.DLL.bak", false},
                                           MappingCase{"PathRefused", "../managers/KORVA32.DLL",
                                                       false},
                                           MappingCase{"Empty", "", false}),
                         [](const auto &info) { return std::string(info.param.test); });

TEST_F(Dynlib, LooksUpExportedDataAndFunctions) {
  ScopedEnv path("TARVO_MANAGER_PATH", TARVO_MANAGER_BUILD_DIR);
  LibraryHandle lib = nullptr;
  ASSERT_EQ(libraryLoad("KORVA32.DLL", &lib), 0);
  void *symbol = nullptr;
  EXPECT_EQ(librarySymbol(lib, "KorvaManager", &symbol), 0);
  EXPECT_NE(symbol, nullptr);
  // Set to a dummy again, so that the null seen afterwards must come from the failed look-up.
  symbol = reinterpret_cast<void *>(1);
  EXPECT_EQ(librarySymbol(lib, "ZORManager", &symbol), 1);
  EXPECT_EQ(symbol, nullptr);
  EXPECT_EQ(libraryRelease(lib), 0);
}

TEST_F(Dynlib, SearchesThePathInOrderThenTheDefaultDirectory) {
  TempDir first, second;
  // The same file name holding different managers tells which directory was used.
  place(first, "q5530man.so", "zorman32.so");
  place(second, "zorman32.so", "zorman32.so");
  // This manager lies in the default directory alone, so loading it shows that the search goes on
  // past the whole path.
  place(empty, "KORVA32.so", "KORVA32.so");
  // The leading and trailing colons make empty elements in the list; these must neither end the
  // search nor keep the real directories from being reached.
  const std::string list = "::" + first.path() + ":" + second.path() + ":";
  ScopedEnv path("TARVO_MANAGER_PATH", list.c_str());
  LibraryHandle lib = nullptr;
  ASSERT_EQ(libraryLoad("zorman32.dll", &lib), 0);
  void *symbol = nullptr;
  // Only the manager placed in `first` is expected to have this entry. Had `second` been searched
  // earlier, its zorman32.so would have loaded as well, but this look-up would fail.
  EXPECT_EQ(librarySymbol(lib, "Qor5530Manager", &symbol), 0);
  EXPECT_EQ(libraryRelease(lib), 0);
  // Found in none of the path's directories: the default directory.
  ASSERT_EQ(libraryLoad("KORVA32.DLL", &lib), 0);
  EXPECT_EQ(libraryRelease(lib), 0);
}

TEST_F(Dynlib, MissingEverywhereFails) {
  ScopedEnv path("TARVO_MANAGER_PATH", nullptr);
  LibraryHandle lib = nullptr;
  EXPECT_EQ(libraryLoad("KORVA32.DLL", &lib), 1);
  EXPECT_EQ(lib, nullptr);
}

TEST_F(Dynlib, AFileThatIsNoLibraryFails) {
  TempDir dir;
  // The name matches and the file is found, so the failure comes from loading its contents, not
  // from the search.
  tarvo::test::writeFile(dir.file("KORVA32.so"), {'n', 'o', 't', ' ', 'E', 'L', 'F'});
  ScopedEnv path("TARVO_MANAGER_PATH", dir.path().c_str());
  LibraryHandle lib = nullptr;
  EXPECT_EQ(libraryLoad("KORVA32.DLL", &lib), 1);
  EXPECT_EQ(lib, nullptr);
}

TEST_F(Dynlib, FaultHooksFailOnceAndLeaveNothingLoaded) {
  ScopedEnv path("TARVO_MANAGER_PATH", TARVO_MANAGER_BUILD_DIR);
  LibraryHandle lib = nullptr;
  // The hook is armed for the next load only: the same call succeeds a few lines below without the
  // faults being cleared.
  libraryFailAt(LibraryOp::Load, 1);
  EXPECT_EQ(libraryLoad("KORVA32.DLL", &lib), 1);
  EXPECT_EQ(lib, nullptr);
  EXPECT_EQ(libraryLiveCount(), 0u);
  ASSERT_EQ(libraryLoad("KORVA32.DLL", &lib), 0);

  void *symbol = nullptr;
  // The library stays loaded after a failed look-up, and the same handle serves the repeated one.
  libraryFailAt(LibraryOp::Lookup, 1);
  EXPECT_EQ(librarySymbol(lib, "KorvaManager", &symbol), 1);
  EXPECT_EQ(symbol, nullptr);
  EXPECT_EQ(librarySymbol(lib, "KorvaManager", &symbol), 0);

  const auto releases = libraryOpCalls(LibraryOp::Release);
  libraryFailAt(LibraryOp::Release, 1);
  // A release that reports failure still ends the handle: the call is counted and no library
  // remains live, so the caller must not release it a second time.
  EXPECT_EQ(libraryRelease(lib), 1);
  EXPECT_EQ(libraryOpCalls(LibraryOp::Release), releases + 1);
  EXPECT_EQ(libraryLiveCount(), 0u);
}

TEST_F(Dynlib, HeapFailureFailsTheLoad) {
  ScopedEnv path("TARVO_MANAGER_PATH", TARVO_MANAGER_BUILD_DIR);
  // Taken before the loop, so a block left behind by any of its runs shows in the comparison at
  // the end.
  const auto before = tarvo::test::liveBlocks();
  tarvo::test::heapFaultLoop(
      [] {
        LibraryHandle lib = nullptr;
        const int rc = libraryLoad("KORVA32.DLL", &lib);
        // A run that succeeds releases its library at once, so no run hands a loaded library on to
        // the next.
        if (rc == 0) {
          EXPECT_EQ(libraryRelease(lib), 0);
        }
        return rc;
      },
      [](bool failed, int rc) { EXPECT_EQ(rc, failed ? 1 : 0); });
  EXPECT_EQ(tarvo::test::liveBlocks(), before);
}

}  // namespace
