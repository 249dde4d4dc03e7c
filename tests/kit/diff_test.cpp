// tkDiffBanks: one change per case between two small banks, and the row it gives.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "kit_banks.h"
#include "tarvo/kit.h"

namespace tarvo::test {
namespace {

// What a bank of the pair holds; each case changes one thing in B.
struct Shape {
  // The defaults describe bank A in every comparison. Changing one alters the expected texts in
  // kRows, such as "180" for the loop end.
  std::string name = "Bank";
  std::uint32_t rate = 44100;
  std::uint32_t loopEnd = 180;
  // The value of the point at index 7; the other 199 points stay at 1000.
  std::int16_t point7 = 1000;
  std::string instrument = "Lead";
  std::uint16_t presetNumber = 0;
  std::int16_t attack = -1200;   // attackVolEnv of the split
  std::int16_t modAmount = 960;  // a velocity modulator on initialAttenuation
  // Adds a second zone on keys 60 to 127 that plays the same sample.
  bool secondSplit = false;
};

Sf2Builder bankOf(const Shape &s) {
  Sf2Builder b;
  b.name(s.name);
  std::vector<std::int16_t> points(200, 1000);
  points[7] = s.point7;
  b.sample("Wave", points).rate(s.rate).loop(20, s.loopEnd);
  auto instr = b.instrument(s.instrument);
  // The modulator holds source, destination, amount, amount source and transform. 0x0502 is
  // velocity, concave and negative, and 48 is initialAttenuation. The sample closes the zone, as
  // SoundFont 2 requires.
  instr.zone().gen(34, s.attack).mod({0x0502, 48, s.modAmount, 0, 0}).sampleId(0);
  if (s.secondSplit) instr.zone().keyRange(60, 127).sampleId(0);
  // The preset keeps the name "Lead" when the instrument is renamed, so that case changes one
  // record and not two.
  b.preset("Lead", 0, s.presetNumber).zone().instrumentId(0);
  return b;
}

// The row expected for one change. An empty optional stands for a null pointer in TKDiffRow and
// for null in the JSON; `what` is set just for generator and modulator rows.
struct RowCase {
  const char *name;
  std::function<void(Shape &)> change;
  const char *kind, *record;
  std::optional<std::string> zone, field, before, after;
  std::uint32_t what = TK_DIFF_OTHER;
  friend void PrintTo(const RowCase &c, std::ostream *os) { *os << c.name; }
};

// Turns a C string that may be null into an optional, so that null and "" compare as different.
std::optional<std::string> text(const char *s) {
  return s != nullptr ? std::optional<std::string>(s) : std::nullopt;
}

class DiffRow : public ::testing::TestWithParam<RowCase> {
 protected:
  TempDir dir_;
};

TEST_P(DiffRow, ChangeGivesItsRow) {
  const RowCase &c = GetParam();
  // Starts from the same defaults as bank A, so the two banks differ in just what the case
  // changes.
  Shape changed;
  c.change(changed);
  OpenBank a(bankOf(Shape{}), dir_, "a.sf2");
  OpenBank b(bankOf(changed), dir_, "b.sf2");
  TKDiffs *diffs = nullptr;
  // The flag is on for every case, and the Points case is the one whose change lies in the sample
  // data itself.
  ASSERT_EQ(tkDiffBanks(a.handle(), b.handle(), TK_DIFF_POINTS, &diffs), TK_OK);
  // Exactly one row: a change must not show up again in the records that refer to it. Renaming the
  // instrument, for example, gives no row for the preset that plays it.
  ASSERT_EQ(tkDiffsCount(diffs), 1u);
  TKDiffRow row{};
  ASSERT_EQ(tkDiffGet(diffs, 0, &row), TK_OK);
  EXPECT_STREQ(row.kind, c.kind);
  EXPECT_STREQ(row.record, c.record);
  EXPECT_EQ(text(row.zone), c.zone);
  EXPECT_EQ(text(row.field), c.field);
  EXPECT_EQ(text(row.before), c.before);
  EXPECT_EQ(text(row.after), c.after);
  EXPECT_EQ(row.what, c.what);
  char *json = nullptr;
  ASSERT_EQ(tkDiffsJson(diffs, &json), TK_OK);
  const nlohmann::json doc = nlohmann::json::parse(json);
  tkFree(json);
  auto orNull = [](const std::optional<std::string> &s) {
    return s ? nlohmann::json(*s) : nlohmann::json(nullptr);
  };
  // The whole document is compared, so an extra key or a missing null fails as well as a wrong
  // value. `what` is not among the keys.
  EXPECT_EQ(doc, nlohmann::json::array({{{"kind", c.kind},
                                         {"record", c.record},
                                         {"zone", orNull(c.zone)},
                                         {"field", orNull(c.field)},
                                         {"before", orNull(c.before)},
                                         {"after", orNull(c.after)}}}));
  tkDiffsFree(diffs);
}

const char *const kLead = "preset 000:000 \"Lead\"";

// A record that changed its name or numbers is listed under those it has in B, such as 000:005 or
// "Solo". A time in timecents is 2^(n/1200) seconds, so -1200 reads as 0.5 s and 0 as 1 s. An
// added zone has no before, and its after names the sample it plays.
const RowCase kRows[] = {
    {"InfoName", [](Shape &s) { s.name = "Other"; }, "info", "INFO INAM", std::nullopt,
     std::nullopt, "\"Bank\"", "\"Other\""},
    {"PresetNumbers", [](Shape &s) { s.presetNumber = 5; }, "preset", "preset 000:005 \"Lead\"",
     std::nullopt, "numbers", "000:000", "000:005"},
    {"InstrumentRenamed", [](Shape &s) { s.instrument = "Solo"; }, "instrument",
     "instrument \"Solo\"", std::nullopt, "name", "\"Lead\"", "\"Solo\""},
    {"SampleRate", [](Shape &s) { s.rate = 48000; }, "sample", "sample \"Wave\"", std::nullopt,
     "sample rate", "44100", "48000"},
    {"LoopEnd", [](Shape &s) { s.loopEnd = 150; }, "sample", "sample \"Wave\"", std::nullopt,
     "loop end", "180", "150"},
    {"Points", [](Shape &s) { s.point7 = -5; }, "sample", "sample \"Wave\"", std::nullopt, "points",
     "1 point differs, the first at point 7", "1 point differs, the first at point 7"},
    {"Generator", [](Shape &s) { s.attack = 0; }, "instrument", "instrument \"Lead\"", "split 1",
     "attackVolEnv", "-1200 timecents (0.5 s)", "0 timecents (1 s)", TK_DIFF_GEN},
    {"Modulator", [](Shape &s) { s.modAmount = 480; }, "instrument", "instrument \"Lead\"",
     "split 1",
     "modulator Note-On Velocity, concave, unipolar, negative -> initialAttenuation (amount "
     "source none, linear)",
     "amount 960", "amount 480", TK_DIFF_MOD},
    {"ZoneAdded", [](Shape &s) { s.secondSplit = true; }, "instrument", "instrument \"Lead\"",
     "split 2", std::nullopt, std::nullopt, "sample \"Wave\""},
};

INSTANTIATE_TEST_SUITE_P(Table, DiffRow, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Diff, AmountsOfAGeneratorRowAndTheSameBank) {
  TempDir dir;
  Shape changed;
  changed.attack = 0;
  OpenBank a(bankOf(Shape{}), dir, "a.sf2");
  OpenBank b(bankOf(changed), dir, "b.sf2");
  TKDiffs *diffs = nullptr;
  ASSERT_EQ(tkDiffBanks(a.handle(), b.handle(), 0, &diffs), TK_OK);
  TKDiffRow row{};
  ASSERT_EQ(tkDiffGet(diffs, 0, &row), TK_OK);
  EXPECT_EQ(row.oper, 34);
  EXPECT_EQ(row.has, TK_DIFF_HAS_BEFORE | TK_DIFF_HAS_AFTER);
  // The amounts are the raw 16 bits, so -1200 arrives as 64336 and needs the cast before it is
  // compared.
  EXPECT_EQ(static_cast<std::int16_t>(row.beforeAmount), -1200);
  EXPECT_EQ(row.afterAmount, 0);
  // One row makes index 0 the last valid one.
  EXPECT_EQ(tkDiffGet(diffs, 1, &row), TK_ERR_ARGUMENT);
  tkDiffsFree(diffs);
  // The same handle may stand on both sides. Even with the points compared there is nothing to
  // report, and the result is an empty list rather than an error.
  ASSERT_EQ(tkDiffBanks(a.handle(), a.handle(), TK_DIFF_POINTS, &diffs), TK_OK);
  EXPECT_EQ(tkDiffsCount(diffs), 0u);
  tkDiffsFree(diffs);
  EXPECT_EQ(tkDiffBanks(a.handle(), nullptr, 0, &diffs), TK_ERR_ARGUMENT);
  // A refused call clears the pointer, which still held the list freed above.
  EXPECT_EQ(diffs, nullptr);
  EXPECT_EQ(tkDiffsCount(nullptr), 0u);
}

}  // namespace
}  // namespace tarvo::test
