// smpl and sm24 of banks whose samples lie in the source file: words and low bytes are copied to
// their outputs without being joined into points, across the writer's staging blocks, with and
// without sm24 in the source; a failing read of the source ends the save with no file left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "writer_fixture.h"

namespace {

using namespace tarvo;
using namespace tarvo::test;

constexpr std::uint32_t kGuard = 46;

struct SampleData {
  std::vector<std::int32_t> points;
  std::uint32_t bits;
};

struct SplitSaveCase {
  const char *name;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> samples;  // points, bits
  std::uint32_t version;
  friend void PrintTo(const SplitSaveCase &c, std::ostream *os) { *os << c.name; }
};

class SdtaSplit : public ::testing::TestWithParam<SplitSaveCase> {
 protected:
  void TearDown() override { platform::fileFaultsClear(); }

  // Builds the source bank from the case and returns the sample points it holds.
  std::vector<SampleData> buildSource(const SplitSaveCase &c) {
    Sf2Builder b;
    std::vector<SampleData> data;
    bool any24 = false;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      const auto [count, bits] = c.samples[i];
      auto points = signal(count, static_cast<std::int32_t>(i + 3), bits);
      const std::string name = "s" + std::to_string(i);
      if (bits == 24) {
        any24 = true;
        b.sample24(name, points);
      } else {
        b.sample(name, std::vector<std::int16_t>(points.begin(), points.end()));
        // The builder writes 16-bit points as signed words; their bytes are what smpl holds.
        for (auto &p : points) p &= 0xFFFF;
      }
      data.push_back({points, bits});
    }
    if (any24) b.version(2, 4);
    b.write(dir_.file("src.sf2"));
    return data;
  }

  TempDir dir_;
  TempDir tmp_;
  ScopedEnv tmpEnv_{"TMP", tmp_.path().c_str()};
};

TEST_P(SdtaSplit, WritesTheWordsAndLowBytesOfEverySample) {
  const SplitSaveCase &c = GetParam();
  const std::vector<SampleData> data = buildSource(c);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(dir_.file("src.sf2").c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  const std::string out = dir_.file("out.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank, out.c_str(), 0, c.version), SF_OK);
  (void)sfRelease(bank);

  Bytes smpl, sm24;
  for (const SampleData &d : data) {
    const Bytes w = upperWords(d.points, d.bits);
    smpl.insert(smpl.end(), w.begin(), w.end());
    smpl.insert(smpl.end(), kGuard * 2, 0);
    const Bytes l = lowBytes(d.points, d.bits);
    sm24.insert(sm24.end(), l.begin(), l.end());
    sm24.insert(sm24.end(), kGuard, 0);
  }
  if (sm24.size() % 2 != 0) sm24.push_back(0);

  const Bytes bytes = readFile(out);
  const RiffChunk riff = parseRiff(bytes);
  EXPECT_EQ(chunkData(bytes, riff.at("sdta/smpl")), smpl);
  if (c.version == SF_SAVE_VERSION_204) {
    EXPECT_EQ(chunkData(bytes, riff.at("sdta/sm24")), sm24);
  } else {
    EXPECT_EQ(riff.at("sdta/sm24"), nullptr);
  }
  // The shdr starts follow from the points written before each sample.
  const std::vector<ShdrRecord> headers = shdrs(bytes, riff);
  ASSERT_EQ(headers.size(), data.size() + 1);
  std::uint32_t start = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    EXPECT_EQ(std::uint32_t{headers[i].start}, start) << i;
    start += static_cast<std::uint32_t>(data[i].points.size()) + kGuard;
  }
  EXPECT_TRUE(tmp_.entries().empty());
}

// The writer stages 524288 points per block: the cases put a sample across that boundary, a
// sample's end on it, guard points that do not fit before it, and samples larger than a block.
INSTANTIATE_TEST_SUITE_P(
    Cases, SdtaSplit,
    ::testing::Values(
        SplitSaveCase{"Mixed24And16As204", {{1000, 24}, {777, 16}, {3, 24}}, SF_SAVE_VERSION_204},
        SplitSaveCase{"Only16As204", {{1000, 16}, {5, 16}}, SF_SAVE_VERSION_204},
        // No RAM points: smpl and sm24 are both empty.
        SplitSaveCase{"NoSamplesAs204", {}, SF_SAVE_VERSION_204},
        // An odd count of low bytes: sm24 ends with its pad byte.
        SplitSaveCase{"OddLowBytes24", {{1001, 24}}, SF_SAVE_VERSION_204},
        SplitSaveCase{"Mixed24And16As201", {{1000, 24}, {777, 16}}, SF_SAVE_VERSION_201},
        // 300046 points staged after the first sample and its guard points
        SplitSaveCase{
            "SampleAcrossBlocks", {{300000, 24}, {300000, 16}, {5, 24}}, SF_SAVE_VERSION_204},
        SplitSaveCase{
            "SampleEndsWithTheBlock", {{300000, 24}, {224242, 24}, {301, 24}}, SF_SAVE_VERSION_204},
        SplitSaveCase{"GuardPointsOpenTheNextBlock",
                      {{300000, 24}, {224200, 16}, {7, 24}},
                      SF_SAVE_VERSION_204},
        SplitSaveCase{"LargerThanTwoBlocks24", {{1100001, 24}, {9, 16}}, SF_SAVE_VERSION_204},
        SplitSaveCase{"LargerThanTwoBlocks16", {{1100001, 16}, {9, 16}}, SF_SAVE_VERSION_204},
        SplitSaveCase{"LargerThanTwoBlocksAs201", {{1100001, 24}}, SF_SAVE_VERSION_201},
        // A 2.01 save copies the words of samples of 8192 points and more file to file and
        // stages the shorter ones: both kinds next to each other, on both sides of the bound.
        SplitSaveCase{"CopiedAndStagedAs201",
                      {{20000, 16}, {100, 16}, {8192, 16}, {8191, 24}, {50001, 24}, {3, 16}},
                      SF_SAVE_VERSION_201}),
    [](const auto &info) { return std::string(info.param.name); });

class SdtaSplitFaults : public SdtaSplit {
 protected:
  // Saves src.sf2 as `version` with the n-th call of `op` failing, for n = 1, 2, ... until a
  // save makes no such call; every failed save must leave no file, and the number of failed
  // saves per code is returned.
  std::map<SFErr, int> saveFaultLoop(platform::FileOp op, std::uint32_t version) {
    std::map<SFErr, int> codes;
    const std::string out = dir_.file("out.sf2");
    SFBankHandle bank = nullptr;
    fileFaultLoop(
        op,
        [&] {
          ::unlink(out.c_str());  // a failed save leaves an earlier one's file alone
          bank = nullptr;
          EXPECT_EQ(sfOpen(dir_.file("src.sf2").c_str(), &bank), SF_OK);
          EXPECT_EQ(sfLoadFile(bank), SF_OK);
        },
        [&] { return sfSaveAsToOrg(bank, out.c_str(), 0, version); },
        [&](bool hit, SFErr err) {
          (void)sfRelease(bank);
          if (!hit) {
            EXPECT_EQ(err, SF_OK);
            return;
          }
          ++codes[err];
          // A failing seek of the output (closing a chunk) gives 4; reads made while finishing
          // the save give its own code.
          if (err == SF_OK || err == SF_ERR_SAVE_FINISH) return;
          EXPECT_TRUE(err == SF_ERR_READ || err == SF_ERR_WRITE || err == SF_ERR_CREATE) << err;
          EXPECT_EQ(dir_.entries(), std::vector<std::string>{"src.sf2"});
          EXPECT_TRUE(tmp_.entries().empty());
        });
    return codes;
  }
};

TEST_F(SdtaSplitFaults, FailingSourceReadGivesTwoAndLeavesNoFile) {
  (void)buildSource({"", {{600000, 24}, {5, 16}}, SF_SAVE_VERSION_204});
  for (platform::FileOp op : {platform::FileOp::Read, platform::FileOp::Seek}) {
    // Two blocks of the first sample and one of the second: words and low bytes of each are
    // read apart.
    EXPECT_GE(saveFaultLoop(op, SF_SAVE_VERSION_204)[SF_ERR_READ], 6) << static_cast<int>(op);
  }
}

// A 2.01 save copies a long sample's words file to file: a failing read, write or seek on the
// way gives its code and leaves no file.
TEST_F(SdtaSplitFaults, FailingCopyAs201GivesItsCodeAndLeavesNoFile) {
  (void)buildSource({"", {{600000, 16}, {5, 16}, {70000, 24}}, SF_SAVE_VERSION_201});
  EXPECT_GE(saveFaultLoop(platform::FileOp::Read, SF_SAVE_VERSION_201)[SF_ERR_READ], 3)
      << "the two copies and the staged sample";
  EXPECT_GE(saveFaultLoop(platform::FileOp::Write, SF_SAVE_VERSION_201)[SF_ERR_WRITE], 2)
      << "the two copies";
  EXPECT_GE(saveFaultLoop(platform::FileOp::Seek, SF_SAVE_VERSION_201)[SF_ERR_READ], 3);
}

}  // namespace
