// The split read of the sample reader: smpl words and sm24 low bytes (or zeros) of a source-file
// sample into separate buffers, in pieces of any size, with the reader's bounds and faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "sample_fixture.h"
#include "samples/sample_reader.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

using Bytes = std::vector<unsigned char>;

// The cast keeps bits 0 to 7 of a point, so 0x123456 gives 0x56. Without sm24 there is still one
// byte per point, and it is zero, because the split read fills the low buffer even when the source
// holds 16 bits.
Bytes lowBytesOf(const std::vector<std::uint32_t> &points, bool with24) {
  Bytes out;
  for (std::uint32_t p : points) out.push_back(with24 ? static_cast<unsigned char>(p) : 0);
  return out;
}

class SampleSplitTest : public ::testing::Test {
 protected:
  // The injected faults are not fixture state, so they are cleared after each test, also when an
  // ASSERT ends it early. Otherwise a fault could fire in the next test.
  void TearDown() override { platform::fileFaultsClear(); }

  // Writes the points to src.sf2, tells the bank where their chunks lie, and adds a mono sample
  // over them. start and end count points, not bytes, and end is exclusive. A second call in one
  // test would overwrite the same file.
  SFSmpl *sourceSample(const std::vector<std::uint32_t> &points, bool with24, std::uint32_t start,
                       std::uint32_t end) {
    const SourceLayout at = writeSource(dir.file("src.sf2"), points, with24);
    bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
    // Kept so that a test can cut the file inside the low bytes.
    sm24Offset = at.sm24Offset;
    return bank.sample("s", start, end, kSampleMono, with24 ? 24 : 16);
  }

  TempDir dir;
  HandBank bank;
  std::uint32_t sm24Offset = 0;
};

struct SplitCase {
  const char *name;
  bool with24;
  bool wantLows;  // false: the low bytes are not asked for
  std::uint32_t total;
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t piece;  // points per call
  friend void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }
};

class SplitRead : public SampleSplitTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitRead, HandsOnTheWordsAndLowBytesOfTheRange) {
  const SplitCase &c = GetParam();
  const auto points = signal(7, c.total);
  SFSmpl *s = sourceSample(points, c.with24, c.start, c.end);
  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  Bytes words, lows;
  // One byte past each buffer's piece must stay as it is.
  Bytes wordBuf(std::size_t{c.piece} * 2 + 2, 0xEE), lowBuf(std::size_t{c.piece} + 1, 0xEE);
  while (r.remaining > 0) {
    // The last piece shrinks to what is left, because asking for more than remains is refused.
    // Sm24 reads 80 points by 7: eleven full pieces, then one of 3.
    const std::uint32_t n = std::min(c.piece, r.remaining);
    ASSERT_EQ(sampleReaderReadSplit(&r, n, wordBuf.data(), c.wantLows ? lowBuf.data() : nullptr),
              SF_OK);
    words.insert(words.end(), wordBuf.begin(), wordBuf.begin() + std::size_t{n} * 2);
    // Copied even when the low bytes were not asked for: the buffer then still holds its 0xEE
    // fill, which the last check expects for the whole range.
    lows.insert(lows.end(), lowBuf.begin(), lowBuf.begin() + n);
  }
  EXPECT_EQ(wordBuf.back(), 0xEE);
  EXPECT_EQ(lowBuf.back(), 0xEE);
  sampleReaderClose(&r);
  const std::vector<std::uint32_t> range(points.begin() + c.start, points.begin() + c.end);
  EXPECT_EQ(words, expectedBytes(range, 2));
  EXPECT_EQ(lows, c.wantLows ? lowBytesOf(range, c.with24) : Bytes(range.size(), 0xEE));
}

// Sm24OddPieces covers 68999 points as 32767, 32767 and 3465, so piece edges fall at odd places in
// the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitRead,
    ::testing::Values(SplitCase{"Sm24", true, true, 100, 10, 90, 7},
                      SplitCase{"Sm24OnePoint", true, true, 5, 4, 5, 1},
                      SplitCase{"Sm24LowsNotAsked", true, false, 100, 3, 97, 13},
                      SplitCase{"WordsWithZeroLows", false, true, 100, 10, 90, 7},
                      SplitCase{"WordsOnly", false, false, 100, 0, 100, 100},
                      // more than the point reader's pieces, in one call and in odd pieces
                      SplitCase{"Sm24OneLargeCall", true, true, 70001, 3, 70001, 70001},
                      SplitCase{"Sm24OddPieces", true, true, 70001, 1, 69000, 32767},
                      SplitCase{"WordsOneLargeCall", false, true, 70001, 0, 70001, 70001}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SampleSplitTest, ContinuesWherePointReadsLeftOff) {
  const auto points = signal(3, 50);
  SFSmpl *s = sourceSample(points, true, 5, 45);
  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  // The range holds 40 points: 10 are read whole at 3 bytes each, then 30 are read split. Both
  // kinds of read must advance the same position, so the split part begins at point 15.
  Bytes first(10 * 3), words(30 * 2), lows(30);
  ASSERT_EQ(sampleReaderRead(&r, 10, first.data()), SF_OK);
  ASSERT_EQ(sampleReaderReadSplit(&r, 30, words.data(), lows.data()), SF_OK);
  EXPECT_EQ(r.remaining, 0u);
  sampleReaderClose(&r);
  EXPECT_EQ(first, expectedBytes({points.begin() + 5, points.begin() + 15}, 3));
  const std::vector<std::uint32_t> rest(points.begin() + 15, points.begin() + 45);
  EXPECT_EQ(words, expectedBytes(rest, 2));
  EXPECT_EQ(lows, lowBytesOf(rest, true));
}

TEST_F(SampleSplitTest, MoreThanRemainsGivesTwoAndReadsNothing) {
  SFSmpl *s = sourceSample(signal(1, 10), true, 2, 6);
  SampleReader r;
  // The range from 2 to 6 holds 4 points, and the test asks for 5.
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  Bytes words(10, 0x5A), lows(5, 0x5A);
  // Counted after the open, so that reads made by the open do not matter. An unchanged count shows
  // that the bounds check comes before any file access.
  const std::uint64_t reads = platform::fileOpCalls(platform::FileOp::Read);
  EXPECT_EQ(sampleReaderReadSplit(&r, 5, words.data(), lows.data()), SF_ERR_READ);
  EXPECT_EQ(platform::fileOpCalls(platform::FileOp::Read), reads);
  EXPECT_EQ(words, Bytes(10, 0x5A));
  EXPECT_EQ(lows, Bytes(5, 0x5A));
  EXPECT_EQ(r.remaining, 4u);
  sampleReaderClose(&r);
}

TEST_F(SampleSplitTest, DataFileReaderIsRefused) {
  // A data file holds whole points, not words apart from low bytes.
  writeFile(dir.file("d"), dataFileBytes(signal(2, 8), 24));
  SFSmpl *s = bank.sample("d", 0, 8, kSampleMono, 24);
  HandBank::dataFile(s, dir.file("d"));
  SampleReader r;
  // Opening succeeds; it is the split read that refuses the data file.
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  Bytes words(16), lows(8);
  EXPECT_EQ(sampleReaderReadSplit(&r, 8, words.data(), lows.data()), SF_ERR_READ);
  sampleReaderClose(&r);
}

TEST_F(SampleSplitTest, Sm24ShorterThanTheFileClaimsIsAShortRead) {
  const auto points = signal(4, 10);
  SFSmpl *s = sourceSample(points, true, 0, 10);
  auto bytes = readFile(dir.file("src.sf2"));
  // Leaves 4 bytes from the start of the low bytes where the range needs 10. The bank keeps the
  // offsets and sizes of the full file, so opening still succeeds and the lack shows up at the
  // read.
  bytes.resize(sm24Offset + 4);
  writeFile(dir.file("src.sf2"), bytes);
  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  Bytes words(20), lows(10);
  EXPECT_EQ(sampleReaderReadSplit(&r, 10, words.data(), lows.data()), SF_ERR_READ);
  sampleReaderClose(&r);
}

TEST_F(SampleSplitTest, EveryFailingReadOrSeekGivesTwo) {
  SFSmpl *s = sourceSample(signal(6, 40000), true, 0, 40000);
  Bytes words(40000 * 2), lows(40000);
  for (platform::FileOp op : {platform::FileOp::Read, platform::FileOp::Seek}) {
    const int faults = readerFaultLoop(
        bank.get(), s, op,
        [&](SampleReader *r) {
          // Two calls: the second starts from the positions the first left.
          SFErr err = sampleReaderReadSplit(r, 25000, words.data(), lows.data());
          // 25000 and 15000 points use up the range of 40000 exactly. The second call reuses the
          // buffers, since this test looks at error codes and not at the bytes.
          if (err == SF_OK) err = sampleReaderReadSplit(r, 15000, words.data(), lows.data());
          return err;
        },
        [&](bool failed, SFErr err) { EXPECT_EQ(err, failed ? SF_ERR_READ : SF_OK); });
    // Two calls with two parts each make four reads, and likewise four seeks. A reader that splits
    // a part into more file operations changes this count.
    EXPECT_EQ(faults, 4) << "two calls, each a words and a low-byte part";
  }
}

}  // namespace
