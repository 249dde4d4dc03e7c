// The four unit conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarvo.h"

namespace {

// Calls the sfCnv functions through a table of inputs, expected results and expected codes, then
// checks two of them against their exact formulas. A row carries a function pointer, so one test
// body serves the whole table within a small tolerance. Rows with zero, negative or NaN input also
// pin that a failed call writes 0 to its output.
struct ConversionCase {
  const char *name;
  SFErr (*fn)(double, double *);
  double input;
  double expected;
  SFErr code;
  friend void PrintTo(const ConversionCase &c, std::ostream *os) { *os << c.name; }
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesExpectedValueAndCode) {
  const ConversionCase &c = GetParam();
  // A value no row expects, so a function that returns without writing its output fails the row.
  double out = 12345.0;
  EXPECT_EQ(c.fn(c.input, &out), c.code);
  // The tolerance is relative above 1 and absolute below it: 1.2e-6 for an expected 1200, 1e-9 for
  // 0.
  EXPECT_NEAR(out, c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    ::testing::Values(ConversionCase{"SecOne", sfCnvSecToTimeCent, 1.0, 0.0, SF_OK},
                      ConversionCase{"SecHalf", sfCnvSecToTimeCent, 0.5, -1200.0, SF_OK},
                      ConversionCase{"SecZero", sfCnvSecToTimeCent, 0.0, 0.0, SF_ERR_FAILED},
                      ConversionCase{"SecNegative", sfCnvSecToTimeCent, -1.0, 0.0, SF_ERR_FAILED},
                      ConversionCase{"SecNaN", sfCnvSecToTimeCent, kNaN, 0.0, SF_ERR_FAILED},
                      ConversionCase{"HzBase", sfCnvHzToCent, 8.176, 0.0, SF_OK},
                      ConversionCase{"HzOctave", sfCnvHzToCent, 16.352, 1200.0, SF_OK},
                      ConversionCase{"HzZero", sfCnvHzToCent, 0.0, 0.0, SF_ERR_FAILED},
                      ConversionCase{"TimeCentTenOctaves", sfCnvTimeCentToSec, -12000.0,
                                     0.0009765625, SF_OK},
                      ConversionCase{"TimeCentZero", sfCnvTimeCentToSec, 0.0, 1.0, SF_OK},
                      ConversionCase{"CentOctaveUp", sfCnvCentToHz, 1200.0, 16.352, SF_OK},
                      ConversionCase{"CentOctaveDown", sfCnvCentToHz, -1200.0, 4.088, SF_OK}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Conversion, UsesTheExactConstants) {
  double out = 0;
  ASSERT_EQ(sfCnvHzToCent(440.0, &out), SF_OK);
  // EXPECT_EQ on doubles wants the same bits. Dividing by 8.176 or calling log2 is equal on paper
  // but may round differently, so the order of operations is pinned too.
  EXPECT_EQ(out, 1200.0 * (std::log10(440.0 * 0.1223091976516634) / std::log10(2.0)));
  ASSERT_EQ(sfCnvCentToHz(6900.0, &out), SF_OK);
  EXPECT_EQ(out, 8.176 * std::pow(2.0, 6900.0 * 0.0008333333333333334));
}

}  // namespace
