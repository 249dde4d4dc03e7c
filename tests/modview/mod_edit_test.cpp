// Modulator editing: one zone, a selection of zones with their offsets kept, the fine and coarse
// parts of a sample offset, and every allocation of these failing in turn.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "modview_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

using Texts = std::vector<std::string>;

// The layer and split twins of the single-zone operations.
struct ModApi {
  const char *name;
  SFErr (*set)(SFZone *, const SFModRec *);
  SFErr (*del)(SFZone *, const SFModRec *);
  SFErr (*setEx)(SFZone *const *, std::uint16_t, const SFModRec *);
  // The code a null zone gives, which is the one result in this table that differs between the
  // twins.
  SFErr notFound;
  friend void PrintTo(const ModApi &a, std::ostream *os) { *os << a.name; }
};
const ModApi kTwins[] = {
    {"Layer", sfLayerSetMod, sfLayerDelMod, sfLayerSetModEx, SF_ERR_LAYER_NOT_FOUND},
    {"Split", sfSplitSetMod, sfSplitDelMod, sfSplitSetModEx, SF_ERR_SPLIT_NOT_FOUND},
};

// Both twins run on splits: the operations take any SFZone, so one way of building zones serves
// the layer functions too.
class ModEdit : public testing::TestWithParam<ModApi> {
 protected:
  // Each call makes a new instrument with a single split, named by the counter, so the zones of
  // one test do not share an owner.
  SFZone *zone() {
    SFInstr *instr = f_.instrument("I" + std::to_string(zones_++));
    return f_.split(instr, f_.sample("S"));
  }
  // The ASSERT leaves only this helper, not the calling test, which goes on and then fails on its
  // list comparison.
  void set(SFZone *z, const SFModRec &m) { ASSERT_EQ(GetParam().set(z, &m), SF_OK); }
  BankFixture f_;
  int zones_ = 0;
};

// A modulator's identity is its source, destination, amount source and transform; the amount is
// not part of it. The lists read as source>destination=amount, then /amount source and ~transform
// when these are not 0.
TEST_P(ModEdit, SameIdentityReplacesInPlaceAndNewOnesGoFirst) {
  SFZone *z = zone();
  set(z, modRec(0x0081, 6, 10));
  set(z, modRec(0x0082, 6, 20));
  set(z, modRec(0x0081, 6, 30));  // replaces, keeps its place
  // 0081 was set first and 0082 was put before it. The third set found 0081 again and changed 10
  // to 30 where it stood, so it did not move to the front.
  EXPECT_EQ(modsOf(z), (Texts{"0082>6=20", "0081>6=30"}));
  set(z, modRec(0x0081, 6, 40, 0, 2));  // another transform: another modulator
  set(z, modRec(0x0081, 6, 50, 0x0081));
  set(z, modRec(0x0181, 6, 60));
  set(z, modRec(0x0081, 7, 70));
  // Each of the four sets differs from 0081>6 in exactly one part of the identity, so none
  // replaces it and each goes to the front, newest first.
  EXPECT_EQ(modsOf(z), (Texts{"0081>7=70", "0181>6=60", "0081>6=50/0081", "0081>6=40~2",
                              "0082>6=20", "0081>6=30"}));
  // Every value is stored, destination 42 and undefined operators included.
  set(z, modRec(0xFFFF, 42, -1, 0xFFFF, 0xFFFF));
  EXPECT_EQ(modsOf(z).front(), "FFFF>42=-1/FFFF~65535");
}

TEST_P(ModEdit, DeleteIgnoresTheAmountAndMovesTheCursorOn) {
  SFZone *z = zone();
  // New modulators go first, so setting 1, 2, 3 gives the list 3, 2, 1.
  for (std::uint16_t src : {1, 2, 3}) set(z, modRec(src, 6, static_cast<std::int16_t>(src)));
  SFModRec rec{};
  // Returning 3 leaves the zone's cursor on the following modulator. The split walk serves both
  // twins, as the cursor belongs to the zone.
  ASSERT_EQ(sfSplitGetFirstMod(z, &rec), SF_OK);
  EXPECT_EQ(modText(rec), "0003>6=3");
  // The cursor stands on 2: removing it makes the walk go on with 1.
  const SFModRec two = modRec(2, 6, 999);
  // If the cursor were left on the removed node, the next call would read freed memory; the delete
  // has to advance it to 1.
  ASSERT_EQ(GetParam().del(z, &two), SF_OK);
  ASSERT_EQ(sfSplitGetNextMod(z, &rec), SF_OK);
  EXPECT_EQ(modText(rec), "0001>6=1");
  EXPECT_EQ(GetParam().del(z, &two), SF_ERR_MOD_NOT_FOUND);
  const SFModRec otherTransform = modRec(1, 6, 1, 0, 1);
  EXPECT_EQ(GetParam().del(z, &otherTransform), SF_ERR_MOD_NOT_FOUND);
  EXPECT_EQ(modsOf(z), (Texts{"0003>6=3", "0001>6=1"}));
  SFZone *empty = zone();
  EXPECT_EQ(GetParam().del(empty, &two), SF_ERR_MOD_NOT_FOUND);
}

// The zone is judged by the twin's own not-found code, a missing record by SF_ERR_MOD_INVALID, and
// a missing array by SF_ERR_FAILED.
TEST_P(ModEdit, NullZoneOrRecordIsRefused) {
  SFZone *z = zone();
  const SFModRec m = modRec(1, 6, 1);
  EXPECT_EQ(GetParam().set(nullptr, &m), GetParam().notFound);
  EXPECT_EQ(GetParam().del(nullptr, &m), GetParam().notFound);
  EXPECT_EQ(GetParam().set(z, nullptr), SF_ERR_MOD_INVALID);
  EXPECT_EQ(GetParam().del(z, nullptr), SF_ERR_MOD_INVALID);
  EXPECT_EQ(GetParam().setEx(&z, 1, nullptr), SF_ERR_MOD_INVALID);
  // A null array: nothing to set on, whatever the count.
  EXPECT_EQ(GetParam().setEx(nullptr, 0, &m), SF_ERR_FAILED);
  EXPECT_EQ(GetParam().setEx(nullptr, 1, &m), SF_ERR_FAILED);
  EXPECT_EQ(GetParam().setEx(nullptr, 2, &m), SF_ERR_FAILED);
  EXPECT_TRUE(modsOf(z).empty());
  // The same null zone gives two codes: among several zones the whole set is refused with
  // SF_ERR_FAILED, but alone it is handled as the single-zone set and gives not-found.
  SFZone *const withNull[2] = {z, nullptr};
  set(z, m);
  EXPECT_EQ(GetParam().setEx(withNull, 2, &m), SF_ERR_FAILED);
  EXPECT_EQ(GetParam().setEx(withNull + 1, 1, &m), GetParam().notFound);
  // The amount is still 1 and there is one entry, so the refused call did not work on z before
  // meeting the null.
  EXPECT_EQ(modsOf(z), (Texts{"0001>6=1"}));
}

// Zones holding the modulator 0x0081 -> 6 with these amounts (none: the zone lacks it), asked
// for `wanted`: the code and the amounts afterwards.
struct SetExCase {
  const char *name;
  std::vector<int> amounts;  // -99999: the zone lacks the modulator
  std::int16_t wanted;
  SFErr code;
  std::vector<int> after;
  int count = -1;  // the count passed; -1: every zone
  friend void PrintTo(const SetExCase &c, std::ostream *os) { *os << c.name; }
};
// Lies outside the 16-bit range, so it cannot be mistaken for an amount.
constexpr int kLacks = -99999;

// With several zones the shift is the wanted amount minus the average, added to each amount. For
// 100 and 300 the average is 200, so 500 shifts by 300 to 400 and 600. For 0, 0, -1, -2 the sum -3
// divided by 4 truncates to 0, so the shift is the full 10. At the limit, -100 and 100 average 0
// and 100 + 32667 is exactly 32767; with 100 and 300 asked for 32767, 300 + 32567 is 32867 and no
// longer fits.
const SetExCase kSetExCases[] = {
    {"OffsetsKept", {100, 300}, 500, SF_OK, {400, 600}},
    {"NegativeOffsetsKept", {-100, -300}, 0, SF_OK, {100, -100}},
    {"SumBeyondSixteenBits", {20000, 20000}, 20000, SF_OK, {20000, 20000}},
    {"AverageTruncatesTowardsZero", {0, 0, -1, -2}, 10, SF_OK, {10, 10, 9, 8}},
    {"ZonesWithAmountZeroCount", {0, 0, 300}, 0, SF_OK, {-100, -100, 200}},
    {"AllZeroIsRefused", {0, 0}, 50, SF_ERR_FAILED, {0, 0}},
    {"OneZoneLackingIsRefused", {100, kLacks, 300}, 50, SF_ERR_FAILED, {100, kLacks, 300}},
    {"OneZoneSetsAsGiven", {7}, -5, SF_OK, {-5}},
    {"OneZoneLackingGetsIt", {kLacks}, 9, SF_OK, {9}},
    // Count 0 with a one-zone array works as count 1.
    {"CountZeroSetsOnTheZone", {7}, -5, SF_OK, {-5}, 0},
    {"CountZeroLackingGetsIt", {kLacks}, 9, SF_OK, {9}, 0},
    {"CountZeroTouchesOnlyTheFirstZone", {7, 9}, -5, SF_OK, {-5, 9}, 0},
    // A shifted amount past 16 bits would wrap to the other end: refused as a whole.
    {"ShiftPastSixteenBitsIsRefused", {100, 300}, 32767, SF_ERR_FAILED, {100, 300}},
    {"ShiftToTheLimitIsKept", {-100, 100}, 32667, SF_OK, {32567, 32767}},
};

// Every case runs with both twins; they must agree because the records used here match exactly.
class SetEx : public testing::TestWithParam<std::tuple<ModApi, SetExCase>> {};

TEST_P(SetEx, MovesTheAverageAndKeepsOffsets) {
  const auto &[api, c] = GetParam();
  BankFixture f;
  SFInstr *instr = f.instrument("I");
  std::vector<SFZone *> zones;
  for (int amount : c.amounts) {
    SFZone *z = f.split(instr, f.sample("S"));
    f.mod(z, 0x0082, 6, 1);  // another modulator, left alone
    if (amount != kLacks) f.mod(z, 0x0081, 6, static_cast<std::int16_t>(amount));
    zones.push_back(z);
  }
  const SFModRec m = modRec(0x0081, 6, c.wanted);
  // A negative count in the case stands for the number of zones. An explicit 0 is passed on as it
  // is.
  const auto count = static_cast<std::uint16_t>(c.count < 0 ? zones.size() : c.count);
  EXPECT_EQ(api.setEx(zones.data(), count, &m), c.code);
  // Covers all zones, including those past the count, so a write beyond the given count is
  // noticed.
  for (std::size_t i = 0; i < zones.size(); ++i) {
    Texts expected{"0082>6=1"};
    if (c.after[i] != kLacks) {
      const std::string mod = "0081>6=" + std::to_string(c.after[i]);
      // The fixture's mod adds at the end, while a set puts a new modulator first. A zone that
      // lacked it therefore shows it before 0082, and one that had it shows it after.
      expected = c.amounts[i] == kLacks ? Texts{mod, "0082>6=1"} : Texts{"0082>6=1", mod};
    }
    EXPECT_EQ(modsOf(zones[i]), expected) << "zone " << i;
  }
  // What the multi-zone set made, the view over the same zones reads back as the wanted amount
  // (up to the truncation of the average).
  if (c.code == SF_OK && count > 1) {
    // Summed as int, since two amounts of 20000 already exceed 16 bits.
    int sum = 0;
    for (int a : c.after) sum += a;
    const int average = sum / static_cast<int>(c.after.size());
    // Amounts 10, 10, 9, 8 sum to 37 and average 9 where 10 was wanted, so a difference of 1 is
    // allowed.
    EXPECT_LE(std::abs(average - c.wanted), 1);
    // The view is chosen to match the twin, because layers and splits compare modulators by
    // different rules.
    const Texts view =
        runView(std::string(api.name) == "Layer" ? kLayerView : kSplitView, nullptr, zones);
    EXPECT_NE(std::find(view.begin(), view.end(), "2:0081>6=" + std::to_string(average)),
              view.end());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetEx, testing::Combine(testing::ValuesIn(kTwins), testing::ValuesIn(kSetExCases)),
    [](const auto &info) {
      // Gives names such as Layer_OffsetsKept; the test framework needs them unique and made of
      // letters, digits and underscores.
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

INSTANTIATE_TEST_SUITE_P(Twins, ModEdit, testing::ValuesIn(kTwins),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SetExMatch, SplitsMatchLooselyAndGetTheRecordAsAFurtherModulator) {
  BankFixture f;
  SFInstr *instr = f.instrument("I");
  SFZone *a = f.split(instr, f.sample("A"));
  SFZone *b = f.split(instr, f.sample("B"));
  f.mod(a, 0x0000, 21, 100);
  f.mod(b, 0x0100, 21, 300);  // no controller either: the same modulator at instrument level
  SFZone *const zones[2] = {a, b};
  const SFModRec m = modRec(0x0000, 21, 500);
  // Layers compare exactly: b lacks the modulator.
  EXPECT_EQ(sfLayerSetModEx(zones, 2, &m), SF_ERR_FAILED);
  // The loose match lets 0100 in b count as 0000, so the average is 200 and the shift 300. In b
  // the result 300 + 300 = 600 is stored under the record's own identity, which b did not have, so
  // it becomes a new first modulator and 0100 keeps its 300. The amounts also show that the
  // refused layer call before changed nothing.
  ASSERT_EQ(sfSplitSetModEx(zones, 2, &m), SF_OK);
  EXPECT_EQ(modsOf(a), (Texts{"0000>21=400"}));
  EXPECT_EQ(modsOf(b), (Texts{"0000>21=600", "0100>21=300"}));
}

// One split holding the pair's fine and coarse modulators (or not), a combined amount set and
// read back through the paired view.
class PairSet : public testing::TestWithParam<std::int32_t> {};

// A combined amount is coarse * 32768 + fine, stored as two modulators whose destinations form a
// pair; the view joins them again into one entry.
TEST_P(PairSet, ThePairedViewGivesTheAmountBack) {
  BankFixture f;
  SFInstr *instr = f.instrument("I");
  SFZone *z = f.split(instr, f.sample("S"));
  // The 77 takes no part in the result: the amount to set is the separate argument, and the call
  // leaves 0 in the record while keeping its destination.
  SFModRec m = modRec(0x0081, 1, 77, 0x0002, 0);
  ASSERT_EQ(sfSplitSetPairModEx(&z, 1, &m, GetParam()), SF_OK);
  EXPECT_EQ(m.amount, 0);
  EXPECT_EQ(m.destOper, 1);
  SFModRec rec{};
  std::int32_t amount = 0;
  std::uint32_t kind = 0;
  SFPairViewHandle state = nullptr;
  ASSERT_EQ(sfSplitGetFirstPairModEx(nullptr, &z, 1, &rec, &amount, &kind, &state), SF_OK);
  EXPECT_EQ(amount, GetParam());
  EXPECT_EQ(modText(rec), "0081>1=0/0002");
  EXPECT_EQ(kind, SF_MODKIND_SHARED);
  // Setting again over the pair now present replaces both amounts in place.
  const std::int32_t other = GetParam() / 2 - 1;
  ASSERT_EQ(sfSplitSetPairModEx(&z, 1, &m, other), SF_OK);
  ASSERT_EQ(sfSplitGetFirstPairModEx(nullptr, &z, 1, &rec, &amount, &kind, &state), SF_OK);
  EXPECT_EQ(amount, other);
  // One pair is one entry, so the walk ends here although the zone holds two modulators.
  EXPECT_EQ(sfSplitGetNextPairModEx(nullptr, &z, 1, &rec, &amount, &kind), SF_ERR_MOD_END);
  // Two even when the amount is 1 or -1: a coarse part of 0 is stored as a modulator as well.
  EXPECT_EQ(modsOf(z).size(), 2u);
}

// The values lie on both sides of the 32768 step and at the two ends of the range: 1073741823 is
// 32767 * 32768 + 32767, and -1073774591 is -32768 * 32768 - 32767.
INSTANTIATE_TEST_SUITE_P(
    Amounts, PairSet,
    testing::Values(1, -1, 32767, -32767, 32768, -32768, 100000, -100000, 1073741823, -1073774591),
    [](const testing::TestParamInfo<std::int32_t> &info) {
      // A minus sign is not allowed in a test name, so it is spelled out. Widening before the
      // negation keeps it defined for every 32-bit value.
      return (info.param < 0 ? "Minus" : "") +
             std::to_string(info.param < 0 ? -static_cast<std::int64_t>(info.param) : info.param);
    });

TEST(PairSetParts, FineAndCoarsePartsTakeTheSignOfTheAmount) {
  BankFixture f;
  SFInstr *instr = f.instrument("I");
  SFZone *z = f.split(instr, f.sample("S"));
  SFModRec m = modRec(0x0081, 1, 5, 0x0002, 3);
  ASSERT_EQ(sfSplitSetPairModEx(&z, 1, &m, 100000), SF_OK);
  // 100000 is 3 * 32768 + 1696. The fine part goes to destination 1 and the coarse part to 12; the
  // coarse one is set last and so stands first. Both carry the record's amount source and
  // transform.
  EXPECT_EQ(modsOf(z), (Texts{"0081>12=3/0002~3", "0081>1=1696/0002~3"}));
  ASSERT_EQ(sfSplitSetPairModEx(&z, 1, &m, -100000), SF_OK);
  // Division truncates towards zero, so -100000 gives -3 and -1696 rather than -4 and a positive
  // remainder. The order is unchanged because both are replaced in place.
  EXPECT_EQ(modsOf(z), (Texts{"0081>12=-3/0002~3", "0081>1=-1696/0002~3"}));
}

TEST(PairSetParts, RefusedPairIndexAndAmountsChangeNothingAndResetTheRecord) {
  BankFixture f;
  SFInstr *instr = f.instrument("I");
  SFZone *z = f.split(instr, f.sample("S"));
  // The record must name the fine destination of a pair; 12, the coarse partner of 1, is refused
  // just like a number that belongs to no pair.
  for (std::uint16_t dest : {4, 12, 0xFFFF}) {
    SFModRec m = modRec(0x0081, dest, 5);
    EXPECT_EQ(sfSplitSetPairModEx(&z, 1, &m, 100), SF_ERR_MOD_INVALID);
    EXPECT_EQ(m.amount, 0);
    EXPECT_EQ(m.destOper, dest);
  }
  // Coarse parts that a 16-bit amount cannot hold would be stored cut: refused.
  for (std::int32_t amount : {INT32_MAX, INT32_MIN, 1073741824, -1073774592}) {
    SFModRec m = modRec(0x0081, 2, 5);
    EXPECT_EQ(sfSplitSetPairModEx(&z, 1, &m, amount), SF_ERR_MOD_INVALID) << amount;
    EXPECT_EQ(m.amount, 0);
    EXPECT_EQ(m.destOper, 2);
  }
  EXPECT_TRUE(modsOf(z).empty());
  SFModRec m = modRec(0x0081, 2, 5);
  EXPECT_EQ(sfSplitSetPairModEx(nullptr, 1, &m, 1), SF_ERR_FAILED);
  EXPECT_EQ(sfSplitSetPairModEx(&z, 1, nullptr, 1), SF_ERR_MOD_INVALID);
  EXPECT_TRUE(modsOf(z).empty());
  // Count 0 with a one-split array sets the pair on that split, as count 1 does.
  EXPECT_EQ(sfSplitSetPairModEx(&z, 0, &m, 32769), SF_OK);
  // 32769 is 1 * 32768 + 1, so both parts are 1. Destination 2 has its coarse partner at 45.
  EXPECT_EQ(modsOf(z), (Texts{"0081>45=1", "0081>2=1"}));
}

TEST(PairSetParts, SeveralSplitsKeepTheirOffsetsAndARefusedCoarseStepKeepsTheFineOne) {
  BankFixture f;
  SFInstr *instr = f.instrument("I");
  SFZone *a = f.split(instr, f.sample("A"));
  SFZone *b = f.split(instr, f.sample("B"));
  f.mod(a, 0x0081, 3, 100);
  f.mod(a, 0x0081, 50, 1);
  f.mod(b, 0x0081, 3, 300);
  f.mod(b, 0x0081, 50, 3);
  SFZone *const zones[2] = {a, b};
  SFModRec m = modRec(0x0081, 3, 0);
  // Fine and coarse are shifted separately. The fine average is 200, so 1000 adds 800 to each
  // split; the coarse average is 2, so 5 adds 3.
  ASSERT_EQ(sfSplitSetPairModEx(zones, 2, &m, 5 * 32768 + 1000), SF_OK);
  EXPECT_EQ(modsOf(a), (Texts{"0081>3=900", "0081>50=4"}));
  EXPECT_EQ(modsOf(b), (Texts{"0081>3=1100", "0081>50=6"}));
  SFModRec rec{};
  std::int32_t amount = 0;
  std::uint32_t kind = 0;
  SFPairViewHandle state = nullptr;
  ASSERT_EQ(sfSplitGetFirstPairModEx(nullptr, zones, 2, &rec, &amount, &kind, &state), SF_OK);
  // The view averages again: (900 + 1100) / 2 is 1000 and (4 + 6) / 2 is 5, which gives the amount
  // that was set.
  EXPECT_EQ(amount, 5 * 32768 + 1000);

  // Only fine modulators: the coarse step finds nothing to move in several splits.
  SFZone *c = f.split(instr, f.sample("C"));
  SFZone *d = f.split(instr, f.sample("D"));
  f.mod(c, 0x0081, 0, 10);
  f.mod(d, 0x0081, 0, 30);
  SFZone *const fineOnly[2] = {c, d};
  SFModRec start = modRec(0x0081, 0, 0);
  // The fine step runs first: the average of 10 and 30 is 20, so 40 adds 20 to both. Several
  // splits without the coarse modulator are then refused, and the call returns that code with the
  // fine step in place. A caller must not read SF_ERR_FAILED here as "nothing changed".
  EXPECT_EQ(sfSplitSetPairModEx(fineOnly, 2, &start, 32768 + 40), SF_ERR_FAILED);
  EXPECT_EQ(modsOf(c), (Texts{"0081>0=30"}));
  EXPECT_EQ(modsOf(d), (Texts{"0081>0=50"}));
}

// The bank as a dump shows it, without the modulator cursors, which the searches move.
std::string contents(const SFBank *bank) {
  std::string out;
  std::string dump = dumpBank(bank);
  std::size_t pos = 0;
  while (pos < dump.size()) {
    std::size_t end = dump.find('\n', pos);
    // A last line without a newline ends at the end of the text; pos then passes the size and the
    // loop stops.
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(pos, end - pos);
    if (line.find("mod cursor") == std::string::npos) out += line + "\n";
    pos = end + 1;
  }
  return out;
}

// One operation to run with failing allocations. It gets all three zones and uses as many as it
// needs, and it must succeed when no allocation fails.
struct FaultCase {
  const char *name;
  std::function<SFErr(std::vector<SFZone *> &)> op;
  friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

const FaultCase kFaultCases[] = {
    {"LayerSetMod",
     [](std::vector<SFZone *> &z) {
       // The zones hold no modulator with source 0091, so this has to add one and therefore
       // allocate.
       const SFModRec m = modRec(0x0091, 6, 1);
       return sfLayerSetMod(z[0], &m);
     }},
    {"SplitSetMod",
     [](std::vector<SFZone *> &z) {
       const SFModRec m = modRec(0x0091, 6, 1);
       return sfSplitSetMod(z[0], &m);
     }},
    {"LayerSetModExOnOneZone",
     [](std::vector<SFZone *> &z) {
       const SFModRec m = modRec(0x0091, 6, 1);
       return sfLayerSetModEx(z.data(), 1, &m);
     }},
    // The loosely matching splits each get a further modulator.
    {"SplitSetModExAddingNodes",
     [](std::vector<SFZone *> &z) {
       // The zones hold amounts 0, 1 and 2 at destination 21, each under another source. None has
       // source 0000 itself, so the call needs three new nodes.
       const SFModRec m = modRec(0x0000, 21, 50);
       return sfSplitSetModEx(z.data(), 3, &m);
     }},
    {"SplitSetPairModExAddingFineAndCoarse",
     [](std::vector<SFZone *> &z) {
       // The record is built inside the function because the call resets its amount; each attempt
       // starts from the same input. Three splits with a fine and a coarse part need six nodes, so
       // a failure can come after some have been made.
       SFModRec m = modRec(0x0000, 2, 0);
       return sfSplitSetPairModEx(z.data(), 3, &m, 3 * 32768 + 7);
     }},
    {"SplitSetPairModExOnOneSplit",
     [](std::vector<SFZone *> &z) {
       SFModRec m = modRec(0x0093, 1, 0);
       return sfSplitSetPairModEx(z.data(), 1, &m, -100000);
     }},
};

class ModEditFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(ModEditFaults, EachFailedAllocationGivesElevenAndLeavesTheBankAsItWas) {
  BankFixture f;
  SFInstr *instr = f.instrument("I");
  std::vector<SFZone *> zones;
  for (int i = 0; i < 3; ++i) {
    SFZone *z = f.split(instr, f.sample("S" + std::to_string(i)));
    // The amounts differ so that they are not all 0, which a set over several zones refuses.
    f.mod(z, static_cast<std::uint16_t>(0x0100 * (i + 1)), 21, static_cast<std::int16_t>(i));
    f.mod(z, static_cast<std::uint16_t>(0x0100 * (i + 1)), 2, static_cast<std::int16_t>(i + 1));
    f.mod(z, static_cast<std::uint16_t>(0x0100 * (i + 1)), 45, 1);
    zones.push_back(z);
  }
  // Taken once: since each failed attempt must leave this state, the next attempt starts from it
  // as well.
  const std::string before = contents(f.bank());
  int failures = 0;
  const int allocations = heapFaultLoop(
      [&] {
        // Blocks are counted closely around the operation, so memory used by the checks is left
        // out. A leak after a failure gives a difference above 0, and a block too few wraps to a
        // large number, so both break the check for 0.
        const std::size_t blocks = liveBlocks();
        const SFErr err = GetParam().op(zones);
        return std::make_pair(err, liveBlocks() - blocks);
      },
      [&](bool failed, std::pair<SFErr, std::size_t> result) {
        if (!failed) {
          EXPECT_EQ(result.first, SF_OK);
          return;
        }
        ++failures;
        EXPECT_EQ(result.first, SF_ERR_NOMEM);
        EXPECT_EQ(result.second, 0u);
        // Compares the whole bank and not just the zone that failed, so nodes already added to
        // earlier splits must have been taken back.
        EXPECT_EQ(contents(f.bank()), before);
      });
  EXPECT_GT(allocations, 0);
  // Each failed allocation has to come back as a failed call; one that was swallowed would make
  // the two numbers differ.
  EXPECT_EQ(failures, allocations);
  // The last run succeeds and must change the bank; otherwise the unchanged dumps above would
  // prove nothing.
  EXPECT_NE(contents(f.bank()), before);
}

INSTANTIATE_TEST_SUITE_P(Ops, ModEditFaults, testing::ValuesIn(kFaultCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
