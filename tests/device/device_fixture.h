// Device tests: a directory of substitute managers chosen per test, their configurations, the
// record of manager calls they write, and in-memory MIDI ports in place of the system's.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "device/manager_calls.h"
#include "model/records.h"
#include "platform/dynlib.h"
#include "platform/midi_out.h"
#include "tarvo.h"
#include "test_support.h"

namespace tarvo::test {

// A bank's first record of that name, or null.
template <class Record>
Record *named(Record *list, const char *name) {
  for (Record *r = list; r != nullptr; r = r->next) {
    const char *field = nullptr;
    if constexpr (std::is_same_v<Record, SFPreset>) {
      field = r->phdr.name;
    } else if constexpr (std::is_same_v<Record, SFInstr>) {
      field = r->inst.name;
    } else {
      field = r->shdr.name;
    }
    if (std::strncmp(field, name, 20) == 0) return r;
  }
  return nullptr;
}
inline SFPreset *presetNamed(SFBank *bank, const char *name) { return named(bank->presets, name); }
inline SFInstr *instrNamed(SFBank *bank, const char *name) { return named(bank->instrs, name); }
inline SFSmpl *sampleNamed(SFBank *bank, const char *name) { return named(bank->smpls, name); }

// Which substitute managers a test puts on TARVO_MANAGER_PATH.
enum Managers : unsigned { kKorva = 1, kZor = 2, kQ5530 = 4 };

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device::deviceStateReset();
    platform::libraryDefaultDirSet(noManagers.path().c_str());
    managerPath = std::make_unique<ScopedEnv>("TARVO_MANAGER_PATH", managerDir.path().c_str());
    logEnv = std::make_unique<ScopedEnv>("TARVO_MANAGER_LOG", logPath().c_str());
    ports({});
  }
  void TearDown() override {
    device::deviceStateReset();
    platform::libraryFaultsClear();
    device::managerCallFailAt(0);
    EXPECT_EQ(platform::libraryLiveCount(), 0u) << "a manager library was left loaded";
    EXPECT_EQ(platform::midiOutOpenCount(), 0u) << "a MIDI port was left open";
    platform::midiTestPortsSet(nullptr, 0);
    platform::libraryDefaultDirSet(nullptr);
  }

  // Puts the chosen managers in place, each with its configuration (empty text: the built-in
  // default of one device).
  void managers(unsigned which, const std::string &korva = "", const std::string &zor = "",
                const std::string &q5530 = "") {
    place(which & kKorva, "KORVA32.so", "TARVO_KORVA_CONFIG", korva, korvaEnv);
    place(which & kZor, "zorman32.so", "TARVO_ZOR_CONFIG", zor, zorEnv);
    place(which & kQ5530, "q5530man.so", "TARVO_Q5530_CONFIG", q5530, qEnv);
  }

  void ports(const std::vector<const char *> &names) {
    platform::midiTestPortsSet(names.data(), names.size());
    platform::midiTestEventsClear();
  }

  std::string logPath() const { return dir.file("calls.log"); }
  // The manager calls recorded since the last clearLog.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::ifstream in(logPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void clearLog() { std::filesystem::remove(logPath()); }
  // The MIDI events on the in-memory ports: "open 0", "msg 0 0x7E00B0", "reset 0", "close 0".
  static std::vector<std::string> midi() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < platform::midiTestEventCount(); ++i) {
      const auto e = platform::midiTestEvent(i);
      std::ostringstream s;
      switch (e.kind) {
        case platform::MidiEventKind::Open:
          s << "open " << e.port;
          break;
        case platform::MidiEventKind::Message:
          s << "msg " << e.port << " 0x" << std::uppercase << std::hex << e.message;
          break;
        case platform::MidiEventKind::Reset:
          s << "reset " << e.port;
          break;
        case platform::MidiEventKind::Close:
          s << "close " << e.port;
          break;
      }
      out.push_back(s.str());
    }
    return out;
  }
  // Bound, as a host sees it: sfDrvGetROMVer answers something other than 652 (in a dispatch
  // binding it asks the manager for the capabilities).
  static bool bound() { return sfDrvGetROMVer(nullptr, nullptr, nullptr) != SF_ERR_DRV_NOTSTARTED; }

  // Test queries of a loaded substitute manager (`file`: "KORVA32.so", "zorman32.so",
  // "q5530man.so"). The points a device sample handle holds, none when no device holds it.
  std::optional<std::vector<unsigned char>> heldData(const char *file, std::uint32_t handle) const {
    std::optional<std::vector<unsigned char>> out;
    query<int (*)(std::uint32_t, const std::uint8_t **, std::uint32_t *)>(
        file, "SubstituteSampleData", [&](auto fn) {
          const std::uint8_t *data = nullptr;
          std::uint32_t size = 0;
          if (fn(handle, &data, &size) == 0) out.emplace(data, data + size);
        });
    return out;
  }
  // The last hydra image a device of the manager accepted; empty when none.
  std::vector<unsigned char> lastImage(const char *file) const {
    std::vector<unsigned char> out;
    query<int (*)(const std::uint8_t **, std::uint32_t *)>(file, "SubstituteLastImage",
                                                           [&](auto fn) {
                                                             const std::uint8_t *data = nullptr;
                                                             std::uint32_t size = 0;
                                                             if (fn(&data, &size) == 0)
                                                               out.assign(data, data + size);
                                                           });
    return out;
  }
  // Total and free words of device `index`; false when the manager has no such device.
  bool memory(const char *file, std::uint32_t index, std::uint32_t *total,
              std::uint32_t *freeWords) const {
    bool found = false;
    query<int (*)(std::uint32_t, std::uint32_t *, std::uint32_t *)>(
        file, "SubstituteMemory", [&](auto fn) { found = fn(index, total, freeWords) == 0; });
    return found;
  }

  TempDir dir;
  TempDir managerDir;
  TempDir noManagers;

  // The file name of a substitute manager as built here: "q5530man.so" names q5530man.dll on
  // Windows.
  static std::string managerFile(const char *file);
  // The export `name` of the manager `file` (as managerFile takes it) that the engine has
  // loaded from managerDir; null when it is not loaded or has no such export.
  void *loadedSymbol(const char *file, const char *name) const;

 private:
  template <class Fn, class Use>
  void query(const char *file, const char *symbol, Use use) const {
    auto fn = reinterpret_cast<Fn>(loadedSymbol(file, symbol));
    ASSERT_NE(fn, nullptr) << file << " is not loaded or has no " << symbol;
    use(fn);
  }
  void place(bool wanted, const char *file, const char *env, const std::string &config,
             std::unique_ptr<ScopedEnv> &slot) {
    if (!wanted) return;
    std::filesystem::copy_file(std::string(TARVO_MANAGER_BUILD_DIR) + "/" + managerFile(file),
                               managerDir.file(managerFile(file)),
                               std::filesystem::copy_options::overwrite_existing);
    if (config.empty()) {
      slot = std::make_unique<ScopedEnv>(env, nullptr);
      return;
    }
    const std::string path = dir.file(std::string(file) + ".conf");
    std::ofstream(path) << config;
    slot = std::make_unique<ScopedEnv>(env, path.c_str());
  }

  std::unique_ptr<ScopedEnv> managerPath, logEnv, korvaEnv, zorEnv, qEnv;
};

}  // namespace tarvo::test
