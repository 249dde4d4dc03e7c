// The layout of written banks, read back with the tests' own RIFF parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/info_items.h"
#include "platform/memory.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "writer_fixture.h"

namespace {

using namespace tarvo::test;
using tarvo::kSampleRom;

// Holds the state of the last successful save. Tests build a bank, call save(), then query bytes_
// and riff_ through data() and size() with slash-separated paths such as "INFO/ifil".
class Layout : public ::testing::Test {
 protected:
  // Writes the bank as a copy (the bank stays as it is bound) and parses the file.
  SFErr save(SFBank *bank, std::uint32_t version = SF_SAVE_VERSION_201) {
    const SFErr err = sfSaveToTempFile(bank, out_.c_str(), 0, version);
    // Only a successful save refreshes the parsed state. After a failed one bytes_ and riff_ still
    // describe the previous save, so tests of failures look at the error and at out_ itself.
    if (err == SF_OK) {
      bytes_ = readFile(out_);
      // The parsed tree is used together with bytes_ when data() extracts a chunk, so the two must
      // be replaced as a pair.
      riff_ = parseRiff(bytes_);
    }
    return err;
  }
  Bytes data(const std::string &path) const { return chunkData(bytes_, riff_.at(path)); }
  std::uint32_t size(const std::string &path) const {
    // A missing chunk records a test failure before 0 is returned, so it cannot pass for a chunk
    // that is present and empty.
    const RiffChunk *c = riff_.at(path);
    EXPECT_NE(c, nullptr) << path;
    return c == nullptr ? 0 : c->size;
  }
  // The data file is named after the sample, so names must differ within a test or two samples
  // would share one file. A test gets the expected points by calling signal() again with the same
  // count, 3 and bit size.
  SFSmpl *dataSample(BankFixture &f, const std::string &name, std::uint32_t points,
                     std::uint32_t bits = 16) {
    SFSmpl *s = f.sample(name);
    giveData(f.bank(), s, dir_.file(name + ".dat"), signal(points, 3, bits), bits);
    return s;
  }

  TempDir dir_;
  // Calls dir_.file(), so it must stay declared after dir_: members are initialised in declaration
  // order.
  std::string out_ = dir_.file("out.sf2");
  Bytes bytes_;
  RiffChunk riff_;
};

TEST_F(Layout, NewBankAs201) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  ASSERT_EQ(save(bank), SF_OK);
  (void)sfRelease(bank);
  EXPECT_EQ(riff_.id, "RIFF");
  EXPECT_EQ(riff_.type, "sfbk");
  EXPECT_EQ(riff_.ids(), (std::vector<std::string>{"INFO", "sdta", "pdta"}));
  EXPECT_EQ(riff_.at("INFO")->ids(), (std::vector<std::string>{"ifil", "INAM", "ISFT"}));
  EXPECT_EQ(data("INFO/ifil"), (Bytes{2, 0, 1, 0}));
  // The explicit length keeps the zero byte: 9 letters plus the terminator make 10, already even.
  EXPECT_EQ(data("INFO/INAM"), textBytes(std::string("User Bank", 10)));
  // 12 characters and a terminator make 13, so a second zero brings the item to an even 14.
  // Without the length argument the string would stop at the first zero.
  EXPECT_EQ(data("INFO/ISFT"), textBytes(std::string("TARVO v1.36:\0\0", 14)));
  EXPECT_EQ(riff_.at("sdta")->ids(), (std::vector<std::string>{"smpl"}));
  EXPECT_EQ(size("sdta/smpl"), 0u);
  EXPECT_EQ(riff_.at("pdta")->ids(),
            (std::vector<std::string>{"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod",
                                      "igen", "shdr"}));
  // With no presets, instruments or samples each list holds just its terminal record, so each
  // expected size is the size of one record.
  const std::vector<std::pair<const char *, std::uint32_t>> terminals = {
      {"pdta/phdr", 38}, {"pdta/pbag", 4},  {"pdta/pmod", 10}, {"pdta/pgen", 4}, {"pdta/inst", 22},
      {"pdta/ibag", 4},  {"pdta/imod", 10}, {"pdta/igen", 4},  {"pdta/shdr", 46}};
  for (const auto &[path, bytes] : terminals) EXPECT_EQ(size(path), bytes) << path;
  const auto eop = phdrs(bytes_, riff_).at(0);
  EXPECT_EQ(nameText(eop.name), "EOP");
  // The braces produce a separate value. The EXPECT macros take their arguments by reference, and
  // this keeps them from binding directly to a field of the file record.
  EXPECT_EQ(std::uint32_t{eop.preset}, 255u);
  EXPECT_EQ(std::uint32_t{eop.bank}, 255u);
  EXPECT_EQ(std::uint32_t{eop.bagIndex}, 0u);
  EXPECT_EQ(data("pdta/pbag"), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(nameText(insts(bytes_, riff_).at(0).name), "EOI");
  EXPECT_EQ(nameText(shdrs(bytes_, riff_).at(0).name), "EOS");
  // Compares the whole record, so every field after the three letters has to be zero as well.
  Bytes eos(46, 0);
  eos[0] = 'E';
  eos[1] = 'O';
  eos[2] = 'S';
  EXPECT_EQ(data("pdta/shdr"), eos);
}

// Each sample is followed by 46 zero points. A takes 100 + 46 = 146 points, so B starts at 146,
// ends at 146 + 7 = 153 and its guard runs to 199.
TEST_F(Layout, SamplesAreFollowedByGuardPoints) {
  BankFixture f;
  SFSmpl *a = dataSample(f, "A", 100);
  SFSmpl *b = dataSample(f, "B", 7);
  a->shdr.loopStart = 10;
  a->shdr.loopEnd = 90;
  ASSERT_EQ(save(f.bank()), SF_OK);
  EXPECT_EQ(size("sdta/smpl"), (146u + 53u) * 2);
  EXPECT_EQ(riff_.at("sdta/sm24"), nullptr);
  const auto headers = shdrs(bytes_, riff_);
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(+headers[0].start, 0u);
  EXPECT_EQ(+headers[0].end, 100u);
  EXPECT_EQ(+headers[0].loopStart, 10u);
  EXPECT_EQ(+headers[0].loopEnd, 90u);
  EXPECT_EQ(+headers[1].start, 146u);
  EXPECT_EQ(+headers[1].end, 153u);
  // The save also stores each sample's new start in the bank's own record, in points rather than
  // bytes.
  EXPECT_EQ(a->writtenStart, 0u);
  EXPECT_EQ(b->writtenStart, 146u);
  const Bytes smpl = data("sdta/smpl");
  Bytes expected = upperWords(signal(100, 3, 16), 16);
  // Sizes here are in bytes: A's 200 bytes grow to 146 * 2 = 292, B adds 14 to make 306, and its
  // guard fills up to 199 * 2 = 398.
  expected.resize(292, 0);
  const Bytes second = upperWords(signal(7, 3, 16), 16);
  expected.insert(expected.end(), second.begin(), second.end());
  expected.resize(398, 0);
  EXPECT_EQ(smpl, expected);
}

TEST_F(Layout, SixteenBitDataAs204HasZeroLowBytes) {
  BankFixture f;
  dataSample(f, "A", 100);
  ASSERT_EQ(save(f.bank(), SF_SAVE_VERSION_204), SF_OK);
  EXPECT_EQ(riff_.at("sdta")->ids(), (std::vector<std::string>{"smpl", "sm24"}));
  // One low byte per point, guard points included: 100 + 46 = 146, which is even and needs no
  // padding.
  EXPECT_EQ(data("sdta/sm24"), Bytes(146, 0));
  EXPECT_EQ(data("INFO/ifil"), (Bytes{2, 0, 4, 0}));
}

TEST_F(Layout, ThreePoint24BitSampleAs204PadsSm24) {
  BankFixture f;
  SFSmpl *s = f.sample("S");
  const std::vector<std::int32_t> points = {0x123456, 0xABCDEF, 0x7F0102};
  giveData(f.bank(), s, dir_.file("s24.dat"), points, 24);
  ASSERT_EQ(save(f.bank(), SF_SAVE_VERSION_204), SF_OK);
  // 3 points and 46 guard points need 49 low bytes. The pad byte that makes this even is counted
  // in the chunk size, hence 50.
  EXPECT_EQ(size("sdta/sm24"), 50u);
  // Each point is split between the chunks: 0x123456 puts 0x56 here and the word 0x1234 in smpl,
  // stored low byte first as 0x34, 0x12.
  Bytes low = {0x56, 0xEF, 0x02};
  low.resize(50, 0);
  EXPECT_EQ(data("sdta/sm24"), low);
  Bytes words = {0x34, 0x12, 0xCD, 0xAB, 0x01, 0x7F};
  words.resize(98, 0);
  EXPECT_EQ(data("sdta/smpl"), words);
  // As 2.01 the same sample keeps only its upper 16 bits.
  ASSERT_EQ(save(f.bank(), SF_SAVE_VERSION_201), SF_OK);
  EXPECT_EQ(riff_.at("sdta/sm24"), nullptr);
  EXPECT_EQ(data("sdta/smpl"), words);
}

TEST_F(Layout, OddTextItemIsPadded) {
  BankFixture f;
  // The five letters are passed without a terminator, so the zero found in the file is the
  // padding. It is counted in the item's size, unlike the pad byte of a foreign chunk.
  ASSERT_EQ(tarvo::infoSetBlock(f.bank(), tarvo::kInfoIPRD, "abcde", 5), SF_OK);
  ASSERT_EQ(save(f.bank()), SF_OK);
  EXPECT_EQ(size("INFO/IPRD"), 6u);
  EXPECT_EQ(data("INFO/IPRD"), textBytes(std::string("abcde\0", 6)));
  // An absent name is written empty; ISFT is stamped.
  EXPECT_EQ(size("INFO/INAM"), 0u);
  EXPECT_EQ(riff_.at("INFO")->ids(), (std::vector<std::string>{"ifil", "INAM", "IPRD", "ISFT"}));
}

TEST_F(Layout, InfoOrderWithRomSamples) {
  BankFixture f;
  const char *texts[] = {"rom", "eng", "nam", "prd", "ieng", "sft", "crd", "cmt", "cop"};
  for (int slot = 0; slot < 9; ++slot) {
    // Four bytes are taken from each text: three letters and the terminator, except for "ieng",
    // which fills all four with letters. The even length keeps padding out of this test.
    ASSERT_EQ(tarvo::infoSetBlock(f.bank(), slot, texts[slot], 4), SF_OK);
  }
  // Set before the first save to show that a version number alone does not bring out the iver
  // chunk.
  f.bank()->iver = {1, 7};
  ASSERT_EQ(save(f.bank()), SF_OK);
  // Without ROM samples there is no irom or iver.
  EXPECT_EQ(riff_.at("INFO")->ids(),
            (std::vector<std::string>{"ifil", "INAM", "isng", "IPRD", "IENG", "ISFT", "ICRD",
                                      "ICMT", "ICOP"}));
  SFSmpl *rom = f.sample("Rom");
  rom->shdr.sampleType = tarvo::kSampleMono | kSampleRom;
  // The sample was made as an ordinary one, so the test turns it into a ROM sample by hand: the
  // type bit in its header and the bank's lastRomSmpl pointer.
  f.bank()->lastRomSmpl = rom;
  ASSERT_EQ(save(f.bank()), SF_OK);
  EXPECT_EQ(riff_.at("INFO")->ids(),
            (std::vector<std::string>{"ifil", "INAM", "isng", "irom", "iver", "IPRD", "IENG",
                                      "ISFT", "ICRD", "ICMT", "ICOP"}));
  EXPECT_EQ(data("INFO/iver"), (Bytes{1, 0, 7, 0}));
  // The ROM sample's positions are written as they stand and it has no data.
  EXPECT_EQ(size("sdta/smpl"), 0u);
  EXPECT_EQ(+shdrs(bytes_, riff_).at(0).end, 1000u);
  // ROM samples without an irom item: neither irom nor iver.
  tarvo::infoClear(f.bank(), tarvo::kInfoIROM);
  // The bank's iver still holds {1, 7} and the ROM sample is still there; clearing the irom text
  // alone drops both chunks.
  ASSERT_EQ(save(f.bank()), SF_OK);
  EXPECT_EQ(riff_.at("INFO/irom"), nullptr);
  EXPECT_EQ(riff_.at("INFO/iver"), nullptr);
}

// Creation order sets the indices the file must hold: S0 and I0 are 0, S1 and I1 are 1. The zones
// differ in what they carry (nothing but a target, ranges, generators, modulators) so that a wrong
// running count shows up in the bag checks.
TEST_F(Layout, ZonesGeneratorsAndModulators) {
  BankFixture f;
  SFSmpl *s0 = dataSample(f, "S0", 10);
  SFSmpl *s1 = dataSample(f, "S1", 10);
  SFInstr *i0 = f.instrument("I0", {kGlobal, s0});
  SFInstr *i1 = f.instrument("I1", {s1, s0});
  f.gen(BankFixture::zone(i0, 0), 34, -1000);
  SFZone *split = BankFixture::zone(i0, 1);
  // Ranges are set on the zone, not added as generators; the writer has to turn them into
  // generators 43 and 44.
  BankFixture::keyRange(split, 36, 60);
  BankFixture::velRange(split, 1, 100);
  f.gen(split, 8, 5000);
  f.gen(split, 17, -250);
  f.mod(split, 0x0502, 48, 960);
  f.mod(split, 0x0102, 8, -2400, 0x0D02, 0);
  BankFixture::velRange(BankFixture::zone(i1, 1), 0, 99);
  SFPreset *p0 = f.preset("P0", 0, 0, {i1});
  SFPreset *p1 = f.preset("P1", 0, 1, {kGlobal, i0, i1});
  f.gen(BankFixture::zone(p1, 0), 51, 3);
  BankFixture::keyRange(BankFixture::zone(p1, 2), 0, 127);  // the full range: not written
  f.mod(BankFixture::zone(p1, 1), 2, 3, 4, 5, 6);
  (void)p0;
  ASSERT_EQ(save(f.bank()), SF_OK);

  // Header bag indices count the zones of the earlier records.
  const auto ph = phdrs(bytes_, riff_);
  ASSERT_EQ(ph.size(), 3u);
  EXPECT_EQ(std::uint32_t{ph[0].bagIndex}, 0u);
  EXPECT_EQ(std::uint32_t{ph[1].bagIndex}, 1u);
  // The last header is the terminal, and its index is the total: one layer in P0 plus three in P1
  // gives 4.
  EXPECT_EQ(std::uint32_t{ph[2].bagIndex}, 4u);
  EXPECT_EQ(std::uint32_t{ph[1].preset}, 1u);
  const auto in = insts(bytes_, riff_);
  ASSERT_EQ(in.size(), 3u);
  EXPECT_EQ(std::uint32_t{in[1].bagIndex}, 2u);
  EXPECT_EQ(std::uint32_t{in[2].bagIndex}, 4u);

  // Amounts are compared as raw 16-bit patterns, so negative ones are cast by the caller: -1000
  // becomes 64536.
  auto gen = [](std::uint16_t oper, std::uint16_t amount) {
    SFGenRec g{};
    g.oper = oper;
    g.amount.wAmount = amount;
    return g;
  };
  auto same = [](const std::vector<SFGenRec> &a, const std::vector<SFGenRec> &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].oper != b[i].oper || a[i].amount.wAmount != b[i].amount.wAmount) return false;
    }
    return true;
  };
  // igen: global split (34), then keyRange, velRange, 8, 17, sampleID 0; then I1's splits.
  const std::vector<SFGenRec> igen = {gen(34, static_cast<std::uint16_t>(-1000)),
                                      gen(43, 36 | (60 << 8)),
                                      gen(44, 1 | (100 << 8)),
                                      gen(8, 5000),
                                      gen(17, static_cast<std::uint16_t>(-250)),
                                      gen(53, 0),
                                      gen(53, 1),
                                      gen(44, 0 | (99 << 8)),
                                      gen(53, 0),
                                      gen(0, 0)};
  EXPECT_TRUE(same(gens(bytes_, riff_, "igen"), igen));
  const auto ib = bags(bytes_, riff_, "ibag");
  ASSERT_EQ(ib.size(), 5u);
  // Each entry is the number of generators in the zones before it. I0's global zone has 1, its
  // split 5 (two ranges, two generators, the sample), I1's zones 1 and 2, giving 0, 1, 6, 7 and
  // the total 9 in the terminal bag.
  const std::uint16_t ibagGens[] = {0, 1, 6, 7, 9};
  // Both modulators belong to I0's second zone, so the index moves from 0 to 2 after it and stays
  // there.
  const std::uint16_t ibagMods[] = {0, 0, 2, 2, 2};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(ib[k].genIndex, ibagGens[k]) << k;
    EXPECT_EQ(ib[k].modIndex, ibagMods[k]) << k;
  }
  const auto im = mods(bytes_, riff_, "imod");
  // Two real modulators and the terminal one, whose source is checked to be 0 below.
  ASSERT_EQ(im.size(), 3u);
  EXPECT_EQ(im[0].srcOper, 0x0502);
  EXPECT_EQ(im[1].amtSrcOper, 0x0D02);
  EXPECT_EQ(im[2].srcOper, 0);
  // pgen: P0's layer on I1 (index 1); P1's global layer, its layer on I0 (index 0), on I1.
  const std::vector<SFGenRec> pgen = {gen(41, 1), gen(51, 3), gen(41, 0), gen(41, 1), gen(0, 0)};
  EXPECT_TRUE(same(gens(bytes_, riff_, "pgen"), pgen));
  const auto pb = bags(bytes_, riff_, "pbag");
  ASSERT_EQ(pb.size(), 5u);
  // Three generators come before P1's last layer: P0's instrument, the global 51 and I0's
  // instrument. Its own full key range adds nothing, so the terminal bag is just one further, at
  // 4.
  EXPECT_EQ(pb[3].genIndex, 3);
  EXPECT_EQ(pb[3].modIndex, 1);
  EXPECT_EQ(pb[4].genIndex, 4);
  EXPECT_EQ(pb[4].modIndex, 1);
  // The writer leaves its scratch values in the bank.
  EXPECT_EQ(i1->index, 1u);
  EXPECT_EQ(split->bag.genIndex, 1);
  EXPECT_EQ(std::uint32_t{p1->phdr.bagIndex}, 1u);
}

// A copy number is appended to the stored name in the file only: "Horn" with copy 3 is written as
// "Horn3". 999 is still shown and 1000 is not.
TEST_F(Layout, DisplayNamesAreWrittenAndRestored) {
  BankFixture f;
  SFSmpl *horn = dataSample(f, "Horn", 4);
  horn->copyNum = 3;
  SFSmpl *many = dataSample(f, "Many", 4);
  many->copyNum = 1000;  // cannot be shown: written as stored
  SFInstr *instr = f.instrument("Brass", {horn});
  instr->copyNum = 12;
  SFPreset *preset = f.preset("Section", 0, 0, {instr});
  preset->copyNum = 999;
  ASSERT_EQ(save(f.bank()), SF_OK);
  EXPECT_EQ(nameText(shdrs(bytes_, riff_).at(0).name), "Horn3");
  EXPECT_EQ(nameText(shdrs(bytes_, riff_).at(1).name), "Many");
  EXPECT_EQ(nameText(insts(bytes_, riff_).at(0).name), "Brass12");
  EXPECT_EQ(nameText(phdrs(bytes_, riff_).at(0).name), "Section999");
  // The names in the bank must read as before the save, or a second save would append the number
  // again.
  EXPECT_EQ(nameText(horn->shdr.name), "Horn");
  EXPECT_EQ(nameText(instr->inst.name), "Brass");
  EXPECT_EQ(nameText(preset->phdr.name), "Section");
}

// For presets and instruments a copy number of 1000 makes the save fail with an error for each
// kind, whereas a sample in the same state is written under its stored name.
TEST_F(Layout, NamesThatCannotBeFormedFailTheSave) {
  BankFixture f;
  SFInstr *instr = f.instrument("Brass");
  SFPreset *preset = f.preset("Section", 0, 0, {instr});
  preset->copyNum = 1000;
  EXPECT_EQ(save(f.bank()), SF_ERR_PRESET_NAME_USED);
  EXPECT_FALSE(fileExists(out_));
  EXPECT_EQ(nameText(preset->phdr.name), "Section");
  // The preset must be valid again before the second save, so that the instrument is the one thing
  // left to refuse.
  preset->copyNum = 0;
  instr->copyNum = 1000;
  EXPECT_EQ(save(f.bank()), SF_ERR_INSTR_NAME_USED);
  EXPECT_EQ(nameText(instr->inst.name), "Brass");
}

TEST_F(Layout, SampleLinksFromListPositions) {
  BankFixture f;
  std::vector<SFSmpl *> s;
  for (int i = 0; i < 7; ++i) s.push_back(dataSample(f, "S" + std::to_string(i), 2));
  // A proper pair: each header must name the other's list position, 5 and 6, and the first
  // argument becomes the left sample (type 4).
  BankFixture::link(s[6], s[5]);
  // An asymmetric link, as real banks hold: a stereo sample whose partner is a mono sample.
  s[2]->shdr.sampleType = tarvo::kSampleRight;
  s[2]->linked = s[0];
  // A partner that is no longer a sample of the bank is written as 0.
  SFSmpl stray{};
  // The stray sample is never put in the bank's list, so no list position exists for it.
  s[3]->shdr.sampleType = tarvo::kSampleLeft;
  s[3]->linked = &stray;
  ASSERT_EQ(save(f.bank()), SF_OK);
  const auto h = shdrs(bytes_, riff_);
  EXPECT_EQ(std::uint32_t{h[6].sampleLink}, 5u);
  EXPECT_EQ(std::uint32_t{h[5].sampleLink}, 6u);
  EXPECT_EQ(std::uint32_t{h[2].sampleLink}, 0u);
  EXPECT_EQ(std::uint32_t{h[3].sampleLink}, 0u);
  EXPECT_EQ(std::uint32_t{h[6].sampleType}, 4u);
  EXPECT_EQ(std::uint32_t{h[1].sampleLink}, 0u);
}

// One row asks for a number of generators, modulators or zones and gives the result the save must
// return.
struct CountCase {
  const char *name;
  int gens;    // generators in one global split
  int mods;    // modulators in one global layer
  int splits;  // extra global-less splits (no generators)
  SFErr result;
  friend void PrintTo(const CountCase &c, std::ostream *os) { *os << c.name; }
};

// Layout is already a test class, so only the parameter interface is added; deriving from
// TestWithParam too would bring in a second Test base.
class CountLimits : public Layout, public ::testing::WithParamInterface<CountCase> {};

// The terminal records store totals in 16-bit fields, so 65535 is the largest count that fits. All
// zones here are global and have no ranges, so the writer adds no target or range generators and
// the counts are exactly those of the case.
TEST_P(CountLimits, SixteenBitIndices) {
  const CountCase c = GetParam();
  BankFixture f;
  SFInstr *instr = f.instrument("I", {kGlobal});
  for (int i = 0; i < c.gens; ++i) f.gen(BankFixture::zone(instr, 0), 8, 1);
  // The instrument already has one global zone, so 65534 extra ones make 65535 in all and 65535
  // extra ones pass the limit.
  for (int i = 0; i < c.splits; ++i) f.globalZone(instr);
  SFPreset *preset = f.preset("P", 0, 0, {kGlobal});
  for (int i = 0; i < c.mods; ++i) f.mod(BankFixture::zone(preset, 0), 2, 3, 4);
  EXPECT_EQ(save(f.bank()), c.result);
  // A refused bank must leave no file behind, not even a partial one.
  if (c.result != SF_OK) {
    EXPECT_FALSE(fileExists(out_));
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, CountLimits,
                         ::testing::Values(CountCase{"Gens65535", 65535, 0, 0, SF_OK},
                                           CountCase{"Gens65536", 65536, 0, 0, SF_ERR_TOO_MANY},
                                           CountCase{"Mods65535", 0, 65535, 0, SF_OK},
                                           CountCase{"Mods65536", 0, 65536, 0, SF_ERR_TOO_MANY},
                                           CountCase{"Splits65535", 0, 0, 65534, SF_OK},
                                           CountCase{"Splits65536", 0, 0, 65535, SF_ERR_TOO_MANY}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Layout, ForeignChunksAreCopiedBack) {
  BankFixture f;
  // A source file holding the foreign chunks' data at known offsets.
  const std::string src = dir_.file("src.bin");
  // The source need not be a sound bank, since chunks are found by offset alone. The 64 filler
  // bytes put the first chunk at offset 64, so a copy that ignored the offset would bring back
  // 0xEE.
  Bytes source(64, 0xEE);
  const Bytes odd = {1, 2, 3}, even = {4, 5, 6, 7}, top = {8, 9, 10, 11, 12};
  // Appends the data and returns where it starts: the first chunk lands at 64 and, being 3 bytes
  // long, puts the next at 67.
  auto place = [&](const Bytes &d) {
    const std::uint32_t at = static_cast<std::uint32_t>(source.size());
    source.insert(source.end(), d.begin(), d.end());
    return at;
  };
  // Puts the new record at the head of the list, so a list ends up in the reverse of the order of
  // the calls.
  auto ref = [&](SFChunkRef **list, const char *id, const Bytes &d) {
    auto *r = tarvo::newRecord<SFChunkRef>();
    // The four characters are read as a little-endian number, which keeps their order when the id
    // is written out low byte first.
    r->id = tarvo::getU32LE(reinterpret_cast<const unsigned char *>(id));
    r->size = static_cast<std::uint32_t>(d.size());
    r->offset = place(d);
    r->next = *list;
    *list = r;
  };
  ref(&f.bank()->infoExtra, "ISBJ", odd);
  ref(&f.bank()->infoExtra, "IXYZ", even);  // now first in the list
  ref(&f.bank()->sdtaExtra, "xtra", even);
  ref(&f.bank()->pdtaExtra, "pext", odd);
  ref(&f.bank()->riffExtra, "JUNK", top);
  // Written after the last ref() call, because each call extends the data, and before the save,
  // which reads the chunks from this file.
  writeFile(src, source);
  f.bank()->srcPath = tarvo::heapStrDup(src.c_str());
  ASSERT_EQ(save(f.bank()), SF_OK);
  // Foreign INFO chunks come after the known items and in list order, so IXYZ, added last,
  // precedes ISBJ.
  EXPECT_EQ(riff_.at("INFO")->ids(),
            (std::vector<std::string>{"ifil", "INAM", "ISFT", "IXYZ", "ISBJ"}));
  EXPECT_EQ(data("INFO/ISBJ"), odd);
  EXPECT_EQ(size("INFO/ISBJ"), 3u);  // its pad byte is not counted
  EXPECT_EQ(data("INFO/IXYZ"), even);
  EXPECT_EQ(data("sdta/xtra"), even);
  EXPECT_EQ(riff_.at("pdta")->ids().back(), "pext");
  EXPECT_EQ(data("pdta/pext"), odd);
  // Top-level foreign chunks follow pdta. JUNK is found there only if the odd-sized ISBJ and pext
  // before it were padded correctly.
  EXPECT_EQ(riff_.ids(), (std::vector<std::string>{"INFO", "sdta", "pdta", "JUNK"}));
  EXPECT_EQ(data("JUNK"), top);
  // The save opened the source to copy them and closed it again.
  EXPECT_EQ(f.bank()->srcFile, -1);
}

}  // namespace
