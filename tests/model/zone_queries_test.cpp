// Layer and split queries. Every test runs over both twins.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model_fixture.h"
#include "platform/memory.h"
#include "tarvo.h"

using namespace tarvo;
using tarvo::test::BankFixture;
using tarvo::test::kGlobal;

namespace {

// Maps the layer functions to common names, so each typed test is written once and calls them
// through TypeParam. Splits must offer the same names with matching parameters; a test that uses a
// member missing in one twin does not compile.
struct Layers {
  using Owner = SFPreset;
  using Target = SFInstr;
  // The zones of the new owner follow the order of targets, and kGlobal in the list makes a global
  // zone. BankFixture::zone(owner, n) then counts from 0 in that order.
  static Owner *owner(BankFixture &f, std::initializer_list<Target *> targets) {
    return f.preset("P", 0, 0, targets);
  }
  static Target *target(BankFixture &f, const char *name) { return f.instrument(name); }
  static constexpr auto get = &sfLayerGet;
  static constexpr auto getGlobal = &sfLayerGetGlobal;
  static constexpr auto getFirst = &sfLayerGetFirst;
  static constexpr auto getNext = &sfLayerGetNext;
  static constexpr auto getTarget = &sfLayerGetInstrument;
  static constexpr auto getKeyRange = &sfLayerGetKeyRange;
  static constexpr auto getVelRange = &sfLayerGetVelRange;
  static constexpr auto firstGen = &sfLayerGetFirstGen;
  static constexpr auto nextGen = &sfLayerGetNextGen;
  static constexpr auto firstMod = &sfLayerGetFirstMod;
  static constexpr auto nextMod = &sfLayerGetNextMod;
  // The codes differ between the twins, so tests name them through TypeParam. kNotFound is for a
  // search or First without a result, kEnd for a Next past the last zone, and kTargetNotFound for
  // a zone without a target.
  static constexpr SFErr kNotFound = SF_ERR_LAYER_NOT_FOUND;
  static constexpr SFErr kEnd = SF_ERR_LAYER_END;
  static constexpr SFErr kTargetNotFound = SF_ERR_INSTR_NOT_FOUND;
};

// The same shape one level down: an instrument owns the zones and a sample is their target.
struct Splits {
  using Owner = SFInstr;
  using Target = SFSmpl;
  static Owner *owner(BankFixture &f, std::initializer_list<Target *> targets) {
    return f.instrument("I", targets);
  }
  static Target *target(BankFixture &f, const char *name) { return f.sample(name); }
  static constexpr auto get = &sfSplitGet;
  static constexpr auto getGlobal = &sfSplitGetGlobal;
  static constexpr auto getFirst = &sfSplitGetFirst;
  static constexpr auto getNext = &sfSplitGetNext;
  static constexpr auto getTarget = &sfSplitGetSample;
  static constexpr auto getKeyRange = &sfSplitGetKeyRange;
  static constexpr auto getVelRange = &sfSplitGetVelRange;
  static constexpr auto firstGen = &sfSplitGetFirstGen;
  static constexpr auto nextGen = &sfSplitGetNextGen;
  static constexpr auto firstMod = &sfSplitGetFirstMod;
  static constexpr auto nextMod = &sfSplitGetNextMod;
  static constexpr SFErr kNotFound = SF_ERR_SPLIT_NOT_FOUND;
  static constexpr SFErr kEnd = SF_ERR_SPLIT_END;
  static constexpr SFErr kTargetNotFound = SF_ERR_SMPL_NOT_FOUND;
};

// Each test gets a fresh bank in f. The base class depends on the template parameter, so test
// bodies must write this->f and this->junkZone() for the names to be found.
template <class Twin>
class ZoneQueries : public ::testing::Test {
 protected:
  using Owner = typename Twin::Owner;
  using Target = typename Twin::Target;
  static SFZone *junkZone() { return reinterpret_cast<SFZone *>(0x40); }
  BankFixture f;
};

using Twins = ::testing::Types<Layers, Splits>;
class TwinNames {
 public:
  template <class T>
  static std::string GetName(int) {
    // A type other than Layers is called Splits, so another twin would need a branch of its own
    // here.
    return std::is_same_v<T, Layers> ? "Layers" : "Splits";
  }
};
TYPED_TEST_SUITE(ZoneQueries, Twins, TwinNames);

TYPED_TEST(ZoneQueries, GetFindsTheFirstZoneOnTheTarget) {
  auto *a = TypeParam::target(this->f, "A");
  auto *b = TypeParam::target(this->f, "B");
  auto *c = TypeParam::target(this->f, "C");
  // Zones 1 and 2 both target b, so the search for b must stop at index 1. c exists in the bank
  // but has no zone here, which makes the search fail.
  auto *owner = TypeParam::owner(this->f, {a, b, b});
  SFZone *zone = this->junkZone();
  ASSERT_EQ(TypeParam::get(owner, b, &zone), SF_OK);
  EXPECT_EQ(zone, BankFixture::zone(owner, 1));
  ASSERT_EQ(TypeParam::get(owner, a, &zone), SF_OK);
  EXPECT_EQ(zone, BankFixture::zone(owner, 0));
  EXPECT_EQ(TypeParam::get(owner, c, &zone), TypeParam::kNotFound);
  EXPECT_EQ(zone, nullptr);
  zone = this->junkZone();
  EXPECT_EQ(TypeParam::get(owner, nullptr, &zone), TypeParam::kNotFound) << "no global zone";
  EXPECT_EQ(zone, nullptr);
}

TYPED_TEST(ZoneQueries, NullTargetAndGetGlobalFindTheFirstGlobalZoneWhereverItIs) {
  // A loaded file may hold global zones anywhere, and more than one.
  auto *a = TypeParam::target(this->f, "A");
  // Global zones stand at 1 and 3. A null target and getGlobal must both give zone 1, so neither
  // may assume that the global zone comes first or that there is one.
  auto *owner = TypeParam::owner(this->f, {a, kGlobal, a, kGlobal});
  SFZone *zone = this->junkZone();
  ASSERT_EQ(TypeParam::get(owner, nullptr, &zone), SF_OK);
  EXPECT_EQ(zone, BankFixture::zone(owner, 1));
  zone = this->junkZone();
  ASSERT_EQ(TypeParam::getGlobal(owner, &zone), SF_OK);
  EXPECT_EQ(zone, BankFixture::zone(owner, 1));

  auto *noGlobal = TypeParam::owner(this->f, {a});
  zone = this->junkZone();
  EXPECT_EQ(TypeParam::getGlobal(noGlobal, &zone), TypeParam::kNotFound);
  EXPECT_EQ(zone, nullptr);
}

TYPED_TEST(ZoneQueries, EmptyOwnerHasNoZones) {
  auto *owner = TypeParam::owner(this->f, {});
  auto *a = TypeParam::target(this->f, "A");
  SFZone *zone = this->junkZone();
  EXPECT_EQ(TypeParam::getFirst(owner, &zone), TypeParam::kNotFound);
  EXPECT_EQ(zone, nullptr);
  zone = this->junkZone();
  EXPECT_EQ(TypeParam::getGlobal(owner, &zone), TypeParam::kNotFound);
  EXPECT_EQ(zone, nullptr);
  zone = this->junkZone();
  EXPECT_EQ(TypeParam::get(owner, a, &zone), TypeParam::kNotFound);
  EXPECT_EQ(zone, nullptr);
}

TYPED_TEST(ZoneQueries, WalkVisitsZonesInListOrderAndEnds) {
  auto *a = TypeParam::target(this->f, "A");
  auto *b = TypeParam::target(this->f, "B");
  auto *owner = TypeParam::owner(this->f, {kGlobal, a, b});
  std::vector<SFZone *> seen;
  SFZone *zone = nullptr;
  SFErr err = TypeParam::getFirst(owner, &zone);
  while (err == SF_OK) {
    seen.push_back(zone);
    // zone is both the current zone and the place for the next one. The last step clears it, which
    // the check after the loop relies on.
    err = TypeParam::getNext(zone, &zone);
  }
  EXPECT_EQ(err, TypeParam::kEnd);
  EXPECT_EQ(zone, nullptr);
  EXPECT_EQ(seen, (std::vector<SFZone *>{BankFixture::zone(owner, 0), BankFixture::zone(owner, 1),
                                         BankFixture::zone(owner, 2)}));
}

TYPED_TEST(ZoneQueries, TargetOfAZoneAndNoneForTheGlobalZone) {
  auto *a = TypeParam::target(this->f, "A");
  auto *owner = TypeParam::owner(this->f, {kGlobal, a});
  typename TypeParam::Target *target = reinterpret_cast<typename TypeParam::Target *>(0x40);
  EXPECT_EQ(TypeParam::getTarget(BankFixture::zone(owner, 1), &target), SF_OK);
  EXPECT_EQ(target, a);
  // target still holds a from the call before, so null here proves that the failing call clears
  // it.
  EXPECT_EQ(TypeParam::getTarget(BankFixture::zone(owner, 0), &target), TypeParam::kTargetNotFound);
  EXPECT_EQ(target, nullptr);
}

TYPED_TEST(ZoneQueries, RangesComeBackAsRangeGenerators) {
  auto *a = TypeParam::target(this->f, "A");
  auto *owner = TypeParam::owner(this->f, {a, a});
  SFZone *ranged = BankFixture::zone(owner, 0);
  BankFixture::keyRange(ranged, 36, 60);
  BankFixture::velRange(ranged, 1, 100);
  SFGenRec rec;
  // The filler makes a byte that the call does not write show up as 0xEE. The byte checks below
  // pin the layout as well: the operator takes bytes 0 and 1, the low bound is byte 2 and the high
  // bound byte 3.
  std::memset(&rec, 0xEE, sizeof rec);
  ASSERT_EQ(TypeParam::getKeyRange(ranged, &rec), SF_OK);
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&rec);
  EXPECT_EQ(rec.oper, 43);
  EXPECT_EQ(bytes[2], 36);
  EXPECT_EQ(bytes[3], 60);
  ASSERT_EQ(TypeParam::getVelRange(ranged, &rec), SF_OK);
  EXPECT_EQ(rec.oper, 44);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes[3], 100);
  // A zone without range generators spans everything.
  SFZone *plain = BankFixture::zone(owner, 1);
  ASSERT_EQ(TypeParam::getKeyRange(plain, &rec), SF_OK);
  EXPECT_EQ(rec.oper, 43);
  EXPECT_EQ(rec.amount.range.lo, 0);
  EXPECT_EQ(rec.amount.range.hi, 127);
  ASSERT_EQ(TypeParam::getVelRange(plain, &rec), SF_OK);
  EXPECT_EQ(rec.oper, 44);
  EXPECT_EQ(rec.amount.range.lo, 0);
  EXPECT_EQ(rec.amount.range.hi, 127);
}

// Collects the zone's generators as pairs of operator and signed amount, and hands the code that
// ended the walk back through end. Plain function pointers fit both the layer and the split
// functions. After 100 steps it gives up, with SF_OK left in *end.
std::vector<std::pair<int, int>> genWalkOf(SFErr (*first)(SFZone *, SFGenRec *),
                                           SFErr (*next)(SFZone *, SFGenRec *), SFZone *zone,
                                           SFErr *end) {
  std::vector<std::pair<int, int>> gens;
  SFGenRec rec{};
  SFErr err = first(zone, &rec);
  for (int step = 0; err == SF_OK && step < 100; ++step) {
    // The amount is read as signed: -120 comes back as -120, where an unsigned view of the same 16
    // bits would give 65416.
    gens.emplace_back(rec.oper, rec.amount.shAmount);
    err = next(zone, &rec);
  }
  *end = err;
  return gens;
}

TYPED_TEST(ZoneQueries, GeneratorWalkReturnsTheSetInOrderAndRestarts) {
  auto *a = TypeParam::target(this->f, "A");
  SFZone *zone = BankFixture::zone(TypeParam::owner(this->f, {a}), 0);
  this->f.gen(zone, 8, 5000);
  this->f.gen(zone, 9, -120);
  this->f.gen(zone, 17, 0);
  // A fresh zone's walks have no position yet: a Next without a First finds nothing.
  SFGenRec untouched{};
  SFModRec noMod{};
  EXPECT_EQ(TypeParam::nextGen(zone, &untouched), SF_ERR_GEN_END);
  EXPECT_EQ(TypeParam::nextMod(zone, &noMod), SF_ERR_MOD_END);
  const std::vector<std::pair<int, int>> expected = {{8, 5000}, {9, -120}, {17, 0}};
  SFErr end = SF_OK;
  EXPECT_EQ(genWalkOf(TypeParam::firstGen, TypeParam::nextGen, zone, &end), expected);
  EXPECT_EQ(end, SF_ERR_GEN_END);
  // The record is left as it was at the end.
  SFGenRec rec{};
  // Unlike the handle queries, which set their result to null, the generator walk does not touch
  // the record when it has nothing to return. The two marker values differ from the generators in
  // the set.
  rec.oper = 0xBEEF;
  rec.amount.wAmount = 0xCAFE;
  EXPECT_EQ(TypeParam::nextGen(zone, &rec), SF_ERR_GEN_END);
  EXPECT_EQ(rec.oper, 0xBEEF);
  EXPECT_EQ(rec.amount.wAmount, 0xCAFE);
  // A second First starts again at the head.
  ASSERT_EQ(TypeParam::firstGen(zone, &rec), SF_OK);
  EXPECT_EQ(rec.oper, 8);
  EXPECT_EQ(rec.amount.shAmount, 5000);
}

TYPED_TEST(ZoneQueries, EmptyGeneratorSetLeavesTheRecordUntouched) {
  auto *a = TypeParam::target(this->f, "A");
  SFZone *zone = BankFixture::zone(TypeParam::owner(this->f, {a}), 0);
  SFGenRec rec{};
  rec.oper = 0xBEEF;
  rec.amount.wAmount = 0xCAFE;
  // An empty set gives a different code from First than from Next, and neither call may write the
  // record.
  EXPECT_EQ(TypeParam::firstGen(zone, &rec), SF_ERR_GEN_NOT_FOUND);
  EXPECT_EQ(TypeParam::nextGen(zone, &rec), SF_ERR_GEN_END);
  EXPECT_EQ(rec.oper, 0xBEEF);
  EXPECT_EQ(rec.amount.wAmount, 0xCAFE);
}

TYPED_TEST(ZoneQueries, GeneratorWalkReadsTheCurrentSet) {
  auto *a = TypeParam::target(this->f, "A");
  SFZone *zone = BankFixture::zone(TypeParam::owner(this->f, {a}), 0);
  this->f.gen(zone, 8, 1);
  // A second generator set in the zone's chain, made current.
  auto *second = newRecord<SFInstance>();
  ASSERT_NE(second, nullptr);
  // Linking the second set behind ownGens makes it part of the zone's chain; currGens decides
  // which set is read and which one the fixture's gen adds to.
  zone->ownGens.next = second;
  zone->currGens = second;
  this->f.gen(zone, 51, -3);
  SFErr end = SF_OK;
  EXPECT_EQ(genWalkOf(TypeParam::firstGen, TypeParam::nextGen, zone, &end),
            (std::vector<std::pair<int, int>>{{51, -3}}));
  // Pointing back shows that the sets stayed apart: the first still holds {8, 1} and nothing of
  // the second.
  zone->currGens = &zone->ownGens;
  EXPECT_EQ(genWalkOf(TypeParam::firstGen, TypeParam::nextGen, zone, &end),
            (std::vector<std::pair<int, int>>{{8, 1}}));
}

TYPED_TEST(ZoneQueries, WalksOfDifferentZonesAreIndependentAndOneZoneSharesItsPosition) {
  auto *a = TypeParam::target(this->f, "A");
  auto *owner = TypeParam::owner(this->f, {a, a});
  SFZone *one = BankFixture::zone(owner, 0);
  SFZone *two = BankFixture::zone(owner, 1);
  for (int oper : {1, 2, 3}) this->f.gen(one, oper, 0);
  for (int oper : {11, 12}) this->f.gen(two, oper, 0);
  SFGenRec rec{};
  ASSERT_EQ(TypeParam::firstGen(one, &rec), SF_OK);
  // This First overwrites rec but not the position of zone one, because the position is kept with
  // the zone. The steps then give 2 from one and 12 from two.
  ASSERT_EQ(TypeParam::firstGen(two, &rec), SF_OK);
  ASSERT_EQ(TypeParam::nextGen(one, &rec), SF_OK);
  EXPECT_EQ(rec.oper, 2);
  ASSERT_EQ(TypeParam::nextGen(two, &rec), SF_OK);
  EXPECT_EQ(rec.oper, 12);
  // The layer and split names reach the same zone cursor.
  ASSERT_EQ(sfLayerGetNextGen(one, &rec), SF_OK);
  EXPECT_EQ(rec.oper, 3);
  // In both twin runs the layer call takes 3, the last generator of one, so the split call that
  // follows finds the end.
  EXPECT_EQ(sfSplitGetNextGen(one, &rec), SF_ERR_GEN_END);
}

TYPED_TEST(ZoneQueries, ModulatorWalkCopiesAllTenBytesAndEnds) {
  auto *a = TypeParam::target(this->f, "A");
  auto *owner = TypeParam::owner(this->f, {a, a});
  SFZone *zone = BankFixture::zone(owner, 0);
  this->f.mod(zone, 0x0502, 48, 960, 0x0102, 2);
  // The last two arguments are left out and read back as 0. Since rec still holds 0x0102 and 2
  // from the first modulator, those zeros prove that the second copy replaces these fields too.
  this->f.mod(zone, 0x000D, 8, -2400);
  SFModRec rec;
  std::memset(&rec, 0xEE, sizeof rec);
  ASSERT_EQ(TypeParam::firstMod(zone, &rec), SF_OK);
  EXPECT_EQ(rec.srcOper, 0x0502);
  EXPECT_EQ(rec.destOper, 48);
  EXPECT_EQ(rec.amount, 960);
  EXPECT_EQ(rec.amtSrcOper, 0x0102);
  EXPECT_EQ(rec.transOper, 2);
  ASSERT_EQ(TypeParam::nextMod(zone, &rec), SF_OK);
  EXPECT_EQ(rec.srcOper, 0x000D);
  EXPECT_EQ(rec.destOper, 8);
  EXPECT_EQ(rec.amount, -2400);
  EXPECT_EQ(rec.amtSrcOper, 0);
  EXPECT_EQ(rec.transOper, 0);
  const SFModRec before = rec;
  EXPECT_EQ(TypeParam::nextMod(zone, &rec), SF_ERR_MOD_END);
  EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
  ASSERT_EQ(TypeParam::firstMod(zone, &rec), SF_OK);
  EXPECT_EQ(rec.srcOper, 0x0502) << "a second First starts again at the head";

  // A zone without modulators.
  SFZone *bare = BankFixture::zone(owner, 1);
  std::memset(&rec, 0xEE, sizeof rec);
  SFModRec untouched;
  std::memset(&untouched, 0xEE, sizeof untouched);
  EXPECT_EQ(TypeParam::firstMod(bare, &rec), SF_ERR_MOD_NOT_FOUND);
  EXPECT_EQ(TypeParam::nextMod(bare, &rec), SF_ERR_MOD_END);
  EXPECT_EQ(std::memcmp(&rec, &untouched, sizeof rec), 0);
}

TEST(ZoneQueries, FixtureKeepsUseCountsOfTargets) {
  BankFixture f;
  SFSmpl *a = f.sample("A");
  // A use is a zone, not an owner: a counts 2 from two splits of one instrument, and x counts 2
  // from one layer in each preset. Global zones add nothing.
  SFInstr *x = f.instrument("X", {a, kGlobal, a});
  f.preset("P", 0, 0, {x, kGlobal});
  f.preset("Q", 0, 1, {x});
  EXPECT_EQ(a->useCount, 2u);
  EXPECT_EQ(x->useCount, 2u);
}

}  // namespace
