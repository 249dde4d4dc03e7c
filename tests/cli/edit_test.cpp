// The editing commands on the reference bank: each edit followed by what the bank then shows,
// a reload that proves the written file is valid, and the same edit with --dry-run or
// --output leaving BANK byte-identical.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

struct EditCase {
  const char *name;
  std::vector<std::string> edit;  // after "tarvo CMD BANK"
  std::vector<std::string> show;  // after "tarvo show BANK", with --json
  const char *query;              // over the show JSON
  const char *expected;
};

class Edit : public CliTest, public ::testing::WithParamInterface<EditCase> {
 protected:
  std::vector<std::string> editArgs(const std::string &bank) const {
    std::vector<std::string> args = {GetParam().edit.front(), bank};
    args.insert(args.end(), GetParam().edit.begin() + 1, GetParam().edit.end());
    return args;
  }
  std::string shown(const std::string &bank) const {
    std::vector<std::string> args = {"show", bank};
    args.insert(args.end(), GetParam().show.begin(), GetParam().show.end());
    args.push_back("--json");
    const ProcessResult r = runTarvo(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? jsonQuery(r.out, GetParam().query) : std::string();
  }
};

TEST_P(Edit, WritesTheBankBackWithTheChange) {
  const ProcessResult r = runTarvo(editArgs(bank_));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(shown(bank_), GetParam().expected);
  EXPECT_EQ(runTarvo({"ls", bank_}).exitCode, 0) << "the written bank does not load";
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"})) << "no backup unless asked";
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_P(Edit, DryRunWritesNothing) {
  const auto before = readFile(bank_);
  std::vector<std::string> args = editArgs(bank_);
  args.push_back("--dry-run");
  const ProcessResult r = runTarvo(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out, "");
  EXPECT_EQ(readFile(bank_), before);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
}

TEST_P(Edit, OutputLeavesTheBankAsItIs) {
  const auto before = readFile(bank_);
  const std::string out = dir_.file("out.sf2");
  std::vector<std::string> args = editArgs(bank_);
  args.insert(args.end(), {"--output", out});
  const ProcessResult r = runTarvo(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(bank_), before);
  EXPECT_EQ(shown(out), GetParam().expected);
  // A second run does not replace OUT unless asked.
  const auto written = readFile(out);
  const ProcessResult again = runTarvo(args);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "tarvo: cannot write " + out + ": it exists already (--force replaces it)\n");
  EXPECT_EQ(readFile(out), written);
  args.push_back("--force");
  EXPECT_EQ(runTarvo(args).exitCode, 0);
}

const EditCase kEditCases[] = {
    {"RenamePreset",
     {"rename", "preset", "0:0", "Concert Grand"},
     {"preset", "0:0"},
     "d['preset']['name']",
     "Concert Grand"},
    {"RenameInstrument",
     {"rename", "instrument", "Spare", "Extra"},
     {"instrument", "#3"},
     "d['instrument']['name']",
     "Extra"},
    {"RenameSampleByPosition",
     {"rename", "sample", "#1", "Piano Middle C"},
     {"sample", "Piano Middle C"},
     "d['sample']['rate']",
     "44100"},
};

INSTANTIATE_TEST_SUITE_P(Table, Edit, ::testing::ValuesIn(kEditCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, BackupOnRequest) {
  const auto before = readFile(bank_);
  ASSERT_EQ(runTarvo({"rename", bank_, "preset", "8:48", "Pad", "--backup"}).exitCode, 0);
  EXPECT_EQ(readFile(dir_.file("ref.bak")), before);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.bak", "ref.sf2", "tmp"}));
}

struct RefusedCase {
  const char *name;
  std::vector<std::string> args;  // "BANK" for the reference bank
  int exitCode;
  const char *message;
};

class Refused : public CliTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, LeavesTheBankByteIdentical) {
  std::vector<std::string> args;
  for (const std::string &a : GetParam().args) args.push_back(a == "BANK" ? bank_ : a);
  const auto before = readFile(bank_);
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode);
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(readFile(bank_), before);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
}

const RefusedCase kRefusedCases[] = {
    {"PresetNameInUse",
     {"rename", "BANK", "preset", "0:0", "Strings"},
     1,
     "error 252 SF_ERR_PRESET_NAME_USED"},
    {"SampleNameInUse",
     {"rename", "BANK", "sample", "Strings L", "Strings R"},
     1,
     "error 606"},
    {"NameTooLong",
     {"rename", "BANK", "instrument", "Piano", "123456789012345678901"},
     2,
     "at most 20 bytes"},
    {"NoSuchInstrument",
     {"rename", "BANK", "instrument", "Organ", "X"},
     1,
     "no instrument named \"Organ\""},
    {"UnknownKind", {"rename", "BANK", "zone", "1", "X"}, 2, "unknown record kind 'zone'"},
};

INSTANTIATE_TEST_SUITE_P(Table, Refused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
