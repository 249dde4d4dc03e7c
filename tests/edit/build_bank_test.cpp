// The whole road of an edit: a bank built from nothing through the exported interface (ROM
// samples, instruments with a global split and ranged splits, presets in two bank numbers,
// generators and ranges) is saved, loaded again and walked through the exported queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tarvo.h"
#include "test_support.h"

using namespace tarvo::test;

namespace {

// A full name field has no terminating zero, so the length is capped at 20 rather than searched
// for beyond the array.
std::string nameOf(const char name[20]) { return std::string(name, strnlen(name, 20)); }

// strncpy fills the rest with zero bytes and writes no terminator when the text takes all 20. Used
// as a temporary in the calls below, its bytes last only until that statement ends.
struct Name20 {
  char bytes[20] = {};
  explicit Name20(const char *text) { std::strncpy(bytes, text, sizeof bytes); }
};

SFGenRec gen(uint16_t oper, int16_t amount) {
  SFGenRec g{};
  g.oper = oper;
  g.amount.shAmount = amount;
  return g;
}

SFGenRec range(uint8_t lo, uint8_t hi) {
  SFGenRec g{};
  g.amount.range.lo = lo;
  g.amount.range.hi = hi;
  return g;
}

// An error becomes "?", which the expected text does not contain, so a failing query shows up as a
// mismatch instead of being skipped.
template <class GetRange>
std::string rangeText(GetRange get, SFZone *zone) {
  SFGenRec r{};
  if (get(zone, &r) != SF_OK) return "?";
  return std::to_string(r.amount.range.lo) + "-" + std::to_string(r.amount.range.hi);
}

// The next call gets the zone but no position, so the place in the walk is kept with the zone and
// calling first starts it over. Any code other than SF_OK ends the loop.
template <class First, class Next>
std::string gensText(First first, Next next, SFZone *zone) {
  std::string s;
  SFGenRec g{};
  for (SFErr err = first(zone, &g); err == SF_OK; err = next(zone, &g)) {
    s += " " + std::to_string(g.oper) + "=" + std::to_string(g.amount.shAmount);
  }
  return s;
}

// Everything the queries tell about the bank, in list order.
std::string describe(SFBankHandle bank) {
  std::string s;
  SFPresetHandle p = nullptr;
  // The current handle goes in by value while the same variable receives the next one. An error
  // ends the loop just as the end of the list does; the missing lines then fail the comparison.
  for (SFErr err = sfPresetGetFirst(bank, &p); err == SF_OK; err = sfPresetGetNext(p, &p)) {
    char name[20];
    uint16_t bankNum = 0;
    uint16_t presetNum = 0;
    EXPECT_EQ(sfPresetGetName(p, name), SF_OK);
    EXPECT_EQ(sfPresetGetBankID(p, &bankNum), SF_OK);
    EXPECT_EQ(sfPresetGetPresetID(p, &presetNum), SF_OK);
    // The name has to go into the text here, since the layer loop reuses the same 20 bytes for
    // instrument names.
    s += "preset " + nameOf(name) + " " + std::to_string(bankNum) + ":" +
         std::to_string(presetNum) + "\n";
    SFLayerHandle l = nullptr;
    for (SFErr e = sfLayerGetFirst(p, &l); e == SF_OK; e = sfLayerGetNext(l, &l)) {
      SFInstrHandle instr = nullptr;
      // This text stays unless an instrument is found, so a layer whose query fails is printed as
      // global; splits are treated alike below.
      std::string target = "global";
      if (sfLayerGetInstrument(l, &instr) == SF_OK) {
        EXPECT_EQ(sfInstrGetName(instr, name), SF_OK);
        target = nameOf(name);
      }
      s += "  layer " + target + " keys " + rangeText(sfLayerGetKeyRange, l) + " vels " +
           rangeText(sfLayerGetVelRange, l) + " gens" +
           gensText(sfLayerGetFirstGen, sfLayerGetNextGen, l) + "\n";
    }
  }
  SFInstrHandle i = nullptr;
  for (SFErr err = sfInstrGetFirst(bank, &i); err == SF_OK; err = sfInstrGetNext(i, &i)) {
    char name[20];
    EXPECT_EQ(sfInstrGetName(i, name), SF_OK);
    s += "instrument " + nameOf(name) + "\n";
    SFSplitHandle z = nullptr;
    for (SFErr e = sfSplitGetFirst(i, &z); e == SF_OK; e = sfSplitGetNext(z, &z)) {
      SFSmplHandle sample = nullptr;
      std::string target = "global";
      if (sfSplitGetSample(z, &sample) == SF_OK) {
        EXPECT_EQ(sfSmplGetData(sample, 1, sizeof name, name), SF_OK);
        target = nameOf(name);
      }
      s += "  split " + target + " keys " + rangeText(sfSplitGetKeyRange, z) + " vels " +
           rangeText(sfSplitGetVelRange, z) + " gens" +
           gensText(sfSplitGetFirstGen, sfSplitGetNextGen, z) + "\n";
    }
  }
  SFSmplHandle sm = nullptr;
  for (SFErr err = sfSmplGetFirst(bank, &sm); err == SF_OK; err = sfSmplGetNext(sm, &sm)) {
    char name[20];
    uint32_t start = 0;
    uint32_t end = 0;
    uint16_t type = 0;
    EXPECT_EQ(sfSmplGetData(sm, 1, sizeof name, name), SF_OK);
    EXPECT_EQ(sfSmplGetData(sm, 2, sizeof start, &start), SF_OK);
    EXPECT_EQ(sfSmplGetData(sm, 3, sizeof end, &end), SF_OK);
    EXPECT_EQ(sfSmplGetData(sm, 10, sizeof type, &type), SF_OK);
    char typeText[8];
    // Four hex digits are the most a 16-bit value needs, so eight bytes hold it with its
    // terminator; 0x8001 prints as "8001".
    std::snprintf(typeText, sizeof typeText, "%04x", unsigned{type});
    s += "sample " + nameOf(name) + " " + std::to_string(start) + "-" + std::to_string(end) +
         " type " + typeText + "\n";
  }
  return s;
}

// What the bank below holds: lists newest first, zones in the order they were made (global
// zones first), generators newest first.
const char kExpected[] =
    "preset Grand B 1:0\n"
    "  layer global keys 0-127 vels 0-127 gens 48=10\n"
    "  layer Lead keys 0-127 vels 0-127 gens\n"
    "preset Warm Pad 1:5\n"
    "  layer Pad keys 20-100 vels 0-127 gens\n"
    "  layer Lead keys 0-127 vels 64-127 gens 17=-250 8=7000\n"
    "preset Grand 0:0\n"
    "  layer global keys 0-127 vels 0-127 gens 48=10\n"
    "  layer Lead keys 0-127 vels 0-127 gens\n"
    "instrument Pad\n"
    "  split Saw keys 0-127 vels 0-100 gens 34=-1200\n"
    "instrument Lead\n"
    "  split global keys 0-127 vels 0-127 gens 48=200 8=9000\n"
    "  split Sine keys 0-40 vels 0-127 gens 58=48\n"
    "  split Saw keys 41-80 vels 0-127 gens 51=-12\n"
    "  split Square keys 81-127 vels 0-127 gens 58=84 51=12\n"
    "sample Square 500-600 type 8001\n"
    "sample Saw 300-400 type 8001\n"
    "sample Sine 100-200 type 8001\n";

// The record comes by value so that a temporary from gen or range has an address to pass.
// ASSERT_EQ returns from this helper alone: after a failed set the test runs on.
void set(SFErr (*op)(SFZone *, const SFGenRec *), SFZone *zone, SFGenRec rec) {
  ASSERT_EQ(op(zone, &rec), SF_OK);
}

// The same description is compared before saving and after loading, so a wrong edit fails at the
// first comparison, while a loss in the file fails only at the second.
TEST(BuildBank, EverythingSetSurvivesSaveAndLoad) {
  TempDir dir;
  const std::string path = dir.file("built.sf2");
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);

  SFSmplHandle sine = nullptr, saw = nullptr, square = nullptr;
  ASSERT_EQ(sfSmplNewROM(bank, Name20("Sine").bytes, 100, 110, 190, 200, &sine), SF_OK);
  ASSERT_EQ(sfSmplNewROM(bank, Name20("Saw").bytes, 300, 310, 390, 400, &saw), SF_OK);
  ASSERT_EQ(sfSmplNewROM(bank, Name20("Square").bytes, 500, 510, 590, 600, &square), SF_OK);

  SFInstrHandle lead = nullptr;
  // An instrument made with a sample already has a split for it, which is why the Sine split is
  // fetched below and not created.
  ASSERT_EQ(sfInstrNew(bank, Name20("Lead").bytes, sine, &lead), SF_OK);
  SFSplitHandle split = nullptr;
  ASSERT_EQ(sfSplitGetFirst(lead, &split), SF_OK);
  set(sfSplitSetKeyRange, split, range(0, 40));
  set(sfSplitSetGen, split, gen(58, 48));
  // From here split refers to the new zone, so everything for the Sine split has to be set before
  // this call.
  ASSERT_EQ(sfSplitNew(lead, saw, &split), SF_OK);
  set(sfSplitSetKeyRange, split, range(41, 80));
  set(sfSplitSetGen, split, gen(51, -12));
  ASSERT_EQ(sfSplitNew(lead, square, &split), SF_OK);
  set(sfSplitSetKeyRange, split, range(81, 127));
  set(sfSplitSetGen, split, gen(51, 12));
  set(sfSplitSetGen, split, gen(58, 84));
  // Made last, yet listed first: the global zone goes ahead of the ranged ones. Operator 8 is set
  // before 48 and so prints after it, as "48=200 8=9000".
  ASSERT_EQ(sfSplitNewGlobal(lead, &split), SF_OK);
  set(sfSplitSetGen, split, gen(8, 9000));
  set(sfSplitSetGen, split, gen(48, 200));

  SFInstrHandle pad = nullptr;
  ASSERT_EQ(sfInstrNew(bank, Name20("Pad").bytes, saw, &pad), SF_OK);
  ASSERT_EQ(sfSplitGetFirst(pad, &split), SF_OK);
  set(sfSplitSetVelRange, split, range(0, 100));
  set(sfSplitSetGen, split, gen(34, -1200));

  SFPresetHandle grand = nullptr;
  ASSERT_EQ(sfPresetNew(bank, Name20("Grand").bytes, 0, 0, lead, &grand), SF_OK);
  SFLayerHandle layer = nullptr;
  ASSERT_EQ(sfLayerNewGlobal(grand, &layer), SF_OK);
  set(sfLayerSetGen, layer, gen(48, 10));
  SFPresetHandle warm = nullptr;
  ASSERT_EQ(sfPresetNew(bank, Name20("Warm Pad").bytes, 1, 5, pad, &warm), SF_OK);
  ASSERT_EQ(sfLayerGetFirst(warm, &layer), SF_OK);
  set(sfLayerSetKeyRange, layer, range(20, 100));
  ASSERT_EQ(sfLayerNew(warm, lead, &layer), SF_OK);
  set(sfLayerSetVelRange, layer, range(64, 127));
  set(sfLayerSetGen, layer, gen(8, 7000));
  set(sfLayerSetGen, layer, gen(17, -250));
  SFPresetHandle copy = nullptr;
  // The copy comes after the global layer got its generator, so "Grand B" shows 48=10 as well.
  // Being the newest preset, it heads the list.
  ASSERT_EQ(sfPresetCopy(bank, grand, 1, 0, Name20("Grand B").bytes, &copy), SF_OK);

  EXPECT_EQ(describe(bank), kExpected);
  ASSERT_EQ(sfSaveAsToOrg(bank, path.c_str(), 0, SF_SAVE_VERSION_201), SF_OK);
  // The built bank is released before the file is opened, so the second description has to come
  // from what was saved.
  ASSERT_EQ(sfRelease(bank), SF_OK);

  SFBankHandle loaded = nullptr;
  ASSERT_EQ(sfOpen(path.c_str(), &loaded), SF_OK);
  ASSERT_EQ(sfLoadFile(loaded), SF_OK);
  EXPECT_EQ(describe(loaded), kExpected);
  uint16_t banks = 0;
  EXPECT_EQ(sfBankIDCount(loaded, &banks), SF_OK);
  // Three presets share two bank numbers: 0 for Grand, 1 for both Warm Pad and Grand B.
  EXPECT_EQ(banks, 2);
  EXPECT_EQ(sfRelease(loaded), SF_OK);
}

}  // namespace
