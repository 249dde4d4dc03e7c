// Path operands as users write them: directories with a trailing slash, an existing empty
// directory for unpack, and '-' for a bank on standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// Builds the string from an iterator pair, so its length is the number of bytes and the zero bytes
// inside a bank survive. A conversion that took the bytes as C text would end at the first zero.
std::string bytesText(const std::vector<unsigned char> &bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A directory operand given as "DIR/" (and "DIR//"): the command works as with "DIR".
struct SlashCase {
  const char *name;
  std::vector<std::string> args;  // "@" the bank, "%" the directory operand
  // Relative to the directory operand: the test joins it to the directory with a single slash.
  const char *file;               // a file the command makes inside the directory
  // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in its
  // messages instead of a dump of the object's bytes.
  friend void PrintTo(const SlashCase &c, std::ostream *os) { *os << c.name; }
};

class TrailingSlash : public CliTest, public ::testing::WithParamInterface<SlashCase> {};

TEST_P(TrailingSlash, NamesTheDirectory) {
  for (const char *slashes : {"/", "//"}) {
    // For "/" the character slashes[1] is the terminating zero, which picks "out1"; for "//" it is
    // the second slash, which picks "out2". Each pass needs its own directory, because unpack
    // refuses one that the pass before has filled.
    const std::string dir = dir_.file(std::string("out") + (slashes[1] ? "2" : "1"));
    std::vector<std::string> args;
    for (const std::string &a : GetParam().args) {
      // A placeholder counts only when it is the whole argument. In the second pass "%" becomes
      // the path of "out2" followed by "//".
      args.push_back(a == "@" ? bank_ : a == "%" ? dir + slashes : a);
    }
    const ProcessResult r = runTarvo(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Looks under the name without the extra slashes, so the output must be in the directory
    // itself and not under some variant of its name.
    EXPECT_TRUE(fs::is_regular_file(dir + "/" + GetParam().file)) << dir;
    EXPECT_TRUE(tmpEntries().empty());
  }
}

// The expected files depend on the contents of the fixture's bank: split needs its preset 0:0 to
// be "Grand Piano", and export needs a sample called "Piano C4".
const SlashCase kSlashCases[] = {
    {"Unpack", {"unpack", "@", "%"}, "bank.json"},
    {"Split", {"split", "@", "%"}, "000-000 Grand Piano.sf2"},
    {"ExportAll", {"export", "@", "--all", "%"}, "Piano C4.wav"},
};

// The case's name becomes the last part of the test's name, so it must be unique in the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TrailingSlash, ::testing::ValuesIn(kSlashCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, PackReadsATreeNamedWithATrailingSlash) {
  const std::string tree = dir_.file("tree");
  ASSERT_EQ(runTarvo({"unpack", bank_, tree + "/"}).exitCode, 0);
  const ProcessResult r = runTarvo({"pack", tree + "/", dir_.file("packed.sf2")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Compares the listings and not the bytes, so the packed bank may be laid out differently from
  // the original as long as it lists the same records.
  EXPECT_EQ(runTarvo({"ls", dir_.file("packed.sf2")}).out, runTarvo({"ls", bank_}).out);
}

TEST_F(CliTest, UnpackIntoAnExistingEmptyDirectory) {
  const std::string tree = dir_.file("tree");
  fs::create_directory(tree);
  const ProcessResult r = runTarvo({"unpack", bank_, tree + "/"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(tree + "/bank.json"));
  // Not empty any more: refused in the tool's one line, nothing touched.
  const ProcessResult again = runTarvo({"unpack", bank_, tree + "/"});
  EXPECT_EQ(again.exitCode, 1);
  // The operand ended in a slash, yet the message is expected to give the directory without it.
  EXPECT_EQ(again.err,
            "tarvo: " + tree + " exists and is not an empty directory; unpack writes a new tree\n");
  EXPECT_TRUE(fs::is_regular_file(tree + "/bank.json"));
}

// ---- '-': a bank on standard input

ProcessResult tarvoWithInput(const std::vector<std::string> &args, const std::string &input) {
  return runProcess(TARVO_TOOL, args, input);
}

struct StdinCase {
  const char *name;
  std::vector<std::string> args;  // with "-" for the bank
  friend void PrintTo(const StdinCase &c, std::ostream *os) { *os << c.name; }
};

class StdinBank : public CliTest, public ::testing::WithParamInterface<StdinCase> {};

// Runs the same command on the file and then on standard input. The first run supplies the
// expected results, so the table needs no expected text of its own.
TEST_P(StdinBank, ReadsAsTheFileDoes) {
  std::vector<std::string> fromFile;
  for (const std::string &a : GetParam().args) fromFile.push_back(a == "-" ? bank_ : a);
  const ProcessResult expected = runTarvo(fromFile);
  const ProcessResult r = tarvoWithInput(GetParam().args, bytesText(readFile(bank_)));
  // Compared with the file's run and not with 0, so a command that reports through its exit code
  // fits the table too. Standard error must be empty in either case.
  EXPECT_EQ(r.exitCode, expected.exitCode) << r.err;
  EXPECT_EQ(r.err, "");
  std::string out = expected.out;
  // The output names the file it read: "-" for standard input.
  for (std::size_t at; (at = out.find(bank_)) != std::string::npos;)
    out.replace(at, bank_.size(), "-");
  EXPECT_EQ(r.out, out);
  EXPECT_TRUE(tmpEntries().empty()) << "the copy of standard input is removed";
}

// In DiffWithItself both operands are "-", although a stream can be read only once: the one input
// has to serve as both sides, as the same path does in the run on the file.
const StdinCase kStdinCases[] = {
    {"Ls", {"ls", "-"}},
    {"LsJson", {"ls", "-", "samples", "--json"}},
    {"Info", {"info", "-"}},
    {"Show", {"show", "-", "instrument", "Piano"}},
    {"Check", {"check", "-", "--json"}},
    {"Mods", {"mods", "-", "instrument", "Piano", "--zone", "2"}},
    {"WhereUsed", {"where-used", "-", "sample", "Piano C4"}},
    {"DiffWithItself", {"diff", "-", "-"}},
};

INSTANTIATE_TEST_SUITE_P(Table, StdinBank, ::testing::ValuesIn(kStdinCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, StdinBankCanBeSavedAndDiffed) {
  const std::string out = dir_.file("copy.sf2");
  const ProcessResult save = tarvoWithInput({"save", "-", out}, bytesText(readFile(bank_)));
  ASSERT_EQ(save.exitCode, 0) << save.err;
  const std::string saved = dir_.file("saved.sf2");
  ASSERT_EQ(runTarvo({"save", bank_, saved}).exitCode, 0);
  // Both files were written by save, so they must match byte for byte; only the source of the bank
  // differs between them.
  EXPECT_EQ(readFile(out), readFile(saved));
  // Here "-" is the second operand, after an ordinary file. Exit code 0 means that diff found no
  // difference.
  const ProcessResult diff = tarvoWithInput({"diff", saved, "-"}, bytesText(readFile(out)));
  EXPECT_EQ(diff.exitCode, 0) << diff.err;
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(CliTest, StdinBankThatDoesNotLoadFailsInOneLine) {
  std::vector<unsigned char> cut = readFile(bank_);
  // Keeps the first half of the bytes, so the input starts like a bank but ends too early.
  cut.resize(cut.size() / 2);
  const ProcessResult r = tarvoWithInput({"ls", "-"}, bytesText(cut));
  EXPECT_EQ(r.exitCode, 1);
  // rfind with position 0 can match only at the start, which makes this a test for a prefix. The
  // error number after it is left open.
  EXPECT_EQ(r.err.rfind("tarvo: cannot read standard input: error ", 0), 0u) << r.err;
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(CliTest, EditsRefuseABankOnStandardInput) {
  // The first two commands name "-" as the bank to edit, the third as the bank that receives the
  // sample.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"rename", "-", "preset", "0:0", "X"},
        std::vector<std::string>{"set-info", "-", "INAM", "X"},
        std::vector<std::string>{"copy-sample", bank_, "Piano C4", "-"}}) {
    const ProcessResult r = tarvoWithInput(args, bytesText(readFile(bank_)));
    // Exit code 2 sets this refusal of the operand apart from the 1 returned for a bank that does
    // not load.
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_NE(r.err.find("'-' (standard input) is a bank to read"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(tmpEntries().empty());
}

}  // namespace
}  // namespace tarvo::test
