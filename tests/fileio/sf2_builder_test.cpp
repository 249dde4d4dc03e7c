// The test builder itself: the indices and terminal records it writes are what every other test
// relies on, so they are checked here against hand-decoded bytes.
#include "sf2_builder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "test_support.h"

using namespace tarvo::test;

namespace {

// Reads a little-endian word: the bytes 0x34 0x12 give 0x1234. at() checks the index, so a wrong
// offset throws and fails the test.
std::uint16_t u16(const Bytes &b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t u32(const Bytes &b, std::size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }
// The fixed length of four keeps zero bytes inside an id. The range is not checked, so at + 4 must
// not pass the end of b.
std::string id(const Bytes &b, std::size_t at) {
  return std::string(reinterpret_cast<const char *>(b.data() + at), 4);
}

TEST(Sf2Builder, BagIndicesCountGeneratorsAndModulatorsOfEveryZone) {
  Sf2Builder b;
  const int s = b.sample("S", std::vector<std::int16_t>(10, 1));
  // The global zone has one generator, the next zone three (key range, 8, sampleID) and one
  // modulator, and J's zone two. The running sums give the bag rows {0, 0}, {1, 0}, {4, 1} and the
  // terminal {6, 1}.
  const int i = b.instrument("I")
                    .globalZone()
                    .gen(34, -1)
                    .zone()
                    .keyRange(1, 2)
                    .gen(8, 5)
                    .mod({1, 2, 3, 4, 5})
                    .sampleId(s);
  b.instrument("J").zone().sampleId(s).gen(9, 9);
  b.preset("P", 1, 2).zone().instrumentId(i);
  const Bytes bytes = b.build();

  // offsetOf gives the position of the chunk's id; the id and the size take four bytes each before
  // the data.
  const std::size_t ibag = b.offsetOf("ibag") + 8;
  EXPECT_EQ(u32(bytes, b.offsetOf("ibag") + 4), 4u * 4);  // 3 zones and the terminal bag
  const std::uint16_t expect[4][2] = {{0, 0}, {1, 0}, {4, 1}, {6, 1}};
  for (int z = 0; z < 4; ++z) {
    EXPECT_EQ(u16(bytes, ibag + 4 * z), expect[z][0]) << z;
    EXPECT_EQ(u16(bytes, ibag + 4 * z + 2), expect[z][1]) << z;
  }
  const std::size_t inst = b.offsetOf("inst") + 8;
  EXPECT_EQ(u16(bytes, inst + 20), 0);
  EXPECT_EQ(u16(bytes, inst + 22 + 20), 2);
  EXPECT_EQ(id(bytes, inst + 44), std::string("EOI\0", 4));
  EXPECT_EQ(u16(bytes, inst + 44 + 20), 3);
  // Generators in the order given: sampleID before the generator that follows it.
  const std::size_t igen = b.offsetOf("igen") + 8;
  EXPECT_EQ(u16(bytes, igen + 4 * 4), 53);
  EXPECT_EQ(u16(bytes, igen + 5 * 4), 9);
  EXPECT_EQ(u32(bytes, b.offsetOf("igen") + 4), 7u * 4);  // with the terminal generator
  EXPECT_EQ(u32(bytes, b.offsetOf("imod") + 4), 2u * 10);
  // A phdr record is 38 bytes, with the preset number at 20, the bank at 22 and the bag index at
  // 24.
  const std::size_t phdr = b.offsetOf("phdr") + 8;
  EXPECT_EQ(u16(bytes, phdr + 20), 2);
  EXPECT_EQ(u16(bytes, phdr + 22), 1);
  EXPECT_EQ(u16(bytes, phdr + 38 + 24), 1);  // EOP's bag index
}

TEST(Sf2Builder, SamplesAreLaidOutWithGuardPointsAndSm24HoldsLowBytes) {
  Sf2Builder b;
  b.version(2, 4);
  b.sample("A", {1, 2, 3}).loop(1, 2);
  b.romSample("R", 500, 600);
  // Each 24-bit point is split: 0x123456 puts 0x1234 in smpl and 0x56 in sm24.
  b.sample24("B", {0x123456, -1});
  const Bytes bytes = b.build();
  const auto h = b.sampleHeaders();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].start, 0u);
  EXPECT_EQ(h[0].end, 3u);
  EXPECT_EQ(h[0].loopStart, 1u);
  EXPECT_EQ(h[0].loopEnd, 2u);
  EXPECT_EQ(h[1].start, 500u);
  EXPECT_EQ(h[1].type, 0x8001);
  // The ROM sample takes no room in smpl, so B follows A's three points and their guard points
  // directly: 3 + 46 = 49.
  EXPECT_EQ(h[2].start, 3u + kSampleGuardPoints);
  EXPECT_EQ(h[2].end, 5u + kSampleGuardPoints);
  const std::size_t smpl = b.offsetOf("smpl");
  EXPECT_EQ(u32(bytes, smpl + 4), 2u * (5 + 2 * kSampleGuardPoints));
  EXPECT_EQ(u16(bytes, smpl + 8 + 2 * h[2].start), 0x1234);
  const std::size_t sm24 = b.offsetOf("sm24");
  EXPECT_EQ(u32(bytes, sm24 + 4), 5u + 2 * kSampleGuardPoints + 1);  // 97 points, padded to even
  EXPECT_EQ(bytes.at(sm24 + 8 + h[2].start), 0x56);
  EXPECT_EQ(bytes.at(sm24 + 8 + h[2].start + 1), 0xff);
  // The RIFF size leaves out its own id and size field, hence the 8.
  EXPECT_EQ(u32(bytes, 4), bytes.size() - 8);
}

TEST(Sf2Builder, SparseWriteHasTheFullLengthAndTheSameBytes) {
  TempDir dir;
  Sf2Builder b;
  b.sample("A", {5, 6});
  b.extraSampleBytes(1 << 20);
  b.write(dir.file("big.sf2"));
  const Bytes onDisk = readFile(dir.file("big.sf2"));
  EXPECT_EQ(onDisk, b.build());
  EXPECT_EQ(u32(onDisk, b.offsetOf("smpl") + 4), 2u * (2 + kSampleGuardPoints) + (1 << 20));
  // For a LIST chunk offsetOf gives the LIST header, whose type stands 8 bytes in.
  EXPECT_EQ(id(onDisk, b.offsetOf("pdta") + 8), "pdta");
}

}  // namespace
