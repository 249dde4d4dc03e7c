// Every command that reads a bank, given a file that is missing, empty, not a SoundFont or cut
// short: one error line with the engine's code and name, status 1, nothing written.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

// Checks that a command which cannot do its job prints a single error line, exits with 1 and
// leaves the directory as it was. The first half crosses a table of bad files with a table of
// command labels; each case writes its bad file, lists the directory, runs the program and
// compares. The second half runs commands on the good bank but asks for records it does not hold,
// and there the whole error line is compared. In both halves the rows carry the expected text, so
// a changed message means changing a row, not a test body.
struct BadFile {
  const char *name;
  const char *expectedCode;  // a part of the error line naming the engine's code
};

// The command here is a label that the test turns into arguments: "save-over" runs save with the
// same path as input and output.
struct BadInputCase {
  BadFile file;
  const char *command;
  friend void PrintTo(const BadInputCase &c, std::ostream *os) {
    *os << c.file.name << " " << c.command;
  }
};

// A kind with no branch of its own falls through to the truncated bank, so a new kind needs a
// branch here. "Missing" must not get here, since its file is never written.
Bytes badFileBytes(const std::string &kind, const Bytes &goodBank) {
  if (kind == "Empty") return {};
  if (kind == "Text") return textBytes("this is a text file, not a bank\n");
  if (kind == "Wave") {
    Bytes b = textBytes("RIFF");
    // The RIFF size, little-endian: 36 is the 44 bytes of the finished file less the 8 of the
    // chunk header.
    for (unsigned char c : {36, 0, 0, 0}) b.push_back(c);
    for (unsigned char c : textBytes("WAVEfmt ")) b.push_back(c);
    b.resize(44, 0);
    return b;
  }
  // Truncated: the first half of a good bank, its RIFF size still claiming the whole.
  return Bytes(goodBank.begin(), goodBank.begin() + static_cast<long>(goodBank.size() / 2));
}

class BadInput : public CliTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInput, OneErrorLineNothingWritten) {
  const BadInputCase &c = GetParam();
  const std::string kind = c.file.name;
  const std::string bad = dir_.file("bad.sf2");
  if (kind != "Missing") writeFile(bad, badFileBytes(kind, readFile(bank_)));
  const std::string out = dir_.file("out.sf2");
  const std::string cmd = c.command;
  std::vector<std::string> args;
  // A label without a branch in this list leaves args empty, so a new entry in kReadingCommands
  // needs one here too.
  if (cmd == "info" || cmd == "ls") args = {cmd, bad};
  if (cmd == "ls-json") args = {"ls", bad, "presets", "--json"};
  if (cmd == "show") args = {cmd, bad, "preset", "0:0"};
  if (cmd == "save") args = {cmd, bad, out};
  if (cmd == "save-over") args = {"save", bad, bad};
  if (cmd == "set-info") args = {cmd, bad, "INAM", "New"};
  if (cmd == "extract") args = {cmd, bad, "Piano C4", out};
  // Listed after the bad file is written, so that only what the command itself adds or removes
  // shows as a difference.
  const auto before = entries();
  const Bytes badBefore = kind == "Missing" ? Bytes{} : readFile(bad);

  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  // rfind with position 0 tests for a prefix. Either verb is accepted, as the failure may come on
  // opening or on reading.
  EXPECT_TRUE(r.err.rfind("tarvo: cannot open " + bad + ": error ", 0) == 0 ||
              r.err.rfind("tarvo: cannot read " + bad + ": error ", 0) == 0)
      << r.err;
  EXPECT_NE(r.err.find(c.file.expectedCode), std::string::npos) << r.err;
  EXPECT_EQ(entries(), before) << "a file was left behind";
  EXPECT_TRUE(tmpEntries().empty());
  // The listing compares names only; a save over the input could change the content and keep the
  // name, so the bytes are compared too.
  if (kind != "Missing") {
    EXPECT_EQ(readFile(bad), badBefore);
  }
}

// The truncated row leaves the number open and accepts any SF_ERR_ name.
const BadFile kBadFiles[] = {
    {"Missing", "error 3 SF_ERR_OPEN: "},
    {"Empty", "error 2 SF_ERR_READ: "},
    {"Text", "error 4096 SF_ERR_FORMAT: The file is not of the expected kind"},
    {"Wave", "error 4096 SF_ERR_FORMAT: "},
    {"Truncated", " SF_ERR_"},
};

const char *const kReadingCommands[] = {"info", "ls",        "ls-json",  "show",
                                        "save", "save-over", "set-info", "extract"};

// Five files times eight commands give 40 cases.
std::vector<BadInputCase> allCases() {
  std::vector<BadInputCase> cases;
  for (const BadFile &f : kBadFiles) {
    for (const char *cmd : kReadingCommands) cases.push_back({f, cmd});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(allCases()), [](const auto &info) {
  std::string name = std::string(info.param.file.name) + "_" + info.param.command;
  // Test names may not hold a hyphen, so "ls-json" on the missing file becomes Missing_ls_json.
  for (char &c : name) c = c == '-' ? '_' : c;
  return name;
});

struct MissingRecordCase {
  const char *name;
  std::vector<std::string> args;  // after "show BANK" or as a full command with "BANK"
  const char *line;               // the whole error line after "tarvo: "
  friend void PrintTo(const MissingRecordCase &c, std::ostream *os) { *os << c.name; }
};

class MissingRecord : public CliTest, public ::testing::WithParamInterface<MissingRecordCase> {};

TEST_P(MissingRecord, NamesTheRecordAndTheCode) {
  std::vector<std::string> args;
  for (const std::string &a : GetParam().args) {
    // Paths are known only once the fixture exists, so the rows hold placeholders, replaced only
    // when they are the whole argument.
    args.push_back(a == "BANK" ? bank_ : a == "OUT" ? dir_.file("out.raw") : a);
  }
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  std::string expected = std::string("tarvo: ") + GetParam().line + "\n";
  const std::size_t at = expected.find("BANK");
  // Only the first BANK is replaced, so a row's line may name the bank once.
  if (at != std::string::npos) expected.replace(at, 4, bank_);
  EXPECT_EQ(r.err, expected);
  // The exact listing also proves that the failed extract made no out.raw.
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
}

const MissingRecordCase kMissingRecords[] = {
    {"Preset",
     {"show", "BANK", "preset", "0:1"},
     "no preset 000:001 in BANK: error 250 SF_ERR_PRESET_NOT_FOUND: The preset was not found."},
    {"Instrument",
     {"show", "BANK", "instrument", "piano"},
     "no instrument named \"piano\" in BANK: error 400 SF_ERR_INSTR_NOT_FOUND: The instrument "
     "was not found."},
    {"Sample",
     {"show", "BANK", "sample", "Piano"},
     "no sample named \"Piano\" in BANK: error 600 SF_ERR_SMPL_NOT_FOUND: The sample was not "
     "found."},
    {"ExtractSample",
     {"extract", "BANK", "Strings", "OUT"},
     "no sample named \"Strings\" in BANK: error 600 SF_ERR_SMPL_NOT_FOUND: The sample was not "
     "found."},
};

INSTANTIATE_TEST_SUITE_P(Table, MissingRecord, ::testing::ValuesIn(kMissingRecords),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
