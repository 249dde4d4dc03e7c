// TARVO32.dll as a Windows host sees it: every listed name is found by GetProcAddress, and
// unloading the library with live banks releases them (their source files are closed).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tarvo.h"

namespace {

class Dll : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = ::LoadLibraryA(TARVO32_DLL);
    ASSERT_NE(lib, nullptr) << "LoadLibraryA(" << TARVO32_DLL << ") failed: " << ::GetLastError();
  }
  void TearDown() override {
    if (lib != nullptr) ::FreeLibrary(lib);
  }
  HMODULE lib = nullptr;
};

TEST_F(Dll, FindsEveryListedNameUndecorated) {
  std::ifstream in(TARVO_EXPORTS_LIST);
  ASSERT_TRUE(in) << TARVO_EXPORTS_LIST;
  std::string line;
  int names = 0;
  while (std::getline(in, line)) {
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty() || line[0] == '#' || line[0] == '=') continue;  // '=': table order only
    ++names;
    EXPECT_NE(::GetProcAddress(lib, line.c_str()), nullptr) << line;
  }
  EXPECT_GT(names, 100);
}

TEST_F(Dll, UnloadReleasesLiveBanks) {
  auto newBank = reinterpret_cast<SFErr (*)(SFBankHandle *)>(
      reinterpret_cast<void *>(::GetProcAddress(lib, "sfNew")));
  ASSERT_NE(newBank, nullptr);
  char dir[MAX_PATH];
  ASSERT_NE(::GetTempPathA(MAX_PATH, dir), 0u);
  std::string paths[3];
  for (int i = 0; i < 3; ++i) {
    SFBankHandle bank = nullptr;
    ASSERT_EQ(newBank(&bank), SF_OK);
    const std::string &path = paths[i] = std::string(dir) + "tarvo-unload-" + std::to_string(::GetCurrentProcessId()) +
                             "-" + std::to_string(i);
    // Deleted when its last handle is closed: the file's absence shows the close (a handle
    // value alone may be reused at once).
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                      nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // srcFile is the first field of a bank record: give each bank an open source file, which
    // releasing it must close.
    *reinterpret_cast<int32_t *>(bank) = static_cast<int32_t>(reinterpret_cast<INT_PTR>(file));
  }
  ASSERT_NE(::FreeLibrary(lib), 0);
  lib = nullptr;
  for (const std::string &path : paths) {
    EXPECT_EQ(::GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path << " is still open";
  }
}

}  // namespace
