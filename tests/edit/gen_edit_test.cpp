// Ranges and generators of a zone's current generator set.
#include "zone_twins.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// One layer and one split, so that table rows can name the twin they run on.
class GenFixture : public EditTest {
 protected:
  // Passing the sample and the instrument is what creates the split and the layer that zone()
  // returns.
  void SetUp() override {
    EditTest::SetUp();
    SFSmpl *sample = addSample("S");
    instr_ = addInstr("I", sample);
    preset_ = addPreset("P", 0, 0, instr_);
  }
  SFZone *zone(bool layer) const { return layer ? preset_->layers : instr_->splits; }
  SFInstr *instr_ = nullptr;
  SFPreset *preset_ = nullptr;
};

enum class RangeKind { kKey, kVel };

struct RangeCase {
  const char *name;
  bool layer;
  RangeKind kind;
  std::uint8_t lo;
  std::uint8_t hi;
  SFErr expected;  // Test names show the row's name rather than its bytes.
  friend void PrintTo(const RangeCase &c, std::ostream *os) { *os << c.name; }
};

class RangeTable : public GenFixture, public ::testing::WithParamInterface<RangeCase> {};

// Each row first stores 20-30, which differs from the full 0-127 and from every row, so both
// outcomes are visible: 61-60 must leave 20 and 30 in place, 0-127 must replace them.
TEST_P(RangeTable, StoresValidRangesOnly) {
  const RangeCase &c = GetParam();
  SFZone *z = zone(c.layer);
  const SFGenRec old = range(20, 30);
  SFGenRec rec = range(c.lo, c.hi);
  rec.oper = 0;  // the operator field is not looked at
  SFErr err;
  if (c.kind == RangeKind::kKey) {
    // The layer and split setters have the same signature, so the row's flag picks the function
    // and the rest of the call is shared.
    ASSERT_EQ((c.layer ? sfLayerSetKeyRange : sfSplitSetKeyRange)(z, &old), SF_OK);
    err = (c.layer ? sfLayerSetKeyRange : sfSplitSetKeyRange)(z, &rec);
  } else {
    ASSERT_EQ((c.layer ? sfLayerSetVelRange : sfSplitSetVelRange)(z, &old), SF_OK);
    err = (c.layer ? sfLayerSetVelRange : sfSplitSetVelRange)(z, &rec);
  }
  EXPECT_EQ(err, c.expected);
  const std::uint8_t lo = c.kind == RangeKind::kKey ? z->keyLo : z->velLo;
  const std::uint8_t hi = c.kind == RangeKind::kKey ? z->keyHi : z->velHi;
  const bool stored = c.expected == SF_OK;
  EXPECT_EQ(lo, stored ? c.lo : 20);
  EXPECT_EQ(hi, stored ? c.hi : 30);
  // The other range is never touched.
  EXPECT_EQ(c.kind == RangeKind::kKey ? z->velHi : z->keyHi, 127);
  // A range lives in the zone's own fields; storing it adds no node to the generator set.
  EXPECT_EQ(currentGens(z), GenList{});
}

// The rows pin down the rule low <= high <= 127. Equal ends are valid, 127 is accepted and 128
// refused, and 255-255 fails on the upper bound although its ends are in order.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeTable,
    ::testing::Values(
        RangeCase{"LayerKeySingleKey", true, RangeKind::kKey, 60, 60, SF_OK},
        RangeCase{"LayerKeyFull", true, RangeKind::kKey, 0, 127, SF_OK},
        RangeCase{"LayerKeyLowAboveHigh", true, RangeKind::kKey, 61, 60, SF_ERR_GEN_RANGE},
        RangeCase{"LayerKeyHigh128", true, RangeKind::kKey, 0, 128, SF_ERR_GEN_RANGE},
        RangeCase{"LayerKeyBoth255", true, RangeKind::kKey, 255, 255, SF_ERR_GEN_RANGE},
        RangeCase{"LayerVelSingle", true, RangeKind::kVel, 127, 127, SF_OK},
        RangeCase{"LayerVelLowAboveHigh", true, RangeKind::kVel, 100, 99, SF_ERR_GEN_RANGE},
        RangeCase{"SplitKeySingleKey", false, RangeKind::kKey, 60, 60, SF_OK},
        RangeCase{"SplitKeyLowAboveHigh", false, RangeKind::kKey, 61, 60, SF_ERR_GEN_RANGE},
        RangeCase{"SplitKeyHigh128", false, RangeKind::kKey, 127, 128, SF_ERR_GEN_RANGE},
        RangeCase{"SplitVelZero", false, RangeKind::kVel, 0, 0, SF_OK},
        RangeCase{"SplitVelHigh200", false, RangeKind::kVel, 1, 200, SF_ERR_GEN_RANGE}),
    [](const auto &info) { return std::string(info.param.name); });

struct FixedCase {
  const char *name;
  bool layer;
  std::uint16_t oper;  // Test names show the row's name rather than its bytes.
  friend void PrintTo(const FixedCase &c, std::ostream *os) { *os << c.name; }
};

class FixedGenTable : public GenFixture, public ::testing::WithParamInterface<FixedCase> {};

// Operators 41, 43, 44 and 53 are refused on both kinds of zone. Deletion answers SF_ERR_GEN_FIXED
// and not SF_ERR_GEN_NOT_FOUND although the set holds only operator 8, so being fixed takes
// precedence over being absent.
TEST_P(FixedGenTable, NeverSetNorRemoved) {
  const FixedCase &c = GetParam();
  SFZone *z = zone(c.layer);
  const SFGenRec keep = gen(8, 1);
  ASSERT_EQ((c.layer ? sfLayerSetGen : sfSplitSetGen)(z, &keep), SF_OK);
  const std::string before = dump();
  const SFGenRec rec = gen(c.oper, 5);
  EXPECT_EQ((c.layer ? sfLayerSetGen : sfSplitSetGen)(z, &rec), SF_ERR_GEN_FIXED);
  EXPECT_EQ((c.layer ? sfLayerDelGen : sfSplitDelGen)(z, &c.oper), SF_ERR_GEN_FIXED);
  EXPECT_EQ(dump(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixedGenTable,
    ::testing::Values(FixedCase{"LayerInstrument", true, 41}, FixedCase{"LayerKeyRange", true, 43},
                      FixedCase{"LayerVelRange", true, 44}, FixedCase{"LayerSampleId", true, 53},
                      FixedCase{"SplitInstrument", false, 41},
                      FixedCase{"SplitKeyRange", false, 43}, FixedCase{"SplitVelRange", false, 44},
                      FixedCase{"SplitSampleId", false, 53}),
    [](const auto &info) { return std::string(info.param.name); });

template <class Api>
class GenEdit : public ZoneTest<Api> {
 protected:
  void SetUp() override {
    ZoneTest<Api>::SetUp();
    // The base class depends on Api, so its members can be named only through this->. The new zone
    // starts with an empty generator set.
    z_ = this->newZone(this->a_, this->x_);
  }
  SFZone *z_ = nullptr;
};
TYPED_TEST_SUITE(GenEdit, Twins, TwinNames);

TYPED_TEST(GenEdit, SettingAgainReplacesInPlaceAndNewOnesGoFirst) {
  this->setGens(this->z_, {gen(51, 5), gen(8, 100)});
  // setGens applies its records in order and each new one goes to the head, so 51 followed by 8
  // leaves 8 first and 51 as its next.
  const SFGen *node51 = this->z_->ownGens.gens->next;
  this->setGens(this->z_, {gen(51, 7)});
  EXPECT_EQ(currentGens(this->z_), (GenList{{8, 100}, {51, 7}}));
  // The unchanged address shows that the amount was rewritten inside the node, so a pointer to it,
  // such as the walk's cursor, stays usable.
  EXPECT_EQ(this->z_->ownGens.gens->next, node51);
  this->setGens(this->z_, {gen(52, -3)});
  EXPECT_EQ(currentGens(this->z_), (GenList{{52, -3}, {8, 100}, {51, 7}}));
}

TYPED_TEST(GenEdit, AnyOtherOperatorAndAmountIsAccepted) {
  SFGenRec big{};
  big.oper = 0xFFFF;
  // Written as unsigned 0xFFFF, the same 16 bits read back through shAmount as -1.
  big.amount.wAmount = 0xFFFF;
  this->setGens(this->z_, {gen(60, 1), gen(200, -32768), big, gen(0, 0)});
  EXPECT_EQ(currentGens(this->z_), (GenList{{0, 0}, {0xFFFF, -1}, {200, -32768}, {60, 1}}));
}

TYPED_TEST(GenEdit, DelGenRemovesOnlyThatOperator) {
  using Api = TypeParam;
  this->setGens(this->z_, {gen(17, 3), gen(9, 2), gen(8, 1)});
  const std::uint16_t nine = 9;
  const std::size_t blocks = liveBlocks();
  EXPECT_EQ(Api::delGen(this->z_, &nine), SF_OK);
  // One block less means that the node was freed and not merely unlinked.
  EXPECT_EQ(liveBlocks(), blocks - 1);
  EXPECT_EQ(currentGens(this->z_), (GenList{{8, 1}, {17, 3}}));
  const std::string before = this->dump();
  EXPECT_EQ(Api::delGen(this->z_, &nine), SF_ERR_GEN_NOT_FOUND);
  EXPECT_EQ(this->dump(), before);
}

TYPED_TEST(GenEdit, DelGenOnEmptySet) {
  using Api = TypeParam;
  const std::uint16_t eight = 8;
  EXPECT_EQ(Api::delGen(this->z_, &eight), SF_ERR_GEN_NOT_FOUND);
}

TYPED_TEST(GenEdit, RemovingTheNodeUnderTheCursorMovesTheWalkOn) {
  using Api = TypeParam;
  this->setGens(this->z_, {gen(17, 3), gen(9, 2), gen(8, 1)});
  SFGenRec rec{};
  ASSERT_TRUE(walkFirst(this->z_, &rec));
  EXPECT_EQ(rec.oper, 8);
  // The cursor stands on 9, the generator the next step would return.
  const std::uint16_t nine = 9;
  // Deletion has to move the cursor on to the successor, 17; left alone it would point at a freed
  // node that the next step reads.
  ASSERT_EQ(Api::delGen(this->z_, &nine), SF_OK);
  ASSERT_TRUE(walkNext(this->z_, &rec));
  EXPECT_EQ(rec.oper, 17);
  // Removing the last node under the cursor ends the walk.
  ASSERT_TRUE(walkFirst(this->z_, &rec));
  // The list is now 8, 17, so after the restart the cursor stands on 17, which has no successor to
  // move to.
  const std::uint16_t seventeen = 17;
  ASSERT_EQ(Api::delGen(this->z_, &seventeen), SF_OK);
  EXPECT_EQ(this->z_->genCursor, nullptr);
  EXPECT_FALSE(walkNext(this->z_, &rec));
}

TYPED_TEST(GenEdit, RemovingOtherNodesOrAddingLeavesTheCursor) {
  using Api = TypeParam;
  this->setGens(this->z_, {gen(17, 3), gen(9, 2), gen(8, 1)});
  SFGenRec rec{};
  ASSERT_TRUE(walkFirst(this->z_, &rec));
  const SFGen *cursor = this->z_->genCursor;
  const std::uint16_t eight = 8;
  ASSERT_EQ(Api::delGen(this->z_, &eight), SF_OK);
  // Operator 5 is new and goes in at the head, behind the walk, which therefore does not meet it.
  // Operator 9 is changed within its node, so the walk picks up 7 instead of 2.
  this->setGens(this->z_, {gen(5, 5), gen(9, 7)});
  EXPECT_EQ(this->z_->genCursor, cursor);
  ASSERT_TRUE(walkNext(this->z_, &rec));
  EXPECT_EQ(rec.oper, 9);
  EXPECT_EQ(rec.amount.shAmount, 7);
}

TYPED_TEST(GenEdit, GlobalZoneTakesGenerators) {
  // A global zone has no sample or instrument of its own, yet its generators are set and listed in
  // the same way.
  SFZone *global = this->newGlobal(this->b_);
  this->setGens(global, {gen(48, 100)});
  EXPECT_EQ(currentGens(global), (GenList{{48, 100}}));
}

}  // namespace
