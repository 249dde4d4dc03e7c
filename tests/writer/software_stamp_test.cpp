// Merging the software stamp into ISFT.
#include "writer/software_stamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/info_items.h"
#include "tarvo.h"

namespace {

// The closing colon is part of the twelve characters, so a 242-character text, a joining colon and
// the stamp make 255, or 256 with the terminating NUL.
constexpr const char *kStamp = "TARVO v1.36:";

struct StampCase {
  const char *name;
  bool absent;
  // Ignored when absent is true; an empty string with absent false stores an empty text instead of
  // clearing the item.
  std::string before;
  std::string after;
  friend void PrintTo(const StampCase &c, std::ostream *os) { *os << c.name; }
};

class SoftwareStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(SoftwareStamp, MergesIntoIsft) {
  const StampCase c = GetParam();
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  if (c.absent) {
    tarvo::infoClear(bank, tarvo::kInfoISFT);
  } else {
    ASSERT_EQ(sfSetINFO(bank, 8, c.before.c_str()), SF_OK);
  }
  ASSERT_EQ(tarvo::stampSoftware(bank), SF_OK);
  const SFInfoItem &isft = bank->info[tarvo::kInfoISFT];
  // Built from the stored length, not up to the first NUL, so the comparison also proves that
  // exactly one NUL is counted: the stamp alone has length 13.
  const std::string stored(reinterpret_cast<const char *>(isft.text), isft.length);
  EXPECT_EQ(stored, c.after + std::string(1, '\0'));
  (void)sfRelease(bank);
}

// These lengths straddle the limit: 242 characters still keep their text, while 243 or more leave
// only the stamp.
const std::string k244(244, 's');
const std::string k243(243, 's');
const std::string k242(242, 's');
const std::string k241(241, 's');

// The expected texts keep what precedes the first colon, not counting one in first place, and put
// the stamp after it: ":abc:def" gives ":abc:TARVO v1.36:". A text already carrying the stamp
// stays as it is, even without the closing colon.
INSTANTIATE_TEST_SUITE_P(
    Texts, SoftwareStamp,
    ::testing::Values(
        StampCase{"Absent", true, "", kStamp}, StampCase{"Empty", false, "", kStamp},
        StampCase{"ToolAlone", false, "Synth 2.0", std::string("Synth 2.0:") + kStamp},
        StampCase{"ToolWithColon", false, "Synth 2.0:", std::string("Synth 2.0:") + kStamp},
        StampCase{"OtherEditor", false, "Synth 2.0:Editor 3", std::string("Synth 2.0:") + kStamp},
        StampCase{"AlreadyStamped", false, std::string("Synth 2.0:") + kStamp,
                  std::string("Synth 2.0:") + kStamp},
        StampCase{"StampedWithoutColon", false, "Synth 2.0:TARVO v1.36", "Synth 2.0:TARVO v1.36"},
        StampCase{"StampAlone", false, kStamp, kStamp},
        StampCase{"LeadingColon", false, ":abc", std::string(":abc:") + kStamp},
        StampCase{"LeadingColonTool", false, ":abc:def", std::string(":abc:") + kStamp},
        StampCase{"Length244", false, k244, kStamp},
        StampCase{"Length243NoColon", false, k243, kStamp},
        StampCase{"Length242NoColon", false, k242, k242 + ":" + kStamp},
        // The length that decides is that of the text before its trailing ':' is dropped.
        StampCase{"Length243WithColon", false, k242 + ":", kStamp},
        StampCase{"Length242WithColon", false, k241 + ":", k241 + ":" + kStamp}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
