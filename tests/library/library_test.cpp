// The shared library as a host sees it: its exported names, and unloading it with live banks.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tarvo.h"

namespace {

std::set<std::string> listedExports() {
  std::ifstream in(TARVO_EXPORTS_LIST);
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

std::set<std::string> dynamicSymbols() {
  const std::string cmd = std::string("nm -D --defined-only ") + TARVO32_PATH;
  FILE *pipe = popen(cmd.c_str(), "r");
  std::set<std::string> names;
  if (pipe == nullptr) return names;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(Library, ExportsExactlyTheListedOperations) {
  const auto listed = listedExports();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(dynamicSymbols(), listed);
}

TEST(Library, UnloadReleasesLiveBanks) {
  void *lib = dlopen(TARVO32_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto newBank = reinterpret_cast<SFErr (*)(SFBankHandle *)>(dlsym(lib, "sfNew"));
  ASSERT_NE(newBank, nullptr);
  SFBankHandle banks[3] = {};
  int fds[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(newBank(&banks[i]), SF_OK);
    // srcFile is the first field of a bank record: give each bank an open source file, which
    // releasing it must close.
    fds[i] = open("/dev/null", O_RDONLY);
    ASSERT_GE(fds[i], 0);
    *reinterpret_cast<int32_t *>(banks[i]) = fds[i];
  }
  ASSERT_EQ(dlclose(lib), 0);
  for (int fd : fds) EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "fd " << fd << " is still open";
}

// Unloading the library while a device is bound clears every live bank from the device, closes
// the device and releases the manager (the substitute's record of calls shows it).
TEST(Library, UnloadEndsTheDeviceBinding) {
  char dirTemplate[] = "/tmp/tarvo-unload-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string log = dir + "/calls.log";
  {
    // KORVA32 on the path is found before any installed manager.
    std::ifstream in(std::string(TARVO_MANAGER_BUILD_DIR) + "/KORVA32.so", std::ios::binary);
    std::ofstream out(dir + "/KORVA32.so", std::ios::binary);
    out << in.rdbuf();
  }
  setenv("TARVO_MANAGER_PATH", dir.c_str(), 1);
  setenv("TARVO_MANAGER_LOG", log.c_str(), 1);
  void *lib = dlopen(TARVO32_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto newBank = reinterpret_cast<SFErr (*)(SFBankHandle *)>(dlsym(lib, "sfNew"));
  auto start = reinterpret_cast<SFErr (*)(uint16_t)>(dlsym(lib, "sfDrvStartDev"));
  ASSERT_NE(newBank, nullptr);
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(start(0), SF_OK);
  SFBankHandle banks[2] = {};
  for (auto &bank : banks) ASSERT_EQ(newBank(&bank), SF_OK);
  ASSERT_EQ(dlclose(lib), 0);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines.back(), "KORVA unload");
  // After the binding: one clear per live bank, the MIDI output and the device released.
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"KORVA dev.clear(256,40960) = 0", "KORVA dev.clear(256,40960) = 0",
                                            "KORVA dev.midiClose(256) = 0", "KORVA dev.detach(256,40960) = 0",
                                            "KORVA unload"}));
  unsetenv("TARVO_MANAGER_PATH");
  unsetenv("TARVO_MANAGER_LOG");
  std::remove(log.c_str());
  std::remove((dir + "/KORVA32.so").c_str());
  rmdir(dir.c_str());
}

TEST(Library, HeaderIsUsableFromC) {
  // tools/tarvo_demo.c compiles against the same header as C; here the C++ view is checked.
  static_assert(sizeof(SFGenRec) == 4 && sizeof(SFModRec) == 10);
  SFGenRec range{};
  range.amount.range.lo = 36;
  range.amount.range.hi = 60;
  EXPECT_EQ(reinterpret_cast<unsigned char *>(&range)[2], 36);
  EXPECT_EQ(reinterpret_cast<unsigned char *>(&range)[3], 60);
}

}  // namespace
