// The tool's command line: help texts and usage errors (one line on standard error, status 2,
// nothing written).
#include <gtest/gtest.h>

#include <map>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

// Each spelling of the help request must give the same result: status 0, nothing on standard error
// and an entry for each command in the inner list. Streaming the flag or command into a check
// names the failing pass of the loop.
TEST(CliHelp, OverviewListsEveryCommand) {
  for (const char *flag : {"--help", "-h", "help"}) {
    const ProcessResult r = runTarvo({flag});
    EXPECT_EQ(r.exitCode, 0) << flag;
    EXPECT_EQ(r.err, "");
    for (const char *cmd : {"info", "ls", "show", "save", "new", "set-info", "extract", "check",
                            "diff", "rename", "set-gen", "edit"}) {
      // The newline and two spaces tie the match to the start of an entry, and the trailing space
      // ends the name. Without that space, "new" would also be found in an entry for "new-preset".
      EXPECT_NE(r.out.find(std::string("\n  ") + cmd + " "), std::string::npos) << cmd;
    }
  }
}

// The parameter is one command name, so each command gets its own test and fails separately.
class CommandHelp : public ::testing::TestWithParam<const char *> {};

TEST_P(CommandHelp, StartsWithTheUsageLine) {
  const std::string cmd = GetParam();
  // The first element spells out its type because the type of a braced range can't be deduced from
  // bare nested lists; the other two then convert to it.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{cmd, "--help"}, {cmd, "-h"}, {"help", cmd}}) {
    const ProcessResult r = runTarvo(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can match only at the very start, so this is a prefix test that
    // doesn't scan the rest of the output. The space after the command keeps "usage: tarvo
    // new-preset " from passing for "new".
    EXPECT_EQ(r.out.rfind("usage: tarvo " + cmd + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n\n"), std::string::npos) << "no description";
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandHelp,
                         ::testing::Values("info", "ls", "show", "diff", "check", "save", "new",
                                           "set-info", "extract", "rename", "set-gen", "del-gen",
                                           "set-range", "add-zone", "del-zone", "new-preset",
                                           "new-instrument", "copy", "delete", "move", "bank",
                                           "edit"),
                         [](const auto &info) {
                           std::string name = info.param;
                           // GoogleTest allows only letters, digits and underscores here, so
                           // "set-info" becomes "set_info". Two commands that differed only in '-'
                           // and '_' would collide.
                           for (char &c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(CliHelp, OverviewGroupsTheCommands) {
  const ProcessResult r = runTarvo({"--help"});
  ASSERT_EQ(r.exitCode, 0);
  const std::size_t reading = r.out.find("\nreading a bank:\n");
  const std::size_t editing = r.out.find("\nediting a bank:\n");
  const std::size_t samples = r.out.find("\nsamples:\n");
  // These must hold before the positions are compared: npos is the largest size_t, so a missing
  // "samples:" heading would otherwise satisfy editing < samples.
  ASSERT_NE(reading, std::string::npos) << r.out;
  ASSERT_NE(editing, std::string::npos) << r.out;
  ASSERT_NE(samples, std::string::npos) << r.out;
  EXPECT_LT(reading, editing);
  EXPECT_LT(editing, samples);
  const std::size_t show = r.out.find("\n  show ");
  const std::size_t setInfo = r.out.find("\n  set-info ");
  // A missing entry needs no check of its own, since npos can't be below the next heading's
  // position.
  EXPECT_TRUE(reading < show && show < editing) << r.out;
  EXPECT_TRUE(editing < setInfo && setInfo < samples) << r.out;
}

TEST(CliHelp, EveryCommandIsListedOnce) {
  const ProcessResult r = runTarvo({"--help"});
  ASSERT_EQ(r.exitCode, 0);
  std::map<std::string, int> seen;
  std::size_t at = 0;
  while ((at = r.out.find("\n  ", at)) != std::string::npos) {
    // Steps over the newline and both spaces, so at points to the name and the next search moves
    // on; without it the loop would find the same entry forever. For "\n  ls ..." the substring up
    // to the next space is "ls". A line indented by three or more spaces would count as an empty
    // name, and two such lines would fail the check below.
    at += 3;
    const std::size_t end = r.out.find(' ', at);
    ++seen[r.out.substr(at, end - at)];
  }
  // Guards the loop below, which would pass with nothing checked if no entry had matched.
  EXPECT_GT(seen.size(), 20u);
  for (const auto &[name, count] : seen) EXPECT_EQ(count, 1) << name;
}

TEST(CliHelp, VersionNamesTheTool) {
  for (const char *flag : {"--version", "-V"}) {
    const ProcessResult r = runTarvo({flag});
    EXPECT_EQ(r.exitCode, 0);
    // Only the major version is fixed, so minor releases don't break the test.
    EXPECT_EQ(r.out.rfind("tarvo 1.", 0), 0u) << r.out;
  }
}

// The steps build on each other: the dry run must leave the directory unchanged, the first -o
// creates the file that the next call refuses to replace, and the first save creates the file that
// makes the last one fail.
TEST_F(CliTest, ShortFormsAreTheLongOptions) {
  const std::string out = dir_.file("out.sf2");
  // -n is --dry-run: nothing written, the change shown.
  ProcessResult r = runTarvo({"rename", bank_, "preset", "0:0", "Short", "-n"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("dry run: ", 0), 0u) << r.out;
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
  // -o is --output, -f is --force.
  r = runTarvo({"rename", bank_, "preset", "0:0", "Short", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = runTarvo({"rename", bank_, "preset", "0:0", "Again", "-o", out});
  EXPECT_EQ(r.exitCode, 1) << "an existing OUT needs -f";
  // Short options can be bundled: f takes no value, so o may follow it and take the next word as
  // its path.
  r = runTarvo({"rename", bank_, "preset", "0:0", "Again", "-fo", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = runTarvo({"show", out, "preset", "0:0", "--json"});
  // Reading the name back proves that the forced call replaced "Short", not merely that it
  // returned 0.
  EXPECT_EQ(jsonQuery(r.out, "d['preset']['name']"), "Again");
  // -q keeps standard error for failures: the version note is not said.
  r = runTarvo({"save", bank_, dir_.file("v.sf2"), "--version", "2.04", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // v.sf2 exists from the call before, so this save fails with status 1, and its message must
  // appear despite --quiet.
  r = runTarvo({"save", bank_, dir_.file("v.sf2"), "--version", "2.04", "--quiet"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
}

TEST_F(CliTest, NegativeNumbersStayOperands) {
  // Each amount starts with '-' as an option does, and "-.5" has no digit after the dash. The -n
  // that follows must still be read as an option.
  for (const char *amount : {"-6", "-.5", "-0.25"}) {
    const ProcessResult r =
        runTarvo({"set-gen", bank_, "instrument", "Piano", "--zone", "2", "pan", amount, "-n"});
    EXPECT_EQ(r.exitCode, 0) << amount << ": " << r.err;
    EXPECT_NE(r.out.find("pan"), std::string::npos) << r.out;
  }
}

struct UsageCase {
  const char *name;
  std::vector<std::string> args;  // "BANK" stands for the reference bank, "OUT" for a new path
  const char *message;            // a part of the one error line
  // GoogleTest finds this by argument-dependent lookup and prints the short name instead of the
  // arguments, some of which run to thousands of bytes.
  friend void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.name; }
};

// CliTest already brings in the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would add that base a second time.
class UsageErrors : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrors, OneLineStatusTwoNothingWritten) {
  std::vector<std::string> args;
  for (const std::string &a : GetParam().args) {
    // Only a whole word is replaced, so "--ouput=OUT" reaches the tool as written.
    args.push_back(a == "BANK" ? bank_ : a == "OUT" ? dir_.file("out.sf2") : a);
  }
  const auto before = readFile(bank_);
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_EQ(r.err.rfind("tarvo: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  // Compares the bytes, because the directory listing below shows added or removed files but not a
  // bank changed in place.
  EXPECT_EQ(readFile(bank_), before);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
}

// Several rows sit just past a limit: 65536 is one above the largest 16-bit number, 256 bytes one
// above 255, and 32766 one above 32765. The "; see" right after the quoted option shows that no
// suggestion was put in between. Names must be unique and alphanumeric, as they become test names
// unchanged.
const UsageCase kUsageCases[] = {
    {"NoCommand", {}, "no command given"},
    {"UnknownCommand", {"sing", "BANK"}, "unknown command 'sing'"},
    {"UnknownOption", {"info", "BANK", "--colour"}, "unknown option '--colour'"},
    {"FlagWithValue", {"info", "BANK", "--json=yes"}, "takes no value"},
    {"MissingBank", {"info"}, "too few arguments"},
    {"ExtraArgument", {"info", "BANK", "more"}, "unexpected argument 'more'"},
    {"UnknownListKind", {"ls", "BANK", "zones"}, "unknown record kind 'zones'"},
    {"UnknownShowKind", {"show", "BANK", "zone", "1"}, "unknown record kind 'zone'"},
    {"PresetWithoutColon", {"show", "BANK", "preset", "12"}, "BANK:PRESET"},
    {"PresetNumberTooLarge", {"show", "BANK", "preset", "0:65536"}, "BANK:PRESET"},
    {"PresetNotNumbers", {"show", "BANK", "preset", "a:b"}, "BANK:PRESET"},
    {"SaveVersionUnknown", {"save", "BANK", "OUT", "--version", "3.00"}, "'3.00'"},
    {"SaveVersionMissing", {"save", "BANK", "OUT", "--version"}, "needs a value"},
    {"NewVersionUnknown", {"new", "OUT", "--version=2.1"}, "'2.1'"},
    {"NewNameTooLong", {"new", "OUT", "--name", std::string(256, 'n')}, "at most 255 bytes"},
    {"SetInfoUnknownItem", {"set-info", "BANK", "INAME", "x"}, "unknown INFO item 'INAME'"},
    {"SetInfoItemZero", {"set-info", "BANK", "0", "x"}, "unknown INFO item '0'"},
    {"SetInfoItemTwelve", {"set-info", "BANK", "12", "x"}, "unknown INFO item '12'"},
    {"SetInfoVersionItem", {"set-info", "BANK", "ifil", "2.04"}, "tarvo save"},
    {"SetInfoBadRomVersion", {"set-info", "BANK", "iver", "one"}, "MAJOR.MINOR"},
    {"SetInfoTextTooLong", {"set-info", "BANK", "INAM", std::string(300, 'x')}, "at most 255"},
    {"SetInfoCommentTooLong",
     {"set-info", "BANK", "ICMT", std::string(32766, 'c')},
     "at most 32765"},
    {"ExtractMissingOut", {"extract", "BANK", "Piano C4"}, "too few arguments"},
    {"MistypedCommand", {"lss", "BANK"}, "unknown command 'lss' (did you mean 'ls'?)"},
    {"MistypedHelpCommand", {"help", "sett-info"}, "(did you mean 'set-info'?)"},
    {"MistypedOption", {"ls", "BANK", "--jsn"}, "unknown option '--jsn' (did you mean '--json'?)"},
    {"MistypedValuedOption",
     {"rename", "BANK", "preset", "0:0", "X", "--ouput=OUT"},
     "unknown option '--ouput' (did you mean '--output'?)"},
    {"FarOffOptionHasNoGuess", {"ls", "BANK", "--zzzzzz"}, "unknown option '--zzzzzz'; see"},
    {"UnknownShortOption", {"ls", "BANK", "-x"}, "unknown option '-x'"},
    {"ShortOptionNeedsItsValue", {"rename", "BANK", "preset", "0:0", "X", "-o"}, "needs a value"},
};

INSTANTIATE_TEST_SUITE_P(Table, UsageErrors, ::testing::ValuesIn(kUsageCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

TEST_F(CliTest, DoubleDashEndsTheOptions) {
  // After "--" every word is an operand, one that starts with '-' too; before it, an option
  // that takes a value may take "--" itself.
  const ProcessResult r = runTarvo({"ls", "--json", "--", bank_, "presets"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, runTarvo({"ls", bank_, "presets", "--json"}).out);
  const ProcessResult dash = runTarvo({"ls", "--", "--json"});
  // Status 1 rather than 2 shows that "--json" got past option parsing and failed as a file to
  // open.
  EXPECT_EQ(dash.exitCode, 1);
  EXPECT_EQ(dash.err.rfind("tarvo: cannot open --json", 0), 0u) << dash.err;
  // Here -o takes "--" as its path, and -n keeps a file of that name from being written.
  const ProcessResult value = runTarvo({"rename", bank_, "preset", "0:0", "X", "-n", "-o", "--"});
  ASSERT_EQ(value.exitCode, 0) << value.err;
  EXPECT_EQ(value.out.rfind("dry run: -- not written", 0), 0u) << value.out;
}

}  // namespace
}  // namespace tarvo::test
