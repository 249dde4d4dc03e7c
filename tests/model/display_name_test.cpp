// Display names and name comparison.
#include "model/display_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace tarvo;

namespace {

// Builds the string with its full 20 bytes, so comparisons include the zero padding. Text of 20
// characters leaves no terminator.
std::string field(const char *text) {
  std::string f(20, '\0');
  std::memcpy(f.data(), text, std::min<std::size_t>(std::strlen(text), 20));
  return f;
}

struct NameCase {
  const char *name;
  const char *stored;
  std::uint32_t copyNum;
  bool formed;
  // A 20-character result can be written as a plain literal; shorter ones need field() for their
  // padding.
  std::string expected;  // all 20 bytes
  friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }
};

class DisplayName : public ::testing::TestWithParam<NameCase> {};

// The output starts full of 'x', so a byte that formDisplayName leaves unwritten shows up in the
// 20-byte comparison. The name must be right even when the call returns false.
TEST_P(DisplayName, FormsTheExpectedField) {
  const NameCase &c = GetParam();
  const std::string stored = field(c.stored);
  char out[20];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(formDisplayName(stored.data(), c.copyNum, out), c.formed);
  EXPECT_EQ(std::string(out, 20), c.expected);
}

// The digits follow the name while they fit and otherwise replace its last letters. 19 letters
// with copy 12 would need 21 bytes, so the S gives way; 18 letters with copy 10 fill the 20 bytes
// exactly. Copy 0 adds no digits, and copy 1000 is refused, leaving the plain name.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayName,
    ::testing::Values(
        NameCase{"NoCopy", "Piano", 0, true, field("Piano")},
        NameCase{"Copy2", "Piano", 2, true, field("Piano2")},
        NameCase{"Copy999", "Piano", 999, true, field("Piano999")},
        NameCase{"Copy1000Fails", "Piano", 1000, false, field("Piano")},
        NameCase{"Len17Copy7", "ABCDEFGHIJKLMNOPQ", 7, true, field("ABCDEFGHIJKLMNOPQ7")},
        NameCase{"Len19Copy12", "ABCDEFGHIJKLMNOPQRS", 12, true, field("ABCDEFGHIJKLMNOPQR12")},
        NameCase{"Len20Copy5", "ABCDEFGHIJKLMNOPQRST", 5, true, "ABCDEFGHIJKLMNOPQRS5"},
        NameCase{"Len18Copy1Fits", "ABCDEFGHIJKLMNOPQR", 1, true, field("ABCDEFGHIJKLMNOPQR1")},
        NameCase{"Len18Copy10Overwrites", "ABCDEFGHIJKLMNOPQR", 10, true, "ABCDEFGHIJKLMNOPQR10"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NameCompare, StopsAtFirstZeroAndRespectsCase) {
  std::string a = field("Piano");
  std::string b = field("Piano");
  b[10] = 'z';  // bytes after the terminator do not count
  EXPECT_TRUE(namesEqual(a.data(), b.data()));
  EXPECT_FALSE(namesEqual(field("Piano").data(), field("piano").data()));
  EXPECT_FALSE(namesEqual(field("Piano").data(), field("Piano2").data()));
  const std::string full = "ABCDEFGHIJKLMNOPQRST";
  std::string other = full;
  EXPECT_TRUE(namesEqual(full.data(), other.data()));
  // Index 19 is the last byte of a name without a terminator, so the comparison has to reach the
  // end of the field.
  other[19] = 'X';
  EXPECT_FALSE(namesEqual(full.data(), other.data()));
}

}  // namespace
