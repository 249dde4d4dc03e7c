// sfDrvROMExtract: the request the manager gets, the file it writes, the answers and their
// codes, and no file left behind by a failure.
#include <cstdlib>
#include <string>
#include <vector>

#include "device_fixture.h"

using namespace tarvo::test;

namespace {

// Each test starts with TMP pointing at an empty directory, a ROM image on disk and a bank with
// one ROM sample, but with no manager installed: a test picks one itself, mostly through
// bindDispatch(). Failures are then judged by the returned code, the path and what is left in the
// TMP directory.
class RomExtract : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    tmp = std::make_unique<ScopedEnv>("TMP", tempDir.path().c_str());
    // The device's ROM: points 0, 1, 2, ... as 16-bit words.
    std::vector<unsigned char> rom;
    // Each point equals its own index, low byte first, so an extracted word tells which ROM point
    // it came from.
    for (int i = 0; i < 200; ++i) {
      rom.push_back(static_cast<unsigned char>(i));
      rom.push_back(static_cast<unsigned char>(i >> 8));
    }
    writeFile(dir.file("rom.bin"), rom);
    ASSERT_EQ(sfNew(&bank), SF_OK);
    char name[20] = "Rom Piano";
    // The outer numbers bound the sample: from point 10 up to, but not including, 50, so 40
    // points.
    ASSERT_EQ(sfSmplNewROM(bank, name, 10, 12, 40, 50, &romSample), SF_OK);
  }
  void TearDown() override {
    EXPECT_EQ(sfRelease(bank), SF_OK);
    DeviceTest::TearDown();
  }
  // The extra directives go before the device line, and the log is cleared so that a test sees the
  // extraction's requests without those of the start.
  void bindDispatch(const std::string &extra = "") {
    managers(kQ5530, "", "", "rom-image " + dir.file("rom.bin") + "\n" + extra + "device\n");
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
    clearLog();
  }
  TempDir tempDir;
  std::unique_ptr<ScopedEnv> tmp;
  SFBankHandle bank = nullptr;
  SFSmplHandle romSample = nullptr;
};

TEST_F(RomExtract, WritesTheRomPointsToANewTemporaryFile) {
  bindDispatch();
  char *path = nullptr;
  ASSERT_EQ(sfDrvROMExtract(romSample, &path), SF_OK);
  ASSERT_NE(path, nullptr);
  const std::string file = path;
  // The path is a heap string that the caller must release with free, hence the copy just before.
  std::free(path);
#if defined(_WIN32)
  const char *separator = "\\";  // temporary names are made with Windows' own separator
#else
  const char *separator = "/";
#endif
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(file.rfind(tempDir.path() + separator + "~SF2", 0), 0u) << file;
  const auto bytes = readFile(file);
  // A 28-byte header precedes the points: 28 + 40 * 2 = 108 bytes.
  ASSERT_EQ(bytes.size(), 28u + 40 * 2);
  EXPECT_EQ(bytes[4], 40);  // points 10 to 50
  EXPECT_EQ(bytes[28], 10);
  EXPECT_EQ(bytes[28 + 39 * 2], 49);
  EXPECT_EQ(log(), (std::vector<std::string>{"Q5530 ROM_EXTRACT(20480) = 0"}));
}

struct Refusal {
  const char *name;
  const char *config;
  SFErr code;
};

void PrintTo(const Refusal &c, std::ostream *os) { *os << c.name; }

class RomExtractRefused : public RomExtract, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RomExtractRefused, GivesTheCodeAndLeavesNoFile) {
  bindDispatch(GetParam().config);
  // A non-null starting value shows that a failed call sets the path to null instead of leaving it
  // alone.
  char *path = reinterpret_cast<char *>(1);
  EXPECT_EQ(sfDrvROMExtract(romSample, &path), GetParam().code);
  EXPECT_EQ(path, nullptr);
  EXPECT_TRUE(tempDir.entries().empty());
}

// Answers 107 and 901 have codes of their own; 3 represents the rest, which give SF_ERR_NOMEM.
INSTANTIATE_TEST_SUITE_P(
    Answers, RomExtractRefused,
    ::testing::Values(Refusal{"CannotCreate", "fail ROM_EXTRACT 107\n", SF_ERR_CREATE},
                      Refusal{"CannotWrite", "fail ROM_EXTRACT 901\n", SF_ERR_WRITE},
                      Refusal{"AnyOther", "fail ROM_EXTRACT 3\n", SF_ERR_NOMEM}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RomExtract, PointsOutsideTheRomAreRefused) {
  bindDispatch();
  char name[20] = "Far";
  SFSmplHandle far = nullptr;
  // The sample starts inside the 200-point ROM, but its end, 260, lies past it.
  ASSERT_EQ(sfSmplNewROM(bank, name, 150, 160, 200, 260, &far), SF_OK);
  char *path = nullptr;
  EXPECT_EQ(sfDrvROMExtract(far, &path), SF_ERR_NOMEM);
  EXPECT_TRUE(tempDir.entries().empty());
}

TEST_F(RomExtract, NoTemporaryFileIs5) {
  bindDispatch();
  tarvo::platform::fileFailAt(tarvo::platform::FileOp::Create, 1);
  char *path = nullptr;
  EXPECT_EQ(sfDrvROMExtract(romSample, &path), SF_ERR_CREATE);
  tarvo::platform::fileFaultsClear();
  // The empty log shows that the file is created before the manager is asked.
  EXPECT_TRUE(log().empty());
}

TEST_F(RomExtract, NoRequestBufferIs11) {
  bindDispatch();
  const auto blocks = liveBlocks();
  heapFaultLoop(
      [&] {
        char *path = nullptr;
        const SFErr err = sfDrvROMExtract(romSample, &path);
        std::free(path);
        return err;
      },
      [&](bool failed, SFErr err) { EXPECT_EQ(err, failed ? SF_ERR_NOMEM : SF_OK); });
  EXPECT_EQ(liveBlocks(), blocks);
}

// With a manager installed but not started, a ROM sample gives SF_ERR_DRV_NOTSTARTED, so the
// different code here proves that the sample type is checked first.
TEST_F(RomExtract, ARamSampleIs660BeforeTheBindingIsLookedAt) {
  managers(kQ5530);
  SFBankHandle other = nullptr;
  ASSERT_EQ(sfNew(&other), SF_OK);
  // A RAM sample: a ROM sample whose type loses the ROM bit.
  uint16_t type = 1;
  ASSERT_EQ(sfSmplSetData(bank, romSample, 10, &type), SF_OK);
  char *path = nullptr;
  EXPECT_EQ(sfDrvROMExtract(romSample, &path), SF_ERR_DRV_NOTSUPPORTED);
  EXPECT_EQ(sfRelease(other), SF_OK);
}

TEST_F(RomExtract, NothingBoundIs652) {
  managers(kQ5530);
  char *path = nullptr;
  EXPECT_EQ(sfDrvROMExtract(romSample, &path), SF_ERR_DRV_NOTSTARTED);
}

TEST_F(RomExtract, AKorvaBindingOffersNoExtraction) {
  managers(kKorva);
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  char *path = nullptr;
  EXPECT_EQ(sfDrvROMExtract(romSample, &path), SF_ERR_DRV_NOTSUPPORTED);
  EXPECT_EQ(path, nullptr);
}

}  // namespace
