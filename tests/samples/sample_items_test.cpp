// sfSmplGetData and sfSmplSetData: item table, buffer sizes, display names and renaming.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sample_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Reads and writes a sample's numbered items and compares raw bytes as well as return codes. Items
// 2 to 10 are plain header fields, so one table of stored bytes serves both directions. Item 1 is
// the name and has tables of its own, because a read joins the stored name with copyNum, while a
// write is checked against the names the bank's samples show. The tests build their own HandBank,
// so they share no state and can run in any order.
struct ItemCase {
  const char *name;
  std::uint32_t item;
  std::vector<unsigned char> bytes;  // the field as stored (little-endian)
  friend void PrintTo(const ItemCase &c, std::ostream *os) { *os << c.name; }
};

// No byte value occurs twice in these fields, so a read of the wrong field, or one with its bytes
// swapped, cannot match by chance. The values must agree with the rows of the Items table: start
// 0x01020304 is expected there as 04 03 02 01.
SFSmpl *itemSample(HandBank &bank) {
  SFSmpl *s = bank.sample("Flute", 0, 0);
  s->shdr.start = 0x01020304;
  s->shdr.end = 0x11121314;
  s->shdr.loopStart = 0x21222324;
  s->shdr.loopEnd = 0x31323334;
  s->shdr.sampleRate = 0x41424344;
  s->shdr.originalPitch = 0x51;
  s->shdr.pitchCorrection = -3;
  s->shdr.sampleLink = 0x6162;
  s->shdr.sampleType = 0x7172;
  return s;
}

class Item : public ::testing::TestWithParam<ItemCase> {};

TEST_P(Item, GetCopiesTheFieldAndASmallBufferGivesHundred) {
  HandBank bank;
  SFSmpl *s = itemSample(bank);
  const ItemCase &c = GetParam();
  // Two spare bytes follow the item. No row contains 0xAA, so a changed byte at index size means
  // the call wrote too far.
  std::vector<unsigned char> buf(c.bytes.size() + 2, 0xAA);
  ASSERT_EQ(sfSmplGetData(s, c.item, static_cast<uint32_t>(c.bytes.size()), buf.data()), SF_OK);
  EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.begin() + c.bytes.size()), c.bytes);
  EXPECT_EQ(buf[c.bytes.size()], 0xAA) << "nothing past the item's bytes";

  std::vector<unsigned char> small(c.bytes.size(), 0xAA);
  // One byte too few must refuse the whole item, not copy a part of it. For the one-byte items the
  // size passed here is 0.
  EXPECT_EQ(sfSmplGetData(s, c.item, static_cast<uint32_t>(c.bytes.size() - 1), small.data()),
            SF_ERR_BUFFER_SMALL);
  EXPECT_EQ(small, std::vector<unsigned char>(c.bytes.size(), 0xAA));
}

TEST_P(Item, SetStoresTheValueAsGiven) {
  HandBank bank;
  SFSmpl *s = bank.sample("Flute", 0, 0);
  SFSmpl *partner = bank.sample("Other", 0, 0);
  // A partner is set so that the SampleLink row can show that storing 0x6162 in the header leaves
  // the linked pointer alone.
  s->linked = partner;
  const ItemCase &c = GetParam();
  ASSERT_EQ(sfSmplSetData(bank.get(), s, c.item, c.bytes.data()), SF_OK);
  std::vector<unsigned char> back(c.bytes.size());
  ASSERT_EQ(sfSmplGetData(s, c.item, static_cast<uint32_t>(back.size()), back.data()), SF_OK);
  EXPECT_EQ(back, c.bytes);
  EXPECT_EQ(s->linked, partner) << "the stored link index does not change the partner";
}

INSTANTIATE_TEST_SUITE_P(Items, Item,
                         ::testing::Values(ItemCase{"Start", 2, {0x04, 0x03, 0x02, 0x01}},
                                           ItemCase{"End", 3, {0x14, 0x13, 0x12, 0x11}},
                                           ItemCase{"LoopStart", 4, {0x24, 0x23, 0x22, 0x21}},
                                           ItemCase{"LoopEnd", 5, {0x34, 0x33, 0x32, 0x31}},
                                           ItemCase{"SampleRate", 6, {0x44, 0x43, 0x42, 0x41}},
                                           ItemCase{"OriginalPitch", 7, {0x51}},
                                           ItemCase{"PitchCorrection", 8, {0xFD}},
                                           ItemCase{"SampleLink", 9, {0x62, 0x61}},
                                           ItemCase{"SampleType", 10, {0x72, 0x71}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Items, SetLeavesEveryOtherFieldAlone) {
  HandBank bank;
  SFSmpl *s = itemSample(bank);
  // Comparing the whole record with a copy in which only the rate differs also catches a write
  // that spills into a neighbouring field.
  const ShdrRecord before = s->shdr;
  const std::uint32_t rate = 96000;
  ASSERT_EQ(sfSmplSetData(bank.get(), s, 6, &rate), SF_OK);
  ShdrRecord expected = before;
  expected.sampleRate = rate;
  EXPECT_EQ(std::memcmp(&s->shdr, &expected, sizeof expected), 0);
}

TEST(Items, NumbersOutsideOneToTenGive607) {
  HandBank bank;
  SFSmpl *s = itemSample(bank);
  const ShdrRecord before = s->shdr;
  // At 32 bytes the buffer is larger than any item, so a refusal can only come from the item
  // number. Were a number accepted by the setter, these zeros would overwrite header values that
  // are not zero.
  unsigned char buf[32] = {};
  for (std::uint32_t item : {0u, 11u, 0xFFFFFFFFu}) {
    EXPECT_EQ(sfSmplGetData(s, item, sizeof buf, buf), SF_ERR_SMPL_ITEM) << item;
    EXPECT_EQ(sfSmplSetData(bank.get(), s, item, buf), SF_ERR_SMPL_ITEM) << item;
  }
  EXPECT_EQ(std::memcmp(&s->shdr, &before, sizeof before), 0);
}

struct NameCase {
  const char *name;
  const char *stored;  // 20 bytes are taken from a zero-padded copy
  std::uint32_t copyNum;
  std::uint32_t size;
  SFErr expected;
  std::string shown;  // the 20 bytes, or the first byte only for a refused call
  friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }
};

class GetName : public ::testing::TestWithParam<NameCase> {};

// The length of shown also sets how many bytes are compared: 20 after a success, 1 after a
// refusal.
TEST_P(GetName, GivesTheDisplayName) {
  const NameCase &c = GetParam();
  HandBank bank;
  SFSmpl *s = bank.sample(c.stored, 0, 0);
  s->copyNum = c.copyNum;
  char buf[24];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(sfSmplGetData(s, 1, c.size, buf), c.expected);
  EXPECT_EQ(std::string(buf, c.shown.size()), c.shown);
  // The first byte past the written part must still be 'x'. That is index 20 on success, even with
  // a 24-byte buffer, and index 1 on refusal, where only a zero at index 0 is written.
  EXPECT_EQ(buf[c.expected == SF_OK ? 20 : 1], 'x');
}

// Strings with inner zeros need an explicit length, or std::string would stop at the first one. In
// FullNameCopy5 the name already fills 20 bytes, so its last character gives way to the digit: T
// becomes 5, and no terminating zero follows.
INSTANTIATE_TEST_SUITE_P(
    Names, GetName,
    ::testing::Values(NameCase{"Size19", "Piano", 2, 19, SF_ERR_BUFFER_SMALL, std::string("\0", 1)},
                      NameCase{"Size20", "Piano", 2, 20, SF_OK,
                               std::string("Piano2\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20)},
                      NameCase{"NoCopyNumber", "Piano", 0, 20, SF_OK,
                               std::string("Piano\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20)},
                      NameCase{"FullNameCopy5", "ABCDEFGHIJKLMNOPQRST", 5, 20, SF_OK,
                               "ABCDEFGHIJKLMNOPQRS5"},
                      // 1000 cannot be shown: the stored name stands and the call succeeds
                      NameCase{"CopyNumber1000", "Piano", 1000, 20, SF_OK,
                               std::string("Piano\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20)},
                      NameCase{"LargerBuffer", "Piano", 999, 24, SF_OK,
                               std::string("Piano999\0\0\0\0\0\0\0\0\0\0\0\0", 20)}),
    [](const auto &info) { return std::string(info.param.name); });

// A 20-byte name field from a short string.
std::vector<char> field(const char *name) {
  // A name of 20 or more characters leaves no terminating zero, so the result must be used as 20
  // bytes and not as a C string.
  std::vector<char> f(20, '\0');
  std::memcpy(f.data(), name, std::min<std::size_t>(std::strlen(name), 20));
  return f;
}

struct RenameCase {
  const char *name;
  const char *newName;
  SFErr expected;
  friend void PrintTo(const RenameCase &c, std::ostream *os) { *os << c.name; }
};

class Rename : public ::testing::TestWithParam<RenameCase> {};

// The bank shows Piano2, Strings and Other3. A successful rename also resets copyNum to 0, so the
// new name is shown exactly as given; a refused one must leave both the stored name and the copy
// number.
TEST_P(Rename, ChecksEveryDisplayNameOfTheBank) {
  const RenameCase &c = GetParam();
  HandBank bank;
  SFSmpl *piano = bank.sample("Piano", 0, 0);
  piano->copyNum = 2;  // shows as Piano2
  bank.sample("Strings", 0, 0);
  SFSmpl *other = bank.sample("Other", 0, 0);
  other->copyNum = 3;
  const auto name = field(c.newName);
  EXPECT_EQ(sfSmplSetData(bank.get(), piano, 1, name.data()), c.expected);
  if (c.expected == SF_OK) {
    EXPECT_EQ(std::memcmp(piano->shdr.name, name.data(), 20), 0);
    EXPECT_EQ(piano->copyNum, 0u);
  } else {
    EXPECT_EQ(std::memcmp(piano->shdr.name, field("Piano").data(), 20), 0);
    EXPECT_EQ(piano->copyNum, 2u);
  }
}

// The sample being renamed gets no exception: Piano2 is refused although only that sample shows
// it. Names are compared with regard to case, so strings does not clash with Strings.
INSTANTIATE_TEST_SUITE_P(
    Names, Rename,
    ::testing::Values(RenameCase{"OwnDisplayName", "Piano2", SF_ERR_SMPL_NAME_USED},
                      RenameCase{"OtherSample", "Strings", SF_ERR_SMPL_NAME_USED},
                      RenameCase{"OtherDisplayName", "Other3", SF_ERR_SMPL_NAME_USED},
                      // stored names behind a copy number are free
                      RenameCase{"OwnStoredName", "Piano", SF_OK},
                      RenameCase{"OtherStoredName", "Other", SF_OK},
                      RenameCase{"CaseDiffers", "strings", SF_OK}),
    [](const auto &info) { return std::string(info.param.name); });

// A sample whose display name cannot be formed shows its stored name: a rename is refused for
// that name and no other.
TEST(Items, RenameIsRefusedOnlyForTheNameAnUnformableSampleShows) {
  HandBank bank;
  SFSmpl *s = bank.sample("Piano", 0, 0);
  SFSmpl *broken = bank.sample("Broken", 0, 0);
  broken->copyNum = 1000;
  EXPECT_EQ(sfSmplSetData(bank.get(), s, 1, field("Broken").data()), SF_ERR_SMPL_NAME_USED);
  EXPECT_EQ(std::memcmp(s->shdr.name, field("Piano").data(), 20), 0);
  EXPECT_EQ(sfSmplSetData(bank.get(), s, 1, field("Anything").data()), SF_OK);
  // Here the bank shows Anything and Broken, so Broken2 is free, and the rename clears the copy
  // number that could not be shown.
  EXPECT_EQ(sfSmplSetData(bank.get(), broken, 1, field("Broken2").data()), SF_OK);
  EXPECT_EQ(broken->copyNum, 0u);
}

TEST(Items, RenameCopiesAllTwentyBytes) {
  HandBank bank;
  SFSmpl *s = bank.sample("Piano", 0, 0);
  // The 16 bytes after the first zero are not zero, so a copy that stopped at the end of the C
  // string would lose them.
  const char full[20] = {'A', 'B', 'C', 0,   'x', 'y', 'z', 'w', 'v', 'u',
                         't', 's', 'r', 'q', 'p', 'o', 'n', 'm', 'l', 'k'};
  ASSERT_EQ(sfSmplSetData(bank.get(), s, 1, full), SF_OK);
  EXPECT_EQ(std::memcmp(s->shdr.name, full, 20), 0);
}

}  // namespace
