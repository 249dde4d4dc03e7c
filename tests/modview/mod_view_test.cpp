// The merged modulator views: a table of small banks with the entries each view must yield, the
// process-wide state shared by the enumerations of one kind, and bad input from a host.
#include <functional>

#include "modview_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

using Texts = std::vector<std::string>;

// What a case views: the global zone (or null) and the selected zones, made in the fixture.
struct Scene {
  SFZone *global = nullptr;
  std::vector<SFZone *> zones;
};

struct ViewCase {
  const char *name;
  bool layers;
  std::function<Scene(BankFixture &)> build;
  Texts expected;
  friend void PrintTo(const ViewCase &c, std::ostream *os) { *os << c.name; }
};

// An instrument with a global split and `n` splits, or a preset with a global layer and `n`
// layers; `withGlobal` false leaves the global zone out of the scene.
Scene splits(BankFixture &f, int n, bool withGlobal = false) {
  SFInstr *instr = f.instrument("I");
  Scene s;
  if (withGlobal) s.global = f.globalZone(instr);
  for (int i = 0; i < n; ++i) s.zones.push_back(f.split(instr, f.sample("S" + std::to_string(i))));
  return s;
}
Scene layers(BankFixture &f, int n, bool withGlobal = false) {
  SFInstr *instr = f.instrument("I");
  SFPreset *preset = f.preset("P", 0, 0);
  Scene s;
  if (withGlobal) s.global = f.globalZone(preset);
  for (int i = 0; i < n; ++i) s.zones.push_back(f.layer(preset, instr));
  return s;
}

const ViewCase kCases[] = {
    {"NoModulatorsGivesTheTenDefaultsThen702", false, [](BankFixture &f) { return splits(f, 1); },
     defaultsExcept({}) + Texts{"end 702"}},
    {"OverriddenWithAmountZeroIsGoneAndHidden", false,
     [](BankFixture &f) {
       Scene s = splits(f, 1);
       f.mod(s.zones[0], 0x0587, 48, 0);
       return s;
     },
     defaultsExcept({4}) + Texts{"end 703"}},
    {"ExactOverrideShowsTheZoneAmount", false,
     [](BankFixture &f) {
       Scene s = splits(f, 1);
       f.mod(s.zones[0], 0x0502, 48, 500);
       return s;
     },
     defaultsExcept({0}) + Texts{"2:0502>48=500", "end 703"}},
    {"LooseAmountSourceOverridesAtInstrumentLevel", false,
     [](BankFixture &f) {
       Scene s = splits(f, 1);
       f.mod(s.zones[0], 0x000D, 6, 30, 0x0100);
       return s;
     },
     defaultsExcept({2}) + Texts{"2:000D>6=30/0100", "end 703"}},
    {"LooseSourceOverridesAGlobalModulator", false,
     [](BankFixture &f) {
       Scene s = splits(f, 1, true);
       f.mod(s.global, 0x0000, 21, 40);
       f.mod(s.zones[0], 0x0300, 21, 10);
       return s;
     },
     defaultsExcept({}) + Texts{"2:0300>21=10", "end 703"}},
    {"PresetLevelMatchesExactlyOnly", true,
     [](BankFixture &f) {
       Scene s = layers(f, 1, true);
       f.mod(s.global, 0x0000, 21, 40);
       f.mod(s.zones[0], 0x0300, 21, 10);
       return s;
     },
     Texts{"1:0000>21=40", "2:0300>21=10", "end 703"}},
    {"GlobalPhaseSkipsOverriddenAndHidden", false,
     [](BankFixture &f) {
       Scene s = splits(f, 1, true);
       f.mod(s.global, 0x0081, 6, 80);  // overrides entry 3 and is overridden by the zone
       f.mod(s.global, 0x0082, 7, 0);   // hidden
       f.mod(s.global, 0x0083, 9, 15);
       f.mod(s.zones[0], 0x0081, 6, 20);
       return s;
     },
     defaultsExcept({3}) + Texts{"1:0083>9=15", "2:0081>6=20", "end 703"}},
    {"GlobalZoneAloneEndsWith703", false,
     [](BankFixture &f) {
       Scene s = splits(f, 0, true);
       f.mod(s.global, 0x0083, 9, 15);
       return s;
     },
     defaultsExcept({}) + Texts{"1:0083>9=15", "end 703"}},
    {"LayerGlobalZoneAloneWithNothingIs702", true,
     [](BankFixture &f) { return layers(f, 0, true); }, Texts{"end 702"}},
    {"LayerWithNoModulatorsIs702", true, [](BankFixture &f) { return layers(f, 2); },
     Texts{"end 702"}},
    {"TwoZonesAverage", false,
     [](BankFixture &f) {
       Scene s = splits(f, 2);
       f.mod(s.zones[0], 0x0081, 6, 100);
       f.mod(s.zones[1], 0x0081, 6, -300);
       return s;
     },
     defaultsExcept({3}) + Texts{"2:0081>6=-100", "end 703"}},
    {"FirstZoneAmountZeroHides", true,
     [](BankFixture &f) {
       Scene s = layers(f, 2);
       f.mod(s.zones[0], 0x0081, 6, 0);
       f.mod(s.zones[1], 0x0081, 6, 100);
       return s;
     },
     Texts{"end 702"}},
    {"AmountsCancellingOutShowZero", true,
     [](BankFixture &f) {
       Scene s = layers(f, 2);
       f.mod(s.zones[0], 0x0081, 6, 100);
       f.mod(s.zones[1], 0x0081, 6, -100);
       return s;
     },
     Texts{"2:0081>6=0", "end 703"}},
    {"AverageCountsZonesWithAmountZeroAndTruncates", true,
     [](BankFixture &f) {
       Scene s = layers(f, 3);
       f.mod(s.zones[0], 0x0081, 6, -100);
       f.mod(s.zones[1], 0x0081, 6, 0);
       f.mod(s.zones[2], 0x0081, 6, -201);
       f.mod(s.zones[0], 0x0082, 6, 1);
       f.mod(s.zones[1], 0x0082, 6, 1);
       f.mod(s.zones[2], 0x0082, 6, 0);
       return s;
     },
     Texts{"2:0081>6=-100", "2:0082>6=0", "end 703"}},
    {"SumDoesNotWrapAtSixteenBits", true,
     [](BankFixture &f) {
       Scene s = layers(f, 2);
       f.mod(s.zones[0], 0x0081, 6, 30000);
       f.mod(s.zones[1], 0x0081, 6, 30000);
       return s;
     },
     Texts{"2:0081>6=30000", "end 703"}},
    {"ZoneLackingTheModulatorHidesIt", true,
     [](BankFixture &f) {
       Scene s = layers(f, 3);
       for (SFZone *z : s.zones) f.mod(z, 0x0081, 6, 10);
       f.mod(s.zones[0], 0x0082, 6, 10);
       f.mod(s.zones[1], 0x0082, 6, 10);
       return s;
     },
     Texts{"2:0081>6=10", "end 703"}},
    {"PlaceholderSharedWithAmountZeroIsShown", true,
     [](BankFixture &f) {
       Scene s = layers(f, 2);
       f.mod(s.zones[0], 0, 42, 0);
       f.mod(s.zones[1], 0, 42, 0);
       f.mod(s.zones[0], 2, 42, 0);  // destination 42 but not the placeholder: nothing to share
       f.mod(s.zones[1], 2, 42, 0);
       return s;
     },
     Texts{"2:0000>42=0", "end 703"}},
    {"SingleZoneShowsDestination42WithAmountZero", true,
     [](BankFixture &f) {
       Scene s = layers(f, 1);
       f.mod(s.zones[0], 2, 42, 0);
       f.mod(s.zones[0], 2, 43, 0);
       return s;
     },
     Texts{"2:0002>42=0", "end 703"}},
    {"GlobalModulatorHeldByASelectedZoneIsNotKindOne", true,
     [](BankFixture &f) {
       Scene s = layers(f, 2, true);
       f.mod(s.global, 0x0081, 6, 5);
       f.mod(s.global, 0x0082, 6, 5);
       f.mod(s.zones[1], 0x0081, 6, 7);
       return s;
     },
     Texts{"1:0082>6=5", "end 702"}},
    {"NullSelectedZoneHoldsNothing", false,
     [](BankFixture &f) {
       Scene s = splits(f, 1);
       f.mod(s.zones[0], 0x0083, 9, 15);
       s.zones.push_back(nullptr);
       return s;
     },
     defaultsExcept({}) + Texts{"end 703"}},
    {"NullFirstZoneEndsThePhase", false,
     [](BankFixture &) {
       Scene s;
       s.zones.push_back(nullptr);
       return s;
     },
     defaultsExcept({}) + Texts{"end 702"}},
    // Left open by the format: the global zone among the selected zones, or a zone given twice.
    // The walk of a zone is not disturbed by the searches made in the same zone.
    {"GlobalZoneAlsoSelected", true,
     [](BankFixture &f) {
       Scene s = layers(f, 0, true);
       f.mod(s.global, 0x0081, 6, 5);
       f.mod(s.global, 0x0082, 6, 5);
       s.zones.push_back(s.global);
       return s;
     },
     Texts{"2:0081>6=5", "2:0082>6=5", "end 703"}},
    {"ZoneGivenTwiceWithLooselyMatchingModulators", false,
     [](BankFixture &f) {
       Scene s = splits(f, 1);
       f.mod(s.zones[0], 0x0000, 21, 4);
       f.mod(s.zones[0], 0x0100, 21, 8);
       s.zones.push_back(s.zones[0]);
       return s;
     },
     defaultsExcept({}) + Texts{"2:0000>21=4", "2:0100>21=6", "end 703"}},
};

class ModView : public testing::TestWithParam<ViewCase> {};

TEST_P(ModView, YieldsTheEntriesInPhaseOrder) {
  const ViewCase &c = GetParam();
  BankFixture f;
  const Scene s = c.build(f);
  EXPECT_EQ(runView(c.layers ? kLayerView : kSplitView, s.global, s.zones), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModView, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ViewCase> &info) {
                           return std::string(info.param.name);
                         });

TEST(ModViewState, AFirstCallOfTheSameKindRestartsTheOneState) {
  BankFixture f;
  Scene a = splits(f, 1);
  SFInstr *other = f.instrument("J");
  SFZone *b = f.split(other, f.sample("T"));
  f.mod(b, 0x0502, 48, 1);
  f.mod(b, 0x0102, 8, 1, 0x0D02);
  f.mod(b, 0x000D, 6, 1);
  f.mod(b, 0x0081, 6, 1);
  f.mod(b, 0x0587, 48, 1);  // b overrides entries 0 to 4

  SFModRec rec{};
  std::uint32_t kind = 0;
  SFModViewHandle stateA = nullptr;
  ASSERT_EQ(sfSplitGetFirstModEx(nullptr, a.zones.data(), 1, &rec, &kind, &stateA), SF_OK);
  ASSERT_EQ(sfSplitGetNextModEx(nullptr, a.zones.data(), 1, &rec, &kind, stateA), SF_OK);
  EXPECT_EQ(entryText(rec, kind), "0:0102>8=-2400/0D02");

  // A layer view does not touch the split view's state.
  SFModViewHandle layerState = nullptr;
  EXPECT_EQ(sfLayerGetFirstModEx(nullptr, a.zones.data(), 1, &rec, &kind, &layerState),
            SF_ERR_MOD_NOT_FOUND);
  EXPECT_NE(layerState, stateA);
  ASSERT_EQ(sfSplitGetNextModEx(nullptr, a.zones.data(), 1, &rec, &kind, stateA), SF_OK);
  EXPECT_EQ(entryText(rec, kind), "0:000D>6=50");

  SFModViewHandle stateB = nullptr;
  ASSERT_EQ(sfSplitGetFirstModEx(nullptr, &b, 1, &rec, &kind, &stateB), SF_OK);
  EXPECT_EQ(entryText(rec, kind), "0:028A>17=500");
  EXPECT_EQ(stateB, stateA);
  // The enumeration over a goes on from where b's first-call left the one state.
  ASSERT_EQ(sfSplitGetNextModEx(nullptr, a.zones.data(), 1, &rec, &kind, stateA), SF_OK);
  EXPECT_EQ(entryText(rec, kind), "0:058B>48=960");
}

TEST(ModViewState, GlobalPhaseRestartsAfterTheDefaults) {
  // The switch from defaults to the global zone happens in the call that yields entry 9; the
  // global zone's walk then starts from its first modulator even though the default searches
  // left its cursor elsewhere.
  BankFixture f;
  Scene s = splits(f, 1, true);
  f.mod(s.global, 0x0091, 3, 1);
  f.mod(s.global, 0x0092, 3, 2);
  const Texts expected = defaultsExcept({}) + Texts{"1:0091>3=1", "1:0092>3=2", "end 702"};
  EXPECT_EQ(runView(kSplitView, s.global, s.zones), expected);
}

TEST(ModViewBadInput, NothingToViewAndBadArgumentsGiveOne) {
  BankFixture f;
  Scene s = splits(f, 1, true);
  SFModRec rec{};
  std::uint32_t kind = 0;
  SFModViewHandle state = reinterpret_cast<SFModViewHandle>(1);
  EXPECT_EQ(sfSplitGetFirstModEx(nullptr, nullptr, 0, &rec, &kind, &state), SF_ERR_FAILED);
  EXPECT_EQ(state, nullptr);
  EXPECT_EQ(sfLayerGetFirstModEx(nullptr, s.zones.data(), 0, &rec, &kind, &state), SF_ERR_FAILED);
  EXPECT_EQ(sfSplitGetFirstModEx(s.global, nullptr, 2, &rec, &kind, &state), SF_ERR_FAILED);
  EXPECT_EQ(sfSplitGetFirstModEx(s.global, s.zones.data(), 1, nullptr, &kind, &state),
            SF_ERR_FAILED);
  EXPECT_EQ(sfSplitGetFirstModEx(s.global, s.zones.data(), 1, &rec, nullptr, &state),
            SF_ERR_FAILED);
  EXPECT_EQ(sfSplitGetFirstModEx(s.global, s.zones.data(), 1, &rec, &kind, nullptr), SF_ERR_FAILED);
  ASSERT_EQ(sfSplitGetFirstModEx(s.global, s.zones.data(), 1, &rec, &kind, &state), SF_OK);
  EXPECT_EQ(sfSplitGetNextModEx(nullptr, nullptr, 0, &rec, &kind, state), SF_ERR_FAILED);
  // Only the view's own state goes on: the split state is not the layer view's.
  EXPECT_EQ(sfLayerGetNextModEx(s.global, s.zones.data(), 1, &rec, &kind, state), SF_ERR_FAILED);
  EXPECT_EQ(sfSplitGetNextModEx(s.global, s.zones.data(), 1, &rec, &kind, nullptr), SF_ERR_FAILED);
}

// Editing the zones between the calls of one enumeration: every later call gives a code and the
// enumeration comes to an end.
TEST(ModViewBadInput, EnumerationContinuedAfterEditsEnds) {
  BankFixture f;
  Scene s = splits(f, 2, true);
  for (int i = 0; i < 4; ++i) {
    const auto src = static_cast<std::uint16_t>(0x0090 + i);
    f.mod(s.global, src, 3, 1);
    f.mod(s.zones[0], src, 4, 1);
    f.mod(s.zones[1], src, 4, 1);
  }
  SFModRec rec{};
  std::uint32_t kind = 0;
  SFModViewHandle state = nullptr;
  ASSERT_EQ(sfSplitGetFirstModEx(s.global, s.zones.data(), 2, &rec, &kind, &state), SF_OK);
  SFErr err = SF_OK;
  int calls = 0;
  for (; err == SF_OK && calls < 100; ++calls) {
    if (kind == SF_MODKIND_GLOBAL || kind == SF_MODKIND_SHARED) {
      // Delete what the view just gave and the next one, then add one.
      SFModRec del = rec;
      (void)sfSplitDelMod(kind == SF_MODKIND_GLOBAL ? s.global : s.zones[0], &del);
      del.srcOper = static_cast<std::uint16_t>(del.srcOper + 1);
      (void)sfSplitDelMod(s.zones[0], &del);
      const SFModRec added = modRec(0x00A0, 4, 1);
      ASSERT_EQ(sfSplitSetMod(s.zones[1], &added), SF_OK);
    }
    err = sfSplitGetNextModEx(s.global, s.zones.data(), 2, &rec, &kind, state);
  }
  EXPECT_LT(calls, 100);
  EXPECT_TRUE(err == SF_ERR_MOD_END || err == SF_ERR_MOD_NOT_FOUND) << err;
}

TEST(ModViewBadInput, ZonesEmptiedBetweenCallsEndTheEnumeration) {
  BankFixture f;
  Scene s = splits(f, 1, true);
  f.mod(s.global, 0x0091, 3, 1);
  f.mod(s.global, 0x0092, 3, 1);
  f.mod(s.zones[0], 0x0093, 3, 1);
  SFModRec rec{};
  std::uint32_t kind = 0;
  SFModViewHandle state = nullptr;
  ASSERT_EQ(sfSplitGetFirstModEx(s.global, s.zones.data(), 1, &rec, &kind, &state), SF_OK);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(sfSplitGetNextModEx(s.global, s.zones.data(), 1, &rec, &kind, state), SF_OK);
  }
  ASSERT_EQ(kind, SF_MODKIND_GLOBAL);
  // Every modulator removed, as a save as 2.00 does.
  for (SFZone *z : {s.global, s.zones[0]}) {
    while (z->ownMods.mods != nullptr) {
      const SFModRec head = z->ownMods.mods->rec;
      ASSERT_EQ(sfSplitDelMod(z, &head), SF_OK);
    }
  }
  EXPECT_EQ(sfSplitGetNextModEx(s.global, s.zones.data(), 1, &rec, &kind, state),
            SF_ERR_MOD_NOT_FOUND);
  EXPECT_EQ(sfSplitGetNextModEx(s.global, s.zones.data(), 1, &rec, &kind, state),
            SF_ERR_MOD_NOT_FOUND);
}

}  // namespace
