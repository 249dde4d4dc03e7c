// tarvo save, new, set-info and extract: what they write, what they leave, and progress shown
// only on a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

// Plain listing used to compare two banks. A value-returning function cannot use ASSERT, so a
// failed run is recorded and whatever reached standard output is still returned; the caller's
// comparison then runs on that text.
std::string lsOf(const std::string &path) {
  const ProcessResult r = runTarvo({"ls", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// As with lsOf, a failed run does not stop the caller. The text is meant for jsonQuery, which
// binds it to d: a string result comes back bare, a list as JSON text, a truth value as true or
// false.
std::string infoJson(const std::string &path) {
  const ProcessResult r = runTarvo({"info", path, "--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// One row of the save table: the options added after the two paths and what the copy must then
// look like. The friend PrintTo makes gtest print the case name instead of the raw bytes.
struct SaveCase {
  const char *name;
  std::vector<std::string> options;
  const char *version;  // what info reports for the copy
  // False for a target version that cannot hold modulators; the listing of the copy is then not
  // compared with the bank's.
  bool keepsModulators;
  const char *note;  // what standard error says of the version after "OUT is written as ",
                     // with the bank's path for BANK
  friend void PrintTo(const SaveCase &c, std::ostream *os) { *os << c.name; }
};

// Each case runs on its own fixture object, and the directory checks rely on starting with just
// the bank and tmp.
class Save : public CliTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(Save, CopyListsLikeTheOriginal) {
  const std::string out = dir_.file("copy.sf2");
  std::vector<std::string> args = {"save", bank_, out};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  // Read before the run, so that a save that touched its source would show in the later
  // comparison.
  const auto original = readFile(bank_);
  const ProcessResult r = runTarvo(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Off a terminal no progress is shown; only a change of version is said.
  std::string note = GetParam().note;
  // Only the first BANK is replaced, so a note may name the bank once. The path is known only at
  // run time, which is why the table holds a placeholder.
  if (const std::size_t at = note.find("BANK"); at != std::string::npos) note.replace(at, 4, bank_);
  EXPECT_EQ(r.err, note.empty() ? note : "tarvo: " + out + " is written as " + note + "\n");
  EXPECT_EQ(readFile(bank_), original);
  // The full listing also catches stray files beside the copy, such as a backup nobody asked for
  // or a half-written temporary.
  EXPECT_EQ(entries(), (std::vector<std::string>{"copy.sf2", "ref.sf2", "tmp"}));
  EXPECT_TRUE(tmpEntries().empty());
  EXPECT_EQ(jsonQuery(infoJson(out), "d['version']"), GetParam().version);

  const ProcessResult piano = runTarvo({"show", out, "instrument", "Piano", "--json"});
  // Zone 1 of Piano carries one modulator in the bank, so the count is 1 when modulators are kept
  // and 0 when the target version drops them.
  EXPECT_EQ(jsonQuery(piano.out, "len(d['instrument']['zones'][1]['modulators'])"),
            GetParam().keepsModulators ? "1" : "0");
  if (GetParam().keepsModulators) {
    // A 2.04 file carries every sample's low byte (zeros for 16-bit data): all read as 24-bit,
    // with low bytes that ls shows are all zero.
    std::string expected = lsOf(bank_);
    // Runs for 2.04 alone, since the version test comes first and stops the loop at once for
    // others. Each pass rewrites one "16-bit"; the replacement does not contain that text, so the
    // search ends when none is left.
    for (std::size_t at; GetParam().version == std::string("2.04") &&
                         (at = expected.find("16-bit")) != std::string::npos;) {
      expected.replace(at, 6, "24-bit (low bytes 0)");
    }
    EXPECT_EQ(lsOf(out), expected);
  }
}

// The version option is given both as two arguments and joined with an equals sign, so both
// spellings are covered.
const SaveCase kSaveCases[] = {
    {"KeepsVersion", {}, "2.01", true, ""},
    {"Version201", {"--version", "2.01"}, "2.01", true, ""},
    {"Version204",
     {"--version=2.04"},
     "2.04",
     true,
     "version 2.04; BANK was version 2.01 (every sample gets 180 B of low bytes, all 0)"},
    {"Version200DropsModulators",
     {"--version", "2.00"},
     "2.00",
     false,
     "version 2.00; BANK was version 2.01; version 2.00 has no modulators"},
};

// The case name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, Save, ::testing::ValuesIn(kSaveCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, SaveOverTheBankKeepsABackupWhenAsked) {
  const auto original = readFile(bank_);
  const ProcessResult r = runTarvo({"save", bank_, bank_, "--backup"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.bak", "ref.sf2", "tmp"}));
  // The backup must be the old file byte for byte, not a bank written anew that merely lists the
  // same.
  EXPECT_EQ(readFile(dir_.file("ref.bak")), original);

  // With the first backup gone, the listing after the second save shows whether a save without
  // --backup makes one.
  std::filesystem::remove(dir_.file("ref.bak"));
  // Another spelling of the same file is still a save over it, never a truncation of it.
  const ProcessResult again = runTarvo({"save", bank_, dir_.path() + "/./ref.sf2"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
  EXPECT_EQ(lsOf(bank_), lsOf(dir_.file("ref.sf2")));
  const ProcessResult sample = runTarvo({"extract", bank_, "Piano C4", dir_.file("p.raw")});
  ASSERT_EQ(sample.exitCode, 0) << sample.err;
  // A header of 28 bytes, then 100 points of 2 bytes: the sample data survived being read from the
  // very file that was being replaced.
  EXPECT_EQ(readFile(dir_.file("p.raw")).size(), 28u + 200u);
}

// The target's old bytes must survive and nothing may be left beside it.
TEST_F(CliTest, FailedSaveLeavesAnExistingTargetAlone) {
  const std::string out = dir_.file("out.sf2");
  writeFile(out, textBytes("precious"));
  writeFile(dir_.file("bad.sf2"), textBytes("RIFF...."));
  const ProcessResult r = runTarvo({"save", dir_.file("bad.sf2"), out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(readFile(out), textBytes("precious"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"bad.sf2", "out.sf2", "ref.sf2", "tmp"}));
}

// The refusal is checked first, while the old content is still there to be lost; the same command
// then succeeds with --force as the only difference.
TEST_F(CliTest, SaveReplacesAnExistingTargetOnlyWhenForced) {
  const std::string out = dir_.file("out.sf2");
  writeFile(out, textBytes("old content"));
  const ProcessResult refused = runTarvo({"save", bank_, out});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "tarvo: cannot write " + out + ": it exists already (--force replaces it)\n");
  EXPECT_EQ(readFile(out), textBytes("old content"));
  const ProcessResult r = runTarvo({"save", bank_, out, "--force"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lsOf(out), lsOf(bank_));
  EXPECT_EQ(entries(), (std::vector<std::string>{"out.sf2", "ref.sf2", "tmp"}));
}

TEST_F(CliTest, SaveIntoAMissingDirectoryFails) {
  const ProcessResult r = runTarvo({"save", bank_, dir_.file("nowhere/out.sf2")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  // Only the start of the message is compared; the reason after the colon is left open.
  EXPECT_NE(r.err.find("cannot write " + dir_.file("nowhere/out.sf2") + ": "), std::string::npos)
      << r.err;
}

TEST_F(CliTest, NewMakesAnEmptyNamedBank) {
  const std::string out = dir_.file("new.sf2");
  ASSERT_EQ(runTarvo({"new", out, "--name", "My Bank"}).exitCode, 0);
  const std::string info = infoJson(out);
  EXPECT_EQ(jsonQuery(info, "d['info']['INAM']"), "My Bank");
  // Without options a new bank has version 2.01 and no presets, instruments or samples.
  EXPECT_EQ(jsonQuery(info, "[d['version'], d['presets'], d['instruments'], d['samples']]"),
            R"(["2.01", 0, 0, 0])");
  EXPECT_EQ(jsonQuery(info, "d['info']['ISFT'].startswith('TARVO v')"), "true");
  EXPECT_EQ(jsonQuery(info, "d['info']['isng']"), "EMU8000");

  // An existing file is not replaced unless asked.
  const auto before = readFile(out);
  const ProcessResult again = runTarvo({"new", out});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "tarvo: cannot make " + out + ": it exists already (--force replaces it)\n");
  EXPECT_EQ(readFile(out), before);
  // The first bank was named My Bank; the forced one has the default name again, so nothing is
  // carried over from the replaced file.
  ASSERT_EQ(runTarvo({"new", out, "--force", "--version", "2.04"}).exitCode, 0);
  EXPECT_EQ(jsonQuery(infoJson(out), "[d['version'], d['info']['INAM']]"),
            R"(["2.04", "User Bank"])");
}

// One row of the set-info table. What is typed for the item and the id it is stored under are
// separate, because an item can be named in several ways.
struct SetInfoCase {
  const char *name;
  const char *item;
  std::string text;
  const char *id;        // the item's id in info --json
  std::string expected;  // what info then shows
  friend void PrintTo(const SetInfoCase &c, std::ostream *os) { *os << c.name; }
};

class SetInfo : public CliTest, public ::testing::WithParamInterface<SetInfoCase> {};

// The edit is made in place, so the backup is the only copy of the old content to compare with.
TEST_P(SetInfo, WritesTheBankBackWithTheItem) {
  const SetInfoCase &c = GetParam();
  const auto original = readFile(bank_);
  const ProcessResult r = runTarvo({"set-info", bank_, c.item, c.text, "--backup"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(jsonQuery(infoJson(bank_), std::string("d['info']['") + c.id + "']"), c.expected);
  EXPECT_EQ(readFile(dir_.file("ref.bak")), original);
  // Apart from the info item, the edited bank must list exactly like its backup.
  EXPECT_EQ(lsOf(bank_), lsOf(dir_.file("ref.bak")));
}

// An item may be given by its id in either case or by number: 10 selects ICMT. The longest text
// has 255 characters, which with its closing zero makes 256 bytes. In the UTF-8 case the hex
// escape before the t ends there, as t is no hex digit.
const SetInfoCase kSetInfoCases[] = {
    {"NameById", "INAM", "Renamed", "INAM", "Renamed"},
    {"NameLowerCase", "inam", "Lower", "INAM", "Lower"},
    {"CommentByNumber", "10", "a\nb", "ICMT", "a\nb"},
    {"CopyrightLongest", "ICOP", std::string(255, 'c'), "ICOP", std::string(255, 'c')},
    {"EmptyText", "IENG", "", "IENG", ""},
    {"Utf8Text", "ICRD", "1er janvier \xc3\xa9t\xc3\xa9", "ICRD", "1er janvier \xc3\xa9t\xc3\xa9"},
};

INSTANTIATE_TEST_SUITE_P(Table, SetInfo, ::testing::ValuesIn(kSetInfoCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, RomItemsNeedRomSamples) {
  // The ROM name and version are written only for a bank that has ROM samples: setting them
  // elsewhere would be lost in the save, so it is refused and nothing is written.
  const auto before = readFile(bank_);
  for (const char *item : {"irom", "iver"}) {
    // The second letter tells the two items apart, so each gets a text of its own kind: 1MGM as a
    // name, 1.5 as a version. The refusal is thus not caused by a malformed value.
    const ProcessResult r = runTarvo({"set-info", bank_, item, item[1] == 'r' ? "1MGM" : "1.5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarvo: cannot set " + std::string(item) + " of " + bank_ +
                         ": the ROM items are kept only in a bank with ROM samples\n");
  }
  EXPECT_EQ(readFile(bank_), before);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));

  Sf2Builder b;
  // The length is passed explicitly because a string built from the literal alone would stop at
  // the first zero byte and lose the padding.
  b.infoChunk("irom", textBytes(std::string("1MGM\0\0", 6)));
  b.infoChunk("iver", {1, 0, 0, 0});
  const int rom = b.romSample("Rom Piano", 1000, 2000);
  b.instrument("Rom").zone().sampleId(rom);
  const std::string path = dir_.file("rom.sf2");
  b.write(path);
  // The minor part is a number, not a decimal fraction: 1.5 means major 1, minor 5, and info shows
  // it with two digits as 1.05.
  ASSERT_EQ(runTarvo({"set-info", path, "iver", "1.5"}).exitCode, 0);
  ASSERT_EQ(runTarvo({"set-info", path, "irom", "2GS"}).exitCode, 0);
  EXPECT_EQ(jsonQuery(infoJson(path), "[d['info']['irom'], d['info']['iver']]"),
            R"(["2GS", "1.05"])");
  const ProcessResult samples = runTarvo({"ls", path, "samples"});
  // After two rewrites the sample must still be marked as a ROM sample; otherwise the next save
  // would no longer keep the ROM items.
  EXPECT_NE(samples.out.find("rom mono"), std::string::npos) << samples.out;
}

TEST_F(CliTest, SetInfoWithoutBackup) {
  ASSERT_EQ(runTarvo({"set-info", bank_, "INAM", "X", "--no-backup"}).exitCode, 0);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
  EXPECT_EQ(jsonQuery(infoJson(bank_), "d['info']['INAM']"), "X");
}

// Reads four bytes, lowest first, whatever the host's byte order; bytes FB FF FF FF give
// 0xFFFFFFFB. The top byte is made unsigned before the shift, since 0x80 or more shifted by 24
// does not fit a signed int. There is no bounds check: at + 3 must lie inside b.
std::uint32_t u32At(const Bytes &b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST_F(CliTest, ExtractWritesTheSampleDataFile) {
  const std::string out = dir_.file("piano.raw");
  const ProcessResult r = runTarvo({"extract", bank_, "Piano C4", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(tmpEntries().empty()) << "the engine's temporary file was left behind";
  const Bytes data = readFile(out);
  // An ASSERT, because the reads below index into the data without checking its size.
  ASSERT_EQ(data.size(), 28u + 200u);
  EXPECT_EQ(u32At(data, 0), 0u);
  EXPECT_EQ(u32At(data, 4), 100u);
  EXPECT_EQ(u32At(data, 8), 44100u);
  EXPECT_EQ(u32At(data, 12), 16u);
  EXPECT_EQ(u32At(data, 16), 60u);
  EXPECT_EQ(u32At(data, 20), 0xFFFFFFFBu);  // -5 cents
  for (int i = 0; i < 100; ++i) {
    const auto lo = data[28 + 2 * static_cast<std::size_t>(i)];
    const auto hi = data[29 + 2 * static_cast<std::size_t>(i)];
    // The two bytes, low one first, are joined and then read as signed. For i = 0 they are 68 C5,
    // which give 50536, and the cast turns that into -15000. The ramp rises by 300 a point, so a
    // swapped byte, a shift or a lost point shows at its index.
    EXPECT_EQ(static_cast<std::int16_t>(lo | hi << 8), i * 300 - 15000) << "point " << i;
  }
}

TEST_F(CliTest, NewNamesTheSoundEngineAsAsked) {
  const std::string awe = dir_.file("awe.sf2");
  ASSERT_EQ(runTarvo({"new", awe, "--engine", "E-mu 10K1"}).exitCode, 0);
  EXPECT_EQ(jsonQuery(infoJson(awe), "d['info']['isng']"), "E-mu 10K1");
  const std::string none = dir_.file("none.sf2");
  ASSERT_EQ(runTarvo({"new", none, "--engine", ""}).exitCode, 0);
  // The query asks whether the key is there, because looking up an absent key would be an error
  // and not a value.
  EXPECT_EQ(jsonQuery(infoJson(none), "'isng' in d['info']"), "false");
}

TEST_F(CliTest, ExtractToStandardOutputAndOnlyForcedOverAFile) {
  const ProcessResult piped = runTarvo({"extract", bank_, "Piano C4", "-"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  const std::string out = dir_.file("piano.raw");
  ASSERT_EQ(runTarvo({"extract", bank_, "Piano C4", out}).exitCode, 0);
  const Bytes file = readFile(out);
  // The same command to a file and to standard output must give identical bytes, so no message may
  // be mixed into the stream.
  EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), file);
  EXPECT_TRUE(tmpEntries().empty());

  writeFile(out, textBytes("keep"));
  const ProcessResult refused = runTarvo({"extract", bank_, "#2", out});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "tarvo: cannot write " + out + ": it exists already (--force replaces it)\n");
  EXPECT_EQ(readFile(out), textBytes("keep"));
  // Sample #2 has 40 points, so the file must come to 28 + 80 bytes. That differs both from the 4
  // bytes of "keep" and from the 228 of Piano C4, so the size alone shows which content is there.
  ASSERT_EQ(runTarvo({"extract", bank_, "#2", out, "--force"}).exitCode, 0);
  EXPECT_EQ(readFile(out).size(), 28u + 80u);
}

// Covers three kinds of output through a dash: a plain save, an edit sent elsewhere with --output,
// and a WAV export. Where a file form is run as well, the two must match byte for byte.
TEST_F(CliTest, BanksGoToStandardOutputForADash) {
  const ProcessResult piped = runTarvo({"save", bank_, "-"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  const std::string copy = dir_.file("copy.sf2");
  ASSERT_EQ(runTarvo({"save", bank_, copy}).exitCode, 0);
  EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), readFile(copy));

  const ProcessResult edited =
      runTarvo({"rename", bank_, "preset", "0:0", "Piped", "--output", "-"});
  ASSERT_EQ(edited.exitCode, 0) << edited.err;
  const std::string written = dir_.file("edited.sf2");
  // The piped bank is put in a file so that show can open it, which also proves that the stream is
  // a complete bank.
  writeFile(written, Bytes(edited.out.begin(), edited.out.end()));
  EXPECT_EQ(
      jsonQuery(runTarvo({"show", written, "preset", "0:0", "--json"}).out, "d['preset']['name']"),
      "Piped");
  EXPECT_TRUE(tmpEntries().empty());
  // The edit went to standard output, so the bank was not written over and no backup appears.
  EXPECT_EQ(entries(), (std::vector<std::string>{"copy.sf2", "edited.sf2", "ref.sf2", "tmp"}));

  const ProcessResult wav = runTarvo({"export", bank_, "Piano C4", "-"});
  ASSERT_EQ(wav.exitCode, 0) << wav.err;
  const std::string file = dir_.file("piano.wav");
  ASSERT_EQ(runTarvo({"export", bank_, "Piano C4", file}).exitCode, 0);
  EXPECT_EQ(Bytes(wav.out.begin(), wav.out.end()), readFile(file));
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(CliTest, ExtractOfARomSampleIsRefused) {
  Sf2Builder b;
  b.infoChunk("irom", textBytes(std::string("1MGM\0\0", 6)));
  b.romSample("Rom Piano", 1000, 2000);
  // These 3000 points reach past the ROM sample's numbers, 1000 and 2000. An extract that took ROM
  // positions for positions in the bank would therefore find data and succeed instead of failing
  // by chance.
  b.sample("Real", std::vector<std::int16_t>(3000, 9));
  const std::string path = dir_.file("rom.sf2");
  b.write(path);
  const ProcessResult r = runTarvo({"extract", path, "Rom Piano", dir_.file("rom.raw")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarvo: cannot extract \"Rom Piano\" from " + path +
                       ": it is a ROM sample, whose data lies in the synthesizer's ROM, not in the "
                       "bank\n");
  // A refused extract must not leave an empty or partial rom.raw behind.
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "rom.sf2", "tmp"}));
  EXPECT_TRUE(tmpEntries().empty());
}

// A rename cannot cross file systems, so a temporary file made in TMP has to be copied to the
// target and then deleted.
TEST_F(CliTest, ExtractAcrossFileSystemsMovesTheFile) {
  // TMP on another file system than the target, when /dev/shm is one.
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  // mkdtemp replaces the six X characters in place, so the template must be a writable string.
  std::string shm = "/dev/shm/tarvo-cli-XXXXXX";
  ASSERT_NE(mkdtemp(shm.data()), nullptr);
  ScopedEnv tmp("TMP", shm.c_str());
  const std::string out = dir_.file("strings.raw");
  const ProcessResult r = runTarvo({"extract", bank_, "Strings R", out});
  // EXPECT here and below, not ASSERT: a failure must not skip the removal of the directory at the
  // end.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(out).size(), 28u + 80u);
  EXPECT_TRUE(std::filesystem::is_empty(shm));
  std::filesystem::remove_all(shm);
}

TEST_F(CliTest, ProgressOnlyOnATerminal) {
  const std::string out = dir_.file("copy.sf2");
  const ProcessResult r = runTarvoOnTerminal({"save", bank_, out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The done line, after whatever the spinner drew.
  EXPECT_NE(r.err.find("tarvo: saved " + out + " ("), std::string::npos) << r.err;
  // The size before the version and the time after it vary, so only the fixed text around them is
  // compared.
  EXPECT_NE(r.err.find(", version 2.01) in "), std::string::npos) << r.err;
  // A failure on a terminal is still one plain error line at the end.
  const ProcessResult bad =
      runTarvoOnTerminal({"save", dir_.file("missing.sf2"), dir_.file("other.sf2")});
  EXPECT_EQ(bad.exitCode, 1);
  // Searched from the end, past anything the spinner drew; the error code is then looked for only
  // from this point on, so both must belong to the final message.
  const std::size_t lastLine = bad.err.rfind("tarvo: cannot open ");
  ASSERT_NE(lastLine, std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("error 3 SF_ERR_OPEN", lastLine), std::string::npos);
}

TEST_F(CliTest, WritingBackKeepsPermissionsAndWritesThroughALink) {
  namespace fs = std::filesystem;
  // Mode 0640 is not what a newly created file gets under the common umask 022, which gives 0644,
  // so a replacement file that did not take over the mode would show.
  fs::permissions(bank_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string link = dir_.file("link.sf2");
  // The link's target is relative and is resolved from the link's own directory, not from the
  // working directory of the program.
  fs::create_symlink("ref.sf2", link);
  ASSERT_EQ(runTarvo({"set-info", link, "INAM", "Through", "--no-backup"}).exitCode, 0);
  // Renaming a finished temporary file onto the link's own path would replace the link and leave
  // the bank unchanged; the path has to be resolved first.
  EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced by a file";
  EXPECT_EQ(jsonQuery(infoJson(bank_), "d['info']['INAM']"), "Through");
  EXPECT_EQ(fs::status(bank_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(), (std::vector<std::string>{"link.sf2", "ref.sf2", "tmp"}));

  // The owner and group stay where the user may keep them (here: as root, any).
  if (geteuid() == 0) {
    // Giving a file to an arbitrary owner takes root. The two ids differ from each other and from
    // root's 0, so swapped ids, or a new file simply owned by root, would be noticed.
    ASSERT_EQ(chown(bank_.c_str(), 4321, 4322), 0);
    ASSERT_EQ(runTarvo({"rename", link, "preset", "0:0", "Owned"}).exitCode, 0);
    struct stat st {};
    ASSERT_EQ(stat(bank_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_TRUE(fs::is_symlink(link));
  }

  // The backup lies beside the file the link leads to, and holds the old content.
  const auto before = readFile(bank_);
  ASSERT_EQ(runTarvo({"save", link, link, "--backup"}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  // The backup takes its name from the real file: ref.bak, not link.bak.
  EXPECT_EQ(readFile(dir_.file("ref.bak")), before);
  EXPECT_EQ(entries(), (std::vector<std::string>{"link.sf2", "ref.bak", "ref.sf2", "tmp"}));
}

}  // namespace
}  // namespace tarvo::test
