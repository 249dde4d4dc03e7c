// The sound-engine stamp at load and save, and the release of device memory: at sample
// deletion, by sfDrvClearDRAM and sfDrvEnd, and at shutdown.
#include <cstring>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "engine/registry.h"
#include "model/device_calls.h"
#include "model/records.h"
#include "sf2_builder.h"

using namespace tarvo::test;

namespace {

using Lines = std::vector<std::string>;

// Reads the engine name (INFO item 4) and its stored size. The size is zeroed first and the text
// is read only when the item exists, so a missing item gives an empty string and 0. The size
// counts the terminator and any padding, which the returned string does not show.
std::string isng(SFBankHandle bank, uint32_t *size) {
  *size = 0;
  EXPECT_EQ(sfGetINFOSize(bank, 4, size), SF_OK);
  char text[300] = {};
  if (*size != 0) {
    EXPECT_EQ(sfGetINFO(bank, 4, sizeof text, text), SF_OK);
  }
  return std::string(text);
}

// Builds small bank files and loads them. Whether a device is bound when load() runs decides if
// the name in the file is replaced, so the order of binding and loading in each test matters.
class Stamp : public DeviceTest {
 protected:
  // A bank file with one sample and, when given, an isng item.
  std::string bankFile(const char *engine) {
    Sf2Builder b;
    const int s = b.sample("Sine", std::vector<int16_t>(64, 100));
    b.instrument("Inst").zone().sampleId(s);
    if (engine != nullptr) {
      // The terminator is part of the item, and the length is then made even: "EMU8000" takes 7 +
      // 1 = 8 bytes and needs no padding, while a two-letter name would take 3 and be padded to 4.
      Bytes item(engine, engine + std::strlen(engine) + 1);
      if (item.size() % 2 != 0) item.push_back(0);
      b.infoChunk("isng", item);
    }
    const std::string path = dir.file("bank.sf2");
    b.write(path);
    return path;
  }
  // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
  // function that returns a handle.
  SFBankHandle load(const std::string &path) {
    SFBankHandle bank = nullptr;
    EXPECT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
    EXPECT_EQ(sfLoadFile(bank), SF_OK);
    return bank;
  }
};

// One setup of managers and file, with the isng item expected after the load. The two
// configuration strings go to their own manager; bind tells whether a device is started before the
// load.
struct StampCase {
  const char *name;
  unsigned managers;
  const char *korva;
  const char *q5530;
  bool bind;
  const char *fileEngine;  // isng in the file, or null
  std::string expected;
  // Counts the terminator, so a seven-letter name gives 8; a missing item gives 0.
  uint32_t expectedSize;
};

void PrintTo(const StampCase &c, std::ostream *os) { *os << c.name; }

class StampAtLoad : public Stamp, public ::testing::WithParamInterface<StampCase> {};

TEST_P(StampAtLoad, SetsIsngFromTheBoundDevice) {
  const StampCase &c = GetParam();
  managers(c.managers, c.korva, "", c.q5530);
  if (c.bind) {
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  }
  // The load comes after the start, since the stamp is taken from whatever is bound at that
  // moment.
  SFBankHandle bank = load(bankFile(c.fileEngine));
  uint32_t size = 0;
  EXPECT_EQ(isng(bank, &size), c.expected);
  EXPECT_EQ(size, c.expectedSize);
  EXPECT_EQ(sfRelease(bank), SF_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StampAtLoad,
    ::testing::Values(
        StampCase{"Dispatch", kQ5530, "", "device\nengine QorEng7\n", true, "EMU8000", "QorEng7",
                  8},
        StampCase{"Korva", kKorva, "device\nengine TarvoSE\n", "", true, nullptr, "TarvoSE", 8},
        StampCase{"KorvaWithoutDeviceTable", kKorva, "grant 0x10001\ndevice\n", "", true, "EMU8000",
                  "EMU8000", 8},
        // Managers present but nothing bound: nothing is stamped and no manager is asked.
        StampCase{"Unbound", kKorva | kQ5530, "", "", false, "EMU8000", "EMU8000", 8},
        StampCase{"UnboundWithoutItem", kQ5530, "", "", false, nullptr, "", 0},
        StampCase{"EngineWithoutName", kQ5530, "", "device\nengine\n", true, "EMU8000", "EMU8000",
                  8},
        StampCase{"CapsRefused", kQ5530, "", "fail GET_CAPS 1 1\ndevice\n", true, "EMU8000",
                  "EMU8000", 8}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Stamp, UnboundLoadAsksNoManager) {
  managers(kKorva | kQ5530);
  SFBankHandle bank = load(bankFile("EMU8000"));
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(sfRelease(bank), SF_OK);
}

TEST_F(Stamp, SaveStampsTheBoundDevicesEngine) {
  managers(kQ5530, "", "", "device\nengine NewEngn\n");
  // Loading before the device is started keeps EMU8000 in the bank, so the new name can come only
  // from the save.
  SFBankHandle bank = load(bankFile("EMU8000"));
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  const std::string copy = dir.file("copy.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank, copy.c_str(), 0, SF_SAVE_VERSION_201), SF_OK);
  uint32_t size = 0;
  // The save changes the bank in memory as well as the file it writes.
  EXPECT_EQ(isng(bank, &size), "NewEngn");
  // The binding must end before the copy is loaded; otherwise the load itself would stamp the name
  // and the check would say nothing about the saved file.
  ASSERT_EQ(sfDrvEnd(bank), SF_OK);
  EXPECT_EQ(sfRelease(bank), SF_OK);
  SFBankHandle again = load(copy);
  EXPECT_EQ(isng(again, &size), "NewEngn");
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(sfRelease(again), SF_OK);
}

// No device is started at either load or save, so the name passes through both unchanged.
TEST_F(Stamp, SaveWithoutADeviceKeepsIsng) {
  managers(kQ5530);
  SFBankHandle bank = load(bankFile("EMU8000"));
  const std::string copy = dir.file("copy.sf2");
  ASSERT_EQ(sfSaveToTempFile(bank, copy.c_str(), 0, SF_SAVE_VERSION_201), SF_OK);
  EXPECT_EQ(sfRelease(bank), SF_OK);
  SFBankHandle again = load(copy);
  uint32_t size = 0;
  EXPECT_EQ(isng(again, &size), "EMU8000");
  EXPECT_EQ(sfRelease(again), SF_OK);
}

TEST_F(Stamp, MemoryRunningOutWhileStampingFailsTheSave) {
  managers(kQ5530, "", "", "device\nengine NewEngn\n");
  SFBankHandle bank = load(bankFile("EMU8000"));
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  const std::string copy = dir.file("copy.sf2");
  bool sawNoMem = false;
  // Repeats the save with allocations failing in turn. A failed allocation need not fail the save,
  // so the check accepts two codes, and sawNoMem makes sure that at least one run did report the
  // shortage.
  heapFaultLoop([&] { return sfSaveToTempFile(bank, copy.c_str(), 0, SF_SAVE_VERSION_201); },
                [&](bool failed, SFErr err) {
                  if (failed) {
                    // Some blocks have a fallback (the write buffer; a manager library that
                    // cannot be loaded leaves the bank unstamped); the others fail with 11.
                    sawNoMem |= err == SF_ERR_NOMEM;
                    EXPECT_TRUE(err == SF_OK || err == SF_ERR_NOMEM) << err;
                  } else {
                    EXPECT_EQ(err, SF_OK);
                  }
                });
  EXPECT_TRUE(sawNoMem);
  ASSERT_EQ(sfDrvEnd(bank), SF_OK);
  EXPECT_EQ(sfRelease(bank), SF_OK);
}

// Device memory release: samples whose devHandle says they are in the device.
class Release : public Stamp {
 protected:
  // A bank with three samples; a bound Q5530 device that holds samples 1 and 2.
  void SetUp() override {
    // Only the bank and its samples are prepared here; no manager is installed until a test calls
    // bind() or managers(), so the load asks no device for a stamp.
    Stamp::SetUp();
    Sf2Builder b;
    for (const char *name : {"A", "B", "C"}) b.sample(name, std::vector<int16_t>(16, 1));
    const std::string path = dir.file("three.sf2");
    b.write(path);
    bank = load(path);
    SFSmplHandle s = nullptr;
    ASSERT_EQ(sfSmplGetFirst(bank, &s), SF_OK);
    // The walk ends when sfSmplGetNext gives anything but SF_OK. The collected pointers belong to
    // the bank and are invalid once it, or the sample, is deleted.
    while (s != nullptr) {
      samples.push_back(s);
      SFSmplHandle next = nullptr;
      s = sfSmplGetNext(s, &next) == SF_OK ? next : nullptr;
    }
    ASSERT_EQ(samples.size(), 3u);
  }
  void TearDown() override {
    // The shutdown test sets bank to null because the bank is already gone by then; releasing it
    // again here would use a dead handle.
    if (bank != nullptr) {
      EXPECT_EQ(sfRelease(bank), SF_OK);
    }
    Stamp::TearDown();
  }
  void bind(const char *extra = "") {
    // The two preloaded blocks of 16 words get handles 1 and 2, which tests write into devHandle
    // by hand to make a sample look transferred. Other numbers, such as 77, are refused by the
    // device. Extra directives come before the device line.
    managers(kQ5530, "", "", std::string(extra) + "device\nmemory 1000\npreload 16 16\n");
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
    clearLog();
  }
  SFBankHandle bank = nullptr;
  std::vector<SFSmpl *> samples;
};

TEST_F(Release, ClearFreesEverySampleThenClearsTheDevice) {
  bind();
  samples[0]->devHandle = 1;
  samples[2]->devHandle = 2;
  EXPECT_EQ(sfDrvClearDRAM(bank), SF_OK);
  EXPECT_EQ(log(), (Lines{"Q5530 FREE_SAMPLE(20480,1) = 0", "Q5530 FREE_SAMPLE(20480,2) = 0",
                          "Q5530 CLEAR(20480) = 0"}));
  for (SFSmpl *s : samples) EXPECT_EQ(s->devHandle, -1);
}

TEST_F(Release, ARefusedFreeStopsTheWalkBeforeTheClear) {
  bind();
  samples[0]->devHandle = 1;
  samples[1]->devHandle = 77;  // never given out by the device
  samples[2]->devHandle = 2;
  // The walk stops at handle 77: the first sample is already freed and stays so, while the second
  // and third keep their handles and the device is not cleared.
  EXPECT_EQ(sfDrvClearDRAM(bank), SF_ERR_DRV_FREESMPL);
  EXPECT_EQ(log(), (Lines{"Q5530 FREE_SAMPLE(20480,1) = 0", "Q5530 FREE_SAMPLE(20480,77) = 1"}));
  EXPECT_EQ(samples[0]->devHandle, -1);
  EXPECT_EQ(samples[1]->devHandle, 77);
  EXPECT_EQ(samples[2]->devHandle, 2);
  // Forgetting the refused handle by hand lets a second call go on to free handle 2 and clear the
  // device.
  samples[1]->devHandle = -1;
  EXPECT_EQ(sfDrvClearDRAM(bank), SF_OK);
}

TEST_F(Release, ARefusedClearIs659) {
  // No sample has a handle here, so the refused clear alone decides the code.
  bind("fail CLEAR 8\n");
  EXPECT_EQ(sfDrvClearDRAM(bank), SF_ERR_DRV_CLEAR);
}

TEST_F(Release, ClearInAKorvaBinding) {
  // One preloaded block gives handle 1; the rule is the same as for the other manager, free first
  // and then clear.
  managers(kKorva, "device\npreload 16\n");
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  clearLog();
  samples[1]->devHandle = 1;
  EXPECT_EQ(sfDrvClearDRAM(bank), SF_OK);
  EXPECT_EQ(log(), (Lines{"KORVA dev.freeSample(256,1) = 0", "KORVA dev.clear(256,40960) = 0"}));
}

TEST_F(Release, EndFreesTheBanksSamples) {
  bind();
  samples[2]->devHandle = 2;
  EXPECT_EQ(sfDrvEnd(bank), SF_OK);
  EXPECT_EQ(log(), (Lines{"Q5530 FREE_SAMPLE(20480,2) = 0", "Q5530 CLEAR(20480) = 0",
                          "Q5530 CLOSE(20480) = 0", "Q5530 unload"}));
  EXPECT_EQ(samples[2]->devHandle, -1);
}

// Deletion frees the one handle and does not clear the device.
TEST_F(Release, DeletingASampleFreesItsDeviceMemory) {
  bind();
  samples[1]->devHandle = 2;
  EXPECT_EQ(sfSmplDelete(bank, samples[1]), SF_OK);
  EXPECT_EQ(log(), (Lines{"Q5530 FREE_SAMPLE(20480,2) = 0"}));
}

TEST_F(Release, DeletionIgnoresARefusedFree) {
  bind();
  // The device never gave out 55 and answers 1, yet the sample is deleted with SF_OK.
  samples[1]->devHandle = 55;
  EXPECT_EQ(sfSmplDelete(bank, samples[1]), SF_OK);
  EXPECT_EQ(log(), (Lines{"Q5530 FREE_SAMPLE(20480,55) = 1"}));
}

TEST_F(Release, DeletionWithoutADeviceAsksNothing) {
  // The manager is installed but not started, so a leftover handle causes no request.
  managers(kQ5530);
  samples[1]->devHandle = 2;
  EXPECT_EQ(sfSmplDelete(bank, samples[1]), SF_OK);
  EXPECT_TRUE(log().empty());
}

TEST_F(Release, ReleaseOfOneSample) {
  bind();
  samples[0]->devHandle = 1;
  EXPECT_EQ(tarvo::deviceReleaseSample(samples[0]), SF_OK);
  EXPECT_EQ(samples[0]->devHandle, -1);
  // A refused free leaves the handle in place, so the sample still names 9 when the binding ends
  // below.
  samples[0]->devHandle = 9;
  EXPECT_EQ(tarvo::deviceReleaseSample(samples[0]), SF_ERR_DRV_FREESMPL);
  EXPECT_EQ(samples[0]->devHandle, 9);
  // Ending without a bank leaves this bank's handles as they are, which gives the unbound case a
  // handle to forget.
  ASSERT_EQ(sfDrvEnd(nullptr), SF_OK);
  // Unbound: the handle is forgotten without asking anyone.
  clearLog();
  EXPECT_EQ(tarvo::deviceReleaseSample(samples[0]), SF_OK);
  EXPECT_EQ(samples[0]->devHandle, -1);
  EXPECT_TRUE(log().empty());
}

TEST_F(Release, ShutdownFreesEveryBanksDeviceMemoryAndEndsTheBinding) {
  bind();
  SFBankHandle other = nullptr;
  ASSERT_EQ(sfNew(&other), SF_OK);
  samples[0]->devHandle = 1;
  samples[2]->devHandle = 2;
  tarvo::registryShutdown();
  bank = nullptr;  // released by the shutdown, like every registered bank
  EXPECT_EQ(log(), (Lines{"Q5530 FREE_SAMPLE(20480,1) = 0", "Q5530 FREE_SAMPLE(20480,2) = 0",
                          "Q5530 CLEAR(20480) = 0", "Q5530 CLEAR(20480) = 0",
                          "Q5530 CLOSE(20480) = 0", "Q5530 unload"}));
  EXPECT_FALSE(bound());
}

}  // namespace
