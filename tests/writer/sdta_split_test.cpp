// smpl and sm24 of banks whose samples lie in the source file: words and low bytes are copied to
// their outputs without being joined into points, across the writer's staging blocks, with and
// without sm24 in the source; a failing read of the source ends the save with no file left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "model/info_items.h"
#include "platform/files.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "writer_fixture.h"

namespace {

using namespace tarvo;
using namespace tarvo::test;

constexpr std::uint32_t kGuard = 46;

// Gives the source a name and the ISFT a save keeps as it is, so that the saved INFO list is as
// long as the source's and the sample data of both lie at the same offsets: the runs are then
// copied by the system (see fileCopy).
void stampLikeASave(Sf2Builder &b) {
  b.name("Samples");
  Bytes text = textBytes(kSoftwareStamp);
  text.push_back(0);
  if (text.size() % 2 != 0) text.push_back(0);
  b.infoChunk("ISFT", text);
}

// The offset of the smpl data in a file.
std::size_t smplData(const std::string &path) {
  const Bytes bytes = readFile(path);
  return parseRiff(bytes).at("sdta/smpl")->data;
}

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
    stampLikeASave(b);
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
  auto save = [&](const std::string &path) {
    SFBankHandle bank = nullptr;
    ASSERT_EQ(sfOpen(dir_.file("src.sf2").c_str(), &bank), SF_OK);
    ASSERT_EQ(sfLoadFile(bank), SF_OK);
    ASSERT_EQ(sfSaveAsToOrg(bank, path.c_str(), 0, c.version), SF_OK);
    (void)sfRelease(bank);
  };
  const std::string out = dir_.file("out.sf2");
  save(out);
  ASSERT_EQ(smplData(out), smplData(dir_.file("src.sf2")));
  // The same bytes where the system copies nothing, or stops part-way (as an unaligned piece of
  // a run), and the rest is copied through memory.
  for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{300001}}) {
    platform::fileSystemCopyLimit(limit);
    const std::string other = dir_.file("limited.sf2");
    save(other);
    EXPECT_EQ(readFile(other), readFile(out)) << "system copies limited to " << limit;
    ::unlink(other.c_str());
    platform::fileFaultsClear();
  }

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
        // Blocks whose low bytes are all zero (16-bit points of a 24-bit bank) are not written
        // until the next block that has others, then as zeros before it.
        SplitSaveCase{"ZeroLowBlocksBetween24",
                      {{300000, 24}, {1100001, 16}, {300000, 24}, {600000, 16}},
                      SF_SAVE_VERSION_204},
        // A 2.01 save copies the words of samples of 8192 points and more file to file and
        // stages the shorter ones: both kinds next to each other, on both sides of the bound.
        SplitSaveCase{"CopiedAndStagedAs201",
                      {{20000, 16}, {100, 16}, {8192, 16}, {8191, 24}, {50001, 24}, {3, 16}},
                      SF_SAVE_VERSION_201}),
    [](const auto &info) { return std::string(info.param.name); });

// Samples whose words follow each other in the source are copied as one run only where the
// source holds the output's bytes between them: 46 guard points, all zero. The source's smpl
// is laid by hand: A's guard points are not zero, C is followed by 100 zero points, E is short
// and continues D's run, G is long and H follows it 10 points apart.
struct Laid {
  const char *name;
  std::uint32_t start, end;
};

class SdtaRuns : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void TearDown() override { platform::fileFaultsClear(); }
  TempDir dir_;
  TempDir tmp_;
  ScopedEnv tmpEnv_{"TMP", tmp_.path().c_str()};
};

TEST_P(SdtaRuns, CopyOnlyWhatTheSourceHoldsAsTheOutputDoes) {
  const std::vector<Laid> laid = {{"A", 0, 20000},      {"B", 20046, 40046}, {"C", 40092, 49092},
                                  {"D", 49192, 59192},  {"E", 59238, 59338}, {"G", 59384, 159384},
                                  {"H", 159394, 169394}};
  const std::uint32_t total = 169394 + kGuard;
  std::vector<std::int32_t> points = signal(total, 5, 16);
  for (auto &p : points) p |= 1;  // no zero word by chance
  // Zero guard points everywhere but after A.
  for (std::uint32_t end : {40046u, 59192u, 59338u, 169394u}) {
    std::fill(points.begin() + end, points.begin() + end + kGuard, 0);
  }
  std::fill(points.begin() + 49092, points.begin() + 49192, 0);
  const Bytes smpl = upperWords(points, 16);
  Sf2Builder b;
  for (const Laid &l : laid) {
    b.sample(l.name, std::vector<std::int16_t>(1, 1))
        .positions(l.start, l.end, l.start + 1, l.end - 1);
  }
  b.replaceChunk("smpl", smpl);
  stampLikeASave(b);
  b.write(dir_.file("src.sf2"));

  Bytes expected;
  for (const Laid &l : laid) {
    expected.insert(expected.end(), smpl.begin() + l.start * 2, smpl.begin() + l.end * 2);
    expected.insert(expected.end(), kGuard * 2, 0);
  }
  const std::uint32_t version = GetParam();
  for (const std::uint64_t limit : {UINT64_MAX, std::uint64_t{0}, std::uint64_t{70001}}) {
    SCOPED_TRACE("system copies limited to " + std::to_string(limit));
    platform::fileSystemCopyLimit(limit);
    SFBankHandle bank = nullptr;
    ASSERT_EQ(sfOpen(dir_.file("src.sf2").c_str(), &bank), SF_OK);
    ASSERT_EQ(sfLoadFile(bank), SF_OK);
    const std::string out = dir_.file("out.sf2");
    ::unlink(out.c_str());
    ASSERT_EQ(sfSaveAsToOrg(bank, out.c_str(), 0, version), SF_OK);
    (void)sfRelease(bank);
    ASSERT_EQ(smplData(out), smplData(dir_.file("src.sf2")));
    const Bytes bytes = readFile(out);
    const RiffChunk riff = parseRiff(bytes);
    EXPECT_EQ(chunkData(bytes, riff.at("sdta/smpl")), expected);
    if (version == SF_SAVE_VERSION_204) {
      const std::size_t lows = expected.size() / 2;
      EXPECT_EQ(chunkData(bytes, riff.at("sdta/sm24")), Bytes(lows + lows % 2, 0));
    }
    const std::vector<ShdrRecord> headers = shdrs(bytes, riff);
    ASSERT_EQ(headers.size(), laid.size() + 1);
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < laid.size(); ++i) {
      EXPECT_EQ(std::uint32_t{headers[i].start}, start) << laid[i].name;
      EXPECT_EQ(std::uint32_t{headers[i].end}, start + laid[i].end - laid[i].start) << laid[i].name;
      start += laid[i].end - laid[i].start + kGuard;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, SdtaRuns,
                         ::testing::Values(SF_SAVE_VERSION_201, SF_SAVE_VERSION_204),
                         [](const auto &info) {
                           return std::string(info.param == SF_SAVE_VERSION_201 ? "As201"
                                                                                : "As204");
                         });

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
        [&] {
          platform::fileSystemCopyLimit(systemCopyLimit_);
          return sfSaveAsToOrg(bank, out.c_str(), 0, version);
        },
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

  // What the system copies in each save of the loop before it refuses (see fileSystemCopyLimit).
  std::uint64_t systemCopyLimit_ = UINT64_MAX;
};

TEST_F(SdtaSplitFaults, FailingSourceReadGivesTwoAndLeavesNoFile) {
  (void)buildSource({"", {{600000, 24}, {5, 16}}, SF_SAVE_VERSION_204});
  for (platform::FileOp op : {platform::FileOp::Read, platform::FileOp::Seek}) {
    // Two blocks of the first sample and one of the second: words and low bytes of each are
    // read apart.
    EXPECT_GE(saveFaultLoop(op, SF_SAVE_VERSION_204)[SF_ERR_READ], 6) << static_cast<int>(op);
  }
}

// A 2.01 save copies a long sample's words file to file, here with the two samples after it as
// one run: a failing read, write or seek on the way gives its code and leaves no file.
TEST_F(SdtaSplitFaults, FailingCopyAs201GivesItsCodeAndLeavesNoFile) {
  (void)buildSource({"", {{600000, 16}, {5, 16}, {70000, 24}}, SF_SAVE_VERSION_201});
  EXPECT_GE(saveFaultLoop(platform::FileOp::Read, SF_SAVE_VERSION_201)[SF_ERR_READ], 3)
      << "the guard points read before each of the two samples that continue the run, and its "
         "copy";
  EXPECT_GE(saveFaultLoop(platform::FileOp::Write, SF_SAVE_VERSION_201)[SF_ERR_WRITE], 2)
      << "the copy and the guard points after it";
  EXPECT_GE(saveFaultLoop(platform::FileOp::Seek, SF_SAVE_VERSION_201)[SF_ERR_READ], 1)
      << "the source before the copy";
}

// The same where the system refuses its copies part-way: the copy through memory that takes
// over fails with the same codes, and no file is left.
TEST_F(SdtaSplitFaults, FailingCopyAfterARefusedSystemCopyGivesItsCode) {
  (void)buildSource({"", {{600000, 16}, {5, 16}, {70000, 16}}, SF_SAVE_VERSION_201});
  for (const std::uint32_t version : {SF_SAVE_VERSION_201, SF_SAVE_VERSION_204}) {
    for (platform::FileOp op :
         {platform::FileOp::Read, platform::FileOp::Write, platform::FileOp::Seek}) {
      systemCopyLimit_ = 250001;
      const std::map<SFErr, int> codes = saveFaultLoop(op, version);
      const SFErr expected = op == platform::FileOp::Write ? SF_ERR_WRITE : SF_ERR_READ;
      EXPECT_GE(codes.count(expected) != 0 ? codes.at(expected) : 0, 1)
          << static_cast<int>(op) << " as " << std::hex << version;
    }
  }
}

}  // namespace
