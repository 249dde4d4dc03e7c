// The default modulator table and the master-default operations.
#include "modview_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Walks the table of default modulators and looks up default amounts, with the caller's record as
// both input and output. The first-call fills the record; the next-call finds the entry that
// matches it and overwrites it with the one after, so the record itself is the position in the
// walk. The amount lookups match in the same way but write just the amount. Null records are
// refused with a code.
TEST(DefaultMods, WalkGivesTheTenEntriesInTableOrderThenEnds) {
  std::vector<std::string> seen;
  SFModRec rec{};
  ASSERT_EQ(sfSplitGetFirstMasterDefaultModulator(&rec), SF_OK);
  SFErr err = SF_OK;
  // The guard ends the loop should the walk never report its end; ten entries need ten passes.
  for (int guard = 0; err == SF_OK && guard < 20; ++guard) {
    seen.push_back("0:" + modText(rec));
    err = sfSplitGetNextMasterDefaultModulator(&rec);
  }
  EXPECT_EQ(err, SF_ERR_MOD_NOT_FOUND);
  EXPECT_EQ(seen, defaultsExcept({}));
}

TEST(DefaultMods, NextFindsTheEntryWhateverTheAmount) {
  SFModRec rec = modRec(0x0081, 6, -7);  // entry 3 with another amount
  // The -7 takes no part in the match, so entry 3 is found and entry 4 comes back.
  ASSERT_EQ(sfSplitGetNextMasterDefaultModulator(&rec), SF_OK);
  EXPECT_EQ(modText(rec), "0587>48=960");
  // The loose instrument-level rule: entry 2 with a direction bit on its empty amount source.
  rec = modRec(0x000D, 6, 0, 0x0100);
  ASSERT_EQ(sfSplitGetNextMasterDefaultModulator(&rec), SF_OK);
  EXPECT_EQ(modText(rec), "0081>6=50");
}

TEST(DefaultMods, NextOfARecordOutsideEntriesZeroToEightIsRefusedUntouched) {
  SFModRec rec = modRec(0x020E, 52, 1, 0x0010);  // entry 9
  // Entry 9 is the last and has no successor, so the record must keep its contents.
  EXPECT_EQ(sfSplitGetNextMasterDefaultModulator(&rec), SF_ERR_MOD_NOT_FOUND);
  EXPECT_EQ(modText(rec), "020E>52=1/0010");
  rec = modRec(0x0081, 7, 50);  // entry 3 with another destination
  EXPECT_EQ(sfSplitGetNextMasterDefaultModulator(&rec), SF_ERR_MOD_NOT_FOUND);
}

struct AmountCase {
  const char *name;
  SFModRec rec;
  std::int16_t splitAmount;
};

class DefaultAmount : public testing::TestWithParam<AmountCase> {};

TEST_P(DefaultAmount, SplitLevelTakesTheMatchingEntryAndLayerLevelHasNone) {
  SFModRec rec = GetParam().rec;
  ASSERT_EQ(sfSplitGetMasterDefaultModAmount(&rec), SF_OK);
  EXPECT_EQ(rec.amount, GetParam().splitAmount);
  SFModRec other = GetParam().rec;
  // A non-zero start value proves that the layer call writes the 0 itself.
  other.amount = 123;
  ASSERT_EQ(sfLayerGetMasterDefaultModAmount(&other), SF_OK);
  EXPECT_EQ(other.amount, 0);
  EXPECT_EQ(other.destOper, GetParam().rec.destOper);
}

// A record without a matching entry gets 0 and does not keep its own amount: the 9 of "Nothing"
// becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultAmount,
    testing::Values(AmountCase{"PitchWheel", modRec(0x020E, 52, 0, 0x0010), 12700},
                    AmountCase{"VelocityToFilter", modRec(0x0102, 8, 5, 0x0D02), -2400},
                    AmountCase{"AmountSourceOfAnotherType", modRec(0x0102, 8, 5, 0x0E02), 0},
                    // Amount sources without a controller match whatever their other bits.
                    AmountCase{"LooseAmountSource", modRec(0x000D, 6, 0, 0xFF00), 50},
                    AmountCase{"OtherTransform", modRec(0x0502, 48, 0, 0, 2), 0},
                    AmountCase{"Nothing", modRec(0x0101, 3, 9), 0}),
    [](const testing::TestParamInfo<AmountCase> &info) { return std::string(info.param.name); });

TEST(DefaultMods, NullRecordsGiveACode) {
  EXPECT_EQ(sfSplitGetFirstMasterDefaultModulator(nullptr), SF_ERR_FAILED);
  EXPECT_EQ(sfSplitGetNextMasterDefaultModulator(nullptr), SF_ERR_FAILED);
  EXPECT_EQ(sfSplitGetMasterDefaultModAmount(nullptr), SF_ERR_FAILED);
  EXPECT_EQ(sfLayerGetMasterDefaultModAmount(nullptr), SF_ERR_FAILED);
}

}  // namespace
