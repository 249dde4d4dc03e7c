// Generator amounts both ways (stored amount to text, text to stored amount) at both levels, and
// the SoundFont 2.04 ranges that typed amounts must keep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tarvo/kit.h"

namespace {

constexpr std::uint32_t kPreset = TK_LEVEL_PRESET;
constexpr std::uint32_t kInstr = TK_LEVEL_INSTRUMENT;

// `has` names the figures that the reading fills in beside its text, such as seconds, hertz, a
// factor or a range; 0 means that there is the text alone.
struct ReadingCase {
  const char *label;
  std::uint16_t oper;
  std::uint16_t amount;
  std::uint32_t level;
  const char *text;
  std::uint32_t has;
};

class ReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingTest, StoredAmountReadsAsText) {
  const ReadingCase &c = GetParam();
  TKGenReading r{};
  ASSERT_EQ(tkGenAmountToText(c.oper, c.amount, c.level, &r), TK_OK);
  EXPECT_STREQ(r.text, c.text);
  EXPECT_EQ(r.has, c.has);
}

// In an instrument an amount is a value, in a preset it is an offset: 1200 timecents there
// multiply the time by 2^(1200/1200), so x2. Filter cents count from 8.176 Hz, and 8.176 *
// 2^(6900/1200) gives 440.01 Hz. Indexes are read unsigned, so 40000 stays 40000, while 0xFFFF for
// a key reads as -1.
INSTANTIATE_TEST_SUITE_P(
    Amounts, ReadingTest,
    ::testing::Values(
        ReadingCase{"AttackInSeconds", 34, static_cast<std::uint16_t>(-1200), kInstr,
                    "-1200 timecents (0.5 s)", TK_READING_SECONDS},
        ReadingCase{"AttackAsPresetFactor", 34, 1200, kPreset, "1200 timecents (x2)",
                    TK_READING_FACTOR},
        ReadingCase{"FilterInHertz", 8, 6900, kInstr, "6900 abs cents (440.01 Hz)",
                    TK_READING_HERTZ},
        ReadingCase{"FilterAsPresetFactor", 8, static_cast<std::uint16_t>(-1200), kPreset,
                    "-1200 cents (x0.5)", TK_READING_FACTOR},
        ReadingCase{"Attenuation", 48, 60, kInstr, "60 cB (6.0 dB)", 0},
        ReadingCase{"Pan", 17, static_cast<std::uint16_t>(-500), kInstr, "-500 (-50.0%)", 0},
        ReadingCase{"Coarse", 4, 2, kInstr, "2 x 32768 samples", 0},
        ReadingCase{"KeyNone", 46, 0xFFFF, kInstr, "-1 (none)", 0},
        ReadingCase{"Key", 58, 60, kInstr, "60", 0},
        ReadingCase{"LoopThenRelease", 54, 3, kInstr, "3 (loop, then to the end on release)", 0},
        ReadingCase{"UnknownMode", 54, 9, kInstr, "9 (unknown mode)", 0},
        ReadingCase{"SampleIndex", 53, 40000, kInstr, "40000", 0},
        ReadingCase{"KeyRange", 43, 36 | 60 << 8, kInstr, "36-60", TK_READING_RANGE},
        ReadingCase{"Semitones", 51, static_cast<std::uint16_t>(-12), kInstr, "-12 semitones", 0},
        ReadingCase{"IgnoredInPreset", 57, 3, kPreset, "3 (ignored in a preset)", 0},
        ReadingCase{"BeyondTheTable", 99, 7, kInstr, "7", 0}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(GenReading, RangeAndFiguresBesideTheText) {
  TKGenReading r{};
  // The shift binds before the OR, so the low byte is 10 and the high byte 100: 25610 as one
  // number, which r.amount still holds.
  ASSERT_EQ(tkGenAmountToText(44, 10 | 100 << 8, kInstr, &r), TK_OK);
  EXPECT_EQ(r.lo, 10);
  EXPECT_EQ(r.hi, 100);
  EXPECT_EQ(r.amount, 10 | 100 << 8);
  ASSERT_EQ(tkGenAmountToText(34, static_cast<std::uint16_t>(-1200), kInstr, &r), TK_OK);
  // The figure is compared as a number, since the text beside it is rounded for reading.
  EXPECT_DOUBLE_EQ(r.seconds, 0.5);
  EXPECT_EQ(r.amount, -1200);
  EXPECT_STREQ(r.unit, "timecents");
  // 7 is neither of the two levels.
  EXPECT_EQ(tkGenAmountToText(34, 0, 7, &r), TK_ERR_ARGUMENT);
  EXPECT_EQ(tkGenAmountToText(34, 0, kInstr, nullptr), TK_ERR_ARGUMENT);
}

struct ParseCase {
  const char *label;
  std::uint16_t oper;
  const char *text;
  std::uint32_t level;
  TKErr code;
  std::int16_t amount;  // when read
  const char *message;  // a part of the refusal
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, TextReadsAsStoredAmountOrIsRefused) {
  const ParseCase &c = GetParam();
  // Not 0, so the refusal branch shows that the call itself clears the amount.
  std::uint16_t amount = 77;
  char *message = nullptr;
  // Flags 0 keep the SoundFont ranges in force. The message is streamed so that an unexpected
  // refusal explains itself in the test output.
  ASSERT_EQ(tkGenAmountFromText(c.oper, c.text, c.level, 0, &amount, &message), c.code)
      << (message != nullptr ? message : "");
  if (c.code == TK_OK) {
    EXPECT_EQ(static_cast<std::int16_t>(amount), c.amount);
    EXPECT_EQ(message, nullptr);
  } else {
    EXPECT_EQ(amount, 0);
    ASSERT_NE(message, nullptr);
    // Compares a part of the message, so the rows need to hold just the words that matter to them.
    EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
  }
  // Runs on both branches, as freeing the null of a successful read is allowed.
  tkFree(message);
}

// A bare number takes the generator's usual unit: "0.5" for an attack is 1200 * log2(0.5) = -1200.
// raw:N skips the range, so 1500 passes for pan, and raw:65535 has the same bits as -1. 150% is
// 1500, which fits 16 bits but breaks pan's range; 5000% would be 50000 and doesn't fit, hence a
// different message. A release of 200s needs about 9173 timecents, past the limit of 8000.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTest,
    ::testing::Values(
        ParseCase{"Seconds", 34, "0.5", kInstr, TK_OK, -1200, ""},
        ParseCase{"SecondsWithUnit", 34, "0.25 S", kInstr, TK_OK, -2400, ""},
        ParseCase{"Milliseconds", 34, "500ms", kInstr, TK_OK, -1200, ""},
        ParseCase{"MillisecondsSpaced", 38, "250 MS", kInstr, TK_OK, -2400, ""},
        ParseCase{"Hertz", 8, "440Hz", kInstr, TK_OK, 6900, ""},
        ParseCase{"PresetFactor", 34, "x2", kPreset, TK_OK, 1200, ""},
        ParseCase{"Decibels", 48, "6dB", kInstr, TK_OK, 60, ""},
        ParseCase{"Percent", 17, "-50%", kInstr, TK_OK, -500, ""},
        ParseCase{"Semitones", 51, "-12 semitones", kInstr, TK_OK, -12, ""},
        ParseCase{"KeyNone", 58, "-1", kInstr, TK_OK, -1, ""},
        ParseCase{"Raw", 17, "raw:1500", kInstr, TK_OK, 1500, ""},
        ParseCase{"RawAnyBits", 38, "raw:65535", kInstr, TK_OK, -1, ""},
        ParseCase{"PresetPanSpansTheWholeRange", 17, "-100%", kPreset, TK_OK, -1000, ""},
        ParseCase{"NotANumber", 17, "left", kInstr, TK_ERR_SYNTAX, 0,
                  "pan takes a share in percent (e.g. 50 or 50%), not 'left'"},
        ParseCase{"TimeAtZero", 36, "0", kInstr, TK_ERR_SYNTAX, 0, "a time in seconds above 0"},
        ParseCase{"PastSixteenBits", 17, "5000%", kInstr, TK_ERR_RANGE, 0,
                  "takes a share in percent that fits a 16-bit amount"},
        ParseCase{"PanPastItsRange", 17, "150%", kInstr, TK_ERR_RANGE, 0,
                  "pan takes a share in percent from -50.0% to 50.0%, not '150%'"},
        ParseCase{"ReleasePastItsRange", 38, "200s", kInstr, TK_ERR_RANGE, 0,
                  "to 101.6 s, not '200s'"},
        ParseCase{"MillisecondsBelowTheRange", 34, "0.5ms", kInstr, TK_ERR_RANGE, 0,
                  "a time in seconds from 0.0009766 s"},
        ParseCase{"FilterPastItsRange", 8, "20000Hz", kInstr, TK_ERR_RANGE, 0,
                  "from 19.446 Hz to 19913 Hz"},
        ParseCase{"AttenuationBelowZero", 48, "-1dB", kInstr, TK_ERR_RANGE, 0,
                  "from 0.0 dB to 144.0 dB"},
        ParseCase{"CoarseTunePastItsRange", 51, "121", kInstr, TK_ERR_RANGE, 0,
                  "a whole number of semitones from -120 to 120"},
        ParseCase{"KeyPastItsRange", 46, "128", kInstr, TK_ERR_RANGE, 0, "from -1 to 127"},
        ParseCase{"PresetPanPastTheWholeRange", 17, "100.1%", kPreset, TK_ERR_RANGE, 0,
                  "from -100.0% to 100.0%"},
        ParseCase{"PresetFactorPastTheRange", 34, "x2000000", kPreset, TK_ERR_RANGE, 0,
                  "a factor from x"},
        ParseCase{"RawPastSixteenBits", 17, "raw:70000", kInstr, TK_ERR_SYNTAX, 0,
                  "raw:N takes a whole number from -32768 to 65535"},
        ParseCase{"RangeIsNoAmount", 43, "0-64", kInstr, TK_ERR_NOT_AN_AMOUNT, 0,
                  "keyRange holds a range"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(GenAmount, AnyRangeStoresWhatFitsSixteenBits) {
  std::uint16_t amount = 0;
  // The flag lifts the SoundFont range but not the limit of the storage: 1500 is kept, while 50000
  // is past 32767 and still refused. Callers that want no message may pass null for it.
  EXPECT_EQ(tkGenAmountFromText(17, "150%", kInstr, TK_AMOUNT_ANY_RANGE, &amount, nullptr), TK_OK);
  EXPECT_EQ(amount, 1500);
  EXPECT_EQ(tkGenAmountFromText(17, "5000%", kInstr, TK_AMOUNT_ANY_RANGE, &amount, nullptr),
            TK_ERR_RANGE);
  EXPECT_EQ(tkGenAmountFromText(17, nullptr, kInstr, 0, &amount, nullptr), TK_ERR_ARGUMENT);
  EXPECT_EQ(tkGenAmountFromText(17, "1", 5, 0, &amount, nullptr), TK_ERR_ARGUMENT);
}

// Every amount a reading prints in an instrument reads back to itself when it lies in range.
TEST(GenAmount, InRangeReadingsReadBack) {
  for (std::uint16_t oper = 0; oper < TK_GEN_COUNT; ++oper) {
    std::int32_t min = 0, max = 0;
    // Generators that hold a range or an index, and the unused ones, have no limits to try.
    if (tkGenRangeGet(oper, kInstr, &min, &max) != TK_OK) continue;
    // Both ends and the middle: for pan -500, 500 and 0. They go through raw:N, so the signed
    // number is compared with no unit or rounding in between.
    for (const std::int32_t v : {min, max, (min + max) / 2}) {
      std::uint16_t back = 0;
      const std::string raw = "raw:" + std::to_string(v);
      ASSERT_EQ(tkGenAmountFromText(oper, raw.c_str(), kInstr, 0, &back, nullptr), TK_OK);
      EXPECT_EQ(static_cast<std::int16_t>(back), v) << oper;
    }
  }
}

struct RangeCase {
  std::uint16_t oper;
  std::uint32_t level;
  TKErr code;
  std::int32_t min, max;
};

class RangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeTest, GeneratorHasItsRange) {
  const RangeCase &c = GetParam();
  // Starts at 1 because the refused rows expect 0, which the call has to write itself.
  std::int32_t min = 1, max = 1;
  EXPECT_EQ(tkGenRangeGet(c.oper, c.level, &min, &max), c.code);
  EXPECT_EQ(min, c.min);
  EXPECT_EQ(max, c.max);
}

// A preset offset must be able to cross the whole instrument range either way: pan spans -500 to
// 500, a width of 1000, so its preset range is -1000 to 1000, and the filter's 1500 to 13500 gives
// -12000 to 12000. Operator 2 in a preset stops at the limits of 16 bits. A sample's start can
// move only forward and its end only back, hence the one-sided ranges of 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeTest,
    ::testing::Values(
        RangeCase{17, kInstr, TK_OK, -500, 500}, RangeCase{17, kPreset, TK_OK, -1000, 1000},
        RangeCase{8, kInstr, TK_OK, 1500, 13500}, RangeCase{8, kPreset, TK_OK, -12000, 12000},
        RangeCase{38, kInstr, TK_OK, -12000, 8000}, RangeCase{48, kInstr, TK_OK, 0, 1440},
        RangeCase{0, kInstr, TK_OK, 0, 32767}, RangeCase{1, kInstr, TK_OK, -32768, 0},
        RangeCase{2, kPreset, TK_OK, -32768, 32767}, RangeCase{46, kInstr, TK_OK, -1, 127},
        RangeCase{54, kInstr, TK_OK, 0, 3}, RangeCase{52, kInstr, TK_OK, -99, 99},
        RangeCase{43, kInstr, TK_ERR_NOT_AN_AMOUNT, 0, 0},
        RangeCase{53, kInstr, TK_ERR_NOT_AN_AMOUNT, 0, 0},
        RangeCase{14, kInstr, TK_ERR_UNKNOWN_GEN, 0, 0},
        RangeCase{61, kInstr, TK_ERR_UNKNOWN_GEN, 0, 0}, RangeCase{17, 9, TK_ERR_ARGUMENT, 0, 0}));

}  // namespace
