// The sample reader: points from smpl, smpl with sm24, and sample data files; shared source
// handles; untrusted positions and sizes; read, seek and allocation faults.
#include "samples/sample_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sample_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class SampleReaderTest : public ::testing::Test {
 protected:
  // Clears faults that a test left armed when it ended early, so they can't hit the next test's
  // file calls.
  void TearDown() override { platform::fileFaultsClear(); }

  // Reads every point in pieces of `piece` points.
  static SFErr readAll(SampleReader *r, std::uint32_t piece, std::vector<unsigned char> *out) {
    // The result holds only what this call read; on an error it keeps the pieces that came before.
    out->clear();
    // Three bytes per point is the larger of the two widths, so the buffer fits either one. The
    // piece must not be 0, or the loop below would never lower remaining.
    std::vector<unsigned char> buf(std::size_t{piece} * 3);
    while (r->remaining > 0) {
      const std::uint32_t n = std::min(piece, r->remaining);
      if (SFErr err = sampleReaderRead(r, n, buf.data()); err != SF_OK) return err;
      // Only n times the width bytes are valid, which is less than the buffer for 16-bit points
      // and for a short last piece.
      out->insert(out->end(), buf.begin(), buf.begin() + std::size_t{n} * r->width);
    }
    return SF_OK;
  }

  // Declared before the bank because members are destroyed in reverse order: the bank goes first,
  // then the directory that holds its source file.
  TempDir dir;
  HandBank bank;
};

// The end is exclusive. In Words the range 10 to 90 holds 80 points, read as eleven pieces of 7
// and a last one of 3.
struct SourceCase {
  const char *name;
  bool with24;
  std::uint32_t total;  // points in smpl
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t piece;  // points per read call
  friend void PrintTo(const SourceCase &c, std::ostream *os) { *os << c.name; }
};

class SourceRead : public SampleReaderTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SourceRead, HandsOnThePointsOfTheSampleRange) {
  const SourceCase &c = GetParam();
  const auto points = signal(3, c.total);
  const SourceLayout at = writeSource(dir.file("src.sf2"), points, c.with24);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  // The bit size follows the source: 24 together with sm24 data gives 3-byte points, 16 gives the
  // bare smpl words.
  SFSmpl *s = bank.sample("s", c.start, c.end, kSampleMono, c.with24 ? 24 : 16);

  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  EXPECT_EQ(r.width, c.with24 ? 3u : 2u);
  EXPECT_EQ(r.remaining, c.end - c.start);
  std::vector<unsigned char> got;
  EXPECT_EQ(readAll(&r, c.piece, &got), SF_OK);
  sampleReaderClose(&r);
  // The lead bytes before smpl and the gap byte before sm24 are no points, so the result matches
  // only if both chunk offsets were applied.
  const std::vector<std::uint32_t> range(points.begin() + c.start, points.begin() + c.end);
  EXPECT_EQ(got, expectedBytes(range, c.with24 ? 3 : 2));
}

// The pieces needn't divide the range. Sm24OddPieces reads 68999 points as two pieces of 32767 and
// one of 3465, so a call can begin anywhere in the data.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceRead,
    ::testing::Values(SourceCase{"Words", false, 100, 10, 90, 7},
                      SourceCase{"WordsWholeChunk", false, 100, 0, 100, 100},
                      SourceCase{"Sm24", true, 100, 10, 90, 7},
                      SourceCase{"Sm24OnePoint", true, 5, 4, 5, 1},
                      // more points than one system read takes, in one call and in odd pieces
                      SourceCase{"Sm24ManyPieces", true, 70001, 3, 70001, 70001},
                      SourceCase{"Sm24OddPieces", true, 70001, 1, 69000, 32767},
                      SourceCase{"WordsManyPieces", false, 70001, 0, 70001, 70001}),
    [](const auto &info) { return std::string(info.param.name); });

// The bits go into the file's header, and the width is what the reader must derive from them.
struct DataFileCase {
  const char *name;
  std::uint32_t bits;
  std::uint32_t width;
  friend void PrintTo(const DataFileCase &c, std::ostream *os) { *os << c.name; }
};

class DataFileRead : public SampleReaderTest, public ::testing::WithParamInterface<DataFileCase> {};

TEST_P(DataFileRead, TakesTheWidthFromTheHeaderAndReadsFromDataOffset) {
  const DataFileCase &c = GetParam();
  const auto points = signal(9, 41);
  writeFile(dir.file("d"), dataFileBytes(points, c.bits));
  // Positions of a data-file sample do not move the data: it starts at dataOffset.
  SFSmpl *s = bank.sample("d", 1000, 1041, kSampleMono, 16);
  // The sample says 16 bits in both rows, so in Bits24 the width of 3 can only come from the
  // header. Its positions are 41 apart, like the points in the file, but lie far beyond the file's
  // end.
  HandBank::dataFile(s, dir.file("d"));

  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  EXPECT_EQ(r.width, c.width);
  EXPECT_TRUE(r.fromDataFile);
  EXPECT_TRUE(r.ownsFile);
  std::vector<unsigned char> got;
  EXPECT_EQ(readAll(&r, 5, &got), SF_OK);
  sampleReaderClose(&r);
  EXPECT_EQ(got, expectedBytes(points, static_cast<int>(c.width)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFileRead,
                         ::testing::Values(DataFileCase{"Bits16", 16, 2},
                                           DataFileCase{"Bits24", 24, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SampleReaderTest, UsesTheOpenSourceFileAndLeavesItOpen) {
  const auto points = signal(1, 20);
  const SourceLayout at = writeSource(dir.file("src.sf2"), points, false);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize);
  // source() leaves the file closed, so the test opens it here to have a handle the reader can
  // borrow.
  ASSERT_EQ(platform::fileOpenRead(bank->srcPath, &bank->srcFile), 0);
  SFSmpl *s = bank.sample("s", 0, 20);

  // Counted after the test's own open, so an unchanged count shows that the reader opened nothing.
  const std::uint64_t opens = platform::fileOpCalls(platform::FileOp::Open);
  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  EXPECT_EQ(platform::fileOpCalls(platform::FileOp::Open), opens);
  EXPECT_EQ(r.file, bank->srcFile);
  // This flag decides what closing does: a borrowed handle stays open for the bank, one the reader
  // opened itself is closed.
  EXPECT_FALSE(r.ownsFile);
  std::vector<unsigned char> got;
  EXPECT_EQ(readAll(&r, 20, &got), SF_OK);
  sampleReaderClose(&r);
  EXPECT_NE(bank->srcFile, platform::kNoFile);
  // The handle still works: close succeeds exactly once.
  EXPECT_EQ(sfClose(bank.get()), SF_OK);
}

TEST_F(SampleReaderTest, OpensTheSourcePathWhenClosedAndClosesItAgain) {
  const auto points = signal(1, 20);
  const SourceLayout at = writeSource(dir.file("src.sf2"), points, true);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  SFSmpl *s = bank.sample("s", 2, 12, kSampleMono, 24);

  // The reader must add exactly one close to this count, however often it is closed.
  const std::uint64_t closes = platform::fileOpCalls(platform::FileOp::Close);
  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  EXPECT_TRUE(r.ownsFile);
  EXPECT_NE(r.file, platform::kNoFile);
  std::vector<unsigned char> got;
  EXPECT_EQ(readAll(&r, 4, &got), SF_OK);
  sampleReaderClose(&r);
  EXPECT_EQ(platform::fileOpCalls(platform::FileOp::Close), closes + 1);
  EXPECT_EQ(r.file, platform::kNoFile);
  // The reader keeps the handle it opened to itself. The bank's field stays empty, so closing the
  // reader can't leave a stale handle there.
  EXPECT_EQ(bank->srcFile, platform::kNoFile);
  sampleReaderClose(&r);  // a second close does nothing
  EXPECT_EQ(platform::fileOpCalls(platform::FileOp::Close), closes + 1);
}

// Both readers use one handle and so one file position. Reading them in turn works only if each
// call seeks to its own place first; otherwise one would carry on where the other stopped.
TEST_F(SampleReaderTest, TwoReadersShareTheSourceFileWithTheirOwnPositions) {
  const auto points = signal(5, 300);
  const SourceLayout at = writeSource(dir.file("src.sf2"), points, true);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  ASSERT_EQ(platform::fileOpenRead(bank->srcPath, &bank->srcFile), 0);
  SFSmpl *a = bank.sample("a", 0, 150, kSampleLeft, 24);
  SFSmpl *b = bank.sample("b", 150, 300, kSampleRight, 24);

  SampleReader ra, rb;
  ASSERT_EQ(sampleReaderOpen(bank.get(), a, &ra), SF_OK);
  ASSERT_EQ(sampleReaderOpen(bank.get(), b, &rb), SF_OK);
  std::vector<unsigned char> gotA, gotB, buf(30 * 3);
  // Both ranges hold 150 points, so the readers finish in the same round, and 30 divides 150, so
  // each read fills the whole buffer and all of it can be appended.
  while (ra.remaining > 0) {
    ASSERT_EQ(sampleReaderRead(&ra, 30, buf.data()), SF_OK);
    gotA.insert(gotA.end(), buf.begin(), buf.end());
    ASSERT_EQ(sampleReaderRead(&rb, 30, buf.data()), SF_OK);
    gotB.insert(gotB.end(), buf.begin(), buf.end());
  }
  sampleReaderClose(&ra);
  sampleReaderClose(&rb);
  EXPECT_EQ(gotA, expectedBytes({points.begin(), points.begin() + 150}, 3));
  EXPECT_EQ(gotB, expectedBytes({points.begin() + 150, points.end()}, 3));
}

TEST_F(SampleReaderTest, EndBeforeStartHoldsNoPoints) {
  const SourceLayout at = writeSource(dir.file("src.sf2"), signal(1, 10), false);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize);
  // Taken as unsigned numbers, 3 - 8 would be 0xFFFFFFFB points. The reader has to give 0 instead.
  SFSmpl *s = bank.sample("s", 8, 3);
  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  EXPECT_EQ(r.remaining, 0u);
  unsigned char byte = 0x5A;
  // Asking for more than remaining is refused before anything is written, so the byte keeps its
  // value.
  EXPECT_EQ(sampleReaderRead(&r, 1, &byte), SF_ERR_READ);
  EXPECT_EQ(byte, 0x5A);
  sampleReaderClose(&r);
}

// Header positions that pass the sample data: the points that lie inside smpl (and the low bytes
// inside sm24) are read, every other one is 0; nothing is taken from what follows the data in
// the file (here the rest of a longer smpl, or more sm24 bytes than the chunk's size holds).
struct PastCase {
  const char *name;
  std::uint32_t start, end;
  // The chunk sizes are set apart from the file's real contents, so real data follows the claimed
  // end. Reading too far would give nonzero bytes and not a read error.
  std::uint32_t smplPoints;  // points the bank's smpl chunk holds (the file holds 20)
  bool with24;
  std::uint32_t sm24Points;  // low bytes the bank's sm24 chunk holds  // A failing row prints its
                             // name, not its bytes.
  friend void PrintTo(const PastCase &c, std::ostream *os) { *os << c.name; }
};

class PastTheData : public SampleReaderTest, public ::testing::WithParamInterface<PastCase> {};

TEST_P(PastTheData, ReadsAsZero) {
  const PastCase &c = GetParam();
  const std::vector<std::uint32_t> file = signal(2, 20);
  const SourceLayout at = writeSource(dir.file("src.sf2"), file, c.with24);
  bank.source(dir.file("src.sf2"), at.smplOffset, c.smplPoints * 2, at.sm24Offset);
  // Replaces the size that source() derived from smpl, so the two chunks can end at different
  // points.
  bank->sm24Size = c.with24 ? c.sm24Points : 0;
  SFSmpl *s = bank.sample("s", c.start, c.end, kSampleMono, c.with24 ? 24 : 16);
  const int width = c.with24 ? 3 : 2;
  std::vector<unsigned char> want;
  // Words and low bytes run out independently. In EndPastSmplAndSm24, points 3 to 8 are complete,
  // 9 to 12 have a low byte but a zero word, and 13 to 18 are all zero.
  for (std::uint32_t i = c.start; i < c.end; ++i) {
    const std::uint32_t word = i < c.smplPoints ? file[i] >> 8 : 0;
    const std::uint32_t low = i < c.sm24Points ? file[i] & 0xFF : 0;
    if (width == 3) want.push_back(static_cast<unsigned char>(low));
    want.push_back(static_cast<unsigned char>(word));
    want.push_back(static_cast<unsigned char>(word >> 8));
  }
  // Both ways of reading must give the same points. Each round opens a new reader, because a read
  // uses up remaining.
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "split" : "points");
    SampleReader r;
    ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
    ASSERT_EQ(r.width, static_cast<std::uint32_t>(width));
    ASSERT_EQ(r.remaining, c.end - c.start);
    std::vector<unsigned char> got;
    if (!split) {
      got.resize(std::size_t{r.remaining} * r.width);
      EXPECT_EQ(sampleReaderRead(&r, r.remaining, got.data()), SF_OK);
    } else {
      const std::uint32_t n = r.remaining;
      // The low bytes start as 0xEE, so one that is missing from sm24 must be written as 0 and not
      // just skipped. For 16-bit samples they are passed in but not compared.
      std::vector<unsigned char> words(std::size_t{n} * 2), lows(n, 0xEE);
      EXPECT_EQ(sampleReaderReadSplit(&r, n, words.data(), lows.data()), SF_OK);
      // Puts the split parts back into 3-byte points, low byte first, the order sampleReaderRead
      // uses.
      for (std::uint32_t i = 0; i < n; ++i) {
        if (width == 3) got.push_back(lows[i]);
        got.push_back(words[2 * i]);
        got.push_back(words[2 * i + 1]);
      }
    }
    EXPECT_EQ(got, want);
    sampleReaderClose(&r);
  }
}

// ShortSm24 has all its words, but only points 2 to 6 have low bytes; 7 to 11 get 0 there. In
// StartPastSmpl and NoSmplChunk no point lies inside the data, and opening still succeeds.
INSTANTIATE_TEST_SUITE_P(Cases, PastTheData,
                         ::testing::Values(PastCase{"EndPastSmpl", 5, 15, 10, false, 0},
                                           PastCase{"StartPastSmpl", 12, 18, 10, false, 0},
                                           PastCase{"NoSmplChunk", 0, 4, 0, false, 0},
                                           PastCase{"ShortSm24", 2, 12, 20, true, 7},
                                           PastCase{"EndPastSmplAndSm24", 3, 19, 9, true, 13},
                                           PastCase{"NoLowBytes", 0, 6, 20, true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// A start so far past the data that positions would pass 32 bits: zeros as well.
TEST_F(SampleReaderTest, StartFarPastTheDataReadsAsZero) {
  const SourceLayout at = writeSource(dir.file("src.sf2"), signal(2, 10), true);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  // In 32 bits the word position would wrap into the file: twice 0xFFFFFFF0 plus the smpl offset
  // 37 comes to 5, inside the filler. The low-byte position, with its offset of 58, would wrap to
  // 42, inside smpl.
  SFSmpl *s = bank.sample("s", 0xFFFFFFF0u, 0xFFFFFFFFu, kSampleMono, 24);
  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  // Prefilled so that the zeros have to come from the reader.
  std::vector<unsigned char> got(15 * 3, 0xEE);
  EXPECT_EQ(sampleReaderRead(&r, 15, got.data()), SF_OK);
  EXPECT_EQ(got, std::vector<unsigned char>(15 * 3, 0));
  sampleReaderClose(&r);
}

// Headers and data files that claim more than the file holds, and files that cannot be had.
struct RefusedCase {
  const char *name;
  SFErr expected;
  // A plain function pointer, so the lambdas in the rows can't capture and get the directory and
  // bank as arguments. Each one must set the sample.
  void (*setUp)(const TempDir &dir, HandBank &bank, SFSmpl **sample);
  friend void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }
};

class RefusedOpen : public SampleReaderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedOpen, GivesItsCodeWithNothingLeftOpenOrAllocated) {
  SFSmpl *s = nullptr;
  GetParam().setUp(dir, bank, &s);
  // Counted after setUp, which allocates paths and samples itself, so only the reader's own blocks
  // and descriptors can make a difference.
  const std::size_t blocks = liveBlocks();
  const std::size_t fds = openDescriptors();
  SampleReader r;
  EXPECT_EQ(sampleReaderOpen(bank.get(), s, &r), GetParam().expected);
  EXPECT_EQ(r.file, platform::kNoFile);
  EXPECT_EQ(openDescriptors(), fds);
  // Closing after a failed open is allowed and must change nothing. The block count is checked
  // after it, the descriptors before, so the open itself has to give back its file.
  sampleReaderClose(&r);
  EXPECT_EQ(liveBlocks(), blocks);
}

void sourceOf(const TempDir &dir, HandBank &bank, std::uint32_t count, bool with24) {
  const SourceLayout at = writeSource(dir.file("src.sf2"), signal(2, count), with24);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOpen,
    ::testing::Values(RefusedCase{"MissingSourceFile", SF_ERR_OPEN,
                                  [](const TempDir &d, HandBank &b, SFSmpl **s) {
                                    // The path is set but no such file is written. The next row
                                    // leaves the path null, and both give the same code.
                                    b.source(d.file("gone.sf2"), 12, 100);
                                    *s = b.sample("s", 0, 4);
                                  }},
                      RefusedCase{"NoSourcePath", SF_ERR_OPEN,
                                  [](const TempDir &, HandBank &b, SFSmpl **s) {
                                    *s = b.sample("s", 0, 4);
                                  }},
                      RefusedCase{"MissingDataFile", SF_ERR_OPEN,
                                  [](const TempDir &d, HandBank &b, SFSmpl **s) {
                                    *s = b.sample("s", 0, 4);
                                    HandBank::dataFile(*s, d.file("gone"));
                                  }},
                      RefusedCase{"DataFileHeaderCut", SF_ERR_READ,
                                  [](const TempDir &d, HandBank &b, SFSmpl **s) {
                                    // With no points the file is just its 28-byte header, so 27
                                    // bytes cut the last header field.
                                    auto bytes = dataFileBytes({}, 16);
                                    bytes.resize(27);
                                    writeFile(d.file("d"), bytes);
                                    *s = b.sample("s", 0, 0);
                                    HandBank::dataFile(*s, d.file("d"));
                                  }},
                      RefusedCase{"DataFileShorterThanItsPoints", SF_ERR_READ,
                                  [](const TempDir &d, HandBank &b, SFSmpl **s) {
                                    auto bytes = dataFileBytes(signal(1, 10), 24);
                                    // The header still claims 10 points, 30 bytes after the
                                    // header, but only 29 remain. The open compares claim and
                                    // file, so the error comes before the first read.
                                    bytes.pop_back();
                                    writeFile(d.file("d"), bytes);
                                    *s = b.sample("s", 0, 10, kSampleMono, 24);
                                    HandBank::dataFile(*s, d.file("d"));
                                  }},
                      RefusedCase{"DataOffsetPastTheFile", SF_ERR_READ,
                                  [](const TempDir &d, HandBank &b, SFSmpl **s) {
                                    writeFile(d.file("d"), dataFileBytes(signal(1, 10), 16));
                                    *s = b.sample("s", 0, 10);
                                    // The 20 bytes of points added to this offset would wrap to 4
                                    // in 32 bits and seem to lie inside the 48-byte file.
                                    HandBank::dataFile(*s, d.file("d"), 0xFFFFFFF0u);
                                  }},
                      RefusedCase{"RomSample", SF_ERR_SMPL_NOT_FOUND,
                                  [](const TempDir &d, HandBank &b, SFSmpl **s) {
                                    // The source file is valid and covers the positions, so only
                                    // the ROM flag can cause the refusal.
                                    sourceOf(d, b, 10, false);
                                    *s = b.sample("rom", 0, 4, kSampleRom | kSampleMono);
                                  }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SampleReaderTest, Sm24ShorterThanTheFileClaimsIsAShortRead) {
  // smpl holds 10 points but the file ends after 4 low bytes.
  auto points = signal(4, 10);
  const SourceLayout at = writeSource(dir.file("src.sf2"), points, true);
  auto bytes = readFile(dir.file("src.sf2"));
  // The bank still claims 10 low bytes. Points past a chunk's claimed size read as 0, but bytes
  // missing within that size are an error. Unlike a data file that is too short, this one opens
  // and fails only when read.
  bytes.resize(at.sm24Offset + 4);
  writeFile(dir.file("src.sf2"), bytes);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  SFSmpl *s = bank.sample("s", 0, 10, kSampleMono, 24);
  SampleReader r;
  ASSERT_EQ(sampleReaderOpen(bank.get(), s, &r), SF_OK);
  std::vector<unsigned char> buf(30);
  EXPECT_EQ(sampleReaderRead(&r, 10, buf.data()), SF_ERR_READ);
  sampleReaderClose(&r);
}

TEST_F(SampleReaderTest, EveryFailingReadOrSeekGivesTwo) {
  const auto points = signal(6, 40000);
  const SourceLayout at = writeSource(dir.file("src.sf2"), points, true);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  SFSmpl *s = bank.sample("s", 0, 40000, kSampleMono, 24);
  std::vector<unsigned char> buf(40000 * 3);
  for (platform::FileOp op : {platform::FileOp::Read, platform::FileOp::Seek}) {
    // The loop opens a fresh reader before it arms the fault, so only the read can fail. A failing
    // seek must give the same code as a failing read.
    const int faults = readerFaultLoop(
        bank.get(), s, op, [&](SampleReader *r) { return sampleReaderRead(r, 40000, buf.data()); },
        [&](bool failed, SFErr err) { EXPECT_EQ(err, failed ? SF_ERR_READ : SF_OK); });
    EXPECT_GE(faults, 4) << "two pieces, each a words and a low-byte read";
  }
}

TEST_F(SampleReaderTest, ScratchAllocationFailureGivesElevenAndLeaksNothing) {
  const auto points = signal(6, 100);
  const SourceLayout at = writeSource(dir.file("src.sf2"), points, true);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  SFSmpl *s = bank.sample("s", 0, 100, kSampleMono, 24);
  std::vector<unsigned char> buf(300);
  // Taken once the bank is set up; each run has to come back to this count, whichever allocation
  // failed.
  const std::size_t blocks = liveBlocks();
  heapFaultLoop(
      [&] {
        SampleReader r;
        SFErr err = sampleReaderOpen(bank.get(), s, &r);
        // Open and read share one run, so failures in either are covered. The close follows in
        // both cases, which again relies on it accepting a reader that failed to open.
        if (err == SF_OK) err = sampleReaderRead(&r, 100, buf.data());
        sampleReaderClose(&r);
        return err;
      },
      [&](bool failed, SFErr err) {
        EXPECT_EQ(err, failed ? SF_ERR_NOMEM : SF_OK);
        EXPECT_EQ(liveBlocks(), blocks);
      });
  // This holds only if the loop ended with a run that read all the points, so it also shows that
  // the failures before it left the bank usable.
  EXPECT_EQ(buf, expectedBytes(points, 3));
}

}  // namespace
