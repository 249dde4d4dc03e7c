// Free names for samples coming into a bank: the stereo base name with its digit run and the
// copy number of a mono sample.
#include "samples/sample_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The length is given because a base of 17 characters with its marker fills all 20 bytes, leaving
// no terminator to stop at.
std::string field(const char name[20]) { return std::string(name, 20); }

// Only the left name is listed, since the right one must differ from it in the marker letter
// alone.
struct StereoCase {
  const char *label;
  std::string name;                // as given
  std::vector<std::string> taken;  // stored names in the bank
  std::string left;                // expected 20-byte field, as text (zero-filled after)
};

class StereoName : public ::testing::TestWithParam<StereoCase> {};

TEST_P(StereoName, FindsTheFirstFreeBase) {
  const StereoCase &c = GetParam();
  BankFixture f;
  for (const std::string &n : c.taken) (void)f.sample(n);
  StereoNames out;
  sampleStereoNames(f.bank(), nameField(c.name).c_str(), &out);
  EXPECT_EQ(field(out.left), nameField(c.left));
  std::string right = c.left;
  // The expected text ends in (L), so the letter is the second character from the end: Strings1(L)
  // gives Strings1(R).
  right[right.size() - 2] = 'R';
  EXPECT_EQ(field(out.right), nameField(right));
}

// Ten bases are taken, the first by a left name and the other nine by right names. A base is
// therefore free only if neither side exists, and the run goes on from 9 to 10.
const std::vector<std::string> kPianoRun = [] {
  std::vector<std::string> names = {"Piano(L)"};
  for (int i = 1; i <= 9; ++i) names.push_back("Piano" + std::to_string(i) + "(R)");
  return names;
}();

// A trailing (L) or (R) is dropped before the search, and a taken name without a marker blocks
// nothing. The marker needs 3 of the 20 bytes, so the base has at most 17 characters. At that
// length digits replace characters: ABCDEFGHIJKLMNOPQ becomes ABCDEFGHIJKLMNOP1, and 10 also takes
// the P, giving ABCDEFGHIJKLMNO10. Digits that belong to the name stay, so Piano3 goes on to
// Piano31.
INSTANTIATE_TEST_SUITE_P(
    Cases, StereoName,
    ::testing::Values(
        StereoCase{"FreeNameKeepsItsMarkerDropped", "Strings(L)", {}, "Strings(L)"},
        StereoCase{"RightMarkerDropsToo", "Strings(R)", {"Strings"}, "Strings(L)"},
        StereoCase{"NameWithoutMarker", "Pad", {}, "Pad(L)"},
        StereoCase{"TakenLeftStartsARun", "Strings(L)", {"Strings(L)"}, "Strings1(L)"},
        StereoCase{"TakenRightStartsARun", "Strings(L)", {"Strings(R)"}, "Strings1(L)"},
        StereoCase{"RunCarriesIntoANewDigit", "Piano", kPianoRun, "Piano10(L)"},
        StereoCase{"DigitsOfTheNameAreNotTheRun", "Piano3", {"Piano3(L)"}, "Piano31(L)"},
        StereoCase{
            "SeventeenCharactersHaveNoTerminator", "ABCDEFGHIJKLMNOPQ", {}, "ABCDEFGHIJKLMNOPQ(L)"},
        StereoCase{"SeventeenCharactersReplaceTheLast",
                   "ABCDEFGHIJKLMNOPQ",
                   {"ABCDEFGHIJKLMNOPQ(L)"},
                   "ABCDEFGHIJKLMNOP1(L)"},
        StereoCase{"LongNameIsCutToSeventeen", "ABCDEFGHIJKLMNOPQRST", {}, "ABCDEFGHIJKLMNOPQ(L)"},
        StereoCase{"AtSeventeenTheRunTakesOverTheCharacterBefore",
                   "ABCDEFGHIJKLMNOPQ",
                   {"ABCDEFGHIJKLMNOPQ(L)", "ABCDEFGHIJKLMNOP1(L)", "ABCDEFGHIJKLMNOP2(L)",
                    "ABCDEFGHIJKLMNOP3(L)", "ABCDEFGHIJKLMNOP4(L)", "ABCDEFGHIJKLMNOP5(L)",
                    "ABCDEFGHIJKLMNOP6(L)", "ABCDEFGHIJKLMNOP7(L)", "ABCDEFGHIJKLMNOP8(L)",
                    "ABCDEFGHIJKLMNOP9(L)"},
                   "ABCDEFGHIJKLMNO10(L)"},
        StereoCase{"EmptyName", "", {"(L)"}, "1(L)"}),
    [](const auto &info) { return std::string(info.param.label); });

// Str(R) is what makes the search leave the plain base; the other sample must not push it on to
// Str2.
TEST(StereoName, CopyNumbersDoNotCount) {
  BankFixture f;
  SFSmpl *s = f.sample("Str");
  s->copyNum = 1;  // shows as Str1, stored as Str: Str1(L) stays free
  (void)f.sample("Str(R)");
  StereoNames out;
  sampleStereoNames(f.bank(), nameField("Str").c_str(), &out);
  EXPECT_EQ(field(out.left), nameField("Str1(L)"));
}

TEST(CopyNumber, FreeNameKeepsTheNumber) {
  BankFixture f;
  (void)f.sample("Organ");
  // The number is both input and output. It is left alone when the name is free.
  std::uint32_t c = 0;
  EXPECT_EQ(sampleUniqueCopyNum(f.bank(), nameField("Piano").c_str(), &c), SF_OK);
  EXPECT_EQ(c, 0u);
}

TEST(CopyNumber, PianoAndPiano1TakenGivesTwo) {
  BankFixture f;
  (void)f.sample("Piano");
  (void)f.sample("Piano1");
  std::uint32_t c = 0;
  EXPECT_EQ(sampleUniqueCopyNum(f.bank(), nameField("Piano").c_str(), &c), SF_OK);
  EXPECT_EQ(c, 2u);
}

// Same outcome as with a stored Piano1: the search compares the names as shown.
TEST(CopyNumber, DisplayNamesCount) {
  BankFixture f;
  (void)f.sample("Piano");
  f.sample("Piano")->copyNum = 1;  // shows as Piano1
  std::uint32_t c = 0;
  EXPECT_EQ(sampleUniqueCopyNum(f.bank(), nameField("Piano").c_str(), &c), SF_OK);
  EXPECT_EQ(c, 2u);
}

// With self ignored the bank holds no other Piano, so 0 stands. The second sample then takes the
// plain name and the search moves to 1.
TEST(CopyNumber, IgnoredSampleDoesNotCollideWithItself) {
  BankFixture f;
  SFSmpl *self = f.sample("Piano");
  std::uint32_t c = 0;
  EXPECT_EQ(sampleUniqueCopyNum(f.bank(), nameField("Piano").c_str(), &c, self), SF_OK);
  EXPECT_EQ(c, 0u);
  (void)f.sample("Piano");
  EXPECT_EQ(sampleUniqueCopyNum(f.bank(), nameField("Piano").c_str(), &c, self), SF_OK);
  EXPECT_EQ(c, 1u);
}

// 1000 doesn't fit a display name, so the stored name Piano counts as shown and Piano1000 does
// not.
TEST(CopyNumber, UnformableDisplayNameComparesByStoredName) {
  BankFixture f;
  f.sample("Piano")->copyNum = 1000;
  EXPECT_TRUE(sampleNameShown(f.bank(), nameField("Piano").c_str()));
  EXPECT_FALSE(sampleNameShown(f.bank(), nameField("Piano1000").c_str()));
}

TEST(CopyNumber, ExhaustedAbove999FailsWithTheValueReached) {
  BankFixture f;
  (void)f.sample("P");
  f.sample("P")->copyNum = 998;  // P998 taken
  f.sample("P")->copyNum = 999;  // P999 taken
  // The number passed in is not tried itself: no sample shows P997, yet the call fails. As P is
  // taken, the search goes on to 998 and 999, finds both in use and stops at 1000, which it leaves
  // in c.
  std::uint32_t c = 997;
  EXPECT_EQ(sampleUniqueCopyNum(f.bank(), nameField("P").c_str(), &c), SF_ERR_FAILED);
  EXPECT_EQ(c, 1000u);
}

}  // namespace
