// The pdta records as file bytes: fields at their offsets, little-endian, no padding.
#include "model/file_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tarvo;

namespace {

TEST(FileRecords, ShdrFieldsSitAtTheirOffsets) {
  // The vector starts zeroed, which terminates "Horn" and pads its name field.
  std::vector<unsigned char> bytes(kShdrSize);
  std::memcpy(bytes.data(), "Horn", 4);
  // These 26 bytes follow the 20-byte name: five 32-bit values, two single bytes and two 16-bit
  // words. The rate bytes 0x44, 0xac read as 0xac44, or 44100, and 0xfb as a signed byte is -5.
  const unsigned char tail[] = {0x10, 0, 0, 0,    0x20, 0, 0, 0,  0x18, 0, 0, 0,    0x1c,
                                0,    0, 0, 0x44, 0xac, 0, 0, 60, 0xfb, 5, 0, 0x01, 0x80};
  std::memcpy(bytes.data() + 20, tail, sizeof tail);
  ShdrRecord rec;
  decodeShdr(bytes.data(), &rec);
  EXPECT_STREQ(rec.name, "Horn");
  EXPECT_EQ(rec.start, 0x10u);
  EXPECT_EQ(rec.end, 0x20u);
  EXPECT_EQ(rec.loopStart, 0x18u);
  EXPECT_EQ(rec.loopEnd, 0x1cu);
  EXPECT_EQ(rec.sampleRate, 44100u);
  EXPECT_EQ(rec.originalPitch, 60);
  EXPECT_EQ(rec.pitchCorrection, -5);
  EXPECT_EQ(rec.sampleLink, 5);
  EXPECT_EQ(rec.sampleType, 0x8001);
  // Encoding into a fresh zeroed buffer must rebuild the input exactly, so a field written at the
  // wrong place shows.
  std::vector<unsigned char> again(kShdrSize);
  encodeShdr(rec, again.data());
  EXPECT_EQ(again, bytes);
}

TEST(FileRecords, PhdrInstBagGenModRoundTrip) {
  std::vector<unsigned char> phdr(kPhdrSize);
  // Multiplying by 7 gives each byte of the record a different value, even after wrapping at 256,
  // so swapped or skipped bytes cannot go unnoticed.
  for (std::size_t i = 0; i < phdr.size(); ++i) phdr[i] = static_cast<unsigned char>(i * 7 + 1);
  PhdrRecord p;
  decodePhdr(phdr.data(), &p);
  EXPECT_EQ(p.preset, 0x948d);                       // bytes 20, 21 = 141, 148
  // Bytes 26 to 29 hold 183, 190, 197 and 204, that is 0xb7, 0xbe, 0xc5 and 0xcc, lowest byte
  // first.
  EXPECT_EQ(std::uint32_t{p.library}, 0xccc5beb7u);  // a copy: the field is unaligned
  std::vector<unsigned char> out(kPhdrSize);
  encodePhdr(p, out.data());
  EXPECT_EQ(out, phdr);

  // The amount's two bytes are read here as a range, low key first.
  const unsigned char gen[] = {43, 0, 36, 60};
  SFGenRec g;
  decodeGen(gen, &g);
  EXPECT_EQ(g.oper, 43);
  EXPECT_EQ(g.amount.range.lo, 36);
  EXPECT_EQ(g.amount.range.hi, 60);
  unsigned char genOut[4];
  encodeGen(g, genOut);
  EXPECT_EQ(std::memcmp(gen, genOut, 4), 0);

  // The amount bytes 0xa0, 0xf6 form 0xf6a0, which is 63136 unsigned and -2400 as a signed 16-bit
  // value.
  const unsigned char mod[] = {0x02, 0x01, 8, 0, 0xa0, 0xf6, 0x02, 0x0d, 0, 0};
  SFModRec m;
  decodeMod(mod, &m);
  EXPECT_EQ(m.srcOper, 0x0102);
  EXPECT_EQ(m.destOper, 8);
  EXPECT_EQ(m.amount, -2400);
  EXPECT_EQ(m.amtSrcOper, 0x0d02);
  unsigned char modOut[10];
  encodeMod(m, modOut);
  EXPECT_EQ(std::memcmp(mod, modOut, 10), 0);

  // The index follows the 20-byte name: bytes 3, 1 give 0x103. Its nonzero high byte proves that
  // both bytes are read.
  const unsigned char inst[22] = {'S', 't', 'r', 0, 0, 0, 0, 0, 0, 0, 0,
                                  0,   0,   0,   0, 0, 0, 0, 0, 0, 3, 1};
  InstRecord ir;
  decodeInst(inst, &ir);
  EXPECT_EQ(ir.bagIndex, 0x103);
  const unsigned char bag[] = {5, 0, 7, 1};
  BagRecord br;
  decodeBag(bag, &br);
  EXPECT_EQ(br.genIndex, 5);
  EXPECT_EQ(br.modIndex, 0x107);
}

}  // namespace
