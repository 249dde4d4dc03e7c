// Counting, finding and walking samples, and the per-sample queries.
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.h"
#include "platform/memory.h"
#include "tarvo.h"

using namespace tarvo;
using tarvo::test::BankFixture;
using tarvo::test::nameField;

namespace {

// Non-null and not dereferenced: a test presets an out handle with it to see that a failed call
// clears the handle to null.
SFSmplHandle junkSample() { return reinterpret_cast<SFSmplHandle>(0x40); }

TEST(SampleQueries, CountsAndWalksInListOrder) {
  BankFixture f;
  std::uint16_t count = 77;
  EXPECT_EQ(sfSmplCount(f.bank(), &count), SF_OK);
  EXPECT_EQ(count, 0);
  SFSmplHandle s = junkSample();
  EXPECT_EQ(sfSmplGetFirst(f.bank(), &s), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(s, nullptr);

  SFSmpl *rom = f.sample("Rom");
  // The ROM flag changes nothing for the list queries: this sample is counted and is the first one
  // the walk returns.
  rom->shdr.sampleType = kSampleRom | kSampleMono;
  SFSmpl *a = f.sample("A");
  SFSmpl *b = f.sample("B");
  EXPECT_EQ(sfSmplCount(f.bank(), &count), SF_OK);
  EXPECT_EQ(count, 3) << "ROM samples count too";
  ASSERT_EQ(sfSmplGetFirst(f.bank(), &s), SF_OK);
  EXPECT_EQ(s, rom);
  ASSERT_EQ(sfSmplGetNext(s, &s), SF_OK);
  EXPECT_EQ(s, a);
  ASSERT_EQ(sfSmplGetNext(s, &s), SF_OK);
  EXPECT_EQ(s, b);
  EXPECT_EQ(sfSmplGetNext(s, &s), SF_ERR_SMPL_END);
  EXPECT_EQ(s, nullptr);
}

TEST(SampleQueries, CountIsSixteenBits) {
  BankFixture f;
  // Put straight at the head: the fixture appends at the tail, which is slow for this many.
  for (int i = 0; i < 65537; ++i) {
    auto *s = newRecord<SFSmpl>();
    ASSERT_NE(s, nullptr);
    // next has to be set before the head moves, or the samples already linked would be lost. After
    // the loop the list holds 65537 records, and 65537 - 65536 = 1; a count that stopped at its
    // maximum would give 65535 instead.
    s->next = f.bank()->smpls;
    f.bank()->smpls = s;
  }
  std::uint16_t count = 0;
  EXPECT_EQ(sfSmplCount(f.bank(), &count), SF_OK);
  EXPECT_EQ(count, 1) << "65537 samples are counted modulo 65536";
}

struct SmplGetCase {
  const char *name;
  std::string query;
  int expected;  // index of the sample made by the fixture below; -1: none
  friend void PrintTo(const SmplGetCase &c, std::ostream *os) { *os << c.name; }
};

class SmplGet : public ::testing::TestWithParam<SmplGetCase> {};

TEST_P(SmplGet, ComparesStoredNamesExactly) {
  const SmplGetCase &c = GetParam();
  BankFixture f;
  SFSmpl *made[] = {f.sample("Piano"), f.sample("Kick"), f.sample("Kick"),
                    f.sample("ABCDEFGHIJKLMNOPQRST")};
  // This copy would show as Piano2 if samples were looked up by display name. sfSmplGet ignores
  // copyNum, so Piano finds it and Piano2 does not.
  made[0]->copyNum = 2;
  const std::string query = nameField(c.query);
  SFSmplHandle s = junkSample();
  const SFErr err = sfSmplGet(f.bank(), query.data(), &s);
  if (c.expected < 0) {
    EXPECT_EQ(err, SF_ERR_SMPL_NOT_FOUND);
    EXPECT_EQ(s, nullptr);
  } else {
    EXPECT_EQ(err, SF_OK);
    EXPECT_EQ(s, made[c.expected]);
  }
}

// Kick fits indexes 1 and 2 and must return the one nearer the head. Kick2 misses because a stored
// name that is a mere prefix of the query is no match. The 20-character name fills the field
// without a terminator and is still found at index 3.
INSTANTIATE_TEST_SUITE_P(Table, SmplGet,
                         ::testing::Values(SmplGetCase{"StoredNameOfACopy", "Piano", 0},
                                           SmplGetCase{"DisplayNameIsNotConsidered", "Piano2", -1},
                                           SmplGetCase{"FirstOfTwoSameNames", "Kick", 1},
                                           SmplGetCase{"CaseMatters", "kick", -1},
                                           SmplGetCase{"UnterminatedTwentyCharacters",
                                                       "ABCDEFGHIJKLMNOPQRST", 3},
                                           SmplGetCase{"LongerThanTheStoredName", "Kick2", -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SampleQueries, Piano2IsAnInstrumentNameButNotASampleName) {
  BankFixture f;
  SFSmpl *s = f.sample("Piano");
  SFInstr *i = f.instrument("Piano", {s});
  s->copyNum = 2;
  i->copyNum = 2;
  // The same 20 bytes go to both lookups. Sample and instrument have equal stored names and copy
  // numbers, so the different answers come from the lookups alone: the sample is compared as
  // Piano, the instrument as Piano2.
  const std::string query = nameField("Piano2");
  SFSmplHandle foundSample = junkSample();
  SFInstrHandle foundInstr = nullptr;
  EXPECT_EQ(sfSmplGet(f.bank(), query.data(), &foundSample), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(foundSample, nullptr);
  EXPECT_EQ(sfInstrGet(f.bank(), query.data(), &foundInstr), SF_OK);
  EXPECT_EQ(foundInstr, i);
}

struct ItemSizeCase {
  const char *name;
  std::uint32_t item;
  std::uint32_t size;  // 0: not an item
  friend void PrintTo(const ItemSizeCase &c, std::ostream *os) { *os << c.name; }
};

class SmplItemSize : public ::testing::TestWithParam<ItemSizeCase> {};

TEST_P(SmplItemSize, ReportsTheItemsByteSize) {
  const ItemSizeCase &c = GetParam();
  BankFixture f;
  // The start value is neither 0 nor a size from the table, so the last check proves that size is
  // written in both outcomes, and set to 0 when the item is unknown.
  std::uint32_t size = 0xDEAD;
  const SFErr err = sfSmplGetDataSize(f.sample("A"), c.item, &size);
  EXPECT_EQ(err, c.size == 0 ? SFErr{SF_ERR_SMPL_ITEM} : SFErr{SF_OK});
  EXPECT_EQ(size, c.size);
}

// Valid items run from 1 to 10. The rows for 0 and 11 test the two edges, and 0xFFFFFFFF would
// pass an upper bound check done in signed arithmetic, where it is -1.
INSTANTIATE_TEST_SUITE_P(
    Table, SmplItemSize,
    ::testing::Values(ItemSizeCase{"Zero", 0, 0}, ItemSizeCase{"Name", 1, 20},
                      ItemSizeCase{"Start", 2, 4}, ItemSizeCase{"End", 3, 4},
                      ItemSizeCase{"LoopStart", 4, 4}, ItemSizeCase{"LoopEnd", 5, 4},
                      ItemSizeCase{"SampleRate", 6, 4}, ItemSizeCase{"OriginalPitch", 7, 1},
                      ItemSizeCase{"PitchCorrection", 8, 1}, ItemSizeCase{"SampleLink", 9, 2},
                      ItemSizeCase{"SampleType", 10, 2}, ItemSizeCase{"Eleven", 11, 0},
                      ItemSizeCase{"Largest", 0xFFFFFFFFu, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SampleQueries, LinkedPartnerAndNoneForAMonoSample) {
  BankFixture f;
  SFSmpl *left = f.sample("L");
  SFSmpl *right = f.sample("R");
  SFSmpl *mono = f.sample("M");
  // One call links both samples, so the partner query is checked from either side.
  BankFixture::link(left, right);
  SFSmplHandle s = nullptr;
  EXPECT_EQ(sfSmplGetLinkedSmpl(left, &s), SF_OK);
  EXPECT_EQ(s, right);
  EXPECT_EQ(sfSmplGetLinkedSmpl(right, &s), SF_OK);
  EXPECT_EQ(s, left);
  s = junkSample();
  EXPECT_EQ(sfSmplGetLinkedSmpl(mono, &s), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(s, nullptr);
}

TEST(SampleQueries, BitDepth) {
  BankFixture f;
  SFSmpl *deep = f.sample("Deep");
  deep->bitSize = 24;
  // No bitSize is set here, and the sample reports 16 bits.
  SFSmpl *plain = f.sample("Plain");
  std::uint32_t value = 77;
  EXPECT_EQ(sfIsSmpl24Bit(deep, &value), SF_OK);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(sfGetSmplBitSize(deep, &value), SF_OK);
  EXPECT_EQ(value, 24u);
  EXPECT_EQ(sfIsSmpl24Bit(plain, &value), SF_OK);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(sfGetSmplBitSize(plain, &value), SF_OK);
  EXPECT_EQ(value, 16u);
}

}  // namespace
