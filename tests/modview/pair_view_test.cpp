// The paired view of sample-offset modulators.
#include <functional>

#include "modview_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

using Texts = std::vector<std::string>;

// The paired view from its first call to its end: "kind:record=combined" per entry, then
// "end " + the code.
Texts runPairs(SFZone *global, const std::vector<SFZone *> &zones, int limit = 2000) {
  Texts out;
  SFModRec rec{};
  std::int32_t amount = 0;
  std::uint32_t kind = 99;
  SFPairViewHandle state = nullptr;
  const auto count = static_cast<std::uint16_t>(zones.size());
  SFErr err = sfSplitGetFirstPairModEx(global, zones.data(), count, &rec, &amount, &kind, &state);
  if (err == SF_OK) {
    EXPECT_NE(state, nullptr);
  }
  while (err == SF_OK && static_cast<int>(out.size()) < limit) {
    out.push_back(entryText(rec, kind) + "=" + std::to_string(amount));
    err = sfSplitGetNextPairModEx(global, zones.data(), count, &rec, &amount, &kind);
  }
  out.push_back("end " + std::to_string(err));
  return out;
}

struct Scene {
  SFZone *global = nullptr;
  std::vector<SFZone *> zones;
};

struct PairCase {
  const char *name;
  std::function<Scene(BankFixture &)> build;
  Texts expected;
  friend void PrintTo(const PairCase &c, std::ostream *os) { *os << c.name; }
};

Scene oneSplit(BankFixture &f, bool withGlobal = false) {
  SFInstr *instr = f.instrument("I");
  Scene s;
  if (withGlobal) s.global = f.globalZone(instr);
  s.zones.push_back(f.split(instr, f.sample("S")));
  return s;
}

const PairCase kCases[] = {
    {"FineAndCoarseMakeOneEntry",
     [](BankFixture &f) {
       Scene s = oneSplit(f);
       f.mod(s.zones[0], 0x0081, 1, 1696, 2, 0);
       f.mod(s.zones[0], 0x0081, 12, 3, 2, 0);
       return s;
     },
     Texts{"2:0081>1=0/0002=100000", "end 703"}},
    {"CoarseFirstInTheView",
     [](BankFixture &f) {
       Scene s = oneSplit(f);
       f.mod(s.zones[0], 0x0081, 12, -3);
       f.mod(s.zones[0], 0x0081, 1, -1696);
       return s;
     },
     Texts{"2:0081>1=0=-100000", "end 703"}},
    {"LoneCoarse",
     [](BankFixture &f) {
       Scene s = oneSplit(f);
       f.mod(s.zones[0], 0x0081, 45, 2);
       return s;
     },
     Texts{"2:0081>2=0=65536", "end 703"}},
    {"LoneFine",
     [](BankFixture &f) {
       Scene s = oneSplit(f);
       f.mod(s.zones[0], 0x0081, 0, -5);
       return s;
     },
     Texts{"2:0081>0=0=-5", "end 703"}},
    {"TwoFineWithDifferentSources",
     [](BankFixture &f) {
       Scene s = oneSplit(f);
       f.mod(s.zones[0], 0x0081, 0, 7);
       f.mod(s.zones[0], 0x0082, 0, 9);
       return s;
     },
     Texts{"2:0081>0=0=7", "2:0082>0=0=9", "end 703"}},
    {"PairsComeByPairIndexThenInViewOrder",
     [](BankFixture &f) {
       Scene s = oneSplit(f);
       f.mod(s.zones[0], 0x0081, 50, 1);  // loop end, coarse
       f.mod(s.zones[0], 0x0082, 4, 1);   // start, coarse
       f.mod(s.zones[0], 0x0083, 0, 2);   // start, fine
       f.mod(s.zones[0], 0x0082, 0, 3);   // start, fine: the partner of the coarse one
       f.mod(s.zones[0], 0x0081, 3, 4);   // loop end, fine
       return s;
     },
     Texts{"2:0082>0=0=32771", "2:0083>0=0=2", "2:0081>3=0=32772", "end 703"}},
    {"NoSampleOffsetModulatorsIs703",
     [](BankFixture &f) {
       Scene s = oneSplit(f);
       f.mod(s.zones[0], 0x0081, 6, 7);
       return s;
     },
     Texts{"end 703"}},
    {"NothingGivenIs702", [](BankFixture &) { return Scene{}; }, Texts{"end 702"}},
    {"GlobalAndSharedPhases",
     [](BankFixture &f) {
       Scene s = oneSplit(f, true);
       f.mod(s.global, 0x0081, 2, 11);
       f.mod(s.global, 0x0081, 45, 1);
       f.mod(s.zones[0], 0x0084, 1, 3);
       return s;
     },
     Texts{"2:0084>1=0=3", "1:0081>2=0=32779", "end 703"}},
    // The kind of an entry without a partner is its own, not that of the view's last entry.
    {"LoneGlobalEntryKeepsItsKind",
     [](BankFixture &f) {
       Scene s = oneSplit(f, true);
       f.mod(s.global, 0x0081, 2, 11);
       f.mod(s.zones[0], 0x0084, 6, 3);
       return s;
     },
     Texts{"1:0081>2=0=11", "end 703"}},
    // A partner is of the other part and not yet taken: two fine modulators that match loosely
    // and one coarse one make a pair and a lone entry.
    {"PartnerIsTheOtherPartAndTakenOnce",
     [](BankFixture &f) {
       Scene s = oneSplit(f);
       f.mod(s.zones[0], 0x0000, 1, 5);
       f.mod(s.zones[0], 0x0100, 1, 6);
       f.mod(s.zones[0], 0x0200, 12, 2);
       return s;
     },
     Texts{"2:0000>1=0=65541", "2:0100>1=0=6", "end 703"}},
};

class PairView : public testing::TestWithParam<PairCase> {};

TEST_P(PairView, JoinsFineAndCoarseParts) {
  BankFixture f;
  const Scene s = GetParam().build(f);
  EXPECT_EQ(runPairs(s.global, s.zones), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairView, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A view of more sample-offset entries than the marks held in the state: every pair is reported
// once, and the marks' memory is given back at the end.
TEST(PairViewLong, MoreThan256EntriesArePairedEachOnce) {
  BankFixture f;
  Scene s = oneSplit(f);
  constexpr int kPairs = 300;
  for (int i = 0; i < kPairs; ++i) {
    // Distinct identities, none matching another loosely: controller sources 1 to 100, with
    // three transforms.
    const auto src = static_cast<std::uint16_t>(0x0080 | (i % 100 + 1));
    const auto trans = static_cast<std::uint16_t>(i / 100);
    f.mod(s.zones[0], src, 1, static_cast<std::int16_t>(i), 0, trans);
    f.mod(s.zones[0], src, 12, 1, 0, trans);
  }
  const std::size_t blocks = liveBlocks();
  const Texts pairs = runPairs(s.global, s.zones);
  ASSERT_EQ(pairs.size(), kPairs + 1u);
  EXPECT_EQ(pairs.back(), "end 703");
  for (int i = 0; i < kPairs; ++i) {
    EXPECT_NE(pairs[i].find("=" + std::to_string(32768 + i)), std::string::npos) << pairs[i];
  }
  EXPECT_EQ(liveBlocks(), blocks);

  // Its memory fails: 11, and nothing is left behind.
  SFModRec rec{};
  std::int32_t amount = 0;
  std::uint32_t kind = 0;
  SFPairViewHandle state = nullptr;
  platform::heapFailAt(1);
  EXPECT_EQ(sfSplitGetFirstPairModEx(nullptr, s.zones.data(), 1, &rec, &amount, &kind, &state),
            SF_ERR_NOMEM);
  platform::heapFailAt(0);
  EXPECT_EQ(state, nullptr);
  EXPECT_EQ(liveBlocks(), blocks);
}

TEST(PairViewBadInput, NullOutsAndANextWithoutItsFirstGiveCodes) {
  BankFixture f;
  Scene s = oneSplit(f);
  f.mod(s.zones[0], 0x0081, 0, 1);
  SFModRec rec{};
  std::int32_t amount = 0;
  std::uint32_t kind = 0;
  SFPairViewHandle state = nullptr;
  EXPECT_EQ(sfSplitGetFirstPairModEx(nullptr, s.zones.data(), 1, nullptr, &amount, &kind, &state),
            SF_ERR_FAILED);
  EXPECT_EQ(sfSplitGetFirstPairModEx(nullptr, s.zones.data(), 1, &rec, &amount, &kind, nullptr),
            SF_ERR_FAILED);
  EXPECT_EQ(sfSplitGetNextPairModEx(nullptr, s.zones.data(), 1, &rec, nullptr, &kind),
            SF_ERR_FAILED);
  ASSERT_EQ(sfSplitGetFirstPairModEx(nullptr, s.zones.data(), 1, &rec, &amount, &kind, &state),
            SF_OK);
  // Continued over other zones that hold more than the first-call counted: still an end.
  Scene other = oneSplit(f);
  for (int i = 0; i < 5; ++i) f.mod(other.zones[0], static_cast<std::uint16_t>(0x0081 + i), 0, 1);
  SFErr err = SF_OK;
  for (int i = 0; i < 10 && err == SF_OK; ++i) {
    err = sfSplitGetNextPairModEx(nullptr, other.zones.data(), 1, &rec, &amount, &kind);
  }
  EXPECT_EQ(err, SF_ERR_MOD_END);
  EXPECT_EQ(sfSplitGetNextPairModEx(nullptr, nullptr, 0, &rec, &amount, &kind),
            SF_ERR_MOD_NOT_FOUND);
}

}  // namespace
