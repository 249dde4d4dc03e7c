// Faults: every library load, look-up and release and every manager call failing in turn, and
// heap exhaustion, while numbering and binding; each run gives a documented code and leaves
// nothing loaded. Also a manager written outside the project, against the manager header only.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "device_fixture.h"

using namespace tarvo::test;
using tarvo::platform::LibraryOp;

namespace {

// One set of managers to run the faults against; the two strings are the device scripts handed to
// managers().
struct Setup {
  const char *name;
  unsigned managers;
  const char *korva;
  const char *zor;
};

// GoogleTest finds this by its name and shows the set's name in place of raw bytes.
void PrintTo(const Setup &c, std::ostream *os) { *os << c.name; }

const std::set<SFErr> kStartCodes = {
    SF_OK,           SF_ERR_FAILED,        SF_ERR_DRV_OLDVERSION, SF_ERR_DRV_NOMANAGER,
    SF_ERR_DRV_OPEN, SF_ERR_DRV_NOTCAPABLE};

class Faults : public DeviceTest, public ::testing::WithParamInterface<Setup> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    managers(GetParam().managers, GetParam().korva, GetParam().zor);
    ports({"Tarvo Synth"});
  }
  // Numbers and binds device 0 with a fault armed by `arm` just before; checks the outcome,
  // unbinds, and checks that nothing stays loaded or open.
  template <class Arm>
  void run(Arm arm) {
    // The reset comes before the arming, so that numbering starts afresh and the clean-up of
    // earlier state cannot use up the fault.
    tarvo::device::deviceStateReset();
    arm();
    uint16_t count = 0;
    const SFErr counted = sfDrvGetNumDev(&count);
    EXPECT_TRUE(counted == SF_OK || counted == SF_ERR_DRV_NOMANAGER) << counted;
    const SFErr err = sfDrvStartDev(0);
    EXPECT_TRUE(kStartCodes.count(err) != 0) << err;
    if (err == SF_OK && bound()) {
      const SFErr ended = sfDrvEnd(nullptr);
      // A fault that was not reached while binding can still strike the release here, so the close
      // error is accepted as well.
      EXPECT_TRUE(ended == SF_OK || ended == SF_ERR_DRV_CLOSE) << ended;
    }
    tarvo::device::deviceStateReset();
    EXPECT_EQ(tarvo::platform::libraryLiveCount(), 0u);
    EXPECT_EQ(tarvo::platform::midiOutOpenCount(), 0u);
    // Disarms a fault that was never reached, which would otherwise strike in the next run.
    tarvo::platform::libraryFaultsClear();
    tarvo::device::managerCallFailAt(0);
  }
};

TEST_P(Faults, EveryLibraryOperationFailingInTurn) {
  for (LibraryOp op : {LibraryOp::Load, LibraryOp::Lookup, LibraryOp::Release}) {
    for (std::uint64_t n = 1;; ++n) {
      const auto before = tarvo::platform::libraryOpCalls(op);
      run([&] { tarvo::platform::libraryFailAt(op, n); });
      // The counter runs on from run to run, so the difference is what this run used. With 3
      // look-ups in a run, n = 1, 2 and 3 each fail one, and n = 4 finds 3 < 4 and ends the loop.
      if (tarvo::platform::libraryOpCalls(op) - before < n) break;  // the fault was not reached
    }
  }
}

TEST_P(Faults, EveryManagerCallFailingInTurn) {
  for (std::uint64_t n = 1;; ++n) {
    const auto before = tarvo::device::managerCalls();
    run([&] { tarvo::device::managerCallFailAt(n); });
    if (tarvo::device::managerCalls() - before < n) break;
  }
}

TEST_P(Faults, EveryAllocationFailingInTurn) {
  // The baseline for the leak check after the loop, when the failed runs together must have left
  // no block behind.
  const auto blocks = liveBlocks();
  heapFaultLoop(
      [&] {
        tarvo::device::deviceStateReset();
        uint16_t count = 0;
        (void)sfDrvGetNumDev(&count);
        const SFErr err = sfDrvStartDev(0);
        if (err == SF_OK && bound()) {
          // No library fault is armed here, so unlike in run() the release has to succeed.
          EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
        }
        // The state is dropped before returning because the check that follows expects no library
        // to be loaded.
        tarvo::device::deviceStateReset();
        return err;
      },
      [&](bool, SFErr err) {
        // The flag is ignored: a failed allocation need not fail the start, and SF_OK is one of
        // the accepted codes.
        EXPECT_TRUE(kStartCodes.count(err) != 0) << err;
        EXPECT_EQ(tarvo::platform::libraryLiveCount(), 0u);
      });
  EXPECT_EQ(liveBlocks(), blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Managers, Faults,
    ::testing::Values(Setup{"KorvaV3", kKorva, "", ""},
                      Setup{"KorvaV1", kKorva, "grant 0x10001 0x80001\ndevice\n", ""},
                      Setup{"KorvaServedByZorman", kKorva | kZor,
                            "device\nname Zed\nserving zorman32.dll ZORManager\n",
                            "device\nname Zed\n"},
                      Setup{"Families", kZor | kQ5530, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Specific faults and their documented codes.
TEST_F(DeviceTest, KorvaRecordMissingFallsBackToTheFamilies) {
  managers(kKorva | kQ5530);
  tarvo::platform::libraryFailAt(LibraryOp::Lookup, 1);
  EXPECT_EQ(sfDrvStartDev(0), SF_OK);
  EXPECT_EQ(log().front(), "KORVA load");
  EXPECT_EQ(log().back(), "Q5530 OPEN(0,0)->20480 = 0");
  // Only the Q5530 library is still held; the KORVA one was let go when its look-up failed.
  EXPECT_EQ(tarvo::platform::libraryLiveCount(), 1u);
}

// A KORVA32 that loads but exports no KorvaManager (here a dispatch manager under its name):
// the enumeration finds nothing and the families are not counted; a start then goes to the
// family managers, and with no ZOR count taken every number belongs to q5530man.
TEST_F(DeviceTest, KorvaWithoutRecordCountsNoDevicesAndStartGoesToTheFamilies) {
  managers(kZor | kQ5530, "", "device\ndevice\n", "device\n");
  std::filesystem::copy_file(
      std::string(TARVO_MANAGER_BUILD_DIR) + "/" + managerFile("q5530man.so"),
      managerDir.file(managerFile("KORVA32.so")));
  uint16_t count = 9;
  EXPECT_EQ(sfDrvGetNumDev(&count), SF_OK);
  EXPECT_EQ(count, 0);
  for (const std::string &line : log()) EXPECT_EQ(line.find("GET_NUM_DEV"), std::string::npos);
  EXPECT_EQ(tarvo::platform::libraryLiveCount(), 0u);
  clearLog();
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  const std::vector<std::string> calls = log();
  EXPECT_EQ(calls.back(), "Q5530 OPEN(0,0)->20480 = 0");
  for (const std::string &line : calls) EXPECT_EQ(line.rfind("ZOR", 0), std::string::npos);
  EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
}

TEST_F(DeviceTest, ServingEntryMissingAtBindingIs653AndForgetsTheNumber) {
  managers(kKorva | kZor,
           "device\nname Zed\nserving zorman32.dll ZORManager\ndevice\nname Zed\nserving "
           "zorman32.dll ZORManager\n",
           "device\nname Zed\n");
  uint16_t count = 0;
  ASSERT_EQ(sfDrvGetNumDev(&count), SF_OK);
  ASSERT_EQ(count, 2);
  // Binding number 1: KorvaManager is the first look-up, the serving entry the second.
  tarvo::platform::libraryFailAt(LibraryOp::Lookup, 2);
  EXPECT_EQ(sfDrvStartDev(1), SF_ERR_DRV_NOMANAGER);
  uint16_t devNum = 9;
  EXPECT_EQ(sfDrvGetCurDevNum(&devNum), SF_OK);
  EXPECT_EQ(devNum, 0);
  EXPECT_EQ(tarvo::platform::libraryLiveCount(), 0u);
}

TEST_F(DeviceTest, ServingLibraryMissingAtBindingIs653AndKeepsTheNumber) {
  managers(kKorva | kZor,
           "device\nname Zed\nserving zorman32.dll ZORManager\ndevice\nname Zed\nserving "
           "zorman32.dll ZORManager\n",
           "device\nname Zed\n");
  uint16_t count = 0;
  ASSERT_EQ(sfDrvGetNumDev(&count), SF_OK);
  tarvo::platform::libraryFailAt(LibraryOp::Load, 2);  // KORVA32 first, then zorman32
  EXPECT_EQ(sfDrvStartDev(1), SF_ERR_DRV_NOMANAGER);
  uint16_t devNum = 9;
  EXPECT_EQ(sfDrvGetCurDevNum(&devNum), SF_OK);
  EXPECT_EQ(devNum, 1);
  EXPECT_EQ(tarvo::platform::libraryLiveCount(), 0u);
}

TEST_F(DeviceTest, FamilyEntryMissingIs653AndForgetsTheNumber) {
  managers(kZor | kQ5530, "", "device\ndevice\n", "device\n");
  uint16_t count = 0;
  ASSERT_EQ(sfDrvGetNumDev(&count), SF_OK);
  // Numbering is already done, so the first look-up to come is the one made by the binding.
  tarvo::platform::libraryFailAt(LibraryOp::Lookup, 1);
  EXPECT_EQ(sfDrvStartDev(1), SF_ERR_DRV_NOMANAGER);
  uint16_t devNum = 9;
  EXPECT_EQ(sfDrvGetCurDevNum(&devNum), SF_OK);
  EXPECT_EQ(devNum, 0);
}

TEST_F(DeviceTest, AFailedReleaseAtEndIs655AndStillUnbinds) {
  managers(kQ5530);
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  // Armed only once the device is bound, so the release that fails is the one inside sfDrvEnd.
  tarvo::platform::libraryFailAt(LibraryOp::Release, 1);
  EXPECT_EQ(sfDrvEnd(nullptr), SF_ERR_DRV_CLOSE);
  EXPECT_FALSE(bound());
  // Even though the release reported a failure, the library no longer counts as loaded.
  EXPECT_EQ(tarvo::platform::libraryLiveCount(), 0u);
}

TEST_F(DeviceTest, AManagerWrittenOutsideTheProject) {
  // Only the outside zorman32 (built from the manager header alone) is on the path.
  ScopedEnv path("TARVO_MANAGER_PATH", TARVO_OUTSIDE_MANAGER_DIR);
  uint16_t count = 0;
  ASSERT_EQ(sfDrvGetNumDev(&count), SF_OK);
  EXPECT_EQ(count, 1);
  // Each buffer has one byte more than its longest text for the closing zero: 40, 4 and 16
  // characters. "OUTR" fills its buffer completely.
  char name[41], rom[5], engine[17];
  uint32_t romVer = 0, attr = 0;
  ASSERT_EQ(sfDrvGetDevInfo(0, name, rom, &romVer, engine, &attr), SF_OK);
  EXPECT_STREQ(name, "Outside Synth");
  EXPECT_STREQ(rom, "OUTR");
  EXPECT_STREQ(engine, "OUTSIDE");
  EXPECT_EQ(romVer, 0x30001u);
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  EXPECT_EQ(sfDrvIsCurDev(0, 0x7A), SF_OK);
  uint32_t bytes = 0;
  EXPECT_EQ(sfDrvGetDRAMSize(0, &bytes), SF_OK);
  EXPECT_EQ(bytes, 8192u);
  EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
}

}  // namespace
