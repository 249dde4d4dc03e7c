// tarvo devices as a process: the devices of the substitute managers, as text and JSON, read
// from the same configuration the library reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"
#include "tool_runner.h"

namespace tarvo::test {
namespace {

// Runs "tarvo devices" against substitute manager libraries whose devices are described in small
// text files. The fixture copies the libraries into a directory of its own and names it in
// TARVO_MANAGER_PATH; configure() then writes a device description and names that in a further
// variable. The tool inherits both, so they have to be set before it is started.
class DevicesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // All three managers on the path, so that no installed manager is used.
    for (const char *file : {"KORVA32.so", "zorman32.so", "q5530man.so"}) {
      std::filesystem::copy_file(std::string(TARVO_MANAGER_BUILD_DIR) + "/" + file, managers.file(file));
    }
    path = std::make_unique<ScopedEnv>("TARVO_MANAGER_PATH", managers.path().c_str());
  }
  // May be called once per manager. The temporary stream is closed at the end of its statement, so
  // the text is on disk before the tool runs.
  void configure(const char *env, const std::string &text) {
    const std::string file = dir.file(std::string(env) + ".conf");
    std::ofstream(file) << text;
    configs.push_back(std::make_unique<ScopedEnv>(env, file.c_str()));
  }
  // Members are destroyed in reverse order, so the environment objects below go before the
  // directories their values point into.
  TempDir dir, managers;
  std::unique_ptr<ScopedEnv> path;
  std::vector<std::unique_ptr<ScopedEnv>> configs;
};

TEST_F(DevicesCommand, ListsEveryDeviceWithItsDetails) {
  // The second device is described twice: this text names it, its ROM and the manager that serves
  // it, and the text for that manager supplies engine, memory and version.
  configure("TARVO_KORVA_CONFIG",
            "device\nname Korva One\nrom K1RM 0x10002\nengine KEngine\nmemory 524288\nver-pair 3 1\n"
            "device\nname Zed Two\nserving zorman32.dll ZORManager\nrom ZROM 0x20000\n");
  configure("TARVO_ZOR_CONFIG", "device\nname Zed Two\nengine ZedEng\nmemory 1024\nversion-a 0x10005\n");
  const ProcessResult r = runTarvo({"devices"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A version packs the major number in the upper 16 bits and the minor in the lower: 0x10002
  // prints as 1.2, 0x20000 as 2.0. The memory figure is doubled to get bytes: 524288 becomes
  // 1048576, shown as 1.0 MiB, and 1024 becomes 2.0 KiB.
  EXPECT_EQ(r.out,
            "0  Korva One\n"
            "   ROM K1RM version 1.2, sound engine KEngine, memory 1.0 MiB, versions 3.1 and 3.1\n"
            "1  Zed Two\n"
            "   ROM ZROM version 2.0, sound engine ZedEng, memory 2.0 KiB, versions 1.5 and 1.0\n");
  const ProcessResult j = runTarvo({"devices", "--json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  EXPECT_EQ(jsonQuery(j.out, "len(d['devices'])"), "2");
  EXPECT_EQ(jsonQuery(j.out, "d['devices'][1]['name']"), "Zed Two");
  EXPECT_EQ(jsonQuery(j.out, "d['devices'][1]['soundEngine']"), "ZedEng");
  EXPECT_EQ(jsonQuery(j.out, "d['devices'][0]['memoryBytes']"), "1048576");
  EXPECT_EQ(jsonQuery(j.out, "d['devices'][0]['romVersion']"), "1.2");
}

TEST_F(DevicesCommand, NoDevices) {
  // A device is configured, but with flags 0 it is not listed. An empty list counts as success.
  configure("TARVO_KORVA_CONFIG", "device\nflags 0\n");
  const ProcessResult r = runTarvo({"devices"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "no devices\n");
}

TEST_F(DevicesCommand, AManagerFailureIsOneErrorLine) {
  configure("TARVO_KORVA_CONFIG", "fail enum.memSize 1\ndevice\n");
  const ProcessResult r = runTarvo({"devices"});
  EXPECT_EQ(r.exitCode, 1);
  // The failure comes while the device details are read, and no part of the list may be printed
  // before it.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot read the memory size of device 0"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace tarvo::test
