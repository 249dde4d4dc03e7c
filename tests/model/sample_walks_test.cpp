// The instrument and preset sample walks and their process-wide positions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "tarvo.h"

using namespace tarvo;
using tarvo::test::BankFixture;
using tarvo::test::kGlobal;
using tarvo::test::nameText;

namespace {

// Builds instruments from short descriptions: each character is one split, a letter plays the
// sample of that name (one sample per letter, shared by all instruments), 'g' is a global split.
class LetterBank {
 public:
  // Splits are appended in string order, so "gAB" gives a global split, then A, then B. An empty
  // string gives an instrument without splits.
  SFInstr *instrument(const std::string &splits) {
    SFInstr *instr = f_.instrument("I" + splits);
    for (char c : splits) f_.split(instr, c == 'g' ? kGlobal : sample(c));
    return instr;
  }
  // Makes a sample the first time its letter is asked for and returns the same record afterwards.
  // That is what makes the second A in "ABAC" a repeat and lets two instruments share a sample.
  SFSmpl *sample(char letter) {
    auto it = samples_.find(letter);
    if (it != samples_.end()) return it->second;
    return samples_[letter] = f_.sample(std::string(1, letter));
  }
  BankFixture &fixture() { return f_; }

 private:
  BankFixture f_;
  // Finds the records made through f_ by letter; nothing here frees them.
  std::map<char, SFSmpl *> samples_;
};

// What a walk yields: the sample names in order, then the code that ended it.
struct Walk {
  std::string samples;
  SFErr end;
};

// Drives one walk: first(&s) starts it and next(&s) continues it while the result is SF_OK, with
// the names joined as they come. Sample names are one letter here, so "ABC" shows order and
// repeats at once.
template <class First, class Next>
Walk runWalk(First first, Next next) {
  Walk walk{"", SF_OK};
  SFSmplHandle s = reinterpret_cast<SFSmplHandle>(0x10);
  SFErr err = first(&s);
  // The limit of 100 steps stops a walk that does not end. Such a walk leaves end at SF_OK, which
  // no table row expects.
  for (int step = 0; err == SF_OK && step < 100; ++step) {
    walk.samples += nameText(s->shdr.name);
    // The dummy is put back before each step, so a call that returns an end code without writing s
    // is noticed below.
    s = reinterpret_cast<SFSmplHandle>(0x10);
    err = next(&s);
  }
  EXPECT_EQ(s, nullptr) << "the step that ended the walk must clear its out sample";
  walk.end = err;
  return walk;
}

Walk instrWalk(SFBank *bank, SFInstr *instr) {
  return runWalk([&](SFSmplHandle *s) { return sfInstrGetSmplFirst(bank, instr, s); },
                 [&](SFSmplHandle *s) { return sfInstrGetSmplNext(bank, instr, s); });
}

Walk presetWalk(SFBank *bank, SFPreset *preset) {
  return runWalk([&](SFSmplHandle *s) { return sfPresetGetSmplFirst(bank, preset, s); },
                 [&](SFSmplHandle *s) { return sfPresetGetSmplNext(bank, preset, s); });
}

struct InstrWalkCase {
  const char *name;
  const char *splits;
  const char *expected;
  SFErr end;
  friend void PrintTo(const InstrWalkCase &c, std::ostream *os) { *os << c.name; }
};

class InstrSampleWalk : public ::testing::TestWithParam<InstrWalkCase> {};

TEST_P(InstrSampleWalk, YieldsEachSampleOnceInSplitOrder) {
  const InstrWalkCase &c = GetParam();
  LetterBank b;
  SFInstr *instr = b.instrument(c.splits);
  const Walk walk = instrWalk(b.fixture().bank(), instr);
  EXPECT_EQ(walk.samples, c.expected);
  EXPECT_EQ(walk.end, c.end);
}

// One global split is passed over, but the split after it has to play a sample. In "AggB" the walk
// yields A, passes the first g, meets the second and ends with SF_ERR_SMPL_NOT_FOUND before B.
// Repeats are passed over as well: in "ABCBA" the step after C skips B and A and reports
// SF_ERR_SPLIT_END. No splits at all is a different error from a lone global split.
INSTANTIATE_TEST_SUITE_P(
    Table, InstrSampleWalk,
    ::testing::Values(InstrWalkCase{"RepeatedSampleOnce", "ABAC", "ABC", SF_ERR_SPLIT_END},
                      InstrWalkCase{"OneSplit", "A", "A", SF_ERR_SPLIT_END},
                      InstrWalkCase{"SameSampleTwice", "AA", "A", SF_ERR_SPLIT_END},
                      InstrWalkCase{"RepeatAtTheEnd", "ABCBA", "ABC", SF_ERR_SPLIT_END},
                      InstrWalkCase{"NoSplits", "", "", SF_ERR_SPLIT_NOT_FOUND},
                      InstrWalkCase{"OnlyGlobalSplit", "g", "", SF_ERR_SPLIT_END},
                      InstrWalkCase{"GlobalFirst", "gAB", "AB", SF_ERR_SPLIT_END},
                      InstrWalkCase{"TwoGlobalsFirst", "ggA", "", SF_ERR_SMPL_NOT_FOUND},
                      InstrWalkCase{"GlobalInTheMiddleIsSkipped", "AgB", "AB", SF_ERR_SPLIT_END},
                      InstrWalkCase{"GlobalAtTheEnd", "ABg", "AB", SF_ERR_SPLIT_END},
                      InstrWalkCase{"TwoGlobalsInTheMiddle", "AggB", "A", SF_ERR_SMPL_NOT_FOUND}),
    [](const auto &info) { return std::string(info.param.name); });

struct PresetWalkCase {
  const char *name;
  std::vector<std::string> instrs;  // split descriptions, as LetterBank reads them
  const char *layers;  // per layer: a digit picks an instrument from `instrs`, 'g' is global
  const char *expected;
  SFErr end;
  friend void PrintTo(const PresetWalkCase &c, std::ostream *os) { *os << c.name; }
};

class PresetSampleWalk : public ::testing::TestWithParam<PresetWalkCase> {};

TEST_P(PresetSampleWalk, YieldsEachSampleOnceInLayerThenSplitOrder) {
  const PresetWalkCase &c = GetParam();
  LetterBank b;
  std::vector<SFInstr *> instrs;
  for (const std::string &splits : c.instrs) instrs.push_back(b.instrument(splits));
  SFPreset *preset = b.fixture().preset("P", 0, 0);
  // Each character becomes one layer: '2' - '0' = 2 picks the third instrument. at() throws for a
  // digit beyond instrs, so a wrong table row fails instead of reading past the vector.
  for (const char *l = c.layers; *l != '\0'; ++l)
    b.fixture().layer(preset, *l == 'g' ? kGlobal : instrs.at(*l - '0'));
  const Walk walk = presetWalk(b.fixture().bank(), preset);
  EXPECT_EQ(walk.samples, c.expected);
  EXPECT_EQ(walk.end, c.end);
}

// What happens depends on where an instrument gives out. If it cannot yield its very first sample,
// the preset walk ends with that code, as {"A", "ggB"} does after A. Once it has yielded one, the
// walk moves to the next layer instead: "AggB" yields A, and C follows from the second layer.
// Repeats are dropped within and across layers: "ABA" and "CA" give A, B, C.
INSTANTIATE_TEST_SUITE_P(
    Table, PresetSampleWalk,
    ::testing::Values(
        PresetWalkCase{"SharedSampleOnce", {"AB", "BC"}, "01", "ABC", SF_ERR_LAYER_END},
        PresetWalkCase{"SameInstrumentTwiceAddsNothing", {"AB"}, "00", "AB", SF_ERR_LAYER_END},
        PresetWalkCase{"LaterLayerRepeatsAll", {"AB", "BA"}, "01", "AB", SF_ERR_LAYER_END},
        PresetWalkCase{"RepeatsWithinAndAcross", {"ABA", "CA"}, "01", "ABC", SF_ERR_LAYER_END},
        PresetWalkCase{"ThreeLayers", {"A", "B", "AC"}, "012", "ABC", SF_ERR_LAYER_END},
        PresetWalkCase{"GlobalSplits", {"gAB", "gBC"}, "01", "ABC", SF_ERR_LAYER_END},
        PresetWalkCase{"GlobalLayerFirst", {"AB", "BC"}, "g01", "ABC", SF_ERR_LAYER_END},
        PresetWalkCase{"GlobalLayerInTheMiddle", {"A", "B"}, "0g1", "AB", SF_ERR_LAYER_END},
        PresetWalkCase{"GlobalLayerAtTheEnd", {"A"}, "0g", "A", SF_ERR_LAYER_END},
        PresetWalkCase{"NoLayers", {}, "", "", SF_ERR_LAYER_NOT_FOUND},
        PresetWalkCase{"OnlyGlobalLayer", {}, "g", "", SF_ERR_LAYER_END},
        PresetWalkCase{"TwoGlobalLayersFirst", {"A"}, "gg0", "", SF_ERR_INSTR_NOT_FOUND},
        PresetWalkCase{
            "TwoGlobalLayersInTheMiddle", {"A", "B"}, "0gg1", "A", SF_ERR_INSTR_NOT_FOUND},
        PresetWalkCase{"FirstInstrumentWithoutSplits", {"", "A"}, "01", "", SF_ERR_SPLIT_NOT_FOUND},
        // An instrument without splits ends the walk, although a later layer has samples.
        PresetWalkCase{"InstrumentWithoutSplitsStopsTheWalk",
                       {"A", "", "B"},
                       "012",
                       "A",
                       SF_ERR_SPLIT_NOT_FOUND},
        PresetWalkCase{"InstrumentWithOnlyAGlobalSplitStopsTheWalk",
                       {"A", "g", "B"},
                       "012",
                       "A",
                       SF_ERR_SPLIT_END},
        PresetWalkCase{"InstrumentWithTwoGlobalSplitsStopsTheWalk",
                       {"A", "ggB"},
                       "01",
                       "A",
                       SF_ERR_SMPL_NOT_FOUND},
        // Inside an instrument, a second global split only ends that instrument's part.
        PresetWalkCase{"TwoGlobalSplitsInsideOnlyEndThatInstrument",
                       {"AggB", "C"},
                       "01",
                       "AC",
                       SF_ERR_LAYER_END}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SampleWalks, NextAfterTheEndKeepsReportingTheEnd) {
  LetterBank b;
  SFBank *bank = b.fixture().bank();
  SFInstr *x = b.instrument("AB");
  SFPreset *p = b.fixture().preset("P", 0, 0, {x});
  // The walk must have run to its end first. The Next call below then finds no position left and
  // gives the end code and null again, not the first sample.
  ASSERT_EQ(instrWalk(bank, x).end, SF_ERR_SPLIT_END);
  SFSmplHandle s = reinterpret_cast<SFSmplHandle>(0x10);
  EXPECT_EQ(sfInstrGetSmplNext(bank, x, &s), SF_ERR_SPLIT_END);
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(presetWalk(bank, p).end, SF_ERR_LAYER_END);
  s = reinterpret_cast<SFSmplHandle>(0x10);
  EXPECT_EQ(sfPresetGetSmplNext(bank, p, &s), SF_ERR_LAYER_END);
  EXPECT_EQ(s, nullptr);
}

TEST(SampleWalks, NextAfterAFailedFirstReportsTheEnd) {
  LetterBank b;
  SFBank *bank = b.fixture().bank();
  SFInstr *empty = b.instrument("");
  SFInstr *onlyGlobal = b.instrument("g");
  SFSmplHandle s = nullptr;
  // A failed First leaves no position behind. Next then gives the plain end code, also where First
  // gave SF_ERR_SPLIT_NOT_FOUND.
  ASSERT_EQ(sfInstrGetSmplFirst(bank, onlyGlobal, &s), SF_ERR_SPLIT_END);
  EXPECT_EQ(sfInstrGetSmplNext(bank, onlyGlobal, &s), SF_ERR_SPLIT_END);
  ASSERT_EQ(sfInstrGetSmplFirst(bank, empty, &s), SF_ERR_SPLIT_NOT_FOUND);
  EXPECT_EQ(sfInstrGetSmplNext(bank, empty, &s), SF_ERR_SPLIT_END);

  // First passes over the global layer and enters the instrument without splits, which gives the
  // split error; the Next after it reports the end of the layers.
  SFPreset *p = b.fixture().preset("P", 0, 0, {kGlobal, empty});
  ASSERT_EQ(sfPresetGetSmplFirst(bank, p, &s), SF_ERR_SPLIT_NOT_FOUND);
  s = reinterpret_cast<SFSmplHandle>(0x10);
  EXPECT_EQ(sfPresetGetSmplNext(bank, p, &s), SF_ERR_LAYER_END);
  EXPECT_EQ(s, nullptr);
}

TEST(SampleWalks, StartingAWalkDiscardsTheOldOneAcrossBanks) {
  LetterBank one, two;
  SFInstr *x = one.instrument("AB");
  SFInstr *y = two.instrument("CD");
  SFSmplHandle s = nullptr;
  ASSERT_EQ(sfInstrGetSmplFirst(one.fixture().bank(), x, &s), SF_OK);
  EXPECT_EQ(nameText(s->shdr.name), "A");
  // The position is the engine's, not the bank's: a walk in another bank replaces it.
  EXPECT_EQ(instrWalk(two.fixture().bank(), y).samples, "CD");
  // The walk over C and D has run to its end, so asking for the second sample of x gives the end
  // code, not B.
  EXPECT_EQ(sfInstrGetSmplNext(one.fixture().bank(), x, &s), SF_ERR_SPLIT_END);
  EXPECT_EQ(s, nullptr);
}

TEST(SampleWalks, InstrumentWalkDuringAPresetWalkDisturbsIt) {
  LetterBank b;
  SFBank *bank = b.fixture().bank();
  SFInstr *x = b.instrument("AB");
  SFInstr *y = b.instrument("CD");
  // The preset has a single layer with A and B. After the instrument walk has moved the cursor to
  // C in Y, the preset walk returns D, then finds Y's splits used up and no further layer. B is
  // not returned.
  SFPreset *p = b.fixture().preset("P", 0, 0, {x});
  SFSmplHandle s = nullptr;
  ASSERT_EQ(sfPresetGetSmplFirst(bank, p, &s), SF_OK);
  EXPECT_EQ(nameText(s->shdr.name), "A");
  ASSERT_EQ(sfInstrGetSmplFirst(bank, y, &s), SF_OK);
  EXPECT_EQ(nameText(s->shdr.name), "C");
  // The preset walk shares the instrument walk's cursor, which now stands in Y.
  ASSERT_EQ(sfPresetGetSmplNext(bank, p, &s), SF_OK);
  EXPECT_EQ(nameText(s->shdr.name), "D");
  EXPECT_EQ(sfPresetGetSmplNext(bank, p, &s), SF_ERR_LAYER_END);
}

TEST(SampleWalks, PresetWalkKeepsItsPlaceWhileCheckingEarlierLayers) {
  // Each step walks the earlier layers' instruments with the same cursor; the walk must still
  // resume inside the current instrument where it left off.
  LetterBank b;
  SFBank *bank = b.fixture().bank();
  SFInstr *x = b.instrument("ABC");
  // New and repeated samples alternate: D, E and F are new, A and B were already played by x.
  // Losing the place after a check would repeat or drop a letter in "ABCDEF".
  SFInstr *y = b.instrument("DAEBF");
  SFPreset *p = b.fixture().preset("P", 0, 0, {x, y});
  EXPECT_EQ(presetWalk(bank, p).samples, "ABCDEF");
  // The instrument walk that the preset walk drove ended with it.
  SFSmplHandle s = nullptr;
  EXPECT_EQ(sfInstrGetSmplNext(bank, y, &s), SF_ERR_SPLIT_END);
}

}  // namespace
