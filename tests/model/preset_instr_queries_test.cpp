// Counting, finding, walking and naming presets and instruments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model_fixture.h"
#include "tarvo.h"

using namespace tarvo;
using tarvo::test::BankFixture;
using tarvo::test::kGlobal;
using tarvo::test::nameField;
using tarvo::test::nameText;

namespace {

// Stands in for an out-parameter's old contents, so a test sees that the call overwrote it.
template <class T>
T *junk() {
  // The address is compared and overwritten but not dereferenced. It is non-null, so a failing
  // call that forgets to clear its out-parameter is caught by the check against nullptr.
  return reinterpret_cast<T *>(std::uintptr_t{0x5A5A5A50});
}

TEST(PresetQueries, CountsAndWalksInListOrder) {
  BankFixture f;
  std::uint16_t count = 77;
  EXPECT_EQ(sfPresetCount(f.bank(), &count), SF_OK);
  EXPECT_EQ(count, 0);
  SFPresetHandle p = junk<SFPreset>();
  EXPECT_EQ(sfPresetGetFirst(f.bank(), &p), SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(p, nullptr);

  SFPreset *a = f.preset("A", 0, 0);
  SFPreset *b = f.preset("B", 0, 1);
  SFPreset *c = f.preset("C", 128, 0);
  EXPECT_EQ(sfPresetCount(f.bank(), &count), SF_OK);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(sfPresetGetFirst(f.bank(), &p), SF_OK);
  EXPECT_EQ(p, a);
  // The handle goes in by value and the same variable receives the result, so one variable can
  // step through the whole list.
  ASSERT_EQ(sfPresetGetNext(p, &p), SF_OK);
  EXPECT_EQ(p, b);
  ASSERT_EQ(sfPresetGetNext(p, &p), SF_OK);
  EXPECT_EQ(p, c);
  // Running off the end has its own code: First on an empty bank gives SF_ERR_PRESET_NOT_FOUND,
  // stepping past the last preset gives SF_ERR_PRESET_END.
  EXPECT_EQ(sfPresetGetNext(p, &p), SF_ERR_PRESET_END);
  EXPECT_EQ(p, nullptr);
}

struct PresetGetCase {
  const char *name;
  std::uint16_t bankNum;
  std::uint16_t presetNum;
  int expected;  // index of the preset made by the fixture below; -1: none
  // GoogleTest finds this friend by argument-dependent lookup and prints the case name in failure
  // messages instead of the raw bytes of the struct.
  friend void PrintTo(const PresetGetCase &c, std::ostream *os) { *os << c.name; }
};

class PresetGet : public ::testing::TestWithParam<PresetGetCase> {};

TEST_P(PresetGet, FindsTheFirstPresetWithBothNumbers) {
  const PresetGetCase &c = GetParam();
  BankFixture f;
  // A braced list is evaluated left to right, so the presets enter the bank in array order and an
  // index in made is also a position in the bank's list.
  SFPreset *made[] = {f.preset("Piano", 0, 0), f.preset("Piano copy", 0, 0),
                      f.preset("Bright", 0, 1), f.preset("Drums", 128, 0),
                      f.preset("Top", 65535, 65535)};
  SFPresetHandle p = junk<SFPreset>();
  const SFErr err = sfPresetGet(f.bank(), c.bankNum, c.presetNum, &p);
  if (c.expected < 0) {
    EXPECT_EQ(err, SF_ERR_PRESET_NOT_FOUND);
    EXPECT_EQ(p, nullptr);
  } else {
    EXPECT_EQ(err, SF_OK);
    EXPECT_EQ(p, made[c.expected]);
  }
}

// Both numbers must match. Bank 1, preset 0 finds nothing although bank 0, preset 1 exists at
// index 2. The query 0, 0 fits entries 0 and 1 and must return entry 0. The pair 65535, 65535
// shows that the top of the 16-bit range is an ordinary number here, not a marker.
INSTANTIATE_TEST_SUITE_P(Table, PresetGet,
                         ::testing::Values(PresetGetCase{"DuplicateGivesTheOneNearerTheHead", 0, 0,
                                                         0},
                                           PresetGetCase{"SecondPresetNumber", 0, 1, 2},
                                           PresetGetCase{"PercussionBank", 128, 0, 3},
                                           PresetGetCase{"LargestNumbers", 65535, 65535, 4},
                                           PresetGetCase{"NumbersSwappedIsAnotherPreset", 1, 0, -1},
                                           PresetGetCase{"BankMatchesPresetDoesNot", 128, 1, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PresetQueries, GetInEmptyBankIsNotFound) {
  BankFixture f;
  SFPresetHandle p = junk<SFPreset>();
  EXPECT_EQ(sfPresetGet(f.bank(), 0, 0, &p), SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(p, nullptr);
}

TEST(PresetQueries, NumbersAndLayerCountIncludeTheGlobalLayer) {
  BankFixture f;
  SFInstr *x = f.instrument("X");
  // The list becomes three layers: the global one and two that share instrument X. The layer count
  // therefore counts zones, not different instruments, and gives 3.
  SFPreset *p = f.preset("P", 128, 56, {kGlobal, x, x});
  std::uint16_t value = 0;
  EXPECT_EQ(sfPresetGetBankID(p, &value), SF_OK);
  EXPECT_EQ(value, 128);
  EXPECT_EQ(sfPresetGetPresetID(p, &value), SF_OK);
  EXPECT_EQ(value, 56);
  EXPECT_EQ(sfPresetLayerCount(p, &value), SF_OK);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(sfPresetLayerCount(f.preset("Empty", 0, 0), &value), SF_OK);
  EXPECT_EQ(value, 0);
}

TEST(InstrQueries, CountsWalksAndCountsSplits) {
  BankFixture f;
  std::uint16_t count = 77;
  EXPECT_EQ(sfInstrCount(f.bank(), &count), SF_OK);
  EXPECT_EQ(count, 0);
  SFInstrHandle i = junk<SFInstr>();
  EXPECT_EQ(sfInstrGetFirst(f.bank(), &i), SF_ERR_INSTR_NOT_FOUND);
  EXPECT_EQ(i, nullptr);

  SFSmpl *a = f.sample("A");
  // Three splits, of which one is global and two play the same sample. The split count is 3 for
  // this instrument and 0 for Y, which has none.
  SFInstr *x = f.instrument("X", {kGlobal, a, a});
  SFInstr *y = f.instrument("Y");
  EXPECT_EQ(sfInstrCount(f.bank(), &count), SF_OK);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(sfInstrGetFirst(f.bank(), &i), SF_OK);
  EXPECT_EQ(i, x);
  ASSERT_EQ(sfInstrGetNext(i, &i), SF_OK);
  EXPECT_EQ(i, y);
  EXPECT_EQ(sfInstrGetNext(i, &i), SF_ERR_INSTR_END);
  EXPECT_EQ(i, nullptr);
  EXPECT_EQ(sfInstrSplitCount(x, &count), SF_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(sfInstrSplitCount(y, &count), SF_OK);
  EXPECT_EQ(count, 0);
}

// Display names, as sfPresetGetName and sfInstrGetName report them.
struct NameCase {
  const char *name;
  std::string stored;  // up to 20 bytes
  std::uint32_t copyNum;
  SFErr expectedErr;
  std::string expected;  // all 20 bytes
  friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }
};

class DisplayNameQuery : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameQuery, PresetAndInstrumentWriteExactlyTwentyBytes) {
  const NameCase &c = GetParam();
  BankFixture f;
  SFPreset *p = f.preset(c.stored, 0, 0);
  SFInstr *i = f.instrument(c.stored);
  // copyNum is set on the records after they were made, so the display name has to be formed from
  // the current number when it is asked for.
  p->copyNum = c.copyNum;
  i->copyNum = c.copyNum;
  for (int which = 0; which < 2; ++which) {
    // Twenty bytes for the name and four guard bytes behind it. Filling all of them with '#' shows
    // both a byte of the name that was not written and a write beyond the field.
    char buffer[24];
    std::memset(buffer, '#', sizeof buffer);
    const SFErr err = which == 0 ? sfPresetGetName(p, buffer) : sfInstrGetName(i, buffer);
    EXPECT_EQ(err, c.expectedErr) << (which == 0 ? "preset" : "instrument");
    // The comparison goes by length because a full name has no terminator. For a shorter name it
    // also checks the padding: Piano must be followed by 15 zero bytes.
    EXPECT_EQ(std::string(buffer, 20), c.expected) << (which == 0 ? "preset" : "instrument");
    EXPECT_EQ(std::string(buffer + 20, 4), "####") << "wrote past the 20-byte name";
  }
}

// Copy number 0 adds nothing; the others up to 999 are appended as decimal digits. When the field
// is too short the stored name is cut, not the number: 19 characters with copy 12 keep 18 and end
// in 12, and 20 characters with copy 5 keep 19 and end in 5. Copy 1000 gives SF_ERR_FAILED, yet
// the buffer still receives the stored name.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayNameQuery,
    ::testing::Values(NameCase{"StoredName", "Piano", 0, SF_OK, nameField("Piano")},
                      NameCase{"CopyNumberAppended", "Piano", 2, SF_OK, nameField("Piano2")},
                      NameCase{"Copy999", "Piano", 999, SF_OK, nameField("Piano999")},
                      NameCase{"Copy1000FailsWithStoredName", "Piano", 1000, SF_ERR_FAILED,
                               nameField("Piano")},
                      NameCase{"Copy1000KeepsAllTwentyStoredBytes", "ABCDEFGHIJKLMNOPQRST", 1000,
                               SF_ERR_FAILED, "ABCDEFGHIJKLMNOPQRST"},
                      NameCase{"FullNameCopy5OverwritesLastCharacter", "ABCDEFGHIJKLMNOPQRST", 5,
                               SF_OK, "ABCDEFGHIJKLMNOPQRS5"},
                      NameCase{"Len17Copy7Terminated", "ABCDEFGHIJKLMNOPQ", 7, SF_OK,
                               nameField("ABCDEFGHIJKLMNOPQ7")},
                      NameCase{"Len19Copy12KeepsFirst18", "ABCDEFGHIJKLMNOPQRS", 12, SF_OK,
                               "ABCDEFGHIJKLMNOPQR12"}),
    [](const auto &info) { return std::string(info.param.name); });

struct InstrGetCase {
  const char *name;
  std::string query;  // the 20-byte buffer holds these bytes, zero-filled after them
  int expected;       // index of the instrument made by the fixture below; -1: none
  friend void PrintTo(const InstrGetCase &c, std::ostream *os) { *os << c.name; }
};

class InstrGet : public ::testing::TestWithParam<InstrGetCase> {};

TEST_P(InstrGet, ComparesDisplayNamesExactly) {
  const InstrGetCase &c = GetParam();
  BankFixture f;
  SFInstr *made[] = {f.instrument("Piano"),
                     f.instrument("Organ"),
                     f.instrument("Organ"),
                     f.instrument("Strings"),
                     f.instrument("ABCDEFGHIJKLMNOPQRST"),
                     f.instrument("Bass")};
  made[0]->copyNum = 2;     // shows as Piano2
  made[3]->copyNum = 1000;  // cannot be shown: compared by its stored name
  made[4]->copyNum = 0;
  made[5]->copyNum = 999;  // Bass999
  const std::string query = nameField(c.query);
  SFInstrHandle found = junk<SFInstr>();
  const SFErr err = sfInstrGet(f.bank(), query.data(), &found);
  if (c.expected < 0) {
    EXPECT_EQ(err, SF_ERR_INSTR_NOT_FOUND);
    EXPECT_EQ(found, nullptr);
  } else {
    EXPECT_EQ(err, SF_OK);
    EXPECT_EQ(found, made[c.expected]);
  }
}

// The lookup compares what the name query would show. Piano finds nothing because that instrument
// shows as Piano2. Case and length count: organ and Org both miss Organ, and Organ itself fits
// indexes 1 and 2 and must return 1. The 20-character query has no terminator and must still match
// at index 4.
INSTANTIATE_TEST_SUITE_P(
    Table, InstrGet,
    ::testing::Values(InstrGetCase{"DisplayNameWithCopyNumber", "Piano2", 0},
                      InstrGetCase{"StoredNameOfACopyIsNotItsName", "Piano", -1},
                      InstrGetCase{"FirstOfTwoSameNames", "Organ", 1},
                      InstrGetCase{"CaseMatters", "organ", -1},
                      InstrGetCase{"PrefixIsNotEqual", "Org", -1},
                      InstrGetCase{"UnformableCopyComparedByStoredName", "Strings", 3},
                      InstrGetCase{"UnterminatedTwentyCharacters", "ABCDEFGHIJKLMNOPQRST", 4},
                      InstrGetCase{"ThreeDigitCopy", "Bass999", 5},
                      InstrGetCase{"EmptyName", "", -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InstrQueries, BytesAfterTheQueryTerminatorDoNotCount) {
  BankFixture f;
  SFInstr *x = f.instrument("Flute");
  char query[20];
  std::memset(query, 'z', sizeof query);
  // Six bytes include the terminator, so the query is Flute, a zero at index 5 and 'z' from index
  // 6 to 19. Comparing all 20 bytes would miss the instrument.
  std::memcpy(query, "Flute", 6);
  SFInstrHandle found = nullptr;
  EXPECT_EQ(sfInstrGet(f.bank(), query, &found), SF_OK);
  EXPECT_EQ(found, x);
}

TEST(InstrQueries, GetInEmptyBankIsNotFound) {
  BankFixture f;
  SFInstrHandle found = junk<SFInstr>();
  EXPECT_EQ(sfInstrGet(f.bank(), nameField("Piano").data(), &found), SF_ERR_INSTR_NOT_FOUND);
  EXPECT_EQ(found, nullptr);
}

TEST(InstrQueries, NameOfAnInstrumentIsItsDisplayName) {
  BankFixture f;
  SFInstr *x = f.instrument("Piano");
  x->copyNum = 2;
  char buffer[20];
  ASSERT_EQ(sfInstrGetName(x, buffer), SF_OK);
  EXPECT_EQ(nameText(buffer), "Piano2");
  // What sfInstrGetName shows is what sfInstrGet finds.
  SFInstrHandle found = nullptr;
  EXPECT_EQ(sfInstrGet(f.bank(), buffer, &found), SF_OK);
  EXPECT_EQ(found, x);
}

}  // namespace
