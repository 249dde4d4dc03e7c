// sfSmplExport2Wave and sfSPSmplExport2Wave: the file layout, every kind of sample data, pairs,
// refusals, and faults that leave no file behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "../samples/sample_fixture.h"
#include "platform/files.h"
#include "wav_builder.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Exports samples to WAV files in a temporary directory and checks the files byte by byte.
// Generated points go into a source file or a sample data file, a HandBank sample refers to them,
// an export call writes out.wav, and WavView splits the result for comparison with bytes computed
// from the same points. Later tests put a file at the target path first and make file or heap
// calls fail, to show that a failed export changes neither that file nor the directory. The bank's
// pairMode must be back at 0 after exports and refusals alike.
class WavExport : public ::testing::Test {
 protected:
  // The fault settings belong to no fixture object, so they would carry over into the next test.
  // TearDown also runs when an ASSERT has ended the test early.
  void TearDown() override { platform::fileFaultsClear(); }

  // Samples made with start and end positions count their points within this file's data, so it
  // has to be registered before such a sample is exported. with24 decides whether the file also
  // holds the sm24 part.
  void source(const std::vector<std::uint32_t> &points, bool with24) {
    const SourceLayout at = writeSource(dir.file("src.sf2"), points, with24);
    bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  }

  // Exports (pair export when `pair`) to out.wav and returns the file's bytes.
  std::vector<unsigned char> exportBytes(SFSmpl *s, bool pair = false) {
    // Each call writes to the same path, so a second export replaces the first; tests that compare
    // two exports keep the returned bytes. If no file appeared, the result is empty.
    const std::string out = dir.file("out.wav");
    const SFErr err = pair ? sfSPSmplExport2Wave(bank.get(), s, out.c_str())
                           : sfSmplExport2Wave(bank.get(), s, out.c_str());
    EXPECT_EQ(err, SF_OK);
    EXPECT_EQ(bank->pairMode, 0u);
    return fileExists(out) ? readFile(out) : std::vector<unsigned char>{};
  }

  // Members are destroyed in reverse order, so the bank goes before the directory that holds its
  // source file.
  TempDir dir;
  HandBank bank;
};

std::vector<unsigned char> dataOf(const std::vector<unsigned char> &file, const WavView &v) {
  // The range follows the size stored in the file, so it includes the pad byte of an odd 24-bit
  // export.
  return {file.begin() + static_cast<long>(v.dataAt),
          file.begin() + static_cast<long>(v.dataAt + v.dataSize)};
}

TEST_F(WavExport, SixteenBitMonoHasTheExactLayout) {
  const auto points = signal(3, 1000);
  source(points, false);
  SFSmpl *s = bank.sample("s", 0, 1000);
  s->shdr.sampleRate = 44100;
  s->shdr.loopStart = 100;
  s->shdr.loopEnd = 900;
  s->shdr.originalPitch = 60;
  const auto file = exportBytes(s);
  // 12 bytes of RIFF header, 24 of format chunk and 8 of data header make 44; 2000 bytes of points
  // and 68 of sampler chunk follow, 2112 in all. The RIFF size leaves out its own first 8 bytes:
  // 2104.
  ASSERT_EQ(file.size(), 2112u);
  const WavView v = WavView::parse(file);
  EXPECT_TRUE(v.riffOk);
  EXPECT_EQ(v.riffSize, 2104u);
  EXPECT_EQ(v.ids, (std::vector<std::string>{"fmt ", "data", "smpl"}));
  EXPECT_EQ(v.formatTag, 1);
  EXPECT_EQ(v.channels, 1);
  EXPECT_EQ(v.rate, 44100u);
  EXPECT_EQ(v.byteRate, 88200u);
  EXPECT_EQ(v.blockAlign, 2);
  EXPECT_EQ(v.bits, 16);
  EXPECT_EQ(v.dataAt, 44u);
  EXPECT_EQ(v.dataSize, 2000u);
  EXPECT_EQ(dataOf(file, v), expectedBytes(points, 2));
  ASSERT_TRUE(v.sampler.has_value());
  ASSERT_EQ(v.sampler->size(), 60u);
  // These are the fifteen 32-bit words of the sampler chunk. Word 3 is the pitch, word 7 the
  // number of loops, words 11 and 12 the loop bounds. The header's loopEnd is one past the loop,
  // while the file names the last point in it, so 900 becomes 899.
  const std::vector<std::uint32_t> fields = {
      0x03007D00u, 0x30345451u /* "QT40" */, 0, 60, 0, 0, 0, 1, 0, 0, 0, 100, 899, 0, 0};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(v.samplerField(i), fields[i]) << "field " << i;
}

struct KindCase {
  const char *name;
  bool with24;           // source file with sm24
  int dataFileBits;      // 0: source-file sample; else a sample data file of these bits
  std::uint32_t points;  // A failing row prints its name, not its bytes.
  friend void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }
};

class WavExportKinds : public WavExport, public ::testing::WithParamInterface<KindCase> {};

TEST_P(WavExportKinds, DataIsThePointsInTheirOwnWidthWithAPadAfterOddTwentyFourBit) {
  const KindCase &c = GetParam();
  // The 20 extra points leave 7 before the sample and 13 after it in a source file, so an export
  // that starts or stops at the wrong point picks up foreign data.
  const auto points = signal(9, c.points + 20);
  SFSmpl *s = nullptr;
  int width = 2;
  if (c.dataFileBits == 0) {
    source(points, c.with24);
    s = bank.sample("s", 7, 7 + c.points, kSampleMono, c.with24 ? 24 : 16);
    width = c.with24 ? 3 : 2;
  } else {
    // A data file holds only the sample's own points, so the sample starts at 0 here instead of 7.
    // Both branches must still give the same expected bytes.
    const std::vector<std::uint32_t> own(points.begin() + 7, points.begin() + 7 + c.points);
    writeFile(dir.file("data"), dataFileBytes(own, c.dataFileBits));
    s = bank.sample("s", 0, c.points, kSampleMono, c.dataFileBits);
    HandBank::dataFile(s, dir.file("data"));
    width = c.dataFileBits / 8;
  }
  // Set relative to start, the loop must come out as 3 and 4 in both branches, whether the sample
  // starts at 7 or at 0.
  s->shdr.loopStart = s->shdr.start + 3;
  s->shdr.loopEnd = s->shdr.start + 5;
  const auto file = exportBytes(s);
  const WavView v = WavView::parse(file);
  EXPECT_EQ(v.bits, width * 8);
  EXPECT_EQ(v.blockAlign, width);
  // This test sets neither rate nor pitch: 22050 here and 64 below come from the samples HandBank
  // makes.
  EXPECT_EQ(v.byteRate, 22050u * width);
  auto expected = expectedBytes({points.begin() + 7, points.begin() + 7 + c.points}, width);
  // Five 24-bit points take 15 bytes and get one zero byte after them. The data size counts that
  // byte, so it reads 16.
  if (expected.size() % 2 != 0) expected.push_back(0);
  EXPECT_EQ(v.dataSize, expected.size());
  EXPECT_EQ(dataOf(file, v), expected);
  // The 8-byte header and 60-byte body of the sampler chunk must end the file, with nothing after
  // them.
  EXPECT_EQ(v.dataAt + v.dataSize + 8 + 60, file.size());
  EXPECT_EQ((v.dataAt + v.dataSize) % 2, 0u) << "the sampler chunk starts at an even offset";
  EXPECT_EQ(v.samplerField(3), 64u);
  EXPECT_EQ(v.samplerField(11), 3u) << "loop start counted from the sample's start";
  EXPECT_EQ(v.samplerField(12), 4u);
  EXPECT_EQ(v.riffSize, file.size() - 8);
}

// An odd number of three-byte points gives an odd byte count, so the rows with 5, 33333 and 70001
// points at 24 bits need the pad: 33333 points are 99999 bytes. 16-bit rows never need it,
// whatever their count.
INSTANTIATE_TEST_SUITE_P(Cases, WavExportKinds,
                         ::testing::Values(KindCase{"Source16", false, 0, 1000},
                                           KindCase{"Source24Odd", true, 0, 5},
                                           KindCase{"Source24Even", true, 0, 40000},
                                           KindCase{"Source24ManyPiecesOdd", true, 0, 33333},
                                           KindCase{"DataFile16", false, 16, 777},
                                           KindCase{"DataFile24Odd", false, 24, 5},
                                           KindCase{"DataFile24Long", false, 24, 70001},
                                           // 16-bit points of 4096 and more are copied file to
                                           // file: on both sides of that bound.
                                           KindCase{"Source16BelowTheCopy", false, 0, 4095},
                                           KindCase{"Source16Copied", false, 0, 4096},
                                           KindCase{"Source16CopiedLong", false, 0, 50001},
                                           KindCase{"DataFile16Copied", false, 16, 70001}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WavExport, TwentyFourBitMonoOfFivePointsHasDataSizeSixteen) {
  source(signal(1, 5), true);
  const WavView v = WavView::parse(exportBytes(bank.sample("s", 0, 5, kSampleMono, 24)));
  EXPECT_EQ(v.dataSize, 16u);
  EXPECT_EQ(v.bits, 24);
  EXPECT_EQ(v.blockAlign, 3);
}

TEST_F(WavExport, FormatFollowsTheStoredPointsNotAMismatchedBitSize) {
  // A 2.04 header over a file without sm24 claims 24 bits over 16-bit points.
  const auto points = signal(2, 10);
  source(points, false);
  // The sample claims 24 bits, but the file has only the 16-bit part. The ten points must come out
  // as 20 bytes, without an invented low byte.
  const auto file = exportBytes(bank.sample("s", 0, 10, kSampleMono, 24));
  const WavView v = WavView::parse(file);
  EXPECT_EQ(v.bits, 16);
  EXPECT_EQ(v.blockAlign, 2);
  EXPECT_EQ(dataOf(file, v), expectedBytes(points, 2));
}

TEST_F(WavExport, LoopAtTheStartGivesSamplerLoopStartZero) {
  source(signal(1, 50), false);
  SFSmpl *s = bank.sample("s", 10, 50);  // the hand bank loops over the whole sample
  const WavView v = WavView::parse(exportBytes(s));
  EXPECT_EQ(v.samplerField(11), 0u);
  // The loop runs from 10 to 50, as the sample does. Counted from the sample's start, its last
  // point is 50 - 10 - 1 = 39.
  EXPECT_EQ(v.samplerField(12), 39u);
}

// Interleaved frames of two channels, each point in `width` bytes.
std::vector<unsigned char> frames(const std::vector<std::uint32_t> &left,
                                  const std::vector<std::uint32_t> &right, int width) {
  // The loop runs over the left channel's length and reads right at the same index, so right must
  // be at least as long.
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const auto l = expectedBytes({left[i]}, width);
    const auto r = expectedBytes({right[i]}, width);
    out.insert(out.end(), l.begin(), l.end());
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

class WavExportPair : public WavExport, public ::testing::WithParamInterface<bool> {};

TEST_P(WavExportPair, EitherHalfGivesTheSameFramesAndTheRightSamplesPitchAndLoop) {
  const bool with24 = GetParam();
  const auto points = signal(5, 2000);
  source(points, with24);
  const std::uint32_t bits = with24 ? 24 : 16;
  // The halves lie back to back in the source: points 0 to 999 are left, 1000 to 1999 right. The
  // links below are set in both directions because the test exports from either half.
  SFSmpl *left = bank.sample("L", 0, 1000, kSampleLeft, bits);
  SFSmpl *right = bank.sample("R", 1000, 2000, kSampleRight, bits);
  left->linked = right;
  right->linked = left;
  left->shdr.originalPitch = 50;
  // Pitch and loop differ between the halves, so the file shows whose were used. The right
  // sample's must win in both exports: 1100 - 1000 = 100 and 1900 - 1000 - 1 = 899.
  left->shdr.loopStart = 10;
  left->shdr.loopEnd = 20;
  right->shdr.originalPitch = 70;
  right->shdr.loopStart = 1100;
  right->shdr.loopEnd = 1900;
  right->shdr.sampleRate = 32000;  // the format describes the exported sample
  const int width = with24 ? 3 : 2;
  const auto expected =
      frames({points.begin(), points.begin() + 1000}, {points.begin() + 1000, points.end()}, width);

  const auto fromRight = exportBytes(right, true);
  const WavView r = WavView::parse(fromRight);
  EXPECT_EQ(r.channels, 2);
  EXPECT_EQ(r.dataSize, 1000u * 2 * width);
  EXPECT_EQ(r.rate, 32000u);
  // Two channels of three bytes at 32000 give 192000 bytes a second for the 24-bit case.
  EXPECT_EQ(r.byteRate, 2u * width * 32000u);
  EXPECT_EQ(r.blockAlign, 2 * width);
  EXPECT_EQ(dataOf(fromRight, r), expected);
  EXPECT_EQ(r.samplerField(3), 70u);
  EXPECT_EQ(r.samplerField(11), 100u);
  EXPECT_EQ(r.samplerField(12), 899u);

  const auto fromLeft = exportBytes(left, true);
  const WavView l = WavView::parse(fromLeft);
  EXPECT_EQ(l.channels, 2);
  // The rate comes from the sample passed in, here the left one, while the sampler chunk still
  // describes the right one. The two sources are separate and must stay so.
  EXPECT_EQ(l.rate, 22050u);
  EXPECT_EQ(dataOf(fromLeft, l), expected);
  EXPECT_EQ(l.samplerField(3), 70u);
  EXPECT_EQ(l.samplerField(11), 100u);
  EXPECT_EQ(l.samplerField(12), 899u);

  // Without the pair variant each half is a mono file of its own.
  const WavView mono = WavView::parse(exportBytes(left));
  EXPECT_EQ(mono.channels, 1);
  EXPECT_EQ(mono.samplerField(3), 50u);
}

INSTANTIATE_TEST_SUITE_P(Widths, WavExportPair, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Bits24" : "Bits16"; });

TEST_F(WavExport, PairExportOfAMonoSampleWritesOneChannel) {
  source(signal(1, 100), false);
  // A mono sample is accepted by the pair export and gives an ordinary file: 100 points of 2 bytes
  // in one channel. Only a sample that should have a partner and lacks one is refused, as the next
  // test shows.
  const WavView v = WavView::parse(exportBytes(bank.sample("m", 0, 100), true));
  EXPECT_EQ(v.channels, 1);
  EXPECT_EQ(v.dataSize, 200u);
}

TEST_F(WavExport, RefusalsLeaveNoFile) {
  source(signal(1, 100), false);
  SFSmpl *rom = bank.sample("rom", 0, 10, kSampleRom | kSampleMono);
  SFSmpl *linkedOnly = bank.sample("x", 0, 10, kSampleLinked);
  SFSmpl *lonelyLeft = bank.sample("l", 0, 10, kSampleLeft);
  // The foreign sample is valid but belongs to a second bank, so the export must find that it is
  // not one of this bank's samples.
  HandBank other;
  SFSmpl *foreign = other.sample("f", 0, 10);
  const std::string out = dir.file("out.wav");
  EXPECT_EQ(sfSmplExport2Wave(bank.get(), rom, out.c_str()), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfSPSmplExport2Wave(bank.get(), rom, out.c_str()), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfSmplExport2Wave(bank.get(), foreign, out.c_str()), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfSPSmplExport2Wave(bank.get(), linkedOnly, out.c_str()), SF_ERR_SMPL_NOT_PAIR);
  EXPECT_EQ(sfSPSmplExport2Wave(bank.get(), lonelyLeft, out.c_str()), SF_ERR_SMPL_NOT_PAIR);
  EXPECT_EQ(bank->pairMode, 0u);
  EXPECT_FALSE(fileExists(out));
  // The directory named no was never made, so the output file cannot be created there.
  EXPECT_EQ(sfSmplExport2Wave(bank.get(), bank.sample("s", 0, 10), dir.file("no/dir.wav").c_str()),
            SF_ERR_CREATE);
  // A sample whose points pass the smpl data is no refusal: those points are 0.
  EXPECT_EQ(sfSmplExport2Wave(bank.get(), bank.sample("past", 90, 200), out.c_str()), SF_OK);
  const std::vector<unsigned char> wav = readFile(out);
  // The sample spans 90 to 200 over a source of 100 points. Its 110 points take 220 bytes: the
  // first 20 come from the 10 points that exist, and the other 200 must be zero.
  ASSERT_EQ(wav.size(), 44u + 110 * 2 + 68u);
  EXPECT_EQ(std::vector<unsigned char>(wav.begin() + 44 + 20, wav.begin() + 44 + 220),
            std::vector<unsigned char>(200, 0));
}

TEST_F(WavExport, SampleListedBeforeAROMSampleExports) {
  // A loaded file may list a ROM sample after RAM samples; lastRomSmpl is then the last one.
  source(signal(1, 10), false);
  SFSmpl *ram = bank.sample("ram", 0, 10);
  SFSmpl *rom = bank.sample("rom", 0, 10, kSampleRom | kSampleMono);
  // The RAM sample now stands before lastRomSmpl in the list. An export that took everything up to
  // that pointer for ROM would refuse it.
  EXPECT_EQ(bank->lastRomSmpl, rom);
  EXPECT_EQ(exportBytes(ram).size(), 44u + 20u + 68u);
}

TEST_F(WavExport, ReplacesAnExistingFile) {
  source(signal(1, 10), false);
  // The old file is far longer than the new one of 132 bytes, so any bytes left over from it would
  // show in the size.
  writeFile(dir.file("out.wav"), std::vector<unsigned char>(5000, 0xAB));
  EXPECT_EQ(exportBytes(bank.sample("s", 0, 10)).size(), 44u + 20u + 68u);
}

#if !defined(_WIN32)
// A path that is a symbolic link: the file it leads to gets the export, the link stays a link
// (and a relative link is read from its own directory).
TEST_F(WavExport, ALinkStaysALinkAndItsFileGetsTheExport) {
  source(signal(1, 10), false);
  std::filesystem::create_directory(dir.file("real"));
  writeFile(dir.file("real/target.wav"), {9, 9});
  std::filesystem::create_symlink("real/target.wav", dir.file("hop.wav"));
  // With two links in a row, the export has to follow the chain to its end. Stopping after one
  // step would replace hop.wav by a regular file.
  std::filesystem::create_symlink("hop.wav", dir.file("out.wav"));
  const auto file = exportBytes(bank.sample("s", 0, 10));
  EXPECT_EQ(file.size(), 44u + 20u + 68u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("out.wav")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("hop.wav")));
  EXPECT_EQ(readFile(dir.file("real/target.wav")), file);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"hop.wav", "out.wav", "real", "src.sf2"}));
}

#endif

// A sample data file that is gone: 3, and the file that was there is kept.
TEST_F(WavExport, AMissingSampleDataFileLeavesTheExistingFileWhole) {
  source(signal(1, 10), false);
  SFSmpl *s = bank.sample("s", 0, 10);
  HandBank::dataFile(s, dir.file("gone"));
  writeFile(dir.file("out.wav"), {7, 7, 7});
  EXPECT_EQ(sfSmplExport2Wave(bank.get(), s, dir.file("out.wav").c_str()), SF_ERR_OPEN);
  EXPECT_EQ(readFile(dir.file("out.wav")), (std::vector<unsigned char>{7, 7, 7}));
  // The exact list of entries shows that the failed export left no temporary file beside the old
  // one.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.wav", "src.sf2"}));
}

#if !defined(_WIN32)
// The replaced file keeps its permission bits (Windows files have none).
TEST_F(WavExport, AReplacedFileKeepsItsMode) {
  source(signal(1, 10), false);
  writeFile(dir.file("out.wav"), {7});
  // Read and write for the owner and read for the group is 0640. A new file gets 0644 under the
  // common umask of 022, so a mode that was not carried over would show.
  std::filesystem::permissions(dir.file("out.wav"), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write |
                                                        std::filesystem::perms::group_read);
  (void)exportBytes(bank.sample("s", 0, 10));
  EXPECT_EQ(std::filesystem::status(dir.file("out.wav")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

#endif

// One row names the operation to fail, the error it must produce and the kind of export. The heap
// has no FileOp of its own, so Count stands for it.
struct FaultCase {
  const char *name;
  platform::FileOp op;  // FileOp::Count: the heap
  SFErr expected;
  bool pair;
  bool sixteen = false;  // a 16-bit mono sample, whose points are copied file to file
  // A failing row prints its name, not its bytes.
  friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

class WavExportFaults : public WavExport, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WavExportFaults, GiveTheirCodeAndLeaveTheOldFileWholeNothingAllocatedNothingOpen) {
  const FaultCase &c = GetParam();
  const auto points = signal(2, 60000);
  // Each half has 30000 points, above the bound of 4096, so the sixteen rows go through the
  // file-to-file copy and the others through the 24-bit path.
  source(points, !c.sixteen);
  const std::uint32_t bits = c.sixteen ? 16 : 24;
  SFSmpl *left = bank.sample("L", 0, 30000, kSampleLeft, bits);
  SFSmpl *right = bank.sample("R", 30000, 60000, kSampleRight, bits);
  left->linked = right;
  right->linked = left;
  const std::string out = dir.file("out.wav");
  // An existing file of the name: the export is written beside it, so a fault leaves it whole.
  writeFile(out, {1, 2, 3});
  // Both baselines are taken after the bank and the files are set up, so any difference later
  // comes from an export.
  const std::size_t blocks = liveBlocks();
  const std::size_t fds = openDescriptors();
  const std::size_t width = c.sixteen ? 2 : 3;
  // For 24-bit mono this is 44 + 90000 + 68 = 90112, for a 24-bit pair 180112. The point counts
  // are even, so no pad byte enters the sum.
  const std::size_t fullSize = 44 + (c.pair ? 30000u * 2 * width : 30000u * width) + 68;
  auto run = [&] {
    return c.pair ? sfSPSmplExport2Wave(bank.get(), right, out.c_str())
                  : sfSmplExport2Wave(bank.get(), left, out.c_str());
  };
  // A run that meets its fault must leave the three old bytes; a run without one must have
  // replaced them. The old bytes are not written back, so a failing run after a successful one
  // would not pass.
  auto check = [&](bool failed, SFErr err) {
    if (failed) {
      EXPECT_EQ(err, c.expected);
      EXPECT_EQ(readFile(out), (std::vector<unsigned char>{1, 2, 3}));
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.wav", "src.sf2"}))
          << "no temporary file is left";
    } else {
      EXPECT_EQ(err, SF_OK);
      EXPECT_EQ(readFile(out).size(), fullSize);
    }
    EXPECT_EQ(bank->pairMode, 0u);
    EXPECT_EQ(liveBlocks(), blocks);
    EXPECT_EQ(openDescriptors(), fds);
  };
  if (c.op == platform::FileOp::Count) {
    // At least one fault must have struck, or a row whose operation is never reached would pass
    // without testing anything.
    EXPECT_GE(heapFaultLoop(run, check), 1);
    return;
  }
  EXPECT_GE(fileFaultLoop(c.op, run, check), 1);
}

// The code tells the stage and not the system call: failed seeks and tells count as read errors, a
// failed sync as a write error, and a failed rename as a failure to create the output.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavExportFaults,
    ::testing::Values(FaultCase{"Create", platform::FileOp::Create, SF_ERR_CREATE, false},
                      FaultCase{"SourceOpen", platform::FileOp::Open, SF_ERR_OPEN, false},
                      FaultCase{"Read", platform::FileOp::Read, SF_ERR_READ, false},
                      FaultCase{"Seek", platform::FileOp::Seek, SF_ERR_READ, false},
                      FaultCase{"Tell", platform::FileOp::Tell, SF_ERR_READ, false},
                      FaultCase{"Write", platform::FileOp::Write, SF_ERR_WRITE, false},
                      FaultCase{"Heap", platform::FileOp::Count, SF_ERR_NOMEM, false},
                      FaultCase{"Sync", platform::FileOp::Sync, SF_ERR_WRITE, false},
                      FaultCase{"Rename", platform::FileOp::Rename, SF_ERR_CREATE, false},
                      FaultCase{"PairCreate", platform::FileOp::Create, SF_ERR_CREATE, true},
                      FaultCase{"PairSourceOpen", platform::FileOp::Open, SF_ERR_OPEN, true},
                      FaultCase{"PairRead", platform::FileOp::Read, SF_ERR_READ, true},
                      FaultCase{"PairSeek", platform::FileOp::Seek, SF_ERR_READ, true},
                      FaultCase{"PairTell", platform::FileOp::Tell, SF_ERR_READ, true},
                      FaultCase{"PairWrite", platform::FileOp::Write, SF_ERR_WRITE, true},
                      FaultCase{"PairHeap", platform::FileOp::Count, SF_ERR_NOMEM, true},
                      FaultCase{"CopyRead", platform::FileOp::Read, SF_ERR_READ, false, true},
                      FaultCase{"CopySeek", platform::FileOp::Seek, SF_ERR_READ, false, true},
                      FaultCase{"CopyWrite", platform::FileOp::Write, SF_ERR_WRITE, false, true},
                      FaultCase{"CopyHeap", platform::FileOp::Count, SF_ERR_NOMEM, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WavExport, FailedCloseOfTheNewFileGivesFourAndRemovesIt) {
  source(signal(2, 10), false);
  // With the bank's source file open, the only close is that of the new file.
  ASSERT_EQ(platform::fileOpenRead(bank->srcPath, &bank->srcFile), 0);
  const std::string out = dir.file("out.wav");
  // The first close from here on fails. The error is reported as a write error, and since no file
  // of that name existed before, none may remain.
  platform::fileFailAt(platform::FileOp::Close, 1);
  EXPECT_EQ(sfSmplExport2Wave(bank.get(), bank.sample("s", 0, 10), out.c_str()), SF_ERR_WRITE);
  platform::fileFaultsClear();
  EXPECT_FALSE(fileExists(out));
}

}  // namespace
