// sfLoadFile: the RIFF walk, sdta and pdta lists, record chunk size rules, terminal records and
// the linking of samples, instruments and presets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "fileio_fixture.h"
#include "model/info_items.h"
#include "platform/byte_order.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class Load : public FileioTest {};

TEST_F(Load, SmallBankBuildsEveryRecordWithItsFields) {
  Sf2Builder b = smallBank();
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  EXPECT_EQ(bank->infoLoaded, 1u);
  // offsetOf gives the place of the chunk's header, and the bank keeps the place of its data, 8
  // bytes further on, after the id and the size.
  EXPECT_EQ(bank->smplOffset, b.offsetOf("smpl") + 8);
  EXPECT_EQ(bank->smplSize, b.smplBytes());
  // Zero stands for "no sm24 data", which cannot be confused with a real place because the file
  // begins with its RIFF header.
  EXPECT_EQ(bank->sm24Offset, 0u);
  ASSERT_EQ(countOf(bank->smpls), 1);
  ASSERT_EQ(countOf(bank->instrs), 1);
  ASSERT_EQ(countOf(bank->presets), 1);
  SFSmpl *s = bank->smpls;
  EXPECT_EQ(nameOf(s->shdr.name), "Sine");
  EXPECT_EQ(s->shdr.start, 0u);
  // The sample has 64 points from 0 on, so the end is one past the last point.
  EXPECT_EQ(s->shdr.end, 64u);
  EXPECT_EQ(s->bitSize, 16u);
  EXPECT_EQ(s->devHandle, -1);
  EXPECT_EQ(s->dataFile, nullptr);
  EXPECT_EQ(s->linked, nullptr);
  // The only split of the instrument accounts for this use, and the only layer of the preset
  // accounts for the instrument's.
  EXPECT_EQ(s->useCount, 1u);
  EXPECT_EQ(bank->lastRomSmpl, nullptr);
  SFInstr *i = bank->instrs;
  EXPECT_EQ(nameOf(i->inst.name), "Inst");
  EXPECT_EQ(i->useCount, 1u);
  ASSERT_EQ(countOf(i->splits), 1);
  EXPECT_EQ(i->splits->target, s);
  EXPECT_EQ(i->splits->keyLo, 0);
  EXPECT_EQ(i->splits->keyHi, 127);
  EXPECT_EQ(i->splits->ownGens.gens, nullptr) << "sampleID is the target, not a generator";
  EXPECT_EQ(i->splits->currGens, &i->splits->ownGens);
  EXPECT_EQ(i->splits->currMods, &i->splits->ownMods);
  SFPreset *p = bank->presets;
  EXPECT_EQ(nameOf(p->phdr.name), "Pre");
  ASSERT_EQ(countOf(p->layers), 1);
  EXPECT_EQ(p->layers->target, i);
}

// A name of twenty characters fills its field and leaves no room for a closing zero. It must be
// copied and compared by length, because a string function would read on into the next field.
TEST_F(Load, PresetFieldsAndTwentyCharacterNamesAreCopiedByteForByte) {
  Sf2Builder b;
  b.preset("ABCDEFGHIJKLMNOPQRST", 128, 127).library(0x01020304).genre(7).morphology(0xffffffff);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  ASSERT_NE(bank->presets, nullptr);
  EXPECT_EQ(std::memcmp(bank->presets->phdr.name, "ABCDEFGHIJKLMNOPQRST", 20), 0);
  // The unary plus and the braces below make a copy of the field, so EXPECT_EQ binds its reference
  // to a temporary and not to the member of the record.
  EXPECT_EQ(+bank->presets->phdr.bank, 128);
  EXPECT_EQ(+bank->presets->phdr.preset, 127);
  EXPECT_EQ(std::uint32_t{bank->presets->phdr.library}, 0x01020304u);
  EXPECT_EQ(std::uint32_t{bank->presets->phdr.genre}, 7u);
  EXPECT_EQ(std::uint32_t{bank->presets->phdr.morphology}, 0xffffffffu);
  EXPECT_EQ(bank->presets->layers, nullptr);
}

TEST_F(Load, ZonesTakeRangesTargetsAndKeepOtherGeneratorsInFileOrder) {
  Sf2Builder b;
  const int s0 = b.sample("S0", std::vector<std::int16_t>(8, 1));
  const int s1 = b.sample("S1", std::vector<std::int16_t>(8, 1));
  // The first zone mixes both ranges with two generators of the same number and goes on after its
  // sampleID. What should stay is the ranges 36 to 60 and 10 to 20, the target, and the two
  // generators 8 with 5000 and 4000. The second zone has no sampleID and holds the modulators.
  const int i = b.instrument("I")
                    .zone()
                    .gen(8, 5000)
                    .keyRange(36, 60)
                    .gen(8, 4000)
                    .velRange(10, 20)
                    .sampleId(s1)
                    .gen(17, 300)
                    .keyRange(1, 2)  // after sampleID: dropped
                    .zone()
                    .gen(34, -1000)
                    .mod({2, 48, 960, 0, 0})
                    .mod({3, 8, -5, 0, 2})
                    .zone()
                    .sampleId(s0);
  b.preset("P", 0, 0).zone().instrumentId(i).gen(43, 0x7f00).zone().gen(51, 12);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  SFZone *z = bank->instrs->splits;
  ASSERT_EQ(countOf(z), 3);
  EXPECT_EQ(z->keyLo, 36);
  EXPECT_EQ(z->keyHi, 60);
  EXPECT_EQ(z->velLo, 10);
  EXPECT_EQ(z->velHi, 20);
  // The first zone plays the second sample and the third zone plays the first, so a loader that
  // handed out targets in zone order would be caught.
  EXPECT_EQ(z->target, nth(bank->smpls, 1));
  ASSERT_EQ(countOf(z->ownGens.gens), 2)
      << "repeats kept, ranges and generators after sampleID gone";
  EXPECT_EQ(z->ownGens.gens->rec.oper, 8);
  EXPECT_EQ(z->ownGens.gens->rec.amount.shAmount, 5000);
  EXPECT_EQ(z->ownGens.gens->next->rec.amount.shAmount, 4000);
  SFZone *global = z->next;
  EXPECT_EQ(global->target, nullptr) << "a zone without sampleID is global wherever it stands";
  ASSERT_EQ(countOf(global->ownGens.gens), 1);
  ASSERT_EQ(countOf(global->ownMods.mods), 2);
  // The modulators keep the order of the file too: 960 first, then the negative amount, which must
  // come back with its sign.
  EXPECT_EQ(global->ownMods.mods->rec.srcOper, 2);
  EXPECT_EQ(global->ownMods.mods->rec.amount, 960);
  EXPECT_EQ(global->ownMods.mods->next->rec.amount, -5);
  EXPECT_EQ(global->ownMods.mods->next->rec.transOper, 2);
  EXPECT_EQ(global->next->target, bank->smpls);
  EXPECT_EQ(bank->smpls->useCount, 1u);
  EXPECT_EQ(bank->smpls->next->useCount, 1u);
  SFZone *layer = bank->presets->layers;
  EXPECT_EQ(layer->target, bank->instrs);
  EXPECT_EQ(layer->keyHi, 127) << "the keyRange after the instrument generator is dropped";
  EXPECT_EQ(layer->ownGens.gens, nullptr);
  EXPECT_EQ(layer->next->target, nullptr);
  EXPECT_EQ(bank->instrs->useCount, 1u);
}

// Loaded records come in bulk from a few heap blocks, yet each still counts and frees as a
// block of its own: an edit deletes one (the rest of its block stays), records added later are
// ordinary blocks, and the release returns everything.
TEST_F(Load, LoadedRecordsAreFreedOneByOneByEditsAndAllWithTheBank) {
  Sf2Builder b;
  const int s0 = b.sample("S0", std::vector<std::int16_t>(8, 1));
  const int s1 = b.sample("S1", std::vector<std::int16_t>(8, 1));
  const int i0 =
      b.instrument("I0").zone().gen(8, 5000).gen(17, 30).sampleId(s0).zone().sampleId(s1);
  const int i1 = b.instrument("I1").zone().keyRange(0, 60).gen(34, -100).sampleId(s1);
  b.preset("P0", 0, 0).zone().instrumentId(i0);
  b.preset("P1", 0, 1).zone().gen(51, 3).instrumentId(i1);
  b.preset("P2", 0, 2).zone().instrumentId(i1);
  // There are two baselines: this one from before the bank exists, for the check after its
  // release, and the one after the load, against which each edit is counted.
  const std::size_t blocks = liveBlocks();
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  const std::size_t loaded = liveBlocks();

  SFZone *first = bank->instrs->splits;
  const std::uint16_t filter = 8;
  ASSERT_EQ(sfSplitDelGen(first, &filter), SF_OK);
  // The filter generator was the first of two in its zone, so the list head has to move on to its
  // neighbour while the count falls by one.
  EXPECT_EQ(liveBlocks(), loaded - 1) << "one loaded generator";
  ASSERT_EQ(countOf(first->ownGens.gens), 1);
  EXPECT_EQ(first->ownGens.gens->rec.oper, 17) << "its neighbour in the same block is intact";

  SFPreset *middle = bank->presets->next;
  ASSERT_EQ(sfPresetDelete(bank, middle), SF_OK);  // the preset, its layer and its generator
  // One block went with the generator above and three go with this preset, so the total is 4 below
  // the state after the load.
  EXPECT_EQ(liveBlocks(), loaded - 4);
  ASSERT_EQ(countOf(bank->presets), 2);
  EXPECT_EQ(nameOf(bank->presets->next->phdr.name), "P2");

  // From here the list mixes a zone allocated by an edit with loaded ones. Deleting the loaded
  // head must leave the other loaded split and then the added one, which was appended at the tail.
  SFSplitHandle added = nullptr;
  ASSERT_EQ(sfSplitNew(bank->instrs, nth(bank->smpls, 1), &added), SF_OK);
  ASSERT_EQ(sfSplitDelete(bank->instrs, first), SF_OK);
  ASSERT_EQ(countOf(bank->instrs->splits), 2);
  EXPECT_EQ(bank->instrs->splits->next, added);

  // The bank has to leave the fixture's list because the test releases it itself. Otherwise
  // TearDown would release the same handle a second time.
  forget(bank);
  EXPECT_EQ(sfRelease(bank), SF_OK);
  EXPECT_EQ(liveBlocks(), blocks);
}

// Uses are counted per zone and not per instrument or preset that contains it: three splits of a
// single instrument give the sample 3. A sample that no zone plays is loaded all the same, with a
// count of 0.
TEST_F(Load, UseCountsCountEveryReferringZone) {
  Sf2Builder b;
  const int s = b.sample("S", std::vector<std::int16_t>(8, 1));
  b.sample("Unused", std::vector<std::int16_t>(8, 1));
  const int i = b.instrument("I").zone().sampleId(s).zone().sampleId(s).zone().sampleId(s);
  b.preset("P", 0, 0).zone().instrumentId(i);
  b.preset("Q", 0, 1).zone().instrumentId(i);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  EXPECT_EQ(bank->smpls->useCount, 3u);
  EXPECT_EQ(bank->smpls->next->useCount, 0u);
  EXPECT_EQ(bank->instrs->useCount, 2u);
}

TEST_F(Load, LinksNameThePartnerByFileIndex) {
  Sf2Builder b;
  const int l = b.sample("L", std::vector<std::int16_t>(8, 1));
  const int r = b.sample("R", std::vector<std::int16_t>(8, 1));
  // This pair points at each other. The next sample also names L, yet L keeps R as its partner, so
  // a link is followed in one direction without requiring the other.
  b.stereoPair(l, r);
  b.sample("OneWay", std::vector<std::int16_t>(8, 1)).type(8).link(l);  // asymmetric
  // The index 99 is past the six samples. Such a link is dropped without failing the load.
  b.sample("Nowhere", std::vector<std::int16_t>(8, 1)).type(4).link(99);
  // The link 0 is a valid index, that of L, so only the mono type keeps it from being followed.
  // The sample below has the ROM bit set as well, which must not hide that it is mono.
  b.sample("Mono", std::vector<std::int16_t>(8, 1)).type(1).link(0);
  b.sample("RomMono", std::vector<std::int16_t>(8, 1)).type(0x8001).link(0);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  SFSmpl *s = bank->smpls;
  EXPECT_EQ(nth(s, 0)->linked, nth(s, 1));
  EXPECT_EQ(nth(s, 1)->linked, nth(s, 0));
  EXPECT_EQ(nth(s, 2)->linked, nth(s, 0));
  EXPECT_EQ(nth(s, 3)->linked, nullptr);
  EXPECT_EQ(nth(s, 4)->linked, nullptr);
  EXPECT_EQ(nth(s, 5)->linked, nullptr);
}

// R0 ends far beyond the sample data and must not fail the load. R1 stands between A and B in the
// list: if its start of 0 were held against A's end of 10 the load would fail, so the order rule
// has to pass over ROM samples.
TEST_F(Load, RomSamplesAreNotCheckedAndTheLastIsLastRomSmpl) {
  Sf2Builder b;
  b.romSample("R0", 0, 1000000);
  b.sample("A", std::vector<std::int16_t>(10, 1));
  b.romSample("R1", 0, 5);  // inside A's range: not counted
  b.sample("B", std::vector<std::int16_t>(10, 1));
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  ASSERT_EQ(countOf(bank->smpls), 4);
  // Counted in file order the samples are R0, A, R1, B, so the last ROM sample is the one at index
  // 2 even though a RAM sample follows it.
  EXPECT_EQ(bank->lastRomSmpl, nth(bank->smpls, 2));
}

// One row gives the start and end of the second sample. The first sample stays the same in each
// row, so just these two numbers decide the result.
struct SampleOrderCase {
  const char *name;
  std::uint32_t secondStart;
  std::uint32_t secondEnd;
  SFErr expected;
  friend void PrintTo(const SampleOrderCase &c, std::ostream *os) { *os << c.name; }
};

class SampleOrder : public FileioTest, public testing::WithParamInterface<SampleOrderCase> {};

// The first sample covers points 0..10; the smpl data is 2 * (10 + 46 + 10 + 46) bytes.
TEST_P(SampleOrder, SecondSampleMustStartAfterTheFirstEndsAndEndInsideTheData) {
  Sf2Builder b;
  b.sample("A", std::vector<std::int16_t>(10, 1));
  b.sample("B", std::vector<std::int16_t>(10, 1))
      .positions(GetParam().secondStart, GetParam().secondEnd, GetParam().secondStart,
                 GetParam().secondEnd);
  SFBankHandle bank = nullptr;
  // EXPECT and not ASSERT, so a wrong result still lets the checks on the bank and its fault note
  // run and show more of what happened.
  EXPECT_EQ(load(b, &bank), GetParam().expected);
  EXPECT_EQ(countOf(bank->smpls), 2) << "a failing sample stays in the bank";
  TarvoLoadFault fault;
  ASSERT_EQ(tarvoLoadFault(bank, &fault), SF_OK);
  if (GetParam().expected == SF_OK) {
    EXPECT_EQ(fault.rule, TARVO_FAULT_NONE);
  } else {
    // Sample B (record 1) at its record's offset, with the numbers that break the rule.
    const bool past = GetParam().secondEnd >= 224;
    EXPECT_EQ(fault.rule, past ? TARVO_FAULT_SAMPLE_PAST_DATA : TARVO_FAULT_SAMPLE_ORDER);
    EXPECT_EQ(fault.record, 1u);
    // The chunk header takes 8 bytes and sample A's record 46, so B's record begins 54 bytes after
    // the chunk does.
    EXPECT_EQ(fault.offset, b.offsetOf("shdr") + 8 + 46);
    EXPECT_EQ(std::string(fault.name), "B");
    EXPECT_EQ(fault.found, past ? GetParam().secondEnd : GetParam().secondStart);
    EXPECT_EQ(fault.limit, past ? 224u : 10u);
  }
}

// The rows sit on both sides of each limit. A start of 10 equals the first sample's end and fails,
// while 11 passes; an end of 223 passes and 224 fails. The last argument builds the test names,
// which googletest limits to letters, digits and underscores and requires to be unique.
INSTANTIATE_TEST_SUITE_P(
    Positions, SampleOrder,
    testing::Values(SampleOrderCase{"RightAfter", 11, 20, SF_OK},
                    SampleOrderCase{"AtFirstEnd", 10, 20, SF_ERR_FORMAT},
                    SampleOrderCase{"Overlapping", 5, 20, SF_ERR_FORMAT},
                    // The end is compared with the data's size in bytes (224), not in points.
                    SampleOrderCase{"EndBelowByteSize", 11, 223, SF_OK},
                    SampleOrderCase{"EndAtByteSize", 11, 224, SF_ERR_FORMAT}),
    [](const auto &info) { return std::string(info.param.name); });

// The version's minor number and the presence of the sm24 chunk vary independently. The four rows
// cover each combination, and only one of them gives 24 bits.
struct BitSizeCase {
  const char *name;
  std::uint16_t minor;
  bool sm24;
  std::uint32_t bits;
  friend void PrintTo(const BitSizeCase &c, std::ostream *os) { *os << c.name; }
};

class BitSize : public FileioTest, public testing::WithParamInterface<BitSizeCase> {};

TEST_P(BitSize, TwentyFourOnlyForVersion204WithSm24) {
  Sf2Builder b;
  b.version(2, GetParam().minor).sm24(GetParam().sm24);
  b.sample24("A", std::vector<std::int32_t>(10, 0x123456));
  // The ROM sample is there for the loop below, which expects the same width from it as from the
  // sample with data.
  b.romSample("R", 0, 10);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  // The width is a property of the loaded file, so the samples of one bank do not differ in it.
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) EXPECT_EQ(s->bitSize, GetParam().bits);
  // The sm24 chunk of a file of another version than 2.04 means nothing and is not read.
  if (GetParam().bits == 24) {
    EXPECT_EQ(bank->sm24Offset, b.offsetOf("sm24") + 8);
  } else {
    EXPECT_EQ(bank->sm24Offset, 0u);
  }
  // Every reader takes the points in the width the sample reports: the extraction's header
  // says so and holds that many bytes per point.
  char *extracted = nullptr;
  ASSERT_EQ(sfSmplExtract(bank, bank->smpls, &extracted), SF_OK);
  // The file is read before it is removed, and it is removed before the string is freed, because
  // that string is its path. Both the file and the string are left to the caller.
  const Bytes file = readFile(extracted);
  std::remove(extracted);
  std::free(extracted);
  ASSERT_GE(file.size(), 28u);
  EXPECT_EQ(getU32LE(&file[12]), GetParam().bits);
  // For the ten points this is 28 + 30 = 58 bytes at 24 bits and 28 + 20 = 48 at 16 bits.
  EXPECT_EQ(file.size(), 28u + 10 * GetParam().bits / 8);
  // The point 0x123456 is stored with its low byte first. At 24 bits the data begins with 0x56; at
  // 16 bits just the upper part 0x1234 is there, so it begins with 0x34.
  EXPECT_EQ(file[28], GetParam().bits == 24 ? 0x56 : 0x34);
}

INSTANTIATE_TEST_SUITE_P(Versions, BitSize,
                         testing::Values(BitSizeCase{"V204WithSm24", 4, true, 24},
                                         BitSizeCase{"V204WithoutSm24", 4, false, 16},
                                         BitSizeCase{"V201WithSm24", 1, true, 16},
                                         BitSizeCase{"V201WithoutSm24", 1, false, 16}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Load, Version204IsTakenOnlyWhenInfoComesBeforePdta) {
  Sf2Builder b;
  // With INFO last, the walk reaches the sample headers before it knows the version, so the width
  // falls back to 16 although the file has 24-bit data.
  b.version(2, 4).listOrder({"sdta", "pdta", "INFO"});
  b.sample24("A", std::vector<std::int32_t>(10, 1));
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  EXPECT_EQ(bank->smpls->bitSize, 16u);
  // With sfLoadInfo first, the version is known when pdta is reached.
  SFBankHandle again = nullptr;
  // The bytes are opened a second time because the first handle is already loaded. Only the extra
  // call of sfLoadInfo differs between the two.
  ASSERT_EQ(open(b.build(), &again), SF_OK);
  ASSERT_EQ(sfLoadInfo(again), SF_OK);
  ASSERT_EQ(sfLoadFile(again), SF_OK);
  EXPECT_EQ(again->smpls->bitSize, 24u);
}

TEST_F(Load, ForeignChunksAreKeptInTheirListsNewestFirst) {
  Sf2Builder b = smallBank();
  b.riffChunk("junk", {1, 2, 3, 4}).riffChunk("JUNK", {5, 6});
  // The first four bytes of a list's data are its type, so this is a list of type "othr" with four
  // more bytes in it.
  b.riffChunk("LIST", textBytes("othr1234"));  // a list of another kind: skipped, not kept
  b.infoChunk("ISBJ", textBytes("subject!"));
  b.sdtaChunk("zzzz", {9, 9});
  b.pdtaChunk("xtra", {7, 7, 7, 7, 7, 7});
  const Bytes bytes = b.build();
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(bytes, &bank), SF_OK);
  // Each kept chunk is put in front of the ones before it. "junk" comes first in the file and is
  // therefore second here, and the two ids differ by case alone.
  ASSERT_EQ(countOf(bank->riffExtra), 2);
  EXPECT_EQ(bank->riffExtra->id, fourcc("JUNK"));
  EXPECT_EQ(bank->riffExtra->size, 2u);
  EXPECT_EQ(bank->riffExtra->offset, b.offsetOf("JUNK") + 8);
  EXPECT_EQ(bank->riffExtra->next->id, fourcc("junk"));
  ASSERT_EQ(countOf(bank->infoExtra), 1);
  EXPECT_EQ(bank->infoExtra->id, fourcc("ISBJ"));
  ASSERT_EQ(countOf(bank->sdtaExtra), 1);
  EXPECT_EQ(bank->sdtaExtra->id, fourcc("zzzz"));
  EXPECT_EQ(bank->sdtaExtra->offset, b.offsetOf("zzzz") + 8);
  ASSERT_EQ(countOf(bank->pdtaExtra), 1);
  EXPECT_EQ(bank->pdtaExtra->id, fourcc("xtra"));
  EXPECT_EQ(bank->pdtaExtra->size, 6u);
  EXPECT_EQ(countOf(bank->presets), 1);
}

// A chunk of odd size followed by its RIFF pad byte (counted by the container, not by the
// chunk): the walk steps over the pad byte, in the middle of a list and at its end.
TEST_F(Load, OddChunksWithTheirPadBytesAreWalked) {
  Sf2Builder b = smallBank();
  b.riffChunk("JUNK", {5, 6, 7, 0});
  b.sdtaChunk("zzzz", {9, 9, 9, 0}).sdtaChunk("yyyy", {1, 2});
  b.pdtaChunk("xtra", {7, 7, 7, 0});
  Bytes bytes = b.build();
  // The builder wrote four bytes of data for each of these chunks. Setting the size field to 3
  // turns the last zero into a pad byte, while the sizes of the containers still include it.
  for (const char *id : {"JUNK", "zzzz", "xtra"}) patchU32(bytes, b.offsetOf(id) + 4, 3);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(bytes, &bank), SF_OK);
  ASSERT_EQ(countOf(bank->sdtaExtra), 2);
  EXPECT_EQ(bank->sdtaExtra->id, fourcc("yyyy"));
  // The size kept is the chunk's own 3, without the pad byte. "yyyy" at the head shows that the
  // chunk after the pad byte was found at the right place.
  EXPECT_EQ(bank->sdtaExtra->next->size, 3u);
  ASSERT_EQ(countOf(bank->pdtaExtra), 1);
  EXPECT_EQ(bank->pdtaExtra->size, 3u);
  ASSERT_EQ(countOf(bank->riffExtra), 1);
  EXPECT_EQ(bank->riffExtra->size, 3u);
  EXPECT_EQ(countOf(bank->presets), 1);
}

// Without a pad byte an odd chunk is taken as it stands: the next chunk follows right after it.
TEST_F(Load, OddChunkWithoutPadByteIsTakenAsItStands) {
  Sf2Builder b = smallBank();
  // The header of "yyyy" begins right after the third byte. A walk that stepped over a byte after
  // every odd chunk would read its id one byte too late.
  b.sdtaChunk("zzzz", {9, 9, 9}).sdtaChunk("yyyy", {1, 2, 3, 4});
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b.build(), &bank), SF_OK);
  ASSERT_EQ(countOf(bank->sdtaExtra), 2);
  EXPECT_EQ(bank->sdtaExtra->id, fourcc("yyyy"));
  EXPECT_EQ(bank->sdtaExtra->size, 4u);
  EXPECT_EQ(bank->sdtaExtra->next->size, 3u);
}

// Odd chunks at every level (top, INFO, sdta, pdta), in files that pad them (RIFF: a zero byte
// the container counts) and in files that do not, each followed by more odd data: whether a pad
// byte follows is read from the file per chunk, so both kinds load with every chunk in place.
struct PadCase {
  const char *name;
  bool padded;
  // Adds the foreign chunks of the row to the bank. The function's address also identifies the
  // row, since the test compares it to know whether an ICMT item was added.
  void (*add)(Sf2Builder &b);
  int info, sdta, pdta,
      riff;  // foreign chunks kept per list  // A failing row prints its name, not its bytes.
  friend void PrintTo(const PadCase &c, std::ostream *os) { *os << c.name; }
};

class PadBytes : public FileioTest, public testing::WithParamInterface<PadCase> {};

// Declared ahead of the test because the test compares a row's function with this one, which is
// defined further down.
void twoOddInInfo(Sf2Builder &b);

TEST_P(PadBytes, LoadWithEveryChunkInPlace) {
  const PadCase &c = GetParam();
  Sf2Builder b = smallBank();
  if (c.padded) b.padOddChunks();
  c.add(b);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  EXPECT_EQ(countOf(bank->infoExtra), c.info);
  EXPECT_EQ(countOf(bank->sdtaExtra), c.sdta);
  EXPECT_EQ(countOf(bank->pdtaExtra), c.pdta);
  EXPECT_EQ(countOf(bank->riffExtra), c.riff);
  for (const SFChunkRef *r : {bank->infoExtra, bank->sdtaExtra, bank->pdtaExtra, bank->riffExtra}) {
    for (; r != nullptr; r = r->next) {
      // The id is held with its bytes in file order, so its memory can be read as the four
      // characters of the name. offsetOf looks chunks up by that name, so the foreign chunks of
      // one row need different ids.
      const std::string id(reinterpret_cast<const char *>(&r->id), 4);
      EXPECT_EQ(r->offset, b.offsetOf(id) + 8) << id;
    }
  }
  EXPECT_EQ(countOf(bank->presets), 1);
  EXPECT_EQ(countOf(bank->smpls), 1);
  std::uint32_t size = 0;
  // The other rows add no ICMT, so their size is 0. In the padded file the item still has to
  // report 3 and not 4, because the pad byte belongs to the container.
  ASSERT_EQ(sfGetINFOSize(bank, 10, &size), SF_OK);
  EXPECT_EQ(size, c.add == twoOddInInfo ? 3u : 0u) << "ICMT keeps its own size";
}

void twoOddInInfo(Sf2Builder &b) {
  // Three odd chunks are added but the row expects two kept ones: ICMT is a known item and does
  // not go into the list of foreign chunks.
  b.infoChunk("ISBJ", {1, 2, 3}).infoChunk("ICMT", {'a', 'b', 0}).infoChunk("IKEY", {4});
}
void twoOddInSdta(Sf2Builder &b) { b.sdtaChunk("xtra", {1, 2, 3}).sdtaChunk("xtrb", {1}); }
void twoOddInPdta(Sf2Builder &b) {
  b.pdtaChunk("pxta", {1, 2, 3}).pdtaChunk("pxtb", {1, 2, 3, 4, 5});
}
void twoOddAtTop(Sf2Builder &b) {
  b.riffChunk("JUNK", {1, 2, 3}).riffChunk("junk", {1});
  // The extra chunks are placed ahead of sdta and pdta. If the walk lost its place after an odd
  // size at the top level, it would miss the lists that hold the samples and presets.
  b.listOrder({"INFO", "extra", "sdta", "pdta"});
}
void oddLastInEveryList(Sf2Builder &b) {
  // These chunks stand last in their lists, so in the padded file the pad byte is also the last
  // byte of the list. The walk must not take it for the start of another chunk header.
  b.infoChunk("ISBJ", {1, 2, 3}).sdtaChunk("xtra", {1}).pdtaChunk("pxta", {1, 2, 3});
  b.riffChunk("JUNK", {1, 2, 3, 4, 5});
}

// Each shape appears twice, without and with pad bytes, and both rows expect the same counts. The
// numbers follow the order INFO, sdta, pdta, top level.
INSTANTIATE_TEST_SUITE_P(
    Levels, PadBytes,
    testing::Values(PadCase{"InfoUnpadded", false, twoOddInInfo, 2, 0, 0, 0},
                    PadCase{"InfoPadded", true, twoOddInInfo, 2, 0, 0, 0},
                    PadCase{"SdtaUnpadded", false, twoOddInSdta, 0, 2, 0, 0},
                    PadCase{"SdtaPadded", true, twoOddInSdta, 0, 2, 0, 0},
                    PadCase{"PdtaUnpadded", false, twoOddInPdta, 0, 0, 2, 0},
                    PadCase{"PdtaPadded", true, twoOddInPdta, 0, 0, 2, 0},
                    PadCase{"TopUnpadded", false, twoOddAtTop, 0, 0, 0, 2},
                    PadCase{"TopPadded", true, twoOddAtTop, 0, 0, 0, 2},
                    PadCase{"LastUnpadded", false, oddLastInEveryList, 1, 1, 1, 1},
                    PadCase{"LastPadded", true, oddLastInEveryList, 1, 1, 1, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// A 2.04 bank whose sm24 chunk is odd and followed by its pad byte, with a foreign chunk after
// it: it loads, and the low bytes are those of the file.
TEST_F(Load, OddSm24WithItsPadByteLoads) {
  // With sm24 last, its pad byte ends the list; with a foreign chunk behind it, the walk has to
  // step over that byte to find the next header. Both positions are tried with the same samples.
  for (bool foreignAfter : {false, true}) {
    SCOPED_TRACE(foreignAfter ? "foreign chunk after sm24" : "sm24 last");
    Sf2Builder b;
    b.version(2, 4).padOddChunks();
    const int s = b.sample24("Deep", {0x123456, -0x654321, 0x0000FF});  // 3 + 46 low bytes: odd
    b.instrument("I").zone().sampleId(s);
    if (foreignAfter) b.sdtaChunk("xtra", {1, 2});
    SFBankHandle bank = nullptr;
    ASSERT_EQ(load(b, &bank), SF_OK);
    EXPECT_EQ(countOf(bank->sdtaExtra), foreignAfter ? 1 : 0);
    ASSERT_NE(bank->smpls, nullptr);
    EXPECT_EQ(bank->smpls->bitSize, 24u);
    char *extracted = nullptr;
    ASSERT_EQ(sfSmplExtract(bank, bank->smpls, &extracted), SF_OK);
    const Bytes file = readFile(extracted);
    std::remove(extracted);
    std::free(extracted);
    // Low byte first, 0x123456 gives 56 34 12. The negative point is 0x1000000 - 0x654321 =
    // 0x9ABCDF and gives DF BC 9A, and 0x0000FF gives FF 00 00. One more zero follows these nine
    // bytes, which makes the length even.
    EXPECT_EQ(Bytes(file.begin() + 28, file.end()),
              (Bytes{0x56, 0x34, 0x12, 0xDF, 0xBC, 0x9A, 0xFF, 0x00, 0x00, 0}));
  }
}

// The foreign ISBJ chunk shows how often the list was read: a second pass over INFO by sfLoadFile
// would put it into infoExtra again and make the count 2.
TEST_F(Load, InfoAlreadyLoadedIsSkippedNotReadTwice) {
  Sf2Builder b = smallBank();
  b.infoChunk("ISBJ", textBytes("subj"));
  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(b.build(), &bank), SF_OK);
  ASSERT_EQ(sfLoadInfo(bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  EXPECT_EQ(countOf(bank->infoExtra), 1);
}

// --- What is missing, and malformed structure

struct StructureCase {
  const char *name;
  Sf2Builder (*make)();
  SFErr expected;
  // These counts are checked for failing loads too, since records linked before the fault stay in
  // the bank.
  int presets, instrs, samples;  // what the bank holds afterwards
  // The fault note the load leaves (tarvoLoadFault): its rule, chunk and record.
  std::uint32_t rule = TARVO_FAULT_NONE;
  // The defaults describe a load without a fault, so a row that loads cleanly can end after its
  // three counts. A fault that concerns a whole chunk keeps the default for the record alone.
  const char *chunk = "";
  std::uint32_t record = TARVO_FAULT_NO_INDEX;
  friend void PrintTo(const StructureCase &c, std::ostream *os) { *os << c.name; }
};

// The fault note of a bank's last load against a rule, chunk ("" for none) and record.
void expectFault(SFBankHandle bank, SFErr code, std::uint32_t rule, const char *chunk,
                 std::uint32_t record) {
  TarvoLoadFault fault;
  ASSERT_EQ(tarvoLoadFault(bank, &fault), SF_OK);
  EXPECT_EQ(fault.code, code);
  EXPECT_EQ(fault.rule, rule);
  // A four-letter id can fill the field without a closing zero, so its length is limited to 4. For
  // an empty field strnlen gives 0, which matches the "" of a row without a chunk.
  EXPECT_EQ(std::string(fault.chunk, strnlen(fault.chunk, 4)), chunk);
  EXPECT_EQ(fault.record, record);
}

Sf2Builder noPdta() { return smallBank().listOrder({"INFO", "sdta"}); }
Sf2Builder noSdta() { return smallBank().listOrder({"INFO", "pdta"}); }
Sf2Builder noInfo() { return smallBank().listOrder({"sdta", "pdta"}); }
Sf2Builder badVersion() { return smallBank().version(3, 0); }
Sf2Builder pdtaBeforeSdta() { return smallBank().listOrder({"INFO", "pdta", "sdta"}); }
// ROM samples are not held against the sample data, so this bank can be linked before sdta has
// been seen. The same order with a RAM sample fails on its first sample.
Sf2Builder romOnlyPdtaBeforeSdta() {
  Sf2Builder b;
  b.listOrder({"INFO", "pdta", "sdta"});
  const int s = b.romSample("Rom", 0, 100);
  b.preset("P", 0, 0).zone().instrumentId(b.instrument("I").zone().sampleId(s));
  return b;
}
Sf2Builder romOnlyNoSdta() { return romOnlyPdtaBeforeSdta().listOrder({"INFO", "pdta"}); }
// One sample and the terminal record make 2 * 46 = 92 bytes. The added byte makes it 93, which is
// not a whole number of records, so the chunk is skipped and the split has no sample to play.
Sf2Builder shdrOf47Bytes() {
  Sf2Builder b = smallBank();
  Bytes shdr = b.chunkData("shdr");
  shdr.push_back(0);
  return b.replaceChunk("shdr", shdr);
}
// The same broken chunk, but the only zone has no sampleID. Nothing refers to a sample, so the
// load succeeds and leaves just the note about the skipped chunk.
Sf2Builder shdrOf47BytesNoSplits() {
  Sf2Builder b;
  b.sample("S", std::vector<std::int16_t>(8, 1));
  b.instrument("I").zone().gen(8, 1);
  Bytes shdr = b.chunkData("shdr");
  shdr.push_back(0);
  return b.replaceChunk("shdr", shdr);
}
Sf2Builder sampleIdOutOfRange() {
  Sf2Builder b = smallBank();
  // The bank has one sample, so 0 is the only valid index. Index 1 would be the terminal record,
  // which is no sample. The bad generator is the second one in igen, which is why the note gives
  // record 1.
  b.instrument("Bad").zone().sampleId(1);
  return b;
}
Sf2Builder instrumentOutOfRange() {
  Sf2Builder b = smallBank();
  b.preset("Bad", 0, 1).zone().instrumentId(5);
  return b;
}
Sf2Builder bagIndexBackwards() {
  Sf2Builder b = smallBank();
  Bytes inst = b.chunkData("inst");
  // An instrument record is 22 bytes, a name of 20 and a bag index of 2. With 1 in the instrument
  // and 0 in the terminal, the zones would run from 1 to 0.
  patchU16(inst, 22 + 20, 0);  // EOI's bag index below the instrument's
  patchU16(inst, 20, 1);
  return b.replaceChunk("inst", inst);
}
Sf2Builder genIndexBackwards() {
  Sf2Builder b = smallBank();
  Bytes ibag = b.chunkData("ibag");
  // A bag is 4 bytes, the generator index and then the modulator index. The first zone now starts
  // at generator 2 while the terminal bag ends it at 1, and the note names that second bag.
  patchU16(ibag, 0, 2);  // first zone's generator index above the terminal bag's
  return b.replaceChunk("ibag", ibag);
}
Sf2Builder modIndexBackwards() {
  Sf2Builder b = smallBank();
  Bytes pbag = b.chunkData("pbag");
  // Offset 2 is the modulator index of the first bag. It becomes 3 while the terminal bag still
  // has 0, the same fault as above on the preset side.
  patchU16(pbag, 2, 3);
  return b.replaceChunk("pbag", pbag);
}
Sf2Builder runsOutOfGenerators() {
  Sf2Builder b = smallBank();
  Bytes ibag = b.chunkData("ibag");
  patchU16(ibag, 4, 9);  // the terminal bag claims 9 generators; the chunk holds 2
  return b.replaceChunk("ibag", ibag);
}
Sf2Builder runsOutOfModulators() {
  Sf2Builder b = smallBank();
  Bytes pbag = b.chunkData("pbag");
  // Offset 6 is the modulator index of the terminal bag, so the zone claims four modulators. The
  // bank has none, and pmod holds nothing but its terminal record.
  patchU16(pbag, 6, 4);
  return b.replaceChunk("pbag", pbag);
}
Sf2Builder runsOutOfBags() {
  Sf2Builder b = smallBank();
  Bytes phdr = b.chunkData("phdr");
  patchU16(phdr, 38 + 24, 5);  // EOP claims 5 zones for the preset
  return b.replaceChunk("phdr", phdr);
}
Sf2Builder noTerminalPreset() {
  Sf2Builder b = smallBank();
  Bytes phdr = b.chunkData("phdr");
  // The zones of a preset end where the next record's begin, so without the terminal the last
  // preset has no end. That is an error for presets and instruments, while a sample header needs
  // nothing from the record after it and loads.
  phdr.resize(38);
  return b.replaceChunk("phdr", phdr);
}
Sf2Builder noTerminalInstrument() {
  Sf2Builder b = smallBank();
  Bytes inst = b.chunkData("inst");
  inst.resize(22);
  return b.replaceChunk("inst", inst);
}
Sf2Builder noTerminalSample() {
  Sf2Builder b = smallBank();
  Bytes shdr = b.chunkData("shdr");
  shdr.resize(46);
  return b.replaceChunk("shdr", shdr);
}
// Whole, valid records are put behind each terminal, so only the rule that the terminal ends the
// list keeps them out. The counts stay at 1 each.
Sf2Builder recordsAfterTerminals() {
  Sf2Builder b = smallBank();
  Sf2Builder other = smallBank();
  Bytes phdr = other.chunkData("phdr");
  b.appendToChunk("phdr", Bytes(phdr.begin(), phdr.begin() + 38));
  Bytes inst = other.chunkData("inst");
  b.appendToChunk("inst", Bytes(inst.begin(), inst.begin() + 22));
  Bytes shdr = other.chunkData("shdr");
  b.appendToChunk("shdr", Bytes(shdr.begin(), shdr.begin() + 46));
  return b;
}
Sf2Builder presetNamedEopEndsTheList() {
  Sf2Builder b = smallBank();
  // The length 5 is passed because the text has a zero inside, where a plain C string would end.
  // The name is taken as a terminal, so neither this preset nor "After" is loaded.
  b.preset(std::string("EOP\0x", 5), 1, 1);  // EOP and a zero byte, whatever follows
  b.preset("After", 1, 2);
  return b;
}
Sf2Builder presetNamedEops() {
  Sf2Builder b = smallBank();
  b.preset("EOPS", 1, 1);  // not EOP and a zero byte
  return b;
}
Sf2Builder secondPdta() {
  Sf2Builder b = smallBank();
  // The bank is built first because the place and size of its pdta list are read from the finished
  // bytes. The copy starts 8 bytes in, at the list type, since riffChunk writes a new header
  // around it.
  Bytes bytes = b.build();
  const std::size_t pdta = b.offsetOf("pdta");
  const std::uint32_t size = getU32LE(bytes.data() + pdta + 4);
  return b.riffChunk("LIST", Bytes(bytes.begin() + pdta + 8, bytes.begin() + pdta + 8 + size));
}
// The pdta list is there but has none of its nine chunks. That counts as an empty bank and not as
// a fault, just like a file without the list.
Sf2Builder emptyPdta() {
  Sf2Builder b;
  for (const char *id : {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"}) {
    b.omitChunk(id);
  }
  return b;
}

// Returns the changed data and not a whole chunk. Growing adds zero bytes. A negative delta may
// take away at most what the chunk holds, because the sum is unsigned and would wrap to a huge
// size.
Bytes withChunkSize(Sf2Builder b, const char *id, int delta) {
  Bytes data = b.chunkData(id);
  data.resize(data.size() + delta);
  return data;
}

class Structure : public FileioTest, public testing::WithParamInterface<StructureCase> {};

TEST_P(Structure, LoadResultAndWhatTheBankKeeps) {
  Sf2Builder b = GetParam().make();
  SFBankHandle bank = nullptr;
  // Taken before the file is opened, so the comparison at the end covers the bank itself as well
  // as what the load allocated.
  const std::size_t blocks = liveBlocks();
  EXPECT_EQ(load(b, &bank), GetParam().expected);
  expectFault(bank, GetParam().expected, GetParam().rule, GetParam().chunk, GetParam().record);
  EXPECT_EQ(countOf(bank->presets), GetParam().presets);
  EXPECT_EQ(countOf(bank->instrs), GetParam().instrs);
  EXPECT_EQ(countOf(bank->smpls), GetParam().samples);
  // The release belongs to the test here, since the block count can be compared only after it. The
  // handle is then taken off the fixture's list so that it is not released twice.
  sfRelease(bank);
  forget(bank);
  EXPECT_EQ(liveBlocks(), blocks) << "the temporary lists are freed on every exit";
}

// The three counts show how far a load got, because samples are linked before instruments and
// instruments before presets. A fault among the instruments leaves 0, 1, 1 and one among the
// presets 1, 1, 1. A missing sdta or INFO list is noticed after the linking, so these rows keep
// their records as well.
INSTANTIATE_TEST_SUITE_P(
    Banks, Structure,
    testing::Values(
        StructureCase{"NoPdtaLoadsEmpty", noPdta, SF_OK, 0, 0, 0},
        // Without sdta there is no sample data: the first sample already ends past it.
        StructureCase{"NoSdta", noSdta, SF_ERR_FORMAT, 0, 0, 1, TARVO_FAULT_SAMPLE_PAST_DATA,
                      "shdr", 0},
        StructureCase{"NoSdtaRomOnly", romOnlyNoSdta, SF_ERR_FORMAT, 1, 1, 1, TARVO_FAULT_NO_SDTA,
                      "RIFF"},
        StructureCase{"NoInfo", noInfo, SF_ERR_FORMAT, 1, 1, 1, TARVO_FAULT_NO_INFO, "RIFF"},
        StructureCase{"VersionThree", badVersion, SF_ERR_FORMAT, 0, 0, 0, TARVO_FAULT_VERSION,
                      "ifil"},
        StructureCase{"PdtaBeforeSdtaWithRamSample", pdtaBeforeSdta, SF_ERR_FORMAT, 0, 0, 1,
                      TARVO_FAULT_SAMPLE_PAST_DATA, "shdr", 0},
        StructureCase{"PdtaBeforeSdtaRomOnly", romOnlyPdtaBeforeSdta, SF_OK, 1, 1, 1},
        StructureCase{"Shdr47BytesWithSplit", shdrOf47Bytes, SF_ERR_FORMAT, 0, 1, 0,
                      TARVO_FAULT_NOT_WHOLE, "shdr"},
        StructureCase{"Shdr47BytesWithoutSplits", shdrOf47BytesNoSplits, SF_OK, 0, 1, 0,
                      TARVO_FAULT_NOT_WHOLE, "shdr"},
        StructureCase{"SampleIdOutOfRange", sampleIdOutOfRange, SF_ERR_FORMAT, 0, 2, 1,
                      TARVO_FAULT_TARGET, "igen", 1},
        StructureCase{"InstrumentOutOfRange", instrumentOutOfRange, SF_ERR_FORMAT, 2, 1, 1,
                      TARVO_FAULT_TARGET, "pgen", 1},
        StructureCase{"BagIndexBackwards", bagIndexBackwards, SF_ERR_FORMAT, 0, 1, 1,
                      TARVO_FAULT_HEADER_BAGS, "inst", 1},
        StructureCase{"GenIndexBackwards", genIndexBackwards, SF_ERR_FORMAT, 0, 1, 1,
                      TARVO_FAULT_BAG_GENS, "ibag", 1},
        StructureCase{"ModIndexBackwards", modIndexBackwards, SF_ERR_FORMAT, 1, 1, 1,
                      TARVO_FAULT_BAG_MODS, "pbag", 1},
        StructureCase{"RunsOutOfGenerators", runsOutOfGenerators, SF_ERR_FORMAT, 0, 1, 1,
                      TARVO_FAULT_GENS_RUN_OUT, "igen"},
        StructureCase{"RunsOutOfModulators", runsOutOfModulators, SF_ERR_FORMAT, 1, 1, 1,
                      TARVO_FAULT_MODS_RUN_OUT, "pmod"},
        StructureCase{"RunsOutOfBags", runsOutOfBags, SF_ERR_FORMAT, 1, 1, 1,
                      TARVO_FAULT_BAG_MISSING, "pbag"},
        StructureCase{"NoTerminalPreset", noTerminalPreset, SF_ERR_FORMAT, 1, 1, 1,
                      TARVO_FAULT_NO_TERMINAL, "phdr", 0},
        StructureCase{"NoTerminalInstrument", noTerminalInstrument, SF_ERR_FORMAT, 0, 1, 1,
                      TARVO_FAULT_NO_TERMINAL, "inst", 0},
        StructureCase{"NoTerminalSampleLoadsToTheEnd", noTerminalSample, SF_OK, 1, 1, 1},
        StructureCase{"RecordsAfterTerminalsIgnored", recordsAfterTerminals, SF_OK, 1, 1, 1},
        StructureCase{"PresetNamedEopEndsTheList", presetNamedEopEndsTheList, SF_OK, 1, 1, 1},
        StructureCase{"NameStartingWithEopIsAPreset", presetNamedEops, SF_OK, 2, 1, 1},
        StructureCase{"SecondPdtaList", secondPdta, SF_ERR_FORMAT, 1, 1, 1, TARVO_FAULT_SECOND_PDTA,
                      "pdta"},
        StructureCase{"EmptyPdta", emptyPdta, SF_OK, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Each record chunk of a bank with one modulator and one generator per zone, given a size that
// breaks its rule: the chunk is skipped and what it leaves missing decides the result.
struct SizeRuleCase {
  const char *chunk;
  int delta;  // bytes added to (or, negative, removed from) the chunk's data
  SFErr expected;
  friend void PrintTo(const SizeRuleCase &c, std::ostream *os) {
    *os << c.chunk << (c.delta < 0 ? " " : " +") << c.delta;
  }
};

// Each of the nine record chunks has a real record besides its terminal. Whichever one is skipped,
// something is missing that another record may refer to.
Sf2Builder fullZones() {
  Sf2Builder b;
  const int s = b.sample("S", std::vector<std::int16_t>(8, 1));
  const int i = b.instrument("I").zone().gen(8, 1).mod({1, 2, 3, 4, 5}).sampleId(s);
  b.preset("P", 0, 0).zone().gen(8, 1).mod({1, 2, 3, 4, 5}).instrumentId(i);
  return b;
}

class SizeRule : public FileioTest, public testing::WithParamInterface<SizeRuleCase> {};

TEST_P(SizeRule, ChunkOfWrongSizeIsSkipped) {
  Sf2Builder b = fullZones();
  // The damaged data is taken from a second, identical builder, and only the named chunk is
  // replaced in the bank under test.
  b.replaceChunk(GetParam().chunk, withChunkSize(fullZones(), GetParam().chunk, GetParam().delta));
  SFBankHandle bank = nullptr;
  EXPECT_EQ(load(b, &bank), GetParam().expected);
  // The skipped chunk is named, whether the load then fails for want of its records or not;
  // an empty shdr breaks no size rule, and the split then plays a sample that does not exist.
  const bool emptyShdr = std::string(GetParam().chunk) == "shdr" && GetParam().delta < 0;
  expectFault(bank, GetParam().expected, emptyShdr ? TARVO_FAULT_TARGET : TARVO_FAULT_NOT_WHOLE,
              emptyShdr ? "igen" : GetParam().chunk, emptyShdr ? 1 : TARVO_FAULT_NO_INDEX);
}

// The positive deltas leave a part of a record at the end, for example 8 + 2 = 10 bytes of pbag
// with records of 4. The negative ones remove the real record and the terminal, which empties the
// chunk. Without phdr there are no presets left to need anything, so those two rows load.
INSTANTIATE_TEST_SUITE_P(
    Chunks, SizeRule,
    testing::Values(SizeRuleCase{"phdr", 1, SF_OK},        // no presets: nothing refers to them
                    SizeRuleCase{"phdr", -38 * 2, SF_OK},  // size 0 is below one record
                    SizeRuleCase{"pbag", 2, SF_ERR_FORMAT},
                    SizeRuleCase{"pbag", -4 * 2, SF_ERR_FORMAT},
                    SizeRuleCase{"pmod", 5, SF_ERR_FORMAT}, SizeRuleCase{"pgen", 3, SF_ERR_FORMAT},
                    SizeRuleCase{"inst", 11, SF_ERR_FORMAT}, SizeRuleCase{"ibag", 1, SF_ERR_FORMAT},
                    SizeRuleCase{"imod", 9, SF_ERR_FORMAT}, SizeRuleCase{"igen", 1, SF_ERR_FORMAT},
                    SizeRuleCase{"shdr", 1, SF_ERR_FORMAT},
                    SizeRuleCase{"shdr", -46 * 2, SF_ERR_FORMAT}),
    [](const auto &info) {
      // The minus sign may not appear in a test name, so the emptied chunks get "Empty" and 0 in
      // place of their delta.
      return std::string(info.param.chunk) + (info.param.delta < 0 ? "Empty" : "Plus") +
             std::to_string(info.param.delta < 0 ? 0 : info.param.delta);
    });

// Size 0 is accepted for these four chunks, though it breaks the rule for phdr and pbag. The
// preset has no zones, so no bag asks for a generator or modulator from them.
TEST_F(Load, EmptyModAndGenChunksAreAllowed) {
  Sf2Builder b;
  b.preset("P", 0, 0);
  b.replaceChunk("pmod", {})
      .replaceChunk("pgen", {})
      .replaceChunk("imod", {})
      .replaceChunk("igen", {});
  SFBankHandle bank = nullptr;
  EXPECT_EQ(load(b, &bank), SF_OK);
  EXPECT_EQ(countOf(bank->presets), 1);
}

TEST_F(Load, BigRecordChunksAreReadInSeveralBlocks) {
  // 2000 generators: 8000 bytes of igen. 1800 presets: 68,400 bytes of phdr, two blocks.
  Sf2Builder b;
  const int s = b.sample("S", std::vector<std::int16_t>(8, 1));
  auto inst = b.instrument("I");
  for (int k = 0; k < 2000; ++k) inst.zone().gen(8, k);
  inst.zone().sampleId(s);
  // The remainder keeps the preset numbers within 0 to 127. They repeat, so the names are what
  // tells the presets apart at the end.
  for (int k = 0; k < 1800; ++k) b.preset("P" + std::to_string(k), 0, k % 128);
  SFBankHandle bank = nullptr;
  // Read before the file is opened, so the limit of 40 covers the reads of the opening and the
  // load together. Reading by record would take thousands.
  const std::uint64_t reads = platform::fileOpCalls(platform::FileOp::Read);
  ASSERT_EQ(load(b, &bank), SF_OK);
  EXPECT_LT(platform::fileOpCalls(platform::FileOp::Read) - reads, 40u)
      << "reads go by chunk and block, not by record";
  ASSERT_EQ(countOf(bank->presets), 1800);
  EXPECT_EQ(nameOf(nth(bank->presets, 1799)->phdr.name), "P1799");
  // There are 2000 zones with one generator each and a last one with the sample. Index 1999 below
  // is therefore the last zone with a generator, and its amount equals its index.
  ASSERT_EQ(countOf(bank->instrs->splits), 2001);
  EXPECT_EQ(nth(bank->instrs->splits, 1999)->ownGens.gens->rec.amount.shAmount, 1999);
}

// --- Sizes from the file that claim more than it holds

struct BoundCase {
  const char *name;
  const char *key;  // chunk whose size field is patched
  std::uint32_t size;
  SFErr expected;
  std::uint32_t rule;  // of the fault note
  friend void PrintTo(const BoundCase &c, std::ostream *os) { *os << c.name; }
};

class Bounds : public FileioTest, public testing::WithParamInterface<BoundCase> {};

TEST_P(Bounds, SizeBeyondTheFileNeitherAllocatesNorReadsIt) {
  Sf2Builder b = smallBank();
  Bytes bytes = b.build();
  // The size field follows the four bytes of the id. Only the claim changes, the file keeps its
  // real length, and opening it still has to succeed.
  patchU32(bytes, b.offsetOf(GetParam().key) + 4, GetParam().size);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(bytes, &bank), SF_OK);
  // Counted from after the opening, so the limit of 50 applies to the load alone.
  const std::uint64_t allocations = platform::heapAllocCalls();
  EXPECT_EQ(sfLoadFile(bank), GetParam().expected);
  EXPECT_LT(platform::heapAllocCalls() - allocations, 50u);
  TarvoLoadFault fault;
  ASSERT_EQ(tarvoLoadFault(bank, &fault), SF_OK);
  EXPECT_EQ(fault.rule, GetParam().rule);
  if (GetParam().rule == TARVO_FAULT_CHUNK_TOO_BIG) {
    // The chunk's header, the chunk with its header, the bytes its container has left.
    EXPECT_EQ(fault.offset, b.offsetOf(GetParam().key));
    // The sum is made in 64 bits. For the size 0xfffffffe it is 0x100000006, which would wrap to 6
    // in 32 bits and look like a tiny chunk.
    EXPECT_EQ(fault.found, std::uint64_t{GetParam().size} + 8);
    EXPECT_LT(fault.limit, fault.found);
  }
}

// A form larger than the file is a file cut short and gives a read error, whereas a chunk larger
// than its container is a format error. The tiny sizes fail differently: a form of 3 bytes has no
// room for INFO, and a list of 2 bytes has none for its four-byte type.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Bounds,
    testing::Values(
        BoundCase{"RiffSizeHuge", "RIFF", 0xffffffff, SF_ERR_READ, TARVO_FAULT_CUT_SHORT},
        BoundCase{"RiffSizeTiny", "RIFF", 3, SF_ERR_FORMAT, TARVO_FAULT_NO_INFO},
        BoundCase{"InamHuge", "INAM", 0xfffffff0, SF_ERR_FORMAT, TARVO_FAULT_CHUNK_TOO_BIG},
        BoundCase{"PgenHuge", "pgen", 0x7ffffffc, SF_ERR_FORMAT, TARVO_FAULT_CHUNK_TOO_BIG},
        BoundCase{"ShdrHuge", "shdr", 0xfffffffe, SF_ERR_FORMAT, TARVO_FAULT_CHUNK_TOO_BIG},
        BoundCase{"PdtaListHuge", "pdta", 0xfffffff0, SF_ERR_FORMAT, TARVO_FAULT_CHUNK_TOO_BIG},
        BoundCase{"PdtaListTiny", "pdta", 2, SF_ERR_FORMAT, TARVO_FAULT_LIST_TOO_SMALL},
        BoundCase{"SmplHuge", "smpl", 0xfffffff0, SF_ERR_FORMAT, TARVO_FAULT_CHUNK_TOO_BIG}),
    [](const auto &info) { return std::string(info.param.name); });

// A file cut short (its RIFF size claims more than it holds) never loads as a shorter bank: the
// walk follows the sizes, and the chunk the file ends in is a failed read.
TEST_F(Load, TruncatedFileIs2) {
  Sf2Builder b = smallBank();
  const Bytes full = b.build();
  // The cuts fall in the last byte, a record's length from the end, right at a list's header,
  // inside its id, after its type, one byte into the sample data, and after the 12 bytes of the
  // form's own header. Cuts between two chunks matter most, since there the rest looks like a
  // complete, shorter file.
  for (std::size_t cut :
       {full.size() - 1, full.size() - 46, b.offsetOf("pdta"), b.offsetOf("pdta") + 3,
        b.offsetOf("pdta") + 12, b.offsetOf("smpl") + 9, b.offsetOf("sdta"), std::size_t{12}}) {
    Bytes bytes(full.begin(), full.begin() + cut);
    SFBankHandle bank = nullptr;
    ASSERT_EQ(open(bytes, &bank), SF_OK);
    EXPECT_EQ(sfLoadFile(bank), SF_ERR_READ) << cut;
    // Named as what it is: the form claims the whole file, the file holds `cut` bytes.
    TarvoLoadFault fault;
    ASSERT_EQ(tarvoLoadFault(bank, &fault), SF_OK);
    EXPECT_EQ(fault.rule, TARVO_FAULT_CUT_SHORT) << cut;
    // The claimed length is the size field of the form plus its 8-byte header, which for an uncut
    // file is the full size.
    EXPECT_EQ(fault.found, full.size()) << cut;
    EXPECT_EQ(fault.limit, cut) << cut;
  }
}

// The real bank cut where its pdta list begins used to load with no presets at all; a tool
// that then wrote it back replaced the user's bank with an empty one.
TEST_F(Load, RealBankCutBeforeItsPresetsIs2) {
  const char *const real = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(fileExists(real)) << real << " is missing: run scripts/setup.sh";
  const Bytes full = readFile(real);
  // The walk starts after "RIFF", the size and the form type, 4 bytes each. The loop asks for 12
  // bytes ahead because it reads an id, a size and a list type.
  std::size_t at = 12;
  std::size_t pdta = 0;
  while (at + 12 <= full.size()) {
    const std::uint32_t size = getU32LE(&full[at + 4]);
    if (std::memcmp(&full[at], "LIST", 4) == 0 && std::memcmp(&full[at + 8], "pdta", 4) == 0) {
      pdta = at;
      break;
    }
    // Steps over the header, the data and a pad byte if the size is odd: a chunk of 5 bytes takes
    // 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1u);
  }
  // Zero means that no pdta list was found, since a real one cannot start before 12. Without this
  // check the file would be cut down to nothing.
  ASSERT_NE(pdta, 0u);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(pdta)), &bank),
            SF_OK);
  EXPECT_EQ(sfLoadInfo(bank), SF_OK) << "the INFO list is whole";
  EXPECT_EQ(sfLoadFile(bank), SF_ERR_READ);
}

TEST_F(Load, TrailingBytesAfterTheFormAreIgnored) {
  Bytes bytes = smallBank().build();
  // The size in the form's header does not include these five bytes, so the walk ends before it
  // reaches them.
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
  SFBankHandle bank = nullptr;
  EXPECT_EQ(load(bytes, &bank), SF_OK);
}

// --- Faults

TEST_F(Load, EveryAllocationFailureIs11AndReleaseLeavesNothing) {
  Sf2Builder b = fullZones();
  b.riffChunk("junk", {1, 2})
      .infoChunk("ISBJ", {1, 2})
      .sdtaChunk("zzzz", {1, 1})
      .pdtaChunk("xtra", {3, 3});
  const std::string path = put(b.build());
  const std::size_t blocks = liveBlocks();
  // The bank is opened before the fault is armed: only the load's allocations fail.
  int n = 1;
  // Each round fails one allocation further on, with a newly opened bank. sfOpen is called
  // directly, so the fixture does not know the bank and the round has to release it.
  for (;; ++n) {
    SFBankHandle bank = nullptr;
    ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
    const std::uint64_t before = platform::heapAllocCalls();
    platform::heapFailAt(n);
    const SFErr err = sfLoadFile(bank);
    // Tells whether the load got as far as allocation n, and so whether the fault struck. This has
    // to be worked out before anything else allocates.
    const bool hit = platform::heapAllocCalls() - before >= static_cast<std::uint64_t>(n);
    // Disarmed at once, so that neither the release nor the test's own checks can run into the
    // fault.
    platform::heapFailAt(0);
    const int presets = countOf(bank->presets);
    sfRelease(bank);
    EXPECT_EQ(liveBlocks(), blocks) << n;
    // The first round whose fault was not reached is an undisturbed load. It must succeed, and it
    // ends the loop.
    if (!hit) {
      EXPECT_EQ(err, SF_OK);
      EXPECT_EQ(presets, 1);
      break;
    }
    EXPECT_EQ(err, SF_ERR_NOMEM) << n;
    // Stops the loop if the load should ever keep reaching the fault, instead of running on
    // without end.
    ASSERT_LT(n, 1000);
  }
  const int allocations = n - 1;
  // The last round did not fail, so n - 1 allocations were tried. The lower limit guards against a
  // loop that ends early and tests next to nothing.
  EXPECT_GT(allocations, 15);
}

TEST_F(Load, EveryReadOrSeekFailureIs2AndReleaseLeavesNothing) {
  Sf2Builder b = fullZones();
  b.riffChunk("junk", {1, 2}).sdtaChunk("zzzz", {1, 1}).pdtaChunk("xtra", {3, 3});
  const std::string path = put(b.build());
  // The length query counts as an operation that can fail too, and it must lead to the same read
  // error as a failed read or seek.
  for (auto op : {platform::FileOp::Read, platform::FileOp::Seek, platform::FileOp::Length}) {
    const std::size_t blocks = liveBlocks();
    const int faults = openBankFaultLoop(
        path, op, sfLoadFile,
        [&](bool failed, SFErr err) {
          // The bank has already been released when this runs, so the block count must be back at
          // the value from before the loop.
          EXPECT_EQ(liveBlocks(), blocks);
          EXPECT_EQ(err, failed ? SF_ERR_READ : SF_OK);
        },
        200);
    // At least one fault shows that the load uses this operation at all. Fewer than 200 shows that
    // the loop came to its end by itself and was not stopped by the limit.
    EXPECT_GE(faults, 1) << static_cast<int>(op);
    EXPECT_LT(faults, 200) << static_cast<int>(op);
  }
}

}  // namespace
