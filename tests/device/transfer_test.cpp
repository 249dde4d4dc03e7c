// Sample transfer to device memory: the chunks, both data formats, every kind of sample data,
// making room, the retry, and the codes; the substitute stores the points and the tests read
// them back.
#include "device/transfer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/binding.h"
#include "device_fixture.h"
#include "model/records.h"
#include "sf2_builder.h"

using namespace tarvo::test;
using tarvo::device::makeRoomAndLoad;
using tarvo::device::transferSample;
using tarvo::device::transferWithRetry;

namespace {

using Lines = std::vector<std::string>;

// Starts at -3000 and climbs by 7, cut to 16 bits. Because 7 is odd, no value repeats within 65536
// points, so a chunk that is lost, repeated or out of place shows in a comparison.
std::vector<int16_t> ramp(std::size_t n) {
  std::vector<int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(i * 7 - 3000);
  return v;
}

class Transfer : public DeviceTest {
 protected:
  void TearDown() override {
    if (bank != nullptr) {
      EXPECT_EQ(sfRelease(bank), SF_OK);
    }
    DeviceTest::TearDown();
  }
  // Collects the bank's samples in list order, so samples[0] is the first one added to the
  // builder. The pointers stay the bank's property.
  void load(Sf2Builder &b) {
    const std::string path = dir.file("bank.sf2");
    b.write(path);
    ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
    ASSERT_EQ(sfLoadFile(bank), SF_OK);
    for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) samples.push_back(s);
  }
  // The start's own requests are dropped from the log, leaving those of the transfer under test.
  void bind(unsigned which, const std::string &korva, const std::string &q5530) {
    managers(which, korva, "", q5530);
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
    clearLog();
  }
  // The bytes the device holds for a handle; empty when it holds none.
  std::vector<unsigned char> deviceData(const char *file, std::int32_t handle) {
    return heldData(file, static_cast<uint32_t>(handle)).value_or(std::vector<unsigned char>{});
  }
  // Low byte first. The cast to unsigned before the shift keeps the sign out of the high byte:
  // -3000 is 0xF448 and gives 48 F4.
  static std::vector<unsigned char> bytes16(const std::vector<int16_t> &v) {
    std::vector<unsigned char> out;
    for (int16_t x : v) {
      out.push_back(static_cast<unsigned char>(x));
      out.push_back(static_cast<unsigned char>(static_cast<uint16_t>(x) >> 8));
    }
    return out;
  }
  SFBankHandle bank = nullptr;
  std::vector<SFSmpl *> samples;
};

TEST_F(Transfer, SixteenBitSampleGoesInChunksOfTheRecordLayout) {
  Sf2Builder b;
  const auto points = ramp(35000);  // 70000 bytes
  b.sample("Long", points);
  load(b);
  bind(kQ5530, "", "device\n");
  ASSERT_EQ(transferSample(bank, samples[0]), SF_OK);
  // Each logged length includes a 34-byte header. A full chunk of 32766 carries 32732 bytes, or
  // 16366 points; two of them carry 65464, and the remaining 4536 bytes plus 34 make 4570.
  EXPECT_EQ(log(),
            (Lines{"Q5530 LOAD_SAMPLE(20480,32766) = 0", "Q5530 LOAD_SAMPLE(20480,32766) = 0",
                   "Q5530 LOAD_SAMPLE(20480,4570) = 0"}));
  ASSERT_NE(samples[0]->devHandle, -1);
  EXPECT_EQ(deviceData("q5530man.so", samples[0]->devHandle), bytes16(points));
}

TEST_F(Transfer, TwentyFourBitPointsAtTheirOwnDepthFromVersion80003) {
  Sf2Builder b;
  // The values run from -3000000 to 3019699, within 24 bits, with both signs present.
  std::vector<int32_t> points(20000);
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i] = static_cast<int32_t>(i * 301) - 3000000;
  b.version(2, 4);  // only a 2.04 file holds 24-bit data
  b.sample24("Deep", points);
  load(b);
  bind(kKorva, "device\n", "");
  ASSERT_EQ(transferSample(bank, samples[0]), SF_OK);
  // 32730 data bytes (10910 points) per chunk; the room is checked before the first only.
  EXPECT_EQ(log(), (Lines{"KORVA dev.memSize(256) = 0", "KORVA dev.checkRoom(0x20EA60) = 0",
                          "KORVA dev.loadSample(256,40960,32764) = 0",
                          "KORVA dev.loadSample(256,40960,27304) = 0"}));
  // Three bytes for each point, lowest first, with nothing rounded or dropped.
  std::vector<unsigned char> expected;
  for (int32_t p : points) {
    const auto u = static_cast<uint32_t>(p);
    expected.push_back(static_cast<unsigned char>(u));
    expected.push_back(static_cast<unsigned char>(u >> 8));
    expected.push_back(static_cast<unsigned char>(u >> 16));
  }
  EXPECT_EQ(deviceData("KORVA32.so", samples[0]->devHandle), expected);
}

TEST_F(Transfer, TwentyFourBitSourceSentAsSixteenBitWords) {
  Sf2Builder b;
  // The low byte of each point is dropped, not rounded: 0x123456 becomes 0x1234, and 5 becomes 0.
  // The negative point is 0xFEFDFD in 24 bits and becomes 0xFEFD, which rounds down and not
  // towards zero.
  std::vector<int32_t> points = {0x123456, -0x10203, 0x7FFFFF, 5};
  b.version(2, 4);
  b.sample24("Deep", points);
  load(b);
  bind(kQ5530, "", "device\n");
  ASSERT_EQ(transferSample(bank, samples[0]), SF_OK);
  EXPECT_EQ(deviceData("q5530man.so", samples[0]->devHandle),
            (std::vector<unsigned char>{0x34, 0x12, 0xFD, 0xFE, 0xFF, 0x7F, 0x00, 0x00}));
}

TEST_F(Transfer, DataFileSampleOfTwentyFourBitsSentAsSixteen) {
  Sf2Builder b;
  b.sample("Short", ramp(4));
  load(b);
  // A sample data file of three 24-bit points.
  const std::string file = dir.file("data.raw");
  // A 28-byte header with the point count at byte 4 and the bits per point at byte 12; the points
  // follow directly.
  std::vector<unsigned char> bytes(28, 0);
  bytes[4] = 3;
  bytes[12] = 24;
  for (unsigned char x : {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23}) bytes.push_back(x);
  writeFile(file, bytes);
  // From here the sample takes its points from this file and not from the bank. dataOffset skips
  // the header, and start and end count points within the data file.
  samples[0]->dataFile = strdup(file.c_str());
  samples[0]->dataOffset = 28;
  samples[0]->bitSize = 24;
  samples[0]->shdr.start = 0;
  samples[0]->shdr.end = 3;
  bind(kQ5530, "", "device\n");
  ASSERT_EQ(transferSample(bank, samples[0]), SF_OK);
  // Each three-byte point loses its first, lowest byte: 01 02 03 arrives as 02 03.
  EXPECT_EQ(deviceData("q5530man.so", samples[0]->devHandle),
            (std::vector<unsigned char>{0x02, 0x03, 0x12, 0x13, 0x22, 0x23}));
}

TEST_F(Transfer, AnEmptySampleSendsNothing) {
  Sf2Builder b;
  b.sample("Empty", {});
  load(b);
  bind(kQ5530, "", "device\n");
  // A leftover handle must be reset to -1 even though there is nothing to send, or the sample
  // would claim memory it does not have.
  samples[0]->devHandle = 5;
  ASSERT_EQ(transferSample(bank, samples[0]), SF_OK);
  EXPECT_EQ(samples[0]->devHandle, -1);
  EXPECT_TRUE(log().empty());
}

TEST_F(Transfer, AClosedBankFileIsOpenedForTheTransferAndClosedAgain) {
  Sf2Builder b;
  b.sample("S", ramp(100));
  load(b);
  bind(kQ5530, "", "device\n");
  ASSERT_EQ(sfClose(bank), SF_OK);
  // Counted after the bank is closed, so the difference is the transfer's own opening and nothing
  // from the load.
  const auto opens = tarvo::platform::fileOpCalls(tarvo::platform::FileOp::Open);
  ASSERT_EQ(transferSample(bank, samples[0]), SF_OK);
  EXPECT_EQ(tarvo::platform::fileOpCalls(tarvo::platform::FileOp::Open), opens + 1);
  // The file is closed again afterwards, so the bank is left as the caller had it.
  EXPECT_EQ(bank->srcFile, -1);
  EXPECT_EQ(deviceData("q5530man.so", samples[0]->devHandle), bytes16(ramp(100)));
}

// A source file changed since loading (here only touched) is refused with 3 before the device is
// asked anything: no sample freed, the device not cleared, no retry.
TEST_F(Transfer, AChangedSourceIsRefusedWithTheDeviceUnchanged) {
  Sf2Builder b;
  b.sample("Sent", ramp(100));
  b.sample("Next", ramp(200));
  load(b);
  bind(kQ5530, "", "device\n");
  ASSERT_EQ(transferSample(bank, samples[0]), SF_OK);
  const std::int32_t held = samples[0]->devHandle;
  clearLog();
  const std::string path = dir.file("bank.sf2");
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
  EXPECT_EQ(transferWithRetry(bank, samples[1]), SF_ERR_OPEN);
  samples[1]->devMark = 1;
  EXPECT_EQ(makeRoomAndLoad(bank, 1u << 30), SF_ERR_OPEN);
  EXPECT_EQ(log(), Lines{});
  EXPECT_EQ(samples[0]->devHandle, held);
  EXPECT_EQ(samples[1]->devHandle, -1);
}

// The answer is kept as text because it goes both into the manager's configuration and into the
// expected log line.
struct Answer {
  const char *name;
  const char *answer;
  SFErr code;
};

void PrintTo(const Answer &c, std::ostream *os) { *os << c.name; }

class TransferRefused : public Transfer, public ::testing::WithParamInterface<Answer> {};

// The second chunk is refused: the first chunk's handle is freed, the sample has none.
TEST_P(TransferRefused, FreesWhatWasSentAndGivesTheCode) {
  // 20000 points are 40000 bytes: 32732 go in the first chunk and 7268 in the second, which is
  // logged as 7302 with its header. The trailing 1 in the directive lets one request through
  // before the refusal.
  Sf2Builder b;
  b.sample("Long", ramp(20000));
  load(b);
  bind(kQ5530, "", std::string("fail LOAD_SAMPLE ") + GetParam().answer + " 1\ndevice\n");
  EXPECT_EQ(transferSample(bank, samples[0]), GetParam().code);
  EXPECT_EQ(samples[0]->devHandle, -1);
  EXPECT_EQ(log(), (Lines{"Q5530 LOAD_SAMPLE(20480,32766) = 0",
                          std::string("Q5530 LOAD_SAMPLE(20480,7302) = ") + GetParam().answer,
                          "Q5530 FREE_SAMPLE(20480,1) = 0"}));
}

// Two answers have codes of their own; 5 represents the rest, which give SF_ERR_NOMEM.
INSTANTIATE_TEST_SUITE_P(Answers, TransferRefused,
                         ::testing::Values(Answer{"NotSupported", "32777", SF_ERR_DRV_NOTSUPPORTED},
                                           Answer{"NoRoom", "32778", SF_ERR_DRV_NOROOM},
                                           Answer{"Other", "5", SF_ERR_NOMEM}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Transfer, KorvaRoomCheckRefusesASampleLargerThanTheFreeMemory) {
  Sf2Builder b;
  b.sample("S", ramp(1000));
  load(b);
  // 1000 points need 1000 words, one more than the device has. The size answer is enough to
  // refuse, so neither a room check nor a chunk is sent.
  bind(kKorva, "device\nmemory 999\n", "");
  EXPECT_EQ(transferSample(bank, samples[0]), SF_ERR_DRV_NOROOM);
  EXPECT_EQ(log(), (Lines{"KORVA dev.memSize(256) = 0"}));
}

TEST_F(Transfer, TheSubstituteRefusesAChunkPastTheAnnouncedLength) {
  managers(kQ5530, "", "", "device\n");
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  std::vector<uint8_t> chunk(MGR_SAMPLE_CHUNK_SIZE, 0);
  MgrSampleChunk header{};
  // Ten data bytes after the 34-byte header, but only 8 announced in totalBytes.
  header.byteCount = 34 + 10;
  // All bits set is -1, the value a sample has while it holds no device memory, so this is a first
  // chunk.
  header.sampleHandle = 0xFFFFFFFF;
  header.one20 = 1;
  header.totalBytes = 8;
  header.bitsPerPoint = 16;
  header.one32 = 1;
  std::memcpy(chunk.data(), &header, sizeof header);
  const auto &s = tarvo::device::state();
  EXPECT_EQ(
      s.dispatch(s.dispatchHandle, MGR_LOAD_SAMPLE, reinterpret_cast<uintptr_t>(chunk.data()), 0),
      1u);
  // The announced total is now 6, so the length alone would pass and the odd byte count is what
  // gets refused.
  header.byteCount = 34 + 3;  // not a whole number of points
  header.totalBytes = 6;
  // The manager reads the chunk buffer, not the header variable, so the changed header has to be
  // copied in again.
  std::memcpy(chunk.data(), &header, sizeof header);
  EXPECT_EQ(
      s.dispatch(s.dispatchHandle, MGR_LOAD_SAMPLE, reinterpret_cast<uintptr_t>(chunk.data()), 0),
      1u);
}

TEST_F(Transfer, EveryReadFailureIs2AndEveryAllocationFailure11) {
  Sf2Builder b;
  b.sample("S", ramp(40000));
  load(b);
  bind(kQ5530, "", "device\n");
  const auto blocks = liveBlocks();
  // 80000 bytes take several chunks, so a failure can also strike after part of the sample is in
  // the device; the handle must be -1 then too.
  heapFaultLoop([&] { return transferSample(bank, samples[0]); },
                [&](bool failed, SFErr err) {
                  EXPECT_EQ(err, failed ? SF_ERR_NOMEM : SF_OK);
                  if (failed) {
                    EXPECT_EQ(samples[0]->devHandle, -1);
                  }
                  if (err == SF_OK) {
                    // A success leaves the sample with a handle. Clearing resets it, so the read
                    // failures below begin with a sample that holds no memory.
                    EXPECT_EQ(sfDrvClearDRAM(bank), SF_OK);
                  }
                });
  EXPECT_EQ(liveBlocks(), blocks);
  fileFaultLoop(
      tarvo::platform::FileOp::Read, [&] { return transferSample(bank, samples[0]); },
      [&](bool failed, SFErr err) {
        EXPECT_EQ(err, failed ? SF_ERR_READ : SF_OK);
        if (failed) {
          EXPECT_EQ(samples[0]->devHandle, -1);
        }
      },
      9);
}

// Making room: the free-unmarked-then-clear rule.
class MakeRoom : public Transfer {
 protected:
  // Three samples of 300 words each; the tests pick a memory size around multiples of that. A
  // nonzero devMark means that the sample is wanted, and an unmarked one may be freed.
  void SetUp() override {
    Transfer::SetUp();
    Sf2Builder b;
    b.sample("A", ramp(300));
    b.sample("B", ramp(300));
    b.sample("C", ramp(300));
    load(b);
  }
};

TEST_F(MakeRoom, TotalBelowTheAmountIs661) {
  bind(kQ5530, "", "device\nmemory 500\n");
  // The amount is in words. When even an empty device would be too small, nothing is freed for a
  // request that cannot succeed: the size is the single thing asked.
  EXPECT_EQ(makeRoomAndLoad(bank, 501), SF_ERR_DRV_NOROOM);
  EXPECT_EQ(log(), (Lines{"Q5530 GET_DRAM_SIZE(20480) = 0"}));
}

TEST_F(MakeRoom, EnoughFreeMemoryTransfersTheMarkedSamplesOnly) {
  bind(kQ5530, "", "device\nmemory 1000\n");
  samples[0]->devMark = 1;
  samples[2]->devMark = 1;
  // 600 words for two marked samples fit into the 1000 free, so no memory has to be freed. The
  // unmarked B is not sent.
  ASSERT_EQ(makeRoomAndLoad(bank, 600), SF_OK);
  EXPECT_NE(samples[0]->devHandle, -1);
  EXPECT_EQ(samples[1]->devHandle, -1);
  EXPECT_NE(samples[2]->devHandle, -1);
}

TEST_F(MakeRoom, ShortOfMemoryFreesUnmarkedSamplesClearsThenTransfers) {
  bind(kQ5530, "", "device\nmemory 700\n");
  samples[1]->devMark = 0;
  ASSERT_EQ(transferSample(bank, samples[1]), SF_OK);  // 300 words held by an unmarked sample
  samples[0]->devMark = 1;
  samples[2]->devMark = 1;
  clearLog();
  // With B holding 300 of 700 words, 400 are free and 600 are needed. B is freed, the device is
  // cleared, and the size is asked again before anything is sent.
  ASSERT_EQ(makeRoomAndLoad(bank, 600), SF_OK);
  const Lines calls = log();
  // Four requests make the room, and at least one transfer must follow; the check also keeps the
  // range below inside the list.
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(Lines(calls.begin(), calls.begin() + 4),
            (Lines{"Q5530 GET_DRAM_SIZE(20480) = 0", "Q5530 FREE_SAMPLE(20480,1) = 0",
                   "Q5530 CLEAR(20480) = 0", "Q5530 GET_DRAM_SIZE(20480) = 0"}));
  EXPECT_EQ(samples[1]->devHandle, -1);
  EXPECT_EQ(deviceData("q5530man.so", samples[0]->devHandle), bytes16(ramp(300)));
  EXPECT_EQ(deviceData("q5530man.so", samples[2]->devHandle), bytes16(ramp(300)));
}

TEST_F(MakeRoom, MarkedSamplesAlreadyInTheDeviceStay) {
  bind(kQ5530, "", "device\nmemory 700\n");
  samples[0]->devMark = 1;
  ASSERT_EQ(transferSample(bank, samples[0]), SF_OK);
  ASSERT_EQ(transferSample(bank, samples[1]), SF_OK);
  const std::int32_t kept = samples[0]->devHandle;
  // The amount passed below counts C alone, since A is already in the device.
  samples[2]->devMark = 1;
  clearLog();
  // 100 words free, 300 needed: the unmarked B goes, A keeps its memory, C comes.
  ASSERT_EQ(makeRoomAndLoad(bank, 300), SF_OK);
  // An unchanged handle shows that A was neither freed nor sent again.
  EXPECT_EQ(samples[0]->devHandle, kept);
  EXPECT_EQ(samples[1]->devHandle, -1);
  EXPECT_EQ(deviceData("q5530man.so", samples[0]->devHandle), bytes16(ramp(300)));
  EXPECT_EQ(deviceData("q5530man.so", samples[2]->devHandle), bytes16(ramp(300)));
}

TEST_F(MakeRoom, StillTooFullAfterTheClearIs661InADispatchBinding) {
  // Memory held by samples of no bank stays after the clear.
  bind(kQ5530, "", "device\nmemory 700\npreload 300\n");
  samples[0]->devMark = 1;
  // 400 words are free before and after the clear, short of 600, so the second size check refuses
  // and the marked sample is not sent.
  EXPECT_EQ(makeRoomAndLoad(bank, 600), SF_ERR_DRV_NOROOM);
  EXPECT_EQ(samples[0]->devHandle, -1);
}

TEST_F(MakeRoom, KorvaChecksRoomWhenFreeSuffices) {
  bind(kKorva, "fail dev.checkRoom 1\ndevice\nmemory 1000\n", "");
  samples[0]->devMark = 1;
  // 1000 free words would suffice for 300, but the manager's own room check has the last word. Its
  // low 16 bits, 0x258, are 600 bytes, which is 300 words; after the refusal no chunk is sent.
  EXPECT_EQ(makeRoomAndLoad(bank, 300), SF_ERR_DRV_NOROOM);
  EXPECT_EQ(log(), (Lines{"KORVA dev.memSize(256) = 0", "KORVA dev.checkRoom(0x200258) = 1"}));
}

TEST_F(MakeRoom, RetryFreesEveryRamSampleAndClears) {
  // A takes 300 of the 400 words, leaving 100 for a sample that needs 300.
  bind(kQ5530, "", "device\nmemory 400\n");
  ASSERT_EQ(transferSample(bank, samples[0]), SF_OK);
  // No room for a second sample of 300 words: the retry frees A, clears and succeeds.
  ASSERT_EQ(transferWithRetry(bank, samples[1]), SF_OK);
  EXPECT_EQ(samples[0]->devHandle, -1);
  EXPECT_EQ(deviceData("q5530man.so", samples[1]->devHandle), bytes16(ramp(300)));
}

}  // namespace
