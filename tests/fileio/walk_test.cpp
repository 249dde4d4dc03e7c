// Loaded banks walked through the exported queries: a built bank compared with what the builder
// wrote, and every record of the real banks (run under the sanitizers in CI).
#include <cstring>
#include <filesystem>
#include <set>

#include "fileio_fixture.h"
#include "model/info_items.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// What a zone of the file means once loaded: the ranges in their fields, the target from the
// instrument/sampleID generator, the generators before it except the ranges, all modulators.
struct ExpectedZone {
  // A zone without a range generator covers the full 0 to 127, and the queries must report that
  // range too.
  std::uint8_t keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
  // Index of the sample or instrument in file order; -1 marks a zone without one, such as a global
  // zone.
  int target = -1;
  std::vector<GenSpec> gens;
  std::vector<ModSpec> mods;
};

// Builds the expectation from the builder's own zone record. targetGen is 53 (sampleID) for an
// instrument's splits and 41 (instrument) for a preset's layers; a generator with the other number
// would be kept as an ordinary one.
ExpectedZone expectedZone(const ZoneSpec &z, std::uint16_t targetGen) {
  ExpectedZone e;
  for (const GenSpec &g : z.gens) {
    // Both range generators pack the low bound in the low byte and the high bound in the high
    // byte: 0x7F40 is 64 to 127. A repeated range overwrites the earlier one.
    if (g.oper == 43) {
      e.keyLo = g.amount & 0xff;
      e.keyHi = g.amount >> 8;
    } else if (g.oper == 44) {
      e.velLo = g.amount & 0xff;
      e.velHi = g.amount >> 8;
    } else if (g.oper == targetGen) {
      e.target = g.amount;
      // Stopping here drops whatever follows the target, ranges included: the keyRange(0, 1) after
      // instrumentId in the Strings preset leaves its layer at 10 to 90.
      break;
    } else {
      e.gens.push_back(g);
    }
  }
  // Modulators have no such cut-off. One added after sampleId, as in the Organ instrument, is
  // still expected.
  e.mods = z.mods;
  return e;
}

// A name that fills all 20 bytes has no terminating zero, so the length is capped instead of
// relying on one.
std::string name20(const char *name) { return std::string(name, strnlen(name, 20)); }

// Serves splits and layers alike, as the caller passes the matching four queries. Order counts,
// because records are compared by position. A failed ASSERT leaves just this helper; the calling
// test goes on with the next zone.
template <class GetFirstGen, class GetNextGen, class GetFirstMod, class GetNextMod, class Zone>
void expectZoneRecords(Zone zone, const ExpectedZone &e, GetFirstGen firstGen, GetNextGen nextGen,
                       GetFirstMod firstMod, GetNextMod nextMod, const std::string &where) {
  std::vector<GenSpec> gens;
  SFGenRec g;
  // The next query is handed the record that the previous call filled in, so g must not be changed
  // inside the loop.
  for (SFErr err = firstGen(zone, &g); err == SF_OK; err = nextGen(zone, &g)) {
    // Amounts are gathered as raw 16-bit words, so a signed -1200 shows up as 0xFB50.
    gens.push_back({g.oper, g.amount.wAmount});
  }
  // The counts must agree before the loop below indexes e.gens by the number of records the bank
  // returned.
  ASSERT_EQ(gens.size(), e.gens.size()) << where;
  for (std::size_t k = 0; k < gens.size(); ++k) {
    EXPECT_EQ(gens[k].oper, e.gens[k].oper) << where << " gen " << k;
    EXPECT_EQ(gens[k].amount, e.gens[k].amount) << where << " gen " << k;
  }
  std::vector<SFModRec> mods;
  SFModRec m;
  // The same pattern as for the generators: m is both the last record returned and the place for
  // the next one.
  for (SFErr err = firstMod(zone, &m); err == SF_OK; err = nextMod(zone, &m)) mods.push_back(m);
  ASSERT_EQ(mods.size(), e.mods.size()) << where;
  for (std::size_t k = 0; k < mods.size(); ++k) {
    EXPECT_EQ(mods[k].srcOper, e.mods[k].src) << where;
    EXPECT_EQ(mods[k].destOper, e.mods[k].dest) << where;
    EXPECT_EQ(mods[k].amount, e.mods[k].amount) << where;
    EXPECT_EQ(mods[k].amtSrcOper, e.mods[k].amtSrc) << where;
    EXPECT_EQ(mods[k].transOper, e.mods[k].trans) << where;
  }
}

// Ranges are asked for separately because they are not in a zone's generator list. The queries
// must succeed for zones that never had a range generator as well.
template <class Zone, class KeyRange, class VelRange>
void expectRanges(Zone zone, const ExpectedZone &e, KeyRange keyRange, VelRange velRange,
                  const std::string &where) {
  SFGenRec r;
  // r holds nothing usable if the query fails, so the helper stops before reading it.
  ASSERT_EQ(keyRange(zone, &r), SF_OK);
  EXPECT_EQ(r.amount.range.lo, e.keyLo) << where;
  EXPECT_EQ(r.amount.range.hi, e.keyHi) << where;
  ASSERT_EQ(velRange(zone, &r), SF_OK);
  EXPECT_EQ(r.amount.range.lo, e.velLo) << where;
  EXPECT_EQ(r.amount.range.hi, e.velHi) << where;
}

// Builds a bank that puts the loader's special cases side by side: ROM, 24-bit and linked samples,
// generators after the target, global zones at both ends, an empty instrument and a layer without
// an instrument. The builder is returned, not just its bytes, because the test compares the loaded
// bank with its specs.
Sf2Builder richBank() {
  Sf2Builder b;
  // With 2.04 the load leaves the modulators alone; a 2.00 bank would gain some in its splits, and
  // the counts would no longer match the specs.
  b.version(2, 4).name("Rich bank");
  // The ints are sample indices in the order of these calls: rom 0, left 1, right 2, mono 3, rom2
  // 4. Checks further down rely on that order.
  const int rom = b.romSample("RomPiano", 0, 20000).pitch(61, -3);
  const int left = b.sample24("Left", std::vector<std::int32_t>(30, 0x010203)).rate(48000);
  const int right = b.sample24("Right", std::vector<std::int32_t>(30, -5)).rate(48000);
  // Makes the two samples name each other, which gives the link query something to resolve.
  b.stereoPair(left, right);
  const int mono = b.sample("Mono", std::vector<std::int16_t>(50, 9)).loop(5, 45).pitch(72, 12);
  const int rom2 = b.romSample("RomOrgan", 30000, 40000);
  const int strings = b.instrument("Strings")
                          .globalZone()
                          .gen(34, -1200)
                          .mod({0x0502, 48, 960, 0, 0})
                          .zone()
                          .keyRange(0, 63)
                          .sampleId(left)
                          .gen(8, 1)  // dropped
                          .zone()
                          .gen(17, 250)
                          .keyRange(64, 127)
                          .velRange(1, 100)
                          .sampleId(right)
                          .zone()
                          .gen(6, 3)
                          .gen(6, 4);  // a second global zone, at the end
  // The samples are used in an order other than the file's, so a loader that paired splits with
  // samples by position would be caught. The last zone's modulator comes after its sampleId and
  // must survive.
  const int organ = b.instrument("Organ")
                        .zone()
                        .sampleId(rom2)
                        .zone()
                        .sampleId(rom)
                        .zone()
                        .velRange(0, 80)
                        .sampleId(mono)
                        .mod({1, 2, -3, 4, 0});
  // No zones at all: its split count must be 0, its split walk must end at once and its use count
  // must stay 0.
  b.instrument("Unused");
  b.preset("Strings", 0, 48)
      .library(1)
      .genre(2)
      .morphology(3)
      .globalZone()
      .gen(21, -500)
      .zone()
      .keyRange(10, 90)
      .instrumentId(strings)
      .keyRange(0, 1);
  // Strings is used a second time here, which brings its use count to 2. The gen(5, 5) after the
  // instrument is dropped on load.
  b.preset("Organ", 8, 16).zone().instrumentId(organ).zone().instrumentId(strings).gen(5, 5);
  // The single layer has no instrument, yet its generator and modulator must still be kept.
  b.preset("Drums", 128, 0).zone().gen(8, 1).mod({7, 8, 9, 10, 11});
  return b;
}

class Walk : public FileioTest {};

TEST_F(Walk, BuiltBankThroughTheQueriesMatchesWhatWasWritten) {
  Sf2Builder b = richBank();
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);

  // Samples, in file order.
  std::vector<SFSmplHandle> samples;
  SFSmplHandle s = nullptr;
  for (SFErr err = sfSmplGetFirst(bank, &s); err == SF_OK; err = sfSmplGetNext(s, &s)) {
    samples.push_back(s);
  }
  const auto headers = b.sampleHeaders();
  // Stops the test here on a mismatch, since samples and headers are indexed together from now on.
  ASSERT_EQ(samples.size(), headers.size());
  std::uint16_t count = 0;
  EXPECT_EQ(sfSmplCount(bank, &count), SF_OK);
  EXPECT_EQ(count, headers.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const ShdrRecord &r = samples[k]->shdr;
    const ShdrValues &h = headers[k];
    EXPECT_EQ(name20(r.name), h.name);
    EXPECT_EQ(r.start, h.start) << h.name;
    EXPECT_EQ(r.end, h.end) << h.name;
    EXPECT_EQ(r.loopStart, h.loopStart) << h.name;
    EXPECT_EQ(r.loopEnd, h.loopEnd) << h.name;
    EXPECT_EQ(r.sampleRate, h.rate) << h.name;
    EXPECT_EQ(r.originalPitch, h.pitch) << h.name;
    EXPECT_EQ(r.pitchCorrection, h.correction) << h.name;
    EXPECT_EQ(r.sampleType, h.type) << h.name;
    std::uint32_t bits = 0;
    EXPECT_EQ(sfGetSmplBitSize(samples[k], &bits), SF_OK);
    // The width belongs to the whole bank, so Mono, given as 16-bit points, and the ROM samples
    // report 24 as well.
    EXPECT_EQ(bits, 24u) << "a 2.04 bank with sm24";
    // Starts as null so that the check for unlinked samples can tell whether the query set it.
    SFSmplHandle partner = nullptr;
    const SFErr linked = sfSmplGetLinkedSmpl(samples[k], &partner);
    // Types 2 and 4 are the right and left halves of a stereo pair, and their link field is a
    // sample index in file order.
    if (h.type == 2 || h.type == 4) {
      EXPECT_EQ(linked, SF_OK) << h.name;
      EXPECT_EQ(partner, samples.at(h.link)) << h.name;
    } else {
      EXPECT_EQ(partner, nullptr) << h.name;
    }
  }
  // Samples 0 and 4 are both ROM samples; the bank must remember the later one, RomOrgan.
  EXPECT_EQ(bank->lastRomSmpl, samples[4]);

  // Instruments and their splits.
  std::vector<SFInstrHandle> instrs;
  SFInstrHandle in = nullptr;
  for (SFErr err = sfInstrGetFirst(bank, &in); err == SF_OK; err = sfInstrGetNext(in, &in)) {
    instrs.push_back(in);
  }
  ASSERT_EQ(instrs.size(), b.instruments().size());
  // Uses are tallied from the expected zones, not from the loaded ones, and compared with the
  // bank's own counters after the walk.
  std::vector<int> sampleUses(samples.size(), 0);
  for (std::size_t k = 0; k < instrs.size(); ++k) {
    const InstrumentSpec &want = b.instruments()[k];
    char name[20];
    ASSERT_EQ(sfInstrGetName(instrs[k], name), SF_OK);
    EXPECT_EQ(name20(name), want.name);
    std::uint16_t splits = 0;
    EXPECT_EQ(sfInstrSplitCount(instrs[k], &splits), SF_OK);
    // Global zones count as splits too: Strings has four, with a zone lacking a sample at each
    // end.
    ASSERT_EQ(splits, want.zones.size()) << want.name;
    SFSplitHandle z = nullptr;
    std::size_t zi = 0;
    for (SFErr err = sfSplitGetFirst(instrs[k], &z); err == SF_OK; err = sfSplitGetNext(z, &z)) {
      // at() throws if the walk yields more splits than were written, and the check after the loop
      // catches a walk that ends early.
      const ExpectedZone e = expectedZone(want.zones.at(zi), 53);
      const std::string where = want.name + " split " + std::to_string(zi);
      SFSmplHandle target = nullptr;
      const SFErr got = sfSplitGetSample(z, &target);
      // For a split without a sample the query must report an error and also leave the handle
      // null.
      if (e.target < 0) {
        EXPECT_NE(got, SF_OK) << where;
        EXPECT_EQ(target, nullptr) << where;
      } else {
        EXPECT_EQ(got, SF_OK) << where;
        EXPECT_EQ(target, samples.at(e.target)) << where;
        ++sampleUses.at(e.target);
      }
      expectRanges(z, e, sfSplitGetKeyRange, sfSplitGetVelRange, where);
      expectZoneRecords(z, e, sfSplitGetFirstGen, sfSplitGetNextGen, sfSplitGetFirstMod,
                        sfSplitGetNextMod, where);
      ++zi;
    }
    EXPECT_EQ(zi, want.zones.size());
  }
  for (std::size_t k = 0; k < samples.size(); ++k) {
    EXPECT_EQ(samples[k]->useCount, static_cast<std::uint32_t>(sampleUses[k])) << k;
  }
  // Strings has two zones without a sample, the first and the last. The query must answer with the
  // first.
  SFSplitHandle global = nullptr;
  ASSERT_EQ(sfSplitGetGlobal(instrs[0], &global), SF_OK);
  SFSplitHandle first = nullptr;
  ASSERT_EQ(sfSplitGetFirst(instrs[0], &first), SF_OK);
  EXPECT_EQ(global, first);

  // Presets and their layers.
  std::vector<int> instrUses(instrs.size(), 0);
  SFPresetHandle p = nullptr;
  std::size_t pi = 0;
  for (SFErr err = sfPresetGetFirst(bank, &p); err == SF_OK; err = sfPresetGetNext(p, &p)) {
    // Unlike the instruments, the presets were not counted beforehand, so each step checks the
    // index before using it. The count after the loop catches missing presets.
    ASSERT_LT(pi, b.presets().size());
    const PresetSpec &want = b.presets()[pi];
    char name[20];
    ASSERT_EQ(sfPresetGetName(p, name), SF_OK);
    EXPECT_EQ(name20(name), want.name);
    std::uint16_t bankNum = 0, presetNum = 0;
    EXPECT_EQ(sfPresetGetBankID(p, &bankNum), SF_OK);
    EXPECT_EQ(sfPresetGetPresetID(p, &presetNum), SF_OK);
    EXPECT_EQ(bankNum, want.bank);
    EXPECT_EQ(presetNum, want.preset);
    // The braces make a plain copy of the field, so the macro does not bind a reference into the
    // record.
    EXPECT_EQ(std::uint32_t{p->phdr.library}, want.library);
    EXPECT_EQ(std::uint32_t{p->phdr.genre}, want.genre);
    EXPECT_EQ(std::uint32_t{p->phdr.morphology}, want.morphology);
    SFLayerHandle z = nullptr;
    std::size_t zi = 0;
    for (SFErr e2 = sfLayerGetFirst(p, &z); e2 == SF_OK; e2 = sfLayerGetNext(z, &z)) {
      const ExpectedZone e = expectedZone(want.zones.at(zi), 41);
      const std::string where = want.name + " layer " + std::to_string(zi);
      SFInstrHandle target = nullptr;
      (void)sfLayerGetInstrument(z, &target);
      if (e.target < 0) {
        EXPECT_EQ(target, nullptr) << where;
      } else {
        EXPECT_EQ(target, instrs.at(e.target)) << where;
        ++instrUses.at(e.target);
      }
      expectRanges(z, e, sfLayerGetKeyRange, sfLayerGetVelRange, where);
      expectZoneRecords(z, e, sfLayerGetFirstGen, sfLayerGetNextGen, sfLayerGetFirstMod,
                        sfLayerGetNextMod, where);
      ++zi;
    }
    EXPECT_EQ(zi, want.zones.size()) << want.name;
    ++pi;
  }
  EXPECT_EQ(pi, b.presets().size());
  // Expected uses are 2 for Strings, from its own preset and from Organ's second layer, 1 for
  // Organ and 0 for Unused.
  for (std::size_t k = 0; k < instrs.size(); ++k) {
    EXPECT_EQ(instrs[k]->useCount, static_cast<std::uint32_t>(instrUses[k])) << k;
  }
  std::uint32_t size = 0;
  ASSERT_EQ(sfGetINFOSize(bank, 5, &size), SF_OK);
  EXPECT_EQ(size, 10u);  // "Rich bank" and its zero
}

// --- The real banks

struct RealBank {
  const char *name;
  // The test is skipped when this path does not exist, so a machine without the bank does not
  // fail.
  const char *path;
  // Counts are what the queries walk through; layers and splits include global ones.
  int presets, instrs, samples;
  int layers, splits;
  int layerGens, splitGens;  // generators kept in the zones' lists
  int splitMods;
  int linked;  // samples whose link names a sample
  const char *inam;
  // Counts the terminating zero: "Fluid R3 GM" has 11 characters and a length of 12. The
  // comparison needs it, since a string made from the pointer alone would stop before the zero.
  std::size_t inamLength;
  std::uint32_t smplSize;
  const char *firstPreset;
  std::uint16_t firstBank, firstPresetNum;
  // The first sample in list order; its end, loop points and rate follow.
  const char *firstSample;
  std::uint32_t firstEnd, firstLoopStart, firstLoopEnd, firstRate;
  friend void PrintTo(const RealBank &c, std::ostream *os) { *os << c.name; }
};

class RealBanks : public FileioTest, public testing::WithParamInterface<RealBank> {};

TEST_P(RealBanks, EveryRecordWalksThroughTheQueries) {
  const RealBank &rb = GetParam();
  // The skip returns from the test before anything is opened.
  if (!std::filesystem::exists(rb.path)) GTEST_SKIP() << rb.path << " is not installed";
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(rb.path, &bank), SF_OK);
  // The fixture gets the handle before sfLoadFile, so it still has it if the ASSERT on the next
  // line ends the test.
  banks_.push_back(bank);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  EXPECT_EQ(bank->ifil.major, 2);
  // This is the version after loading. A 2.00 bank would read 2.1 here too, once upgraded, and its
  // added modulators would show up in splitMods.
  EXPECT_EQ(bank->ifil.minor, 1);
  EXPECT_EQ(bank->smplSize, rb.smplSize);
  std::uint32_t size = 0;
  ASSERT_EQ(sfGetINFOSize(bank, 5, &size), SF_OK);
  // Sized from the query, which counts the terminating zero, so inam ends in a zero that takes
  // part in the comparison.
  std::string inam(size, '\0');
  ASSERT_EQ(sfGetINFO(bank, 5, size, inam.data()), SF_OK);
  EXPECT_EQ(inam, std::string(rb.inam, rb.inamLength));

  // A set serves two ends: a sample returned twice would lower the count, and targets found later
  // can be looked up in it.
  std::set<SFSmplHandle> samples;
  SFSmplHandle s = nullptr;
  for (SFErr err = sfSmplGetFirst(bank, &s); err == SF_OK; err = sfSmplGetNext(s, &s)) {
    samples.insert(s);
    std::uint32_t bits = 0;
    EXPECT_EQ(sfGetSmplBitSize(s, &bits), SF_OK);
    EXPECT_EQ(bits, 16u);
  }
  EXPECT_EQ(static_cast<int>(samples.size()), rb.samples);
  int linked = 0;
  for (SFSmplHandle smpl : samples) {
    SFSmplHandle partner = nullptr;
    // Both conditions are needed for a sample to count as linked: the query succeeds and a partner
    // comes back.
    if (sfSmplGetLinkedSmpl(smpl, &partner) == SF_OK && partner != nullptr) {
      EXPECT_EQ(samples.count(partner), 1u) << "a link names a sample of the bank";
      ++linked;
    }
  }
  EXPECT_EQ(linked, rb.linked);
  EXPECT_EQ(name20(bank->smpls->shdr.name), rb.firstSample);
  EXPECT_EQ(bank->smpls->shdr.end, rb.firstEnd);
  EXPECT_EQ(bank->smpls->shdr.loopStart, rb.firstLoopStart);
  EXPECT_EQ(bank->smpls->shdr.loopEnd, rb.firstLoopEnd);
  EXPECT_EQ(bank->smpls->shdr.sampleRate, rb.firstRate);

  int instrCount = 0, splits = 0, splitGens = 0, splitMods = 0;
  std::set<SFInstrHandle> instrs;
  SFInstrHandle in = nullptr;
  for (SFErr err = sfInstrGetFirst(bank, &in); err == SF_OK; err = sfInstrGetNext(in, &in)) {
    // Counted apart from the set, whose size would hide an instrument returned twice.
    ++instrCount;
    instrs.insert(in);
    SFSplitHandle z = nullptr;
    for (SFErr e = sfSplitGetFirst(in, &z); e == SF_OK; e = sfSplitGetNext(z, &z)) {
      ++splits;
      SFSmplHandle target = nullptr;
      // Splits without a sample, such as global ones, pass by without a check.
      if (sfSplitGetSample(z, &target) == SF_OK) {
        EXPECT_EQ(samples.count(target), 1u);
      }
      SFGenRec g;
      for (SFErr ge = sfSplitGetFirstGen(z, &g); ge == SF_OK; ge = sfSplitGetNextGen(z, &g)) {
        // The sample and the key range are kept in the split's own fields. If either stayed in the
        // list, it would be found twice and splitGens would be too high.
        EXPECT_NE(g.oper, kGenSampleId);
        EXPECT_NE(g.oper, kGenKeyRange);
        ++splitGens;
      }
      SFModRec m;
      for (SFErr me = sfSplitGetFirstMod(z, &m); me == SF_OK; me = sfSplitGetNextMod(z, &m)) {
        ++splitMods;
      }
    }
  }
  EXPECT_EQ(instrCount, rb.instrs);
  EXPECT_EQ(splits, rb.splits);
  EXPECT_EQ(splitGens, rb.splitGens);
  EXPECT_EQ(splitMods, rb.splitMods);

  int presets = 0, layers = 0, layerGens = 0;
  SFPresetHandle p = nullptr;
  for (SFErr err = sfPresetGetFirst(bank, &p); err == SF_OK; err = sfPresetGetNext(p, &p)) {
    ++presets;
    SFLayerHandle z = nullptr;
    for (SFErr e = sfLayerGetFirst(p, &z); e == SF_OK; e = sfLayerGetNext(z, &z)) {
      ++layers;
      SFInstrHandle target = nullptr;
      if (sfLayerGetInstrument(z, &target) == SF_OK) {
        EXPECT_EQ(instrs.count(target), 1u);
      }
      SFGenRec g;
      // Layers follow the same rule, so a count of 0, as for TimGM6mb, means that no layer kept a
      // generator beyond its instrument and ranges.
      for (SFErr ge = sfLayerGetFirstGen(z, &g); ge == SF_OK; ge = sfLayerGetNextGen(z, &g)) {
        ++layerGens;
      }
    }
  }
  EXPECT_EQ(presets, rb.presets);
  EXPECT_EQ(layers, rb.layers);
  EXPECT_EQ(layerGens, rb.layerGens);
  char name[20];
  ASSERT_EQ(sfPresetGetName(bank->presets, name), SF_OK);
  EXPECT_EQ(name20(name), rb.firstPreset);
  // The unary plus turns the field into an int value, so the macro gets a copy and not a reference
  // into the record.
  EXPECT_EQ(+bank->presets->phdr.bank, rb.firstBank);
  EXPECT_EQ(+bank->presets->phdr.preset, rb.firstPresetNum);
  std::uint32_t bytes = 0;
  // The exact figure is not fixed; it must be above zero and no larger than the smpl data.
  EXPECT_EQ(sfGetSFBankSize(bank, 16, &bytes), SF_OK);
  EXPECT_GT(bytes, 0u);
  EXPECT_LE(bytes, rb.smplSize);
}

// The values are matched to RealBank's fields by position, and the line breaks do not follow the
// field groups. For TimGM6mb they read 136 presets, 210 instruments, 520 samples, 210 layers, 2063
// splits, then 0 layer and 35103 split generators. Two swapped ints would still compile, so a new
// field must be added at the same place in both entries.
INSTANTIATE_TEST_SUITE_P(Installed, RealBanks,
                         testing::Values(RealBank{"TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                                                  136,        210,
                                                  520,        210,
                                                  2063,       0,
                                                  35103,      455,
                                                  0,          "TimGM6mb1.sf2",
                                                  14,         5764336,
                                                  "Flute TB", 0,
                                                  73,         "FluteG6",
                                                  9320,       3924,
                                                  7954,       22500},
                                         RealBank{
                                             "FluidR3_GM", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                             189,          193,
                                             1418,         1054,
                                             2818,         1481,
                                             16728,        746,
                                             970,          "Fluid R3 GM",
                                             12,           148196112,
                                             "Gun Shot",   0,
                                             127,          "Gun",
                                             15394,        8,
                                             15386,        11025}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
