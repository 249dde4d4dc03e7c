// Copying a sample into another bank: ROM samples shared by start, RAM samples extracted to a
// sample data file that the destination records, placement after the ROM samples, and faults
// that leave the destination and the disk as they were.
#include "samples/sample_create.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bank_dump.h"
#include "platform/files.h"
#include "sample_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Gives each test a source bank with one RAM and one ROM sample and an empty destination, and
// sends temporary files to a directory of its own, so leftovers can be seen.
class Create : public ::testing::Test {
 protected:
  void SetUp() override {
    const SourceLayout at = writeSource(dir.file("src.sf2"), points, with24);
    src.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
    // 50 points, from 10 up to but not including 60. The loop points below are positions in the
    // source like start and end, not offsets from the start.
    ram = src.sample("Violin", 10, 60);
    ram->shdr.loopStart = 20;
    ram->shdr.loopEnd = 50;
    ram->shdr.sampleType = kSampleLeft;
    // These positions lie far beyond the 80 points in the source file: a ROM sample has no data
    // there, and its copy gets no data file.
    rom = src.sample("RomPiano", 5000, 9000, kSampleRom | kSampleMono);
  }
  void TearDown() override { platform::fileFaultsClear(); }

  SFErr create(const SFSmpl *s, SFSmpl **out, bool *created) {
    // The string made by nameField lives until the end of this full expression, so the pointer
    // holds for the whole call.
    return sampleCreate(src.get(), s, dst.get(), nameField("Copy").c_str(), out, created);
  }

  std::vector<std::uint32_t> points = signal(3, 80);
  bool with24 = false;
  TempDir dir;
  TempDir tmp;
  // Must stay declared after `tmp`, whose path it reads when it is constructed.
  ScopedEnv env{"TMP", tmp.path().c_str()};
  HandBank src, dst;
  SFSmpl *ram = nullptr, *rom = nullptr;
};

TEST_F(Create, RamSampleGoesToADataFileRecordedInTheBank) {
  SFSmpl *dstRom = dst.sample("DstRom", 1, 2, kSampleRom | kSampleMono);
  SFSmpl *other = dst.sample("Other", 0, 10);
  SFSmpl *copy = nullptr;
  bool created = false;
  ASSERT_EQ(create(ram, &copy, &created), SF_OK);
  EXPECT_TRUE(created);
  // Right after the last ROM sample, ahead of the RAM samples already there.
  EXPECT_EQ(dstRom->next, copy);
  EXPECT_EQ(copy->next, other);
  EXPECT_EQ(nameText(copy->shdr.name), "Copy");
  EXPECT_EQ(copy->shdr.start, 10u);  // the header is copied as it stands
  EXPECT_EQ(copy->shdr.loopStart, 20u);
  EXPECT_EQ(copy->shdr.sampleType, kSampleLeft);
  // The source sample's type is left, but the copy starts without a partner, as a link would lead
  // into another bank.
  EXPECT_EQ(copy->linked, nullptr);
  EXPECT_EQ(copy->useCount, 0u);
  EXPECT_EQ(copy->devHandle, -1);
  EXPECT_EQ(copy->bitSize, 16u);
  ASSERT_NE(copy->dataFile, nullptr);
  // The points start after a 28-byte header, so the file is 28 + 50 x 2 = 128 bytes.
  EXPECT_EQ(copy->dataOffset, 28u);
  ASSERT_NE(dst->tempFiles, nullptr);
  // Compares the text of the paths; the next check compares the pointers.
  EXPECT_STREQ(dst->tempFiles->path, copy->dataFile);
  EXPECT_NE(dst->tempFiles->path, copy->dataFile);  // the bank keeps a copy of its own
  const auto bytes = readFile(copy->dataFile);
  ASSERT_EQ(bytes.size(), 28u + 50u * 2);
  const std::vector<std::uint32_t> part(points.begin() + 10, points.begin() + 60);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 28, bytes.end()), expectedBytes(part, 2));
}

TEST_F(Create, TwentyFourBitSourceGivesA24BitCopy) {
  const SourceLayout at = writeSource(dir.file("src24.sf2"), points, true);
  // Only the file under the bank changes; `ram` keeps the header from SetUp. The copy's width
  // therefore has to come from the sm24 data now present.
  src.source(dir.file("src24.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  SFSmpl *copy = nullptr;
  bool created = false;
  ASSERT_EQ(create(ram, &copy, &created), SF_OK);
  EXPECT_EQ(copy->bitSize, 24u);
  // 50 points of 3 bytes are 150, already even, so no pad byte follows.
  EXPECT_EQ(readFile(copy->dataFile).size(), 28u + 50u * 3);
}

TEST_F(Create, BitSizeFollowsTheDataNotAClaimOfTheHeader) {
  ram->bitSize = 24;  // a 2.04 file without sm24 claims 24 bits over 16-bit data
  SFSmpl *copy = nullptr;
  bool created = false;
  ASSERT_EQ(create(ram, &copy, &created), SF_OK);
  EXPECT_EQ(copy->bitSize, 16u);
  EXPECT_EQ(readFile(copy->dataFile).size(), 28u + 50u * 2);
}

TEST_F(Create, RomSampleIsCopiedWithItsOwnNameAndThenShared) {
  SFSmpl *ramThere = dst.sample("Other", 0, 10);
  SFSmpl *first = nullptr;
  bool created = false;
  ASSERT_EQ(create(rom, &first, &created), SF_OK);
  EXPECT_TRUE(created);
  EXPECT_EQ(dst->smpls, first);
  EXPECT_EQ(first->next, ramThere);
  // The destination had no ROM sample, so the new one becomes the last ROM sample as well as the
  // head of the list.
  EXPECT_EQ(dst->lastRomSmpl, first);
  // The name "Copy" passed by the helper is not used for a ROM sample.
  EXPECT_EQ(nameText(first->shdr.name), "RomPiano");
  EXPECT_EQ(first->dataFile, nullptr);
  EXPECT_EQ(dst->tempFiles, nullptr);
  SFSmpl *second = nullptr;
  ASSERT_EQ(create(rom, &second, &created), SF_OK);
  // `created` still holds true from the first call, so the second call must have set it to false.
  EXPECT_FALSE(created);
  EXPECT_EQ(second, first);
}

TEST_F(Create, RomSampleAtANewStartGoesToTheHeadAndKeepsLastRom) {
  SFSmpl *dstRom = dst.sample("DstRom", 1, 2, kSampleRom | kSampleMono);
  SFSmpl *copy = nullptr;
  bool created = false;
  // DstRom starts at 1 and the source sample at 5000, so there is nothing to share and a new
  // sample is made.
  ASSERT_EQ(create(rom, &copy, &created), SF_OK);
  EXPECT_EQ(dst->smpls, copy);
  // The new sample goes in ahead of DstRom, which thus stays the last ROM sample, the place after
  // which RAM samples are inserted.
  EXPECT_EQ(dst->lastRomSmpl, dstRom);
}

TEST_F(Create, SampleNotInTheSourceBankGives600) {
  BankFixture elsewhere;
  SFSmpl *stray = elsewhere.sample("Stray");
  const std::string before = dumpBank(dst.get());
  SFSmpl *copy = nullptr;
  // Starts as true so that the check for false shows the failing call wrote it.
  bool created = true;
  EXPECT_EQ(create(stray, &copy, &created), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(copy, nullptr);
  EXPECT_FALSE(created);
  EXPECT_EQ(dumpBank(dst.get()), before);
  EXPECT_TRUE(tmp.entries().empty());
}

TEST_F(Create, HeapFaultsLeaveTheBankAndTheDiskAlone) {
  (void)dst.sample("Other", 0, 10);
  const std::string before = dumpBank(dst.get());
  const std::size_t blocks = liveBlocks();
  heapFaultLoop(
      [&] {
        SFSmpl *copy = nullptr;
        bool created = false;
        return create(ram, &copy, &created);
      },
      [&](bool failed, SFErr err) {
        // A run without a fault really adds the copy, its path record and its file, so the
        // comparisons with the state before do not apply to it.
        if (!failed) {
          EXPECT_EQ(err, SF_OK);
          return;
        }
        EXPECT_EQ(err, SF_ERR_NOMEM);
        EXPECT_EQ(dumpBank(dst.get()), before);
        EXPECT_EQ(dst->tempFiles, nullptr);
        EXPECT_TRUE(tmp.entries().empty());
        EXPECT_EQ(liveBlocks(), blocks);
      });
}

struct FileFault {
  const char *label;
  platform::FileOp op;
  SFErr expected;
};

class CreateFileFault : public Create, public ::testing::WithParamInterface<FileFault> {};

TEST_P(CreateFileFault, LeavesNoFileAndNoRecord) {
  const FileFault &c = GetParam();
  const std::string before = dumpBank(dst.get());
  const std::size_t blocks = liveBlocks();
  // Fails the first operation of this kind. A failing read or write comes when the new file
  // already exists, so the call has to remove it again.
  platform::fileFailAt(c.op, 1);
  SFSmpl *copy = nullptr;
  bool created = false;
  EXPECT_EQ(create(ram, &copy, &created), c.expected);
  // Cleared before the checks, so that they run without an armed fault.
  platform::fileFaultsClear();
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(dumpBank(dst.get()), before);
  EXPECT_EQ(dst->tempFiles, nullptr);
  EXPECT_TRUE(tmp.entries().empty());
  EXPECT_EQ(liveBlocks(), blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateFileFault,
    ::testing::Values(FileFault{"Open", platform::FileOp::Open, SF_ERR_OPEN},
                      FileFault{"Create", platform::FileOp::Create, SF_ERR_OPEN},
                      FileFault{"Read", platform::FileOp::Read, SF_ERR_READ},
                      FileFault{"Write", platform::FileOp::Write, SF_ERR_WRITE}),
    [](const auto &info) { return std::string(info.param.label); });

}  // namespace
