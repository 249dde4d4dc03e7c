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
    if (!line.empty() && line[0] != '#' && line[0] != '=') names.insert(line);
  }
  return names;
}

// The "=NAME" lines of the list: the function table of TarvoEngine in order.
std::vector<std::string> tableOrder() {
  std::ifstream in(TARVO_EXPORTS_LIST);
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty() && line[0] == '=') names.push_back(line.substr(1));
  }
  return names;
}

// The library loaded as a host loads it, unloaded at the end of the scope.
class Loaded {
 public:
  Loaded() : lib_(dlopen(TARVO32_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~Loaded() {
    if (lib_ != nullptr) dlclose(lib_);
  }
  Loaded(const Loaded &) = delete;
  Loaded &operator=(const Loaded &) = delete;
  void *get() const { return lib_; }

 private:
  void *lib_;
};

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

TEST(Library, InterfaceQueryGrantsOnlyItsVersion) {
  Loaded lib;
  ASSERT_NE(lib.get(), nullptr) << dlerror();
  const auto *words = static_cast<const void *const *>(dlsym(lib.get(), "TarvoEngine"));
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words[1], nullptr);
  auto query = reinterpret_cast<TarvoEngineQuery>(const_cast<void *>(words[0]));
  ASSERT_NE(query, nullptr);
  void *table = reinterpret_cast<void *>(0x1234);
  for (uint32_t other : {0x0u, 0xFFFFu, 0x10001u, 0x20000u}) {
    EXPECT_EQ(query(other, &table), SF_ERR_VERSION) << other;
    EXPECT_EQ(table, reinterpret_cast<void *>(0x1234));
  }
  ASSERT_EQ(query(0x10000, &table), SF_OK);
  EXPECT_EQ(table, &words[2]);
}

TEST(Library, EveryTableEntryIsTheExportedOperationOfItsName) {
  const std::vector<std::string> order = tableOrder();
  ASSERT_EQ(order.size(), 129u);
  EXPECT_EQ(order.front(), "sfNew");
  EXPECT_EQ(order.back(), "sfSPImportPreset");
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size()) << "repeats";
  const std::set<std::string> listed = listedExports();
  Loaded lib;
  ASSERT_NE(lib.get(), nullptr) << dlerror();
  const auto *words = static_cast<const void *const *>(dlsym(lib.get(), "TarvoEngine"));
  ASSERT_NE(words, nullptr);
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const void *entry = words[2 + i];
    if (listed.count(order[i]) == 0) {
      // Not built yet: its entry stays empty until the operation is exported.
      EXPECT_EQ(entry, nullptr) << order[i];
      missing.push_back(order[i]);
      continue;
    }
    void *symbol = dlsym(lib.get(), order[i].c_str());
    ASSERT_NE(symbol, nullptr) << order[i];
    EXPECT_EQ(entry, symbol) << "entry " << i << " " << order[i];
  }
  // Every table entry is an exported operation; the operations and extensions outside the
  // table are reached by name only.
  if (!missing.empty()) {
    std::string text;
    for (const std::string &m : missing) text += " " + m;
    std::printf("table entries not built yet:%s\n", text.c_str());
  }
}

TEST(Library, AHostWorksThroughTheTableAlone) {
  Loaded lib;
  ASSERT_NE(lib.get(), nullptr) << dlerror();
  const auto *words = static_cast<const void *const *>(dlsym(lib.get(), "TarvoEngine"));
  ASSERT_NE(words, nullptr);
  void *tableAddress = nullptr;
  ASSERT_EQ(
      reinterpret_cast<TarvoEngineQuery>(const_cast<void *>(words[0]))(0x10000, &tableAddress),
      SF_OK);
  // Positions as the interface documents them, as a host hard-codes them.
  const auto *table = static_cast<const void *const *>(tableAddress);
  auto at = [&](int i) { return const_cast<void *>(table[i]); };
  auto newBank = reinterpret_cast<decltype(&sfNew)>(at(0));
  auto release = reinterpret_cast<decltype(&sfRelease)>(at(8));
  auto presetCount = reinterpret_cast<decltype(&sfPresetCount)>(at(13));
  auto presetGetFirst = reinterpret_cast<decltype(&sfPresetGetFirst)>(at(15));
  auto presetGetName = reinterpret_cast<decltype(&sfPresetGetName)>(at(18));
  auto presetNew = reinterpret_cast<decltype(&sfPresetNew)>(at(21));
  auto instrGetName = reinterpret_cast<decltype(&sfInstrGetName)>(at(66));
  auto instrNew = reinterpret_cast<decltype(&sfInstrNew)>(at(67));
  auto importPreset = reinterpret_cast<decltype(&sfImportPreset)>(at(124));
  SFBankHandle a = nullptr, b = nullptr;
  ASSERT_EQ(newBank(&a), SF_OK);
  ASSERT_EQ(newBank(&b), SF_OK);
  char name[20] = "Organ";
  SFInstrHandle instr = nullptr;
  ASSERT_EQ(instrNew(a, name, nullptr, &instr), SF_OK);
  SFPresetHandle preset = nullptr;
  ASSERT_EQ(presetNew(a, name, 0, 19, instr, &preset), SF_OK);
  char copyName[20] = "Church Organ";
  SFPresetHandle copy = nullptr;
  ASSERT_EQ(importPreset(a, preset, b, 1, 19, copyName, &copy), SF_OK);
  uint16_t count = 0;
  ASSERT_EQ(presetCount(b, &count), SF_OK);
  EXPECT_EQ(count, 1);
  SFPresetHandle first = nullptr;
  ASSERT_EQ(presetGetFirst(b, &first), SF_OK);
  EXPECT_EQ(first, copy);
  char out[20] = {};
  ASSERT_EQ(presetGetName(first, out), SF_OK);
  EXPECT_STREQ(out, "Church Organ");
  ASSERT_EQ(instrGetName(instr, out), SF_OK);
  EXPECT_STREQ(out, "Organ");
  EXPECT_EQ(release(a), SF_OK);
  EXPECT_EQ(release(b), SF_OK);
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
  EXPECT_EQ(tail, (std::vector<std::string>{"KORVA dev.clear(256,40960) = 0",
                                            "KORVA dev.clear(256,40960) = 0",
                                            "KORVA dev.midiClose(256) = 0",
                                            "KORVA dev.detach(256,40960) = 0", "KORVA unload"}));
  unsetenv("TARVO_MANAGER_PATH");
  unsetenv("TARVO_MANAGER_LOG");
  std::remove(log.c_str());
  std::remove((dir + "/KORVA32.so").c_str());
  rmdir(dir.c_str());
}

TEST(Library, HeaderIsUsableFromC) {
  // tests/library/c_host.c compiles against the same header as C; here the C++ view is checked.
  static_assert(sizeof(SFGenRec) == 4 && sizeof(SFModRec) == 10);
  SFGenRec range{};
  range.amount.range.lo = 36;
  range.amount.range.hi = 60;
  EXPECT_EQ(reinterpret_cast<unsigned char *>(&range)[2], 36);
  EXPECT_EQ(reinterpret_cast<unsigned char *>(&range)[3], 60);
}

}  // namespace
