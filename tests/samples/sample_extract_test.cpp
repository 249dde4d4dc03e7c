// sfSmplExtract: the sample data file it makes, refusals, and faults that leave no file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sample_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

std::uint32_t u32At(const std::vector<unsigned char> &b, std::size_t at) {
  // Lowest byte first. The top byte is widened before its shift, because a value of 0x80 or more
  // moved up by 24 would not fit a signed int. `at` + 3 must lie inside the vector, which is why
  // tests check the size first.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

class Extract : public ::testing::Test {
 protected:
  void TearDown() override { platform::fileFaultsClear(); }

  void source(const std::vector<std::uint32_t> &points, bool with24) {
    const SourceLayout at = writeSource(src.file("src.sf2"), points, with24);
    bank.source(src.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  }

  // Extracts and returns the file's bytes; the file and the path are removed and freed.
  std::vector<unsigned char> extract(SFSmpl *s) {
    char *path = nullptr;
    EXPECT_EQ(sfSmplExtract(bank.get(), s, &path), SF_OK);
    // After a failed extract there is no file to read or remove, and readFile must not be given a
    // null path.
    if (path == nullptr) return {};
    // rfind with position 0 can match only at the beginning, so this checks that the path starts
    // with the temporary directory and "~SF2".
    EXPECT_EQ(std::string(path).rfind(tmp.file("~SF2"), 0), 0u) << path;
    auto bytes = readFile(path);
    EXPECT_EQ(platform::fileRemove(path), 0);
    // The path belongs to the caller, who releases it with std::free.
    std::free(path);
    return bytes;
  }

  TempDir src;
  TempDir tmp;  // where the temporary names go
  // Must stay declared after `tmp`, since it takes that directory's path at construction.
  ScopedEnv env{"TMP", tmp.path().c_str()};
  HandBank bank;
};

TEST_F(Extract, ThreePoints24BitAreHeaderNineBytesAndOnePad) {
  const auto points = signal(4, 10);
  source(points, true);
  SFSmpl *s = bank.sample("s", 2, 5, kSampleMono, 24);
  s->shdr.sampleRate = 48000;
  s->shdr.originalPitch = 72;
  s->shdr.pitchCorrection = -12;
  const auto bytes = extract(s);
  // The header is seven 32-bit values, 28 bytes. Three points of 3 bytes make 9, and one pad byte
  // brings the data to an even 10.
  ASSERT_EQ(bytes.size(), 28u + 9u + 1u);
  EXPECT_EQ(u32At(bytes, 0), 0u);
  EXPECT_EQ(u32At(bytes, 4), 3u);
  EXPECT_EQ(u32At(bytes, 8), 48000u);
  EXPECT_EQ(u32At(bytes, 12), 24u);
  EXPECT_EQ(u32At(bytes, 16), 72u);
  EXPECT_EQ(u32At(bytes, 20), 0xFFFFFFF4u) << "pitch correction sign-extended";
  EXPECT_EQ(u32At(bytes, 24), 0u);
  auto expected = expectedBytes({points.begin() + 2, points.begin() + 5}, 3);
  // The range stops one byte early to leave out the pad, which is checked by itself below.
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 28, bytes.end() - 1), expected);
  EXPECT_EQ(bytes.back(), 0);
  // extract() has removed the sample data file, so an entry here would be some other file left
  // behind.
  EXPECT_TRUE(tmp.entries().empty());
}

TEST_F(Extract, SixteenBitSampleAndItsExtractReadBackAsADataFile) {
  const auto points = signal(6, 50);
  source(points, false);
  SFSmpl *s = bank.sample("s", 10, 45);
  const auto bytes = extract(s);
  ASSERT_EQ(bytes.size(), 28u + 35u * 2u);
  EXPECT_EQ(u32At(bytes, 4), 35u);
  EXPECT_EQ(u32At(bytes, 12), 16u);
  EXPECT_EQ(u32At(bytes, 16), 64u);
  const auto expected = expectedBytes({points.begin() + 10, points.begin() + 45}, 2);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 28, bytes.end()), expected);

  // The file is a sample data file: a sample on it extracts to the same bytes.
  writeFile(src.file("data"), bytes);
  // Starts at 0 and not at 10: the extracted file holds just the 35 points of the sample.
  SFSmpl *fromFile = bank.sample("f", 0, 35);
  HandBank::dataFile(fromFile, src.file("data"));
  // Equality covers the header too, so rate, pitch and width must survive the round trip.
  EXPECT_EQ(extract(fromFile), bytes);
}

TEST_F(Extract, HeaderBitsFollowTheDataNotAMismatchedBitSize) {
  // A 2.04 header over a file without sm24 may claim 24 bits over 16-bit data.
  source(signal(1, 4), false);
  SFSmpl *s = bank.sample("s", 0, 4, kSampleMono, 24);
  const auto bytes = extract(s);
  // 4 points of 2 bytes; taking the claimed 24 bits would give 12 bytes of data.
  ASSERT_EQ(bytes.size(), 28u + 8u);
  EXPECT_EQ(u32At(bytes, 12), 16u);
}

TEST_F(Extract, EndBeforeStartGivesAnEmptySample) {
  source(signal(1, 4), false);
  // 1 - 3 in unsigned arithmetic would wrap to 4294967294 points, so the length has to be taken as
  // 0 instead.
  const auto bytes = extract(bank.sample("s", 3, 1));
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(u32At(bytes, 4), 0u);
}

TEST_F(Extract, RefusedSamplesLeaveNoFileAndNoPath) {
  source(signal(1, 4), false);
  HandBank other;
  // Has the same range as a valid sample, so only its belonging to another bank can refuse it.
  SFSmpl *foreign = other.sample("f", 0, 4);
  SFSmpl *rom = bank.sample("rom", 0, 4, kSampleRom | kSampleMono);
  for (auto [s, code] :
       {std::pair{foreign, SF_ERR_SMPL_NOT_FOUND}, std::pair{rom, SF_ERR_SMPL_NOT_FOUND}}) {
    // A made-up non-null value, so the null check proves that a refused call still writes the
    // path. It must never be read through or freed.
    char *path = reinterpret_cast<char *>(0x1);
    EXPECT_EQ(sfSmplExtract(bank.get(), s, &path), static_cast<SFErr>(code));
    EXPECT_EQ(path, nullptr);
  }
  EXPECT_TRUE(tmp.entries().empty());
}

struct ExtractFault {
  const char *name;
  platform::FileOp op;  // FileOp::Count: the heap
  SFErr expected;
  friend void PrintTo(const ExtractFault &c, std::ostream *os) { *os << c.name; }
};

class ExtractFaults : public Extract, public ::testing::WithParamInterface<ExtractFault> {};

TEST_P(ExtractFaults, LeaveNoFileNoPathAndNothingAllocated) {
  const ExtractFault &c = GetParam();
  source(signal(2, 30000), true);
  // 29999 points are 89997 bytes, an odd number, so a full run also writes the pad byte.
  SFSmpl *s = bank.sample("s", 1, 30000, kSampleMono, 24);
  const std::size_t blocks = liveBlocks();
  const std::size_t fds = openDescriptors();
  char *path = nullptr;
  auto run = [&] { return sfSmplExtract(bank.get(), s, &path); };
  auto check = [&](bool failed, SFErr err) {
    if (failed) {
      EXPECT_EQ(err, c.expected);
      EXPECT_EQ(path, nullptr);
      EXPECT_TRUE(tmp.entries().empty());
    } else {
      EXPECT_EQ(err, SF_OK);
      // Inside a lambda a failed ASSERT leaves only the lambda, so the test itself goes on.
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(readFile(path).size(), 28u + 29999u * 3u + 1u);
      EXPECT_EQ(platform::fileRemove(path), 0);
      // Freed before the block count below, which would otherwise count the path as a leak; the
      // reset readies `path` for another run.
      std::free(path);
      path = nullptr;
    }
    EXPECT_EQ(liveBlocks(), blocks);
    EXPECT_EQ(openDescriptors(), fds);
  };
  if (c.op == platform::FileOp::Count) {
    // Makes sure that at least two allocations were really failed, since a loop that met none
    // would pass every check.
    EXPECT_GE(heapFaultLoop(run, check), 2);
    return;
  }
  fileFaultLoop(c.op, run, check);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFaults,
    ::testing::Values(ExtractFault{"SourceOpen", platform::FileOp::Open, SF_ERR_OPEN},
                      ExtractFault{"Create", platform::FileOp::Create, SF_ERR_OPEN},
                      ExtractFault{"Read", platform::FileOp::Read, SF_ERR_READ},
                      ExtractFault{"Seek", platform::FileOp::Seek, SF_ERR_READ},
                      ExtractFault{"Write", platform::FileOp::Write, SF_ERR_WRITE},
                      ExtractFault{"Heap", platform::FileOp::Count, SF_ERR_NOMEM}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Extract, FailedCloseOfTheNewFileGivesFourAndRemovesIt) {
  source(signal(2, 10), false);
  SFSmpl *s = bank.sample("s", 0, 10);
  char *path = nullptr;
  // The new file is closed before the reader lets go of the source file.
  platform::fileFailAt(platform::FileOp::Close, 1);
  // A failing close gives the write code, as the data cannot be taken as stored until the close
  // succeeds.
  EXPECT_EQ(sfSmplExtract(bank.get(), s, &path), SF_ERR_WRITE);
  platform::fileFaultsClear();
  EXPECT_EQ(path, nullptr);
  EXPECT_TRUE(tmp.entries().empty());
}

}  // namespace
