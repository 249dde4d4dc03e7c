// tarvo diff: a bank and its edited copy differ by exactly the edit, in words and in JSON.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

// Checks what diff reports between two banks: its text lines, its JSON and its exit code, 0 for
// the same, 1 for different and 2 for trouble. The table-driven part takes a row with one editing
// command, lets the tool apply it to a saved copy of the reference bank, and compares diff's text
// with the row's text in full. Two further tests cover a bank against itself and two small built
// banks whose sample points and loop differ. The last table feeds missing or malformed operands
// and expects a single line on standard error.
struct DiffCase {
  const char *name;
  std::vector<std::string> edit;  // after "tarvo CMD BANK"
  const char *lines;              // what diff prints
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in failure output
  // in place of its raw bytes.
  friend void PrintTo(const DiffCase &c, std::ostream *os) { *os << c.name; }
};

class Diff : public CliTest, public ::testing::WithParamInterface<DiffCase> {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    // A copy saved by the tool, so that the software stamp each save writes is there already.
    original_ = dir_.file("a.sf2");
    ASSERT_EQ(runTarvo({"save", bank_, original_}).exitCode, 0);
  }
  std::string original_;
};

TEST_P(Diff, NamesExactlyTheEdit) {
  const std::string edited = dir_.file("b.sf2");
  // The bank goes between the command and its operands: {"move", "0:0", "1:2"} runs as move a.sf2
  // 0:0 1:2 --output b.sf2, which leaves a.sf2 as the other side of the comparison.
  std::vector<std::string> args = {GetParam().edit.front(), original_};
  args.insert(args.end(), GetParam().edit.begin() + 1, GetParam().edit.end());
  args.insert(args.end(), {"--output", edited});
  ASSERT_EQ(runTarvo(args).exitCode, 0);
  const ProcessResult r = runTarvo({"diff", original_, edited});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, GetParam().lines);
  const ProcessResult json = runTarvo({"diff", original_, edited, "--json"});
  EXPECT_EQ(json.exitCode, 1);
  // The JSON must hold as many differences as the text has lines; a row with one line expects
  // [false, 1].
  EXPECT_EQ(jsonQuery(json.out, "[d['same'], len(d['differences'])]"),
            "[false, " + std::to_string(lineCount(GetParam().lines)) + "]");
}

// Layers and splits are numbered from 1 with the global zone counted, so the global layer of 8:48
// is layer 1, and the 3 dB given for it shows as 30 cB. A layer removed in the middle must come
// out as one line, not as a change to the layers after it. The line feed inside ICMT is printed as
// \x0A, which keeps that difference on one line.
const DiffCase kDiffCases[] = {
    {"RenamedPreset",
     {"rename", "preset", "0:0", "Concert"},
     "preset 000:000 \"Concert\": name: \"Grand Piano\" -> \"Concert\"\n"},
    {"MovedPreset",
     {"move", "0:0", "1:2"},
     "preset 001:002 \"Grand Piano\": numbers: 000:000 -> 001:002\n"},
    {"Generator",
     {"set-gen", "instrument", "Piano", "--zone", "2", "coarseTune", "-2"},
     "instrument \"Piano\" split 2: coarseTune: none -> -2 semitones\n"},
    {"GeneratorInAPreset",
     {"set-gen", "preset", "8:48", "--global", "initialAttenuation", "3"},
     "preset 008:048 \"Strings\" layer 1: initialAttenuation: 100 cB (10.0 dB) -> 30 cB (3.0 "
     "dB)\n"},
    {"Range",
     {"set-range", "instrument", "Strings", "--zone", "1", "vel", "0-63"},
     "instrument \"Strings\" split 1: velocity range: 0-127 -> 0-63\n"},
    {"RenamedSampleOnly",
     {"rename", "sample", "Piano C4", "Middle C"},
     "sample \"Middle C\": name: \"Piano C4\" -> \"Middle C\"\n"},
    {"AddedZone",
     {"add-zone", "preset", "0:0", "Spare"},
     "preset 000:000 \"Grand Piano\" layer 2: added (instrument \"Spare\")\n"},
    {"ZoneRemovedInTheMiddle",
     {"del-zone", "preset", "8:48", "--zone", "2"},
     "preset 008:048 \"Strings\" layer 2: removed (instrument \"Strings\")\n"},
    {"DeletedPreset", {"delete", "preset", "8:48"}, "preset 008:048 \"Strings\": removed\n"},
    {"NewInstrument", {"new-instrument", "Bell"}, "instrument \"Bell\": added\n"},
    {"Info", {"set-info", "ICMT", "new"}, "INFO ICMT: \"two\\x0Alines\" -> \"new\"\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, Diff, ::testing::ValuesIn(kDiffCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, DiffOfABankWithItselfIsEmpty) {
  const ProcessResult r = runTarvo({"diff", bank_, bank_});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const ProcessResult json = runTarvo({"diff", bank_, bank_, "--json"});
  EXPECT_EQ(jsonQuery(json.out, "[d['same'], d['differences']]"), "[true, []]");
}

TEST_F(CliTest, DiffComparesSamplePointsAndHeaders) {
  auto bankWith = [&](const std::string &file, std::int16_t point7, std::uint32_t loopEnd) {
    Sf2Builder b;
    std::vector<std::int16_t> points(64, 100);
    // The other 63 points are 100 in both banks, and bank a sets this one to 100 as well. So -100
    // in bank b makes exactly one differing point, at index 7 counted from 0, while the loop end
    // differs in the header.
    points[7] = point7;
    b.sample("Wave", points).loop(4, loopEnd);
    b.write(dir_.file(file));
    return dir_.file(file);
  };
  const std::string a = bankWith("a.sf2", 100, 60);
  const std::string b = bankWith("b.sf2", -100, 50);
  const ProcessResult r = runTarvo({"diff", a, b});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "sample \"Wave\": loop end: 60 -> 50\n"
            "sample \"Wave\": points: 1 point differs, the first at point 7\n");
  const ProcessResult headers = runTarvo({"diff", a, b, "--headers-only"});
  EXPECT_EQ(headers.out, "sample \"Wave\": loop end: 60 -> 50\n");
  EXPECT_TRUE(tmpEntries().empty()) << "an extracted sample was left behind";
}

// Trouble is 2 as in diff(1), whichever bank it is with: "different" is 1 only when both
// banks were read.
struct DiffTroubleCase {
  const char *name;
  std::vector<std::string> args;  // A: a bank, MISSING: no such file, BAD: not a bank
  const char *message;
};

class DiffTrouble : public CliTest, public ::testing::WithParamInterface<DiffTroubleCase> {};

TEST_P(DiffTrouble, IsTwo) {
  const std::string bad = dir_.file("bad.sf2");
  // One hundred x bytes open as a file but hold no RIFF header, so this reaches the format error
  // and not the open error.
  writeFile(bad, Bytes(100, 'x'));
  std::vector<std::string> args;
  for (const std::string &a : GetParam().args) {
    // The paths are known only once the fixture has made its directory, so the table holds words
    // that are replaced here.
    args.push_back(a == "A"         ? bank_
                   : a == "MISSING" ? dir_.file("missing.sf2")
                   : a == "BAD"     ? bad
                                    : a);
  }
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiffTrouble,
    ::testing::Values(DiffTroubleCase{"SecondMissing", {"diff", "A", "MISSING"}, "SF_ERR_OPEN"},
                      DiffTroubleCase{"FirstMissing", {"diff", "MISSING", "A"}, "SF_ERR_OPEN"},
                      DiffTroubleCase{
                          "MissingWithJson", {"diff", "A", "MISSING", "--json"}, "SF_ERR_OPEN"},
                      DiffTroubleCase{"NotABank", {"diff", "A", "BAD"}, "SF_ERR_FORMAT"},
                      DiffTroubleCase{"OneOperand", {"diff", "A"}, "diff"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
