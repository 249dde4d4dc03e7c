// Extraction from loaded banks: a builder-made 2.04 bank with sm24 and a real bank. The points
// are compared with the values the builder was given and with the file's own smpl and sm24
// bytes, found by a RIFF walk of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/records.h"
#include "platform/files.h"
#include "samples/sample_copy.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Extracts samples from loaded banks and checks each byte against a source other than the engine:
// the values handed to the builder, or the bank file's own data located by a separate walk over
// its chunks. The fixture opens and loads a bank, turns an extracted file into bytes and releases
// the bank at the end. The last test bypasses extraction and copies a stereo pair straight into a
// file. Multi-byte values are assembled here low byte first, as RIFF stores them. Tests that need
// an installed bank are skipped without it.
std::uint32_t u32(const Bytes &b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// Where the smpl and sm24 data lie in a SoundFont file (0 when absent).
struct SdtaChunks {
  std::size_t smpl = 0, smplSize = 0, sm24 = 0, sm24Size = 0;
};

// Bytes [offset, offset + size) of a file, or fewer at its end.
Bytes readRange(const std::string &path, std::size_t offset, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  Bytes out(size);
  in.read(reinterpret_cast<char *>(out.data()), static_cast<std::streamsize>(size));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

// Reads only chunk headers, so a large bank is not loaded just to find two offsets. The walk
// starts at 12, past the RIFF tag, the size and the form type, and moves on by 8 header bytes plus
// the chunk's size.
SdtaChunks findSdta(const std::string &path) {
  SdtaChunks found;
  const std::size_t length = std::filesystem::file_size(path);
  for (std::size_t at = 12; at + 12 <= length;) {
    const Bytes head = readRange(path, at, 12);
    const std::size_t size = u32(head, 4);
    if (std::memcmp(&head[0], "LIST", 4) == 0 && std::memcmp(&head[8], "sdta", 4) == 0) {
      // The list's size includes the 4 bytes of its type, so the subchunks begin at at + 12 while
      // the list ends at at + 8 + size.
      for (std::size_t sub = at + 12; sub + 8 <= at + 8 + size;) {
        const Bytes subHead = readRange(path, sub, 8);
        const std::size_t subSize = u32(subHead, 4);
        if (std::memcmp(&subHead[0], "smpl", 4) == 0) {
          found.smpl = sub + 8;
          found.smplSize = subSize;
        }
        if (std::memcmp(&subHead[0], "sm24", 4) == 0) {
          found.sm24 = sub + 8;
          found.sm24Size = subSize;
        }
        sub += 8 + subSize;
      }
    }
    at += 8 + size;
  }
  return found;
}

// A sample's points as the file holds them: smpl words, with the sm24 low byte in front when
// the file has sm24.
Bytes pointsInFile(const Bytes &file, const SdtaChunks &sdta, std::uint32_t start,
                   std::uint32_t end) {
  Bytes out;
  // Point i has its upper two bytes at smpl + 2 * i and its low byte at sm24 + i. Putting the low
  // byte first gives a little-endian 24-bit value.
  for (std::size_t i = start; i < end; ++i) {
    if (sdta.sm24 != 0) out.push_back(file[sdta.sm24 + i]);
    out.push_back(file[sdta.smpl + 2 * i]);
    out.push_back(file[sdta.smpl + 2 * i + 1]);
  }
  // An extracted file is padded to an even length: 101 points of 3 bytes are 303 bytes and get one
  // zero.
  if (out.size() % 2 != 0) out.push_back(0);
  return out;
}

// The bytes stay empty when the extraction returned no path.
struct Extracted {
  SFErr err;
  Bytes bytes;
};

class LoadedBank : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a bank that was opened is released even when its test
  // stopped early.
  void TearDown() override {
    if (bank != nullptr) {
      EXPECT_EQ(sfRelease(bank), SF_OK);
    }
  }

  void load(const std::string &path) {
    ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
    ASSERT_EQ(sfLoadFile(bank), SF_OK);
  }

  Extracted extract(SFSmplHandle s) {
    char *path = nullptr;
    Extracted out{sfSmplExtract(bank, s, &path), {}};
    if (path != nullptr) {
      out.bytes = readFile(path);
      // The caller owns both the file and the path string. The file is read first, then removed,
      // and the string goes back through free.
      EXPECT_EQ(std::remove(path), 0);
      std::free(path);
    }
    return out;
  }

  TempDir dir;
  // Extracted files land in the same directory as the test's bank, which lets a test list that
  // directory to see whether anything was left over.
  ScopedEnv env{"TMP", dir.path().c_str()};
  SFBankHandle bank = nullptr;
};

TEST_F(LoadedBank, Extracts24BitPointsOfABuilderBankFromSmplAndSm24) {
  std::vector<std::int32_t> first(40), second(101);  // odd: the file ends in a pad byte
  for (std::size_t i = 0; i < first.size(); ++i)
    first[i] = static_cast<std::int32_t>(i * 1000) - 20000;
  for (std::size_t i = 0; i < second.size(); ++i) {
    // Spreads the values over the signed 24-bit range: the mask keeps 0 to 0xFFFFFF and the
    // subtraction centres it. Index 0 gives the lowest value, -8388608, and index 1 gives 127911 -
    // 8388608 = -8260697.
    second[i] = static_cast<std::int32_t>((i * 0x01F3A7u) & 0xFFFFFF) - 0x800000;
  }
  Sf2Builder b;
  b.version(2, 4);
  b.sample24("First", first);
  b.sample24("Second", second).rate(32000).pitch(70, -5);
  const std::string path = dir.file("bank.sf2");
  b.write(path);
  load(path);

  // The array is zero-filled after the name, so all 20 characters are defined.
  char name[20] = "Second";
  SFSmplHandle s = nullptr;
  ASSERT_EQ(sfSmplGet(bank, name, &s), SF_OK);
  std::uint32_t bits = 0;
  ASSERT_EQ(sfGetSmplBitSize(s, &bits), SF_OK);
  EXPECT_EQ(bits, 24u);
  const Extracted got = extract(s);
  ASSERT_EQ(got.err, SF_OK);
  // 28 header bytes, 303 bytes of points and one pad byte make 332.
  ASSERT_EQ(got.bytes.size(), 28u + 101u * 3u + 1u);
  EXPECT_EQ(u32(got.bytes, 4), 101u);
  EXPECT_EQ(u32(got.bytes, 8), 32000u);
  EXPECT_EQ(u32(got.bytes, 12), 24u);
  EXPECT_EQ(u32(got.bytes, 16), 70u);
  // The pitch correction of -5 is stored as a 32-bit two's complement number.
  EXPECT_EQ(u32(got.bytes, 20), 0xFFFFFFFBu);
  for (std::size_t i = 0; i < second.size(); ++i) {
    // Cut to 24 bits, because the bytes in the file carry no sign extension: -1 would be compared
    // as 0xFFFFFF.
    const std::uint32_t v = static_cast<std::uint32_t>(second[i]) & 0xFFFFFF;
    const std::size_t at = 28 + 3 * i;
    EXPECT_EQ(got.bytes[at] | (got.bytes[at + 1] << 8) | (got.bytes[at + 2] << 16),
              static_cast<int>(v))
        << i;
  }
  EXPECT_EQ(got.bytes.back(), 0);
  EXPECT_TRUE(dir.entries() == std::vector<std::string>{"bank.sf2"});
}

TEST_F(LoadedBank, ExtractsRealBankSamplesAsTheFileHoldsThem) {
  const std::string path = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!fileExists(path)) GTEST_SKIP() << path << " is not installed";
  load(path);
  const Bytes file = readFile(path);
  const SdtaChunks sdta = findSdta(path);
  ASSERT_NE(sdta.smpl, 0u);
  // The loader's data offset must match the one found by the test's own walk.
  ASSERT_EQ(bank->smplOffset, sdta.smpl);
  const std::uint32_t width = sdta.sm24 != 0 ? 3 : 2;

  std::vector<SFSmplHandle> samples;
  SFSmplHandle s = nullptr;
  // The handle is both the current sample and the place for the next one; any result other than
  // SF_OK ends the list.
  for (SFErr err = sfSmplGetFirst(bank, &s); err == SF_OK; err = sfSmplGetNext(s, &s)) {
    samples.push_back(s);
  }
  ASSERT_GT(samples.size(), 3u);
  // The first, middle and last samples cover both ends of the sample data without extracting the
  // whole bank.
  for (SFSmplHandle pick : {samples.front(), samples[samples.size() / 2], samples.back()}) {
    std::uint32_t start = 0, end = 0;
    ASSERT_EQ(sfSmplGetData(pick, 2, 4, &start), SF_OK);
    ASSERT_EQ(sfSmplGetData(pick, 3, 4, &end), SF_OK);
    const Extracted got = extract(pick);
    ASSERT_EQ(got.err, SF_OK);
    EXPECT_EQ(u32(got.bytes, 4), end - start);
    EXPECT_EQ(u32(got.bytes, 12), width * 8);
    EXPECT_TRUE(Bytes(got.bytes.begin() + 28, got.bytes.end()) ==
                pointsInFile(file, sdta, start, end))
        << "sample at " << start;
  }
}

TEST_F(LoadedBank, StereoCopyOfARealBankWhoseLinksAreNotSymmetric) {
  // FluidR3_GM links its stereo samples to sample 0, a mono sample that links to nothing. The
  // copy then takes sample 0 as the other channel, reading only within its data.
  const std::string path = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!fileExists(path)) GTEST_SKIP() << path << " is not installed";
  load(path);
  SFSmpl *left = nullptr;
  for (SFSmpl *s = bank->smpls; s != nullptr && left == nullptr; s = s->next) {
    // Picks a left sample whose partner does not link back to it.
    if ((s->shdr.sampleType & kSampleLeft) != 0 && s->linked != nullptr && s->linked->linked != s) {
      left = s;
    }
  }
  if (left == nullptr) GTEST_SKIP() << "no link that is not symmetric in this version";
  const SFSmpl *right = left->linked;
  const std::uint32_t n = left->shdr.end - left->shdr.start;
  const std::uint32_t nRight = right->shdr.end - right->shdr.start;

  platform::FileHandle out;
  ASSERT_EQ(platform::fileCreate(dir.file("pair").c_str(), &out), 0);
  EXPECT_EQ(sampleCopyStereo(bank, left, out), SF_OK);
  // Created files are buffered, so the close must succeed before the bytes are read back.
  ASSERT_EQ(platform::fileClose(&out), 0);
  const Bytes frames = readFile(dir.file("pair"));
  // A frame is two 16-bit points, 4 bytes, and the left sample alone decides how many frames there
  // are.
  ASSERT_EQ(frames.size(), std::size_t{n} * 4);

  const SdtaChunks sdta = findSdta(path);
  // The comparison below takes 2 bytes per point, which holds only for a bank without sm24.
  ASSERT_EQ(sdta.sm24, 0u);
  const Bytes l =
      readRange(path, sdta.smpl + 2 * std::size_t{left->shdr.start}, 2 * std::size_t{n});
  const Bytes r =
      readRange(path, sdta.smpl + 2 * std::size_t{right->shdr.start}, 2 * std::size_t{nRight});
  for (std::uint32_t i = 0; i < n; ++i) {
    ASSERT_EQ(frames[4 * i], l[2 * i]) << i;
    ASSERT_EQ(frames[4 * i + 1], l[2 * i + 1]) << i;
    // A shorter right sample is filled up with zeros and a longer one is cut off. With 100 left
    // and 60 right points, frames 60 to 99 have a silent right half.
    if (i < nRight) {
      ASSERT_EQ(frames[4 * i + 2], r[2 * i]) << i;
      ASSERT_EQ(frames[4 * i + 3], r[2 * i + 1]) << i;
    } else {
      ASSERT_EQ(frames[4 * i + 2] | frames[4 * i + 3], 0) << "padded past the right's end at " << i;
    }
  }
}

}  // namespace
