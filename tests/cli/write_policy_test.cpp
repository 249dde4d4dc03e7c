// The one write rule of every command that writes: a backup of the file written over only with
// --backup, an existing file other than the edited bank replaced only with --force, and
// --backup with --no-backup refused as a command line that cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

// A command line that writes BANK (the reference bank, "@" in the table) back over itself.
struct OverBankCase {
  const char *name;
  std::vector<std::string> args;
  friend void PrintTo(const OverBankCase &c, std::ostream *os) { *os << c.name; }
};

class OverBank : public CliTest, public ::testing::WithParamInterface<OverBankCase> {
 protected:
  std::vector<std::string> line(std::vector<std::string> extra) const {
    std::vector<std::string> args;
    for (const std::string &a : GetParam().args) args.push_back(a == "@" ? bank_ : a);
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
};

TEST_P(OverBank, KeepsNoBackupUnlessAsked) {
  const auto original = readFile(bank_);
  for (const std::vector<std::string> &extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--no-backup"}}) {
    const ProcessResult r = runTarvo(line(extra));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
    EXPECT_NE(readFile(bank_), original) << "the bank was written";
    referenceBank().write(bank_);
  }
  const ProcessResult kept = runTarvo(line({"--backup"}));
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.bak", "ref.sf2", "tmp"}));
  EXPECT_EQ(readFile(dir_.file("ref.bak")), original);
}

TEST_P(OverBank, BackupWithNoBackupIsAUsageError) {
  const auto original = readFile(bank_);
  const ProcessResult r = runTarvo(line({"--backup", "--no-backup"}));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tarvo: --backup and --no-backup contradict each other: give one of them\n");
  EXPECT_EQ(readFile(bank_), original);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
}

const OverBankCase kOverBankCases[] = {
    {"Rename", {"rename", "@", "preset", "0:0", "Concert"}},
    {"SetGen", {"set-gen", "@", "instrument", "Piano", "--zone", "1", "pan", "10"}},
    {"SetInfo", {"set-info", "@", "INAM", "Renamed"}},
    {"Save", {"save", "@", "@", "--version", "2.04"}},
    {"Prune", {"prune", "@"}},
    {"Delete", {"delete", "@", "instrument", "Spare"}},
};

INSTANTIATE_TEST_SUITE_P(Table, OverBank, ::testing::ValuesIn(kOverBankCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A command line that writes a file other than the bank; "@" is the bank, "%" the target,
// which exists before the command runs.
struct ExistingCase {
  const char *name;
  std::vector<std::string> args;
  const char *target;  // relative to the scratch directory
  friend void PrintTo(const ExistingCase &c, std::ostream *os) { *os << c.name; }
};

class ExistingTarget : public CliTest, public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(ExistingTarget, IsReplacedOnlyWithForce) {
  const ExistingCase &c = GetParam();
  const std::string target = dir_.file(c.target);
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  writeFile(target, textBytes("keep me"));
  std::vector<std::string> args;
  for (const std::string &a : c.args) {
    args.push_back(a == "@" ? bank_ : a[0] == '%' ? dir_.file(a.substr(1)) : a);
  }
  const auto before = readFile(bank_);
  const ProcessResult refused = runTarvo(args);
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_EQ(refused.err,
            "tarvo: cannot write " + target + ": it exists already (--force replaces it)\n");
  EXPECT_EQ(readFile(target), textBytes("keep me"));
  EXPECT_EQ(readFile(bank_), before);

  args.push_back("--force");
  const ProcessResult forced = runTarvo(args);
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_NE(readFile(target), textBytes("keep me"));
  EXPECT_EQ(readFile(bank_), before);
}

const ExistingCase kExistingCases[] = {
    {"SaveOut", {"save", "@", "%out.sf2"}, "out.sf2"},
    {"EditOutput", {"rename", "@", "preset", "0:0", "X", "--output", "%out.sf2"}, "out.sf2"},
    {"Extract", {"extract", "@", "Piano C4", "%c4.raw"}, "c4.raw"},
    {"ExportOne", {"export", "@", "Piano C4", "%c4.wav"}, "c4.wav"},
    {"ExportAll", {"export", "@", "--all", "%wavs"}, "wavs/Strings.wav"},
    {"Split", {"split", "@", "%parts"}, "parts/000-000 Grand Piano.sf2"},
};

INSTANTIATE_TEST_SUITE_P(Table, ExistingTarget, ::testing::ValuesIn(kExistingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, ExportAllRefusalWritesNothing) {
  // One existing file among several: the refusal comes before the first file is written.
  const std::string dir = dir_.file("wavs");
  std::filesystem::create_directory(dir);
  writeFile(dir + "/Strings.wav", textBytes("keep me"));
  const ProcessResult r = runTarvo({"export", bank_, "--all", dir});
  EXPECT_EQ(r.exitCode, 1);
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Strings.wav"}));
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(CliTest, TheWriteRuleIsStatedOnce) {
  const ProcessResult r = runTarvo({"--help"});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("keeps the old file as NAME.bak only with --backup"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("only with --force"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tarvo::test
