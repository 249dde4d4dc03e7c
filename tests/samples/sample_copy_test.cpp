// The mono and stereo copy routines: widths, padding, interleaving, channel choice, a shorter
// right channel, channels of different widths, and read, write and allocation faults.
#include "samples/sample_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "sample_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Shared base of the copy tests. The parameterised fixtures below add a case type to it, so they
// work on the same kind of bank, output file and clean-up.
class SampleCopy : public ::testing::Test {
 protected:
  // Faults are armed through platform functions and not held by the fixture, so one left over from
  // a test that stopped at an ASSERT could hit the next test.
  void TearDown() override { platform::fileFaultsClear(); }

  // Runs a copy into a fresh output file and returns its bytes through `bytes`.
  template <class Copy>
  SFErr copyToFile(Copy copy, std::vector<unsigned char> *bytes) {
    platform::FileHandle out;
    EXPECT_EQ(platform::fileCreate(dir.file("out").c_str(), &out), 0);
    const SFErr err = copy(out);
    // Closed whatever the copy returned: the file is read back by name afterwards, and a handle
    // left open after a failed copy would upset the descriptor counts of the fault tests.
    EXPECT_EQ(platform::fileClose(&out), 0);
    *bytes = readFile(dir.file("out"));
    return err;
  }

  // A source file holding the given points, with sm24 when `with24`.
  void source(const std::vector<std::uint32_t> &points, bool with24) {
    // The bank gets its offsets from the layout that writeSource returns, so no test has to work
    // out chunk positions itself.
    const SourceLayout at = writeSource(dir.file("src.sf2"), points, with24);
    bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  }

  TempDir dir;
  HandBank bank;
};

struct MonoCase {
  const char *name;
  bool with24;
  std::uint32_t points;
  // Zero bytes expected after the points, which bring the length to an even number: 3 points of 3
  // bytes make 9 and need 1, 4 make 12 and need none, and 16-bit words are even at any count.
  std::size_t padBytes;
  // GoogleTest finds this through argument-dependent lookup and prints the case name in a failure
  // instead of the raw bytes of the struct.
  friend void PrintTo(const MonoCase &c, std::ostream *os) { *os << c.name; }
};

// SampleCopy already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class MonoCopy : public SampleCopy, public ::testing::WithParamInterface<MonoCase> {};

TEST_P(MonoCopy, WritesThePointsInTheirWidthWithAPadForAnOddCount) {
  const MonoCase &c = GetParam();
  // The 10 extra points leave 4 before the sample and 6 after it, so a copy that starts or ends at
  // the wrong place picks up a neighbour and fails the comparison.
  const auto points = signal(7, c.points + 10);
  source(points, c.with24);
  // The end is exclusive: the empty case has start and end both at 4 and must give an empty file,
  // not an error.
  SFSmpl *s = bank.sample("s", 4, 4 + c.points, kSampleMono, c.with24 ? 24 : 16);
  std::vector<unsigned char> got;
  ASSERT_EQ(copyToFile([&](platform::FileHandle out) { return sampleCopyMono(bank.get(), s, out); },
                       &got),
            SF_OK);
  auto expected =
      expectedBytes({points.begin() + 4, points.begin() + 4 + c.points}, c.with24 ? 3 : 2);
  // Adds the pad as zeros after the last point; with padBytes 0 the length stays as it is.
  expected.resize(expected.size() + c.padBytes, 0);
  EXPECT_EQ(got, expected);
}

// 33333 points are 99999 bytes: three pieces of 32766 and a last one of 1701. As 32766 is 3 x
// 10922, a piece ends on a whole point, and the one pad byte may follow the last piece only. The
// lambda turns the case name into the test name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MonoCopy,
                         ::testing::Values(MonoCase{"Words", false, 3, 0},
                                           MonoCase{"Points24Odd", true, 3, 1},
                                           MonoCase{"Points24Even", true, 4, 0},
                                           // several 32766-byte pieces, the last one odd
                                           MonoCase{"Points24ManyPieces", true, 33333, 1},
                                           MonoCase{"WordsManyPieces", false, 40000, 0},
                                           MonoCase{"Empty", false, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Interleaved frames of two channels, each point in `width` bytes.
std::vector<unsigned char> frames(const std::vector<std::uint32_t> &left,
                                  const std::vector<std::uint32_t> &right, int width) {
  std::vector<unsigned char> out;
  // The left channel sets the frame count, so `right` must hold at least as many points; callers
  // with a shorter one pad it first.
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Points are 24-bit values. The 16-bit form keeps the upper two bytes, so 0x123456 becomes
    // 0x1234.
    putLE(out, width == 2 ? left[i] >> 8 : left[i], width);
    putLE(out, width == 2 ? right[i] >> 8 : right[i], width);
  }
  return out;
}

struct StereoCase {
  const char *name;
  bool with24;
  std::uint32_t points;
  bool fromRight;  // start the copy from the right sample of the pair
  friend void PrintTo(const StereoCase &c, std::ostream *os) { *os << c.name; }
};

class StereoCopy : public SampleCopy, public ::testing::WithParamInterface<StereoCase> {};

TEST_P(StereoCopy, InterleavesLeftThenRightFromTheOneSourceFile) {
  const StereoCase &c = GetParam();
  const std::uint32_t n = c.points;
  const auto points = signal(11, 2 * n);
  source(points, c.with24);
  // Opened before the copy, so this test covers a bank whose file is already open; CopyFaults
  // leaves the opening to the readers.
  ASSERT_EQ(platform::fileOpenRead(bank->srcPath, &bank->srcFile), 0);  // both read through it
  const std::uint32_t bits = c.with24 ? 24 : 16;
  // The right channel lies first in the file, at 0 to n, and the left one after it, at n to 2n. A
  // copy that took the channels in file order would give swapped frames.
  SFSmpl *right = bank.sample("R", 0, n, kSampleRight, bits);
  SFSmpl *left = bank.sample("L", n, 2 * n, kSampleLeft, bits);
  // Linked both ways, since the copy may start from either sample and has to find the other one
  // from there.
  left->linked = right;
  right->linked = left;
  std::vector<unsigned char> got;
  ASSERT_EQ(copyToFile(
                [&](platform::FileHandle out) {
                  return sampleCopyStereo(bank.get(), c.fromRight ? right : left, out);
                },
                &got),
            SF_OK);
  // No pad appears in the expected bytes: a frame is 4 or 6 bytes, so any number of frames is
  // even.
  EXPECT_EQ(got, frames({points.begin() + n, points.end()}, {points.begin(), points.begin() + n},
                        c.with24 ? 3 : 2));
}

// 12001 points of 3 bytes are 36003 per channel: two pieces of 16383 and one of 3237, so the
// channels must stay in step over piece borders. The FromRight24 and Frames16ManyPieces cases
// start from the right sample and still expect the left point first.
INSTANTIATE_TEST_SUITE_P(Cases, StereoCopy,
                         ::testing::Values(StereoCase{"Frames16", false, 5, false},
                                           StereoCase{"Frames24", true, 5, false},
                                           StereoCase{"FromRight24", true, 3, true},
                                           // several 16383-byte pieces per channel
                                           StereoCase{"Frames24ManyPieces", true, 12001, false},
                                           StereoCase{"Frames16ManyPieces", false, 20001, true}),
                         [](const auto &info) { return std::string(info.param.name); });

struct WidthCase {
  const char *name;
  std::uint32_t leftBits, rightBits;
  friend void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.name; }
};

class StereoWidths : public SampleCopy, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(StereoWidths, RightChannelTakesTheLeftWidth) {
  // 16-bit right points gain a zero low byte in 24-bit frames; 24-bit right points lose theirs
  // in 16-bit frames.
  const WidthCase &c = GetParam();
  const auto l = signal(1, 7);
  const auto r = signal(2, 7);
  // Each channel gets a data file of its own, which lets the two widths differ.
  writeFile(dir.file("l"), dataFileBytes(l, c.leftBits));
  writeFile(dir.file("r"), dataFileBytes(r, c.rightBits));
  SFSmpl *left = bank.sample("L", 0, 7, kSampleLeft, c.leftBits);
  SFSmpl *right = bank.sample("R", 0, 7, kSampleRight, c.rightBits);
  HandBank::dataFile(left, dir.file("l"));
  HandBank::dataFile(right, dir.file("r"));
  left->linked = right;
  right->linked = left;
  std::vector<unsigned char> got;
  ASSERT_EQ(
      copyToFile([&](platform::FileHandle out) { return sampleCopyStereo(bank.get(), left, out); },
                 &got),
      SF_OK);
  std::vector<std::uint32_t> rightSeen;
  // A 16-bit file holds only the upper two bytes, so the point 0x123456 comes back as 0x123400. A
  // 24-bit right point stays whole here; frames() drops its low byte when the left width is 16.
  for (std::uint32_t p : r) rightSeen.push_back(c.rightBits == 16 ? p & 0xFFFF00u : p);
  EXPECT_EQ(got, frames(l, rightSeen, c.leftBits == 24 ? 3 : 2));
}

// Two 16-bit channels are covered by StereoCopy, so that pairing is not repeated here.
INSTANTIATE_TEST_SUITE_P(Cases, StereoWidths,
                         ::testing::Values(WidthCase{"Left24Right16", 24, 16},
                                           WidthCase{"Left16Right24", 16, 24},
                                           WidthCase{"Both24", 24, 24}),
                         [](const auto &info) { return std::string(info.param.name); });

// Channels of unequal length: the left sample's length makes the frames; the other channel is
// cut to it or padded with silence.
struct LayoutCase {
  const char *name;
  std::uint32_t seed, total;  // the source's points: signal(seed, total)
  bool with24;
  // Positions in points within the source, the end exclusive; leftEnd - leftStart is the number of
  // frames expected.
  std::uint32_t leftStart, leftEnd;
  std::uint16_t otherType;  // kSampleRight, or kSampleMono for a one-way link
  std::uint32_t otherStart, otherEnd;
  bool fromOther;  // start the copy from the other sample
  friend void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }
};

class StereoLayouts : public SampleCopy, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StereoLayouts, TheLeftLengthMakesTheFrames) {
  const LayoutCase &c = GetParam();
  const auto points = signal(c.seed, c.total);
  source(points, c.with24);
  const std::uint32_t bits = c.with24 ? 24 : 16;
  SFSmpl *other = bank.sample("O", c.otherStart, c.otherEnd, c.otherType, bits);
  SFSmpl *left = bank.sample("L", c.leftStart, c.leftEnd, kSampleLeft, bits);
  left->linked = other;
  // A mono partner gets no link back, so the left sample's link alone has to be enough. Such a
  // case must keep fromOther false, because a copy started from a mono sample is refused.
  if (c.otherType != kSampleMono) other->linked = left;
  std::vector<unsigned char> got;
  ASSERT_EQ(copyToFile(
                [&](platform::FileHandle out) {
                  return sampleCopyStereo(bank.get(), c.fromOther ? other : left, out);
                },
                &got),
            SF_OK);
  std::vector<std::uint32_t> r(points.begin() + c.otherStart, points.begin() + c.otherEnd);
  // One resize covers both directions. With 9 left points and 6 right ones it adds 3 zeros; with 5
  // left and 15 right it drops the last 10.
  r.resize(c.leftEnd - c.leftStart, 0);
  EXPECT_EQ(
      got, frames({points.begin() + c.leftStart, points.begin() + c.leftEnd}, r, c.with24 ? 3 : 2));
}

// The padded case starts from the right sample, which shows that the left length counts even when
// the copy is asked for through the shorter channel.
INSTANTIATE_TEST_SUITE_P(
    Cases, StereoLayouts,
    ::testing::Values(
        // The right sample ends 3 points before the left one, at the end of smpl: reading on
        // would run past the chunk.
        LayoutCase{"ShorterRightIsPaddedWithSilenceNotReadPastItsEnd", 3, 9 + 6, true, 0, 9,
                   kSampleRight, 9, 15, true},
        LayoutCase{"LongerRightIsCutToTheLeftLength", 3, 20, false, 0, 5, kSampleRight, 5, 20,
                   false},
        // Real banks link stereo samples to mono ones; the copy stays within each sample's data.
        LayoutCase{"LinkToAMonoSampleReadsItAsTheOtherChannel", 5, 8, false, 4, 8, kSampleMono, 0,
                   4, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SampleCopy, StereoNeedsALeftOrRightSampleWithAPartner) {
  source(signal(1, 10), false);
  SFSmpl *mono = bank.sample("M", 0, 5, kSampleMono);
  SFSmpl *linkedType = bank.sample("K", 0, 5, kSampleLinked);
  SFSmpl *lonely = bank.sample("L", 0, 5, kSampleLeft);
  // The mono sample and the kSampleLinked one do have partners, so only their type can refuse
  // them. `lonely` has a fitting type and lacks the partner.
  linkedType->linked = mono;
  mono->linked = linkedType;
  std::vector<unsigned char> got;
  for (SFSmpl *s : {mono, linkedType, lonely}) {
    EXPECT_EQ(
        copyToFile([&](platform::FileHandle out) { return sampleCopyStereo(bank.get(), s, out); },
                   &got),
        SF_ERR_SMPL_NOT_PAIR);
    // The refusal has to come before the first byte is written to the output.
    EXPECT_TRUE(got.empty());
  }
}

// Faults: each failing read, seek, write or allocation gives its code, leaks nothing and leaves
// no file open.
struct FaultCase {
  const char *name;
  bool stereo;
  platform::FileOp op;  // FileOp::Count: the heap
  // A failed seek counts as a read error, so the Seek and Read cases expect the same code.
  SFErr expected;
  friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

class CopyFaults : public SampleCopy, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CopyFaults, GiveTheirCode) {
  const FaultCase &c = GetParam();
  // Each channel is 20000 x 3 = 60000 bytes, more than one piece, so faults can also strike after
  // part of the output has been written.
  const auto points = signal(8, 40000);
  source(points, true);  // opened by the readers: its open and close are part of the run
  SFSmpl *left = bank.sample("L", 0, 20000, kSampleLeft, 24);
  SFSmpl *right = bank.sample("R", 20000, 40000, kSampleRight, 24);
  left->linked = right;
  right->linked = left;
  // `got` lives inside the run, so its memory is released before the checks compare liveBlocks()
  // with the count taken beforehand.
  auto run = [&] {
    std::vector<unsigned char> got;
    return copyToFile(
        [&](platform::FileHandle out) {
          return c.stereo ? sampleCopyStereo(bank.get(), left, out)
                          : sampleCopyMono(bank.get(), left, out);
        },
        &got);
  };
  // Counted after the bank and its samples are set up, so a difference can only come from the copy
  // runs.
  const std::size_t blocks = liveBlocks();
  const std::size_t fds = openDescriptors();
  if (c.op == platform::FileOp::Count) {
    const int allocations = heapFaultLoop(run, [&](bool failed, SFErr err) {
      EXPECT_EQ(err, failed ? SF_ERR_NOMEM : SF_OK);
      EXPECT_EQ(liveBlocks(), blocks);
      EXPECT_EQ(openDescriptors(), fds);
    });
    // If no allocation had failed, the checks above would still pass. The lower bound shows that
    // the loop did reach the copy's allocations, of which the stereo copy needs more.
    EXPECT_GE(allocations, c.stereo ? 5 : 2);
    return;
  }
  const int faults = fileFaultLoop(c.op, run, [&](bool failed, SFErr err) {
    EXPECT_EQ(liveBlocks(), blocks);
    EXPECT_EQ(openDescriptors(), fds);
    EXPECT_EQ(err, failed ? c.expected : SFErr{SF_OK});
  });
  // At least two, so a fault later than the first operation of its kind is tried as well.
  EXPECT_GE(faults, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFaults,
    ::testing::Values(FaultCase{"MonoRead", false, platform::FileOp::Read, SF_ERR_READ},
                      FaultCase{"MonoSeek", false, platform::FileOp::Seek, SF_ERR_READ},
                      FaultCase{"MonoWrite", false, platform::FileOp::Write, SF_ERR_WRITE},
                      FaultCase{"MonoHeap", false, platform::FileOp::Count, SF_ERR_NOMEM},
                      FaultCase{"StereoRead", true, platform::FileOp::Read, SF_ERR_READ},
                      FaultCase{"StereoSeek", true, platform::FileOp::Seek, SF_ERR_READ},
                      FaultCase{"StereoWrite", true, platform::FileOp::Write, SF_ERR_WRITE},
                      FaultCase{"StereoHeap", true, platform::FileOp::Count, SF_ERR_NOMEM}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SampleCopy, FailingSourceOpenGivesThree) {
  source(signal(1, 10), false);
  SFSmpl *left = bank.sample("L", 0, 5, kSampleLeft);
  SFSmpl *right = bank.sample("R", 5, 10, kSampleRight);
  left->linked = right;
  right->linked = left;
  std::vector<unsigned char> got;
  // The bank's file is not opened beforehand, so each channel opens it for itself.
  for (std::uint64_t n : {1u, 2u}) {  // the first or the second channel's open
    const std::size_t fds = openDescriptors();
    EXPECT_EQ(copyToFile(
                  [&](platform::FileHandle out) {
                    // Armed inside the copy, after the output file exists, so the count starts
                    // with the copy's own opens.
                    platform::fileFailAt(platform::FileOp::Open, n);
                    return sampleCopyStereo(bank.get(), left, out);
                  },
                  &got),
              SF_ERR_OPEN)
        << n;
    platform::fileFaultsClear();
    // With n = 2 the first channel already has its file open when the second one fails, and that
    // handle must be closed too.
    EXPECT_EQ(openDescriptors(), fds);
  }
}

}  // namespace
