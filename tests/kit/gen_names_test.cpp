// Generator names both ways: the table entries, the names of operators beyond the table and the
// operators that typed words name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tarvo/kit.h"

namespace {

struct NameCase {
  std::uint16_t oper;
  const char *name;
  std::uint32_t unit;
  const char *unitName;
  bool instrumentOnly;
};

class GenNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(GenNameTest, TableEntryAndNameAgree) {
  const NameCase &c = GetParam();
  TKGenInfo info{};
  ASSERT_EQ(tkGenInfoGet(c.oper, &info), TK_OK);
  EXPECT_STREQ(info.name, c.name);
  EXPECT_EQ(info.unit, c.unit);
  EXPECT_STREQ(info.unitName, c.unitName);
  // Masks one bit, so other flags of the entry don't affect the result.
  EXPECT_EQ((info.flags & TK_GEN_INSTRUMENT_ONLY) != 0, c.instrumentOnly);
  char name[TK_GEN_NAME_SIZE];
  ASSERT_EQ(tkGenNameGet(c.oper, name), TK_OK);
  EXPECT_STREQ(name, c.name);
}

TEST_P(GenNameTest, NameReadsBackInAnyLetterCase) {
  const NameCase &c = GetParam();
  std::string upper = c.name;
  // toupper is undefined for negative values, so the character goes through unsigned char first.
  for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Three spellings of one operator, for example "pan", "PAN" and "17".
  for (const std::string &word : {std::string(c.name), upper, std::to_string(c.oper)}) {
    // 9999 is the number of no table entry, so a call that succeeds without writing its result is
    // caught.
    std::uint16_t oper = 9999;
    ASSERT_EQ(tkGenOperFromText(word.c_str(), &oper), TK_OK) << word;
    EXPECT_EQ(oper, c.oper) << word;
  }
}

// At least one operator for most kinds of unit. The names also serve as test names, so they must
// stay unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Generators, GenNameTest,
    ::testing::Values(
        NameCase{0, "startAddrsOffset", TK_UNIT_SAMPLES, "samples", true},
        NameCase{4, "startAddrsCoarseOffset", TK_UNIT_COARSE_SAMPLES, "32768 samples", true},
        NameCase{8, "initialFilterFc", TK_UNIT_ABS_CENTS, "abs cents", false},
        NameCase{14, "unused1", TK_UNIT_UNUSED, "", false},
        NameCase{17, "pan", TK_UNIT_TENTH_PERCENT, "0.1%", false},
        NameCase{34, "attackVolEnv", TK_UNIT_TIMECENTS, "timecents", false},
        NameCase{39, "keynumToVolEnvHold", TK_UNIT_TIMECENTS_PER_KEY, "timecents/key", false},
        NameCase{43, "keyRange", TK_UNIT_RANGE, "", false},
        NameCase{45, "startloopAddrsCoarseOffset", TK_UNIT_COARSE_SAMPLES, "32768 samples", true},
        NameCase{48, "initialAttenuation", TK_UNIT_CENTIBELS, "cB", false},
        NameCase{53, "sampleID", TK_UNIT_INDEX, "index", false},
        NameCase{54, "sampleModes", TK_UNIT_SAMPLE_MODES, "", true},
        NameCase{56, "scaleTuning", TK_UNIT_CENTS_PER_KEY, "cents/key", false},
        NameCase{57, "exclusiveClass", TK_UNIT_NUMBER, "", true},
        NameCase{58, "overridingRootKey", TK_UNIT_KEY, "key", true},
        NameCase{60, "endOper", TK_UNIT_UNUSED, "", false}),
    [](const auto &info) { return std::string(info.param.name); });

// A name shared by two entries would read back as one operator and fail for the other, so the
// round trip also proves the names distinct.
TEST(GenNames, EveryOperatorOfTheTableHasItsOwnName) {
  for (std::uint16_t oper = 0; oper < TK_GEN_COUNT; ++oper) {
    TKGenInfo info{};
    ASSERT_EQ(tkGenInfoGet(oper, &info), TK_OK) << oper;
    std::uint16_t back = 9999;
    ASSERT_EQ(tkGenOperFromText(info.name, &back), TK_OK) << info.name;
    EXPECT_EQ(back, oper) << info.name;
    // Strictly less, which leaves room for the closing zero in a buffer of TK_GEN_NAME_SIZE.
    EXPECT_LT(std::strlen(info.name), TK_GEN_NAME_SIZE);
  }
}

TEST(GenNames, OperatorsBeyondTheTableAreNumbered) {
  // 61 is the first number after endOper (60), and 65535 is the largest that 16 bits hold.
  for (const std::uint16_t oper : {61, 100, 65535}) {
    // Filled with junk so that the checks below show the refused call clearing the entry rather
    // than leaving it alone.
    TKGenInfo info{1, 1, "x", "x"};
    EXPECT_EQ(tkGenInfoGet(static_cast<std::uint16_t>(oper), &info), TK_ERR_UNKNOWN_GEN);
    EXPECT_EQ(info.name, nullptr);
    EXPECT_EQ(info.unit, TK_UNIT_UNUSED);
    char name[TK_GEN_NAME_SIZE];
    // Unlike the table lookup, the name call succeeds here: it makes a name from the number, such
    // as "gen61".
    ASSERT_EQ(tkGenNameGet(static_cast<std::uint16_t>(oper), name), TK_OK);
    EXPECT_EQ(std::string(name), "gen" + std::to_string(oper));
  }
}

TEST(GenNames, WordsThatNameNoOperatorAreRefused) {
  // Words must match whole: spaces aren't trimmed, a beginning of a name isn't enough, and numbers
  // are plain decimal digits with no sign. 65536 is the first value past 16 bits.
  for (const char *word :
       {"", "attack", "pan ", " pan", "65536", "123456", "-1", "+5", "0x10", "attackVolEnv2"}) {
    std::uint16_t oper = 77;
    EXPECT_EQ(tkGenOperFromText(word, &oper), TK_ERR_SYNTAX) << "'" << word << "'";
    // A refusal writes 0, which is also the number of startAddrsOffset, so callers must go by the
    // code and not by the result.
    EXPECT_EQ(oper, 0) << word;
  }
  EXPECT_EQ(tkGenOperFromText(nullptr, nullptr), TK_ERR_ARGUMENT);
  std::uint16_t oper = 5;
  EXPECT_EQ(tkGenOperFromText(nullptr, &oper), TK_ERR_ARGUMENT);
  EXPECT_EQ(oper, 0);
  EXPECT_EQ(tkGenInfoGet(0, nullptr), TK_ERR_ARGUMENT);
  EXPECT_EQ(tkGenNameGet(0, nullptr), TK_ERR_ARGUMENT);
}

}  // namespace
