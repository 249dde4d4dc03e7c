// Modulator fields both ways (values to short words and back) and their descriptions.
#include <gtest/gtest.h>

#include <string>

#include "tarvo/kit.h"

namespace {

struct WordsCase {
  const char *label;
  std::uint32_t field;
  std::uint16_t value;
  const char *words;        // what the value prints as
  const char *description;  // what it is described as
};

class ModWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(ModWordsTest, ValuePrintsAsWordsThatReadBack) {
  const WordsCase &c = GetParam();
  char words[TK_MOD_TEXT_SIZE];
  ASSERT_EQ(tkModFieldToWords(c.field, c.value, words), TK_OK);
  EXPECT_STREQ(words, c.words);
  // 1 is the value of no row in this table, so a result that was never written can't pass.
  std::uint16_t back = 1;
  // Reads the printed words rather than c.words, so the pair of functions is checked against
  // itself, for odd values too.
  ASSERT_EQ(tkModFieldFromWords(c.field, words, &back), TK_OK) << words;
  EXPECT_EQ(back, c.value) << words;
  char text[TK_MOD_TEXT_SIZE];
  ASSERT_EQ(tkModFieldDescribe(c.field, c.value, text), TK_OK);
  EXPECT_STREQ(text, c.description);
}

// A source packs the controller in its low 7 bits, then 0x80 for a MIDI CC, 0x100 for negative,
// 0x200 for bipolar, and the curve from bit 10 up. So 0x0502 is velocity (2), negative, curve 1
// (concave), and 0x028A is CC 10, bipolar. The words leave out linear, unipolar and positive, the
// description spells them out. Values without a name keep their number, as in "gc5" or "type9", so
// that they read back. In a destination the top bit marks a link, so 0x8002 is modulator 2.
INSTANTIATE_TEST_SUITE_P(
    Fields, ModWordsTest,
    ::testing::Values(WordsCase{"NoSource", TK_MOD_SOURCE, 0, "none", "none"},
                      WordsCase{"VelocityNegativeConcave", TK_MOD_SOURCE, 0x0502,
                                "velocity -concave",
                                "Note-On Velocity, concave, unipolar, negative"},
                      WordsCase{"ControllerBipolar", TK_MOD_SOURCE, 0x028A, "cc10 bipolar",
                                "CC 10 (Pan), linear, bipolar, positive"},
                      WordsCase{"ControllerWithoutName", TK_MOD_SOURCE, 0x0080 | 20, "cc20",
                                "CC 20, linear, unipolar, positive"},
                      WordsCase{"PitchWheelSwitch", TK_MOD_SOURCE, 0x0C0E, "pitchwheel switch",
                                "Pitch Wheel, switch, unipolar, positive"},
                      WordsCase{"OtherGeneralController", TK_MOD_SOURCE, 5, "gc5",
                                "general controller 5, linear, unipolar, positive"},
                      WordsCase{"UnknownCurve", TK_MOD_SOURCE,
                                static_cast<std::uint16_t>(9 << 10 | 0x100 | 2), "velocity -type9",
                                "Note-On Velocity, curve 9, unipolar, negative"},
                      WordsCase{"GeneratorDestination", TK_MOD_DEST, 48, "initialAttenuation",
                                "initialAttenuation"},
                      WordsCase{"DestinationBeyondTheTable", TK_MOD_DEST, 70, "gen70", "gen70"},
                      WordsCase{"LinkedDestination", TK_MOD_DEST, 0x8002, "mod2", "modulator 2"},
                      WordsCase{"LinearTransform", TK_MOD_TRANSFORM, 0, "linear", "linear"},
                      WordsCase{"AbsoluteTransform", TK_MOD_TRANSFORM, 2, "abs", "absolute value"},
                      WordsCase{"OtherTransform", TK_MOD_TRANSFORM, 5, "5", "transform 5"}),
    [](const auto &info) { return std::string(info.param.label); });

struct ReadCase {
  const char *label;
  std::uint32_t field;
  const char *text;
  TKErr code;
  std::uint16_t value;
};

class ModReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ModReadTest, TextReadsAsValueOrIsRefused) {
  const ReadCase &c = GetParam();
  // Not 0, so the refused rows show that the call clears the value.
  std::uint16_t value = 99;
  EXPECT_EQ(tkModFieldFromWords(c.field, c.text, &value), c.code);
  EXPECT_EQ(value, c.value);
}

// The words after the controller may come in full and be parted by commas: "cc1,bipolar" is 0x200
// + 0x80 + 1 = 0x0281. Two curves or two polarities are refused rather than letting the last one
// win. cc128 would not fit the 7 bits of the controller. An unknown field is an argument error
// even though "linear" is a valid word for a transform.
INSTANTIATE_TEST_SUITE_P(
    Texts, ModReadTest,
    ::testing::Values(
        ReadCase{"Raw", TK_MOD_SOURCE, "0x0502", TK_OK, 0x0502},
        ReadCase{"RawDecimal", TK_MOD_DEST, "48", TK_OK, 48},
        ReadCase{"AnyLetterCase", TK_MOD_SOURCE, "Velocity Negative Concave", TK_OK, 0x0502},
        ReadCase{"Commas", TK_MOD_SOURCE, "cc1,bipolar", TK_OK, 0x0281},
        ReadCase{"DestinationInAnyCase", TK_MOD_DEST, "INITIALATTENUATION", TK_OK, 48},
        ReadCase{"AbsoluteSpelledOut", TK_MOD_TRANSFORM, "absolute", TK_OK, 2},
        ReadCase{"TwoCurves", TK_MOD_SOURCE, "cc1 concave convex", TK_ERR_SYNTAX, 0},
        ReadCase{"TwoPolarities", TK_MOD_SOURCE, "cc1 bipolar unipolar", TK_ERR_SYNTAX, 0},
        ReadCase{"ControllerPast127", TK_MOD_SOURCE, "cc128", TK_ERR_SYNTAX, 0},
        ReadCase{"RawPast16Bits", TK_MOD_SOURCE, "0x10000", TK_ERR_SYNTAX, 0},
        ReadCase{"NoSuchGenerator", TK_MOD_DEST, "attack", TK_ERR_SYNTAX, 0},
        ReadCase{"Empty", TK_MOD_TRANSFORM, "", TK_ERR_SYNTAX, 0},
        ReadCase{"UnknownField", 7, "linear", TK_ERR_ARGUMENT, 0}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(ModWords, PairOffsetsAndArguments) {
  EXPECT_STREQ(tkModPairOffsetWord(0), "start");
  EXPECT_STREQ(tkModPairOffsetWord(3), "loopend");
  // An offset past the last of the four gives a placeholder and not null, so the result can be
  // printed without a test.
  EXPECT_STREQ(tkModPairOffsetWord(4), "?");
  char words[TK_MOD_TEXT_SIZE];
  // 3 is not one of the modulator fields, so it is refused before the value matters.
  EXPECT_EQ(tkModFieldToWords(3, 0, words), TK_ERR_ARGUMENT);
  EXPECT_EQ(tkModFieldDescribe(TK_MOD_SOURCE, 0, nullptr), TK_ERR_ARGUMENT);
  EXPECT_EQ(tkModFieldFromWords(TK_MOD_SOURCE, nullptr, nullptr), TK_ERR_ARGUMENT);
}

}  // namespace
