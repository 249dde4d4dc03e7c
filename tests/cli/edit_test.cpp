// The editing commands on the reference bank: each edit followed by what the bank then shows,
// a reload that proves the written file is valid, and the same edit with --dry-run or
// --output leaving BANK byte-identical.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

// Runs the editing commands through the tool and reads the result back through its own show, ls
// and info commands. A row of the edit table goes through three tests: written in place, with
// --dry-run and with --output; the bank is built anew for each test, so rows do not affect one
// another. A second table holds edits that must be refused with the bank file unchanged byte for
// byte. The remaining tests cover backups, paired samples, two-step moves and scripts, where
// several edits are applied to one bank and a failing line must leave the file as it was.
struct EditCase {
  const char *name;
  std::vector<std::string> edit;  // after "tarvo CMD BANK"
  std::vector<std::string> show;  // after "tarvo show BANK", with --json
  // A Python-style expression in which d is the parsed document. Tuples come back as JSON lists,
  // so (g['name'], g['amount']) is matched by ["pan", 1500].
  const char *query;              // over the show JSON
  // A query that yields a string gives the bare text, as in Concert Grand; lists are JSON text,
  // with null for the instrument or sample a global zone lacks.
  const char *expected;
  friend void PrintTo(const EditCase &c, std::ostream *os) { *os << c.name; }
};

class Edit : public CliTest, public ::testing::WithParamInterface<EditCase> {
 protected:
  // Builds the tool's command line with the bank right after the command: {"move", "8:48", "2:7"}
  // becomes move BANK 8:48 2:7. The tests append options such as --dry-run to the end of it.
  std::vector<std::string> editArgs(const std::string &bank) const {
    std::vector<std::string> args = {GetParam().edit.front(), bank};
    args.insert(args.end(), GetParam().edit.begin() + 1, GetParam().edit.end());
    return args;
  }
  // Shows the row's record in the given bank as JSON and reduces it with the row's query. The exit
  // code is checked with EXPECT because ASSERT cannot be used in a function that returns a value;
  // on failure the empty string is returned, so the query is not run on the output of a failed
  // command.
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
  // A successful edit is silent on both streams; the change is proved by reading the file again.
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
  // The wording of the report is checked in ScriptDryRunShowsTheChanges; here it is enough that
  // there is one.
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
  // Reading OUT with the same query as the in-place test shows that both ways of saving give the
  // same record.
  EXPECT_EQ(shown(out), GetParam().expected);
  // A second run does not replace OUT unless asked.
  const auto written = readFile(out);
  // The same arguments now find out.sf2 from the first run. The refusal must leave those bytes
  // alone, and adding --force to the very same command line must lift it.
  const ProcessResult again = runTarvo(args);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err,
            "tarvo: cannot write " + out + ": it exists already (--force replaces it)\n");
  EXPECT_EQ(readFile(out), written);
  args.push_back("--force");
  EXPECT_EQ(runTarvo(args).exitCode, 0);
}

// Amounts are stored in SoundFont units. Times are 1200 * log2(seconds), so 0.5 s gives -1200 and
// 250 ms gives -2400; the preset factor x0.5 gives -1200 by the same rule. 440 Hz is 6900 cents,
// -1.5 dB is -15 centibels and 25% is 250 tenths of a percent. A generator the zone already has is
// replaced in place, while a new one is listed ahead of the old ones. --zone counts from 1 with
// the global zone included, so --zone 2 of Piano is zones[1] in the queries.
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
    {"SetGenSeconds",
     {"set-gen", "instrument", "Piano", "--zone", "2", "attackVolEnv", "0.5"},
     {"instrument", "Piano"},
     "[(g['name'], g['amount']) for g in d['instrument']['zones'][1]['generators']]",
     R"([["attackVolEnv", -1200], ["initialFilterFc", 5000], ["sampleModes", 1]])"},
    {"SetGenReplacesInPlaceInHertz",
     {"set-gen", "instrument", "Piano", "--zone=2", "initialFilterFc", "440Hz"},
     {"instrument", "Piano"},
     "[(g['name'], g['amount']) for g in d['instrument']['zones'][1]['generators']]",
     R"([["initialFilterFc", 6900], ["sampleModes", 1]])"},
    {"SetGenDecibelsBelowZero",
     {"set-gen", "instrument", "Piano", "--global", "modLfoToVolume", "-1.5dB"},
     {"instrument", "Piano"},
     "[(g['name'], g['amount']) for g in d['instrument']['zones'][0]['generators']]",
     R"([["modLfoToVolume", -15], ["attackVolEnv", -1000]])"},
    {"SetGenMilliseconds",
     {"set-gen", "instrument", "Piano", "--global", "attackVolEnv", "250ms"},
     {"instrument", "Piano"},
     "[(g['name'], g['amount']) for g in d['instrument']['zones'][0]['generators']]",
     R"([["attackVolEnv", -2400]])"},
    {"SetGenRawOutsideTheRange",
     {"set-gen", "instrument", "Piano", "--global", "pan", "raw:1500"},
     {"instrument", "Piano"},
     "[(g['name'], g['amount']) for g in d['instrument']['zones'][0]['generators']]",
     R"([["pan", 1500], ["attackVolEnv", -1000]])"},
    {"SetGenByNumberRaw",
     {"set-gen", "instrument", "Strings", "--zone", "1", "51", "raw:-7"},
     {"instrument", "Strings"},
     "[(g['name'], g['amount']) for g in d['instrument']['zones'][0]['generators']]",
     R"([["coarseTune", -7], ["pan", -500]])"},
    {"SetGenPresetFactor",
     {"set-gen", "preset", "8:48", "--global", "attackvolenv", "x0.5"},
     {"preset", "8:48"},
     "[(g['name'], g['amount']) for g in d['preset']['zones'][0]['generators']]",
     R"([["initialAttenuation", 100], ["attackVolEnv", -1200], ["sampleModes", 1]])"},
    {"SetGenMakesTheGlobalZone",
     {"set-gen", "preset", "0:0", "--global", "chorusEffectsSend", "25%"},
     {"preset", "0:0"},
     "[(z['global'], [(g['name'], g['amount']) for g in z['generators']]) for z in "
     "d['preset']['zones']]",
     R"([[true, [["chorusEffectsSend", 250]]], [false, []]])"},
    {"SetGenOnTheOnlyZone",
     {"set-gen", "instrument", "Spare", "coarseTune", "12"},
     {"instrument", "Spare"},
     "[(g['name'], g['amount']) for g in d['instrument']['zones'][0]['generators']]",
     R"([["coarseTune", 12]])"},
    {"DelGen",
     {"del-gen", "instrument", "Piano", "--zone", "2", "initialFilterFc"},
     {"instrument", "Piano"},
     "[g['name'] for g in d['instrument']['zones'][1]['generators']]",
     R"(["sampleModes"])"},
    {"SetKeyRange",
     {"set-range", "instrument", "Piano", "--zone", "2", "key", "40-70"},
     {"instrument", "Piano"},
     "d['instrument']['zones'][1]['keyRange']",
     "[40, 70]"},
    {"SetVelRangeOfALayer",
     {"set-range", "preset", "8:48", "--zone", "3", "vel", "64"},
     {"preset", "8:48"},
     "[d['preset']['zones'][2]['velRange'], d['preset']['zones'][2]['keyRange']]",
     "[[64, 64], [0, 64]]"},
    {"AddSplit",
     {"add-zone", "instrument", "Spare", "Strings L", "--key", "0-59", "--vel", "10-20"},
     {"instrument", "Spare"},
     "[(z['sample'], z['keyRange'], z['velRange']) for z in d['instrument']['zones']]",
     R"([["Piano C4", [0, 127], [1, 100]], ["Strings L", [0, 59], [10, 20]]])"},
    {"AddLayer",
     {"add-zone", "preset", "0:0", "Spare"},
     {"preset", "0:0"},
     "[z['instrument'] for z in d['preset']['zones']]",
     R"(["Piano", "Spare"])"},
    {"AddGlobalSplit",
     {"add-zone", "instrument", "Strings", "--global"},
     {"instrument", "Strings"},
     "[z['global'] for z in d['instrument']['zones']]",
     "[true, false, false]"},
    {"DelZone",
     {"del-zone", "preset", "8:48", "--zone", "2"},
     {"preset", "8:48"},
     "[z['instrument'] for z in d['preset']['zones']]",
     R"([null, "Piano"])"},
    {"DelGlobalZone",
     {"del-zone", "instrument", "Piano", "--global"},
     {"instrument", "Piano"},
     "[z['global'] for z in d['instrument']['zones']]",
     "[false]"},
    {"NewPresetWithALayer",
     {"new-preset", "1:0", "Lead", "--instrument", "#3"},
     {"preset", "1:0"},
     "[d['preset']['name'], [z['instrument'] for z in d['preset']['zones']]]",
     R"(["Lead", ["Spare"]])"},
    {"NewEmptyPreset",
     {"new-preset", "128:0", "Drums"},
     {"preset", "128:0"},
     "[d['preset']['name'], d['preset']['layers']]",
     R"(["Drums", 0])"},
    {"NewInstrumentWithASplit",
     {"new-instrument", "Bell", "--sample", "Strings R"},
     {"instrument", "Bell"},
     "[z['sample'] for z in d['instrument']['zones']]",
     R"(["Strings R"])"},
    {"NewInstrumentLoopsALoopedSample",
     {"new-instrument", "Bell", "--sample", "Piano C4"},
     {"instrument", "Bell"},
     "[[(g['name'], g['amount']) for g in z['generators']] for z in d['instrument']['zones']]",
     R"([[["sampleModes", 1]]])"},
    {"NewInstrumentNoLoop",
     {"new-instrument", "Bell", "--sample", "Piano C4", "--no-loop"},
     {"instrument", "Bell"},
     "[[g['name'] for g in z['generators']] for z in d['instrument']['zones']]",
     "[[]]"},
    {"CopyPresetNamedAfterItsSource",
     {"copy", "preset", "8:48", "8:49"},
     {"preset", "8:49"},
     "[d['preset']['name'], [z['instrument'] for z in d['preset']['zones']]]",
     R"(["Strings1", [null, "Strings", "Piano"]])"},
    {"CopyInstrumentNamed",
     {"copy", "instrument", "Piano", "Piano B"},
     {"instrument", "Piano B"},
     "[z['sample'] for z in d['instrument']['zones']]",
     R"([null, "Piano C4"])"},
    {"CopyMonoSample",
     {"copy", "sample", "Piano C4", "Piano C4 copy"},
     {"sample", "Piano C4 copy"},
     "[d['sample']['length'], d['sample']['rate'], d['sample']['usedBy']]",
     "[100, 44100, []]"},
    {"CopyStereoSampleAsAPair",
     {"copy", "sample", "Strings R"},
     {"sample", "#1"},
     "[d['sample']['name'], d['sample']['typeText'], d['sample']['linked']]",
     R"x(["Strings L(L)", "left", "Strings L(R)"])x"},
    {"DeletePreset",
     {"delete", "preset", "0:0"},
     {"instrument", "Piano"},
     "[p['name'] for p in d['instrument']['usedBy']]",
     R"(["Strings"])"},
    {"DeleteUnusedInstrument",
     {"delete", "instrument", "Spare"},
     {"sample", "Piano C4"},
     "d['sample']['usedBy']",
     R"(["Piano"])"},
    {"MoveBothNumbers",
     {"move", "8:48", "2:7"},
     {"preset", "2:7"},
     "d['preset']['name']",
     "Strings"},
    {"BankCopy",
     {"bank", "copy", "8", "9"},
     {"preset", "9:48"},
     "[d['preset']['name'], d['preset']['layers']]",
     R"(["Strings1", 3])"},
    {"BankDelete",
     {"bank", "delete", "8"},
     {"instrument", "Strings"},
     "d['instrument']['uses']",
     "0"},
};

// The row name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Edit, ::testing::ValuesIn(kEditCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, BackupOnRequest) {
  const auto before = readFile(bank_);
  ASSERT_EQ(runTarvo({"rename", bank_, "preset", "8:48", "Pad", "--backup"}).exitCode, 0);
  // The backup takes the bank's name with the extension replaced, ref.sf2 to ref.bak, and holds
  // the bytes from before the edit.
  EXPECT_EQ(readFile(dir_.file("ref.bak")), before);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.bak", "ref.sf2", "tmp"}));
}

struct RefusedCase {
  const char *name;
  std::vector<std::string> args;  // "BANK" for the reference bank
  // 2 goes with arguments the tool turns down, such as an unknown generator or a zone left
  // unchosen; 1 goes with a record that is missing or in use and with the engine's numbered
  // errors.
  int exitCode;
  const char *message;
  friend void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }
};

class Refused : public CliTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, LeavesTheBankByteIdentical) {
  std::vector<std::string> args;
  // The scratch path is not known when the table is built, so BANK is swapped for it here.
  for (const std::string &a : GetParam().args) args.push_back(a == "BANK" ? bank_ : a);
  const auto before = readFile(bank_);
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode);
  // One line means the refusal is reported once, with no follow-up message from a later step.
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(readFile(bank_), before);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
}

const RefusedCase kRefusedCases[] = {
    {"UnknownGenerator",
     {"set-gen", "BANK", "instrument", "Piano", "--zone", "2", "attack", "1"},
     2,
     "unknown generator 'attack'"},
    {"GeneratorOnlyForInstruments",
     {"set-gen", "BANK", "preset", "0:0", "sampleModes", "1"},
     2,
     "belongs in instrument zones"},
    {"RangeIsNotAGenerator",
     {"set-gen", "BANK", "instrument", "Piano", "--zone", "2", "keyRange", "1"},
     2,
     "tarvo set-range"},
    {"TimeNotAboveZero",
     {"set-gen", "BANK", "instrument", "Piano", "--zone", "2", "decayVolEnv", "0"},
     2,
     "a time in seconds above 0"},
    {"AmountPastSixteenBits",
     {"set-gen", "BANK", "instrument", "Piano", "--zone", "2", "pan", "5000%"},
     2,
     "fits a 16-bit amount"},
    {"AmountOutsideItsRange",
     {"set-gen", "BANK", "instrument", "Piano", "--zone", "2", "pan", "150%"},
     2,
     "pan takes a share in percent from -50.0% to 50.0%, not '150%' (raw:N gives the stored "
     "amount)"},
    {"TimeOutsideItsRange",
     {"set-gen", "BANK", "instrument", "Piano", "--zone", "2", "releaseVolEnv", "200s"},
     2,
     "releaseVolEnv takes a time in seconds from 0.0009766 s to 101.6 s, not '200s'"},
    {"AttenuationBelowZero",
     {"set-gen", "BANK", "instrument", "Piano", "--zone", "2", "initialAttenuation", "-1.5dB"},
     2,
     "from 0.0 dB to 144.0 dB"},
    {"ZoneNotChosen",
     {"set-gen", "BANK", "instrument", "Piano", "pan", "10"},
     2,
     "instrument \"Piano\" has 2 splits: choose one with --zone N"},
    {"ZonePastTheList",
     {"set-gen", "BANK", "instrument", "Piano", "--zone", "3", "pan", "10"},
     1,
     "instrument \"Piano\" has no split 3: it has 2 splits"},
    {"RemovedGeneratorMissing",
     {"del-gen", "BANK", "instrument", "Piano", "--zone", "1", "pan"},
     1,
     "error 552 SF_ERR_GEN_NOT_FOUND"},
    {"GlobalZoneMissing",
     {"del-gen", "BANK", "preset", "0:0", "--global", "pan"},
     1,
     "has no global layer"},
    {"RangeUpsideDown",
     {"set-range", "BANK", "instrument", "Piano", "--zone", "2", "key", "70-60"},
     2,
     "0 <= LO <= HI <= 127"},
    {"SecondGlobalZone",
     {"add-zone", "BANK", "preset", "8:48", "--global"},
     1,
     "has a global layer already"},
    {"DelZoneWithoutChoice",
     {"del-zone", "BANK", "preset", "0:0"},
     2,
     "needs --zone N or --global"},
    {"NewPresetNumbersTaken",
     {"new-preset", "BANK", "8:48", "Other"},
     1,
     "error 253 SF_ERR_PRESET_ID_USED"},
    {"NewPresetNumberTooHigh", {"new-preset", "BANK", "0:128", "Other"}, 1, "error 254"},
    {"NewInstrumentNameTaken",
     {"new-instrument", "BANK", "Spare"},
     1,
     "error 402 SF_ERR_INSTR_NAME_USED"},
    {"MoveOntoAPreset", {"move", "BANK", "0:0", "8:48"}, 1, "error 253"},
    {"MoveToBank255", {"move", "BANK", "0:0", "255:0"}, 1, "error 201"},
    {"DeleteInstrumentInUse", {"delete", "BANK", "instrument", "Piano"}, 1, "layers play it"},
    {"DeleteSampleInUse", {"delete", "BANK", "sample", "Piano C4"}, 1, "splits play it"},
    {"BankCopyPast128", {"bank", "BANK", "copy", "0", "129"}, 1, "error 801"},
    {"BankDeleteEmpty", {"bank", "BANK", "delete", "5"}, 1, "error 800"},
    {"CopyPresetOntoItself", {"copy", "BANK", "preset", "0:0", "0:0"}, 1, "error 253"},
    {"PresetNameInUse",
     {"rename", "BANK", "preset", "0:0", "Strings"},
     1,
     "error 252 SF_ERR_PRESET_NAME_USED"},
    {"SampleNameInUse", {"rename", "BANK", "sample", "Strings L", "Strings R"}, 1, "error 606"},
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

TEST_F(CliTest, BankCountListsTheBankNumbers) {
  const ProcessResult r = runTarvo({"bank", bank_, "count"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The reference bank has presets 0:0 and 8:48, so there are two bank numbers with one preset
  // under each.
  EXPECT_EQ(r.out, "2 bank numbers\n  000  1 preset\n  008  1 preset\n");
}

TEST_F(CliTest, DeleteSampleAloneOrWithItsPartner) {
  // No instrument is built, so no split plays these samples and the refusal for a sample in use
  // does not get in the way.
  Sf2Builder b;
  const int left = b.sample("Pad L", std::vector<std::int16_t>(60, 5));
  const int right = b.sample("Pad R", std::vector<std::int16_t>(60, -5));
  b.stereoPair(left, right);
  b.sample("Click", std::vector<std::int16_t>(60, 9));
  const std::string path = dir_.file("pair.sf2");
  b.write(path);
  const std::string one = dir_.file("one.sf2");
  // Without --pair the partner stays but is no longer half of a pair, so its type turns to mono.
  // --output keeps pair.sf2 intact for the second deletion, which names the right half and must
  // take the left one too.
  ASSERT_EQ(runTarvo({"delete", path, "sample", "Pad L", "--output", one}).exitCode, 0);
  const ProcessResult left1 = runTarvo({"ls", one, "samples", "--json"});
  EXPECT_EQ(jsonQuery(left1.out, "[(s['name'], s['typeText']) for s in d['samples']]"),
            R"([["Pad R", "mono"], ["Click", "mono"]])");
  const std::string two = dir_.file("two.sf2");
  ASSERT_EQ(runTarvo({"delete", path, "sample", "Pad R", "--pair", "--output", two}).exitCode, 0);
  const ProcessResult left2 = runTarvo({"ls", two, "samples", "--json"});
  EXPECT_EQ(jsonQuery(left2.out, "[s['name'] for s in d['samples']]"), R"(["Click"])");
}

TEST_F(CliTest, MoveThroughATakenStep) {
  // 0:1 to 1:0 with 1:1 taken: the bank number cannot change first, the preset number can.
  Sf2Builder b;
  b.preset("A", 0, 1);
  b.preset("B", 1, 1);
  const std::string path = dir_.file("move.sf2");
  b.write(path);
  // The way that works is 0:1 to 0:0 and then to 1:0; going by way of 1:1 would collide with B.
  // Changing the two numbers in a fixed order, bank first, would fail here.
  ASSERT_EQ(runTarvo({"move", path, "0:1", "1:0"}).exitCode, 0);
  const ProcessResult r = runTarvo({"ls", path, "presets", "--sort", "number"});
  EXPECT_EQ(r.out,
            "#1  001:000  A                     0 layers\n"
            "#2  001:001  B                     0 layers\n");
}

// Runs the tool with `input` on standard input.
ProcessResult runTarvoWithInput(const std::vector<std::string> &args, const std::string &input) {
  // With `--script -` the tool reads the script from this input, which spares the tests a script
  // file in the scratch directory.
  return runProcess(TARVO_TOOL, args, input);
}

TEST_F(CliTest, ScriptAppliesEveryLineAndWritesOnce) {
  const std::string script = dir_.file("edits.txt");
  // The lines leave out the bank, which is given once on the command line. They also cover the
  // script syntax: a comment, a blank line, leading spaces, both kinds of quotes and a quoted
  // "#1", which stands for the first sample, Piano C4.
  writeFile(script, textBytes("# a comment, then a blank line\n"
                              "\n"
                              "rename preset 0:0 \"Concert Grand\"\n"
                              "set-gen instrument Piano --zone 2 attackVolEnv 0.5\n"
                              "  set-range instrument Piano --zone 2 key 30-72\n"
                              "new-instrument 'Bell 2' --sample \"#1\"\n"
                              "set-info INAM Edited\n"));
  const ProcessResult r = runTarvo({"edit", bank_, "--script", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      jsonQuery(runTarvo({"show", bank_, "preset", "0:0", "--json"}).out, "d['preset']['name']"),
      "Concert Grand");
  const ProcessResult piano = runTarvo({"show", bank_, "instrument", "Piano", "--json"});
  // zones[1] is --zone 2. The new attack generator sits at the front of the list, ahead of
  // initialFilterFc, so generators[0] is the one the script set, and 0.5 s reads -1200.
  EXPECT_EQ(jsonQuery(piano.out,
                      "[d['instrument']['zones'][1]['keyRange'], "
                      "d['instrument']['zones'][1]['generators'][0]['amount']]"),
            "[[30, 72], -1200]");
  EXPECT_EQ(jsonQuery(runTarvo({"show", bank_, "instrument", "Bell 2", "--json"}).out,
                      "d['instrument']['zones'][0]['sample']"),
            "Piano C4");
  EXPECT_EQ(jsonQuery(runTarvo({"info", bank_, "--json"}).out, "d['info']['INAM']"), "Edited");
  EXPECT_EQ(entries(), (std::vector<std::string>{"edits.txt", "ref.sf2", "tmp"}));
}

struct ScriptFailure {
  const char *name;
  // Fed to standard input, so the expected messages name that and not a file.
  const char *script;
  const char *message;
  friend void PrintTo(const ScriptFailure &c, std::ostream *os) { *os << c.name; }
};

class FailingScript : public CliTest, public ::testing::WithParamInterface<ScriptFailure> {};

TEST_P(FailingScript, LeavesTheBankByteIdenticalAndNamesTheLine) {
  const auto before = readFile(bank_);
  const ProcessResult r = runTarvoWithInput({"edit", bank_, "--script", "-"}, GetParam().script);
  // The table mixes kinds of failure, so a non-zero code is all that is asked for; the message
  // tells them apart.
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  // In EngineRefusal the first rename is accepted before the second fails, so this holds only if
  // the edits stay out of the file until the whole script has passed.
  EXPECT_EQ(readFile(bank_), before);
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp"}));
  EXPECT_TRUE(tmpEntries().empty());
}

const ScriptFailure kScriptFailures[] = {
    {"EngineRefusal", "rename preset 0:0 Piano2\nrename preset 8:48 Piano2\nset-info INAM X\n",
     "line 2 of standard input: cannot rename preset \"8:48\""},
    {"MissingRecord",
     "set-gen instrument Piano --zone 2 pan 10\n\nset-gen instrument Organ pan 10\n",
     "line 3 of standard input: no instrument named \"Organ\""},
    {"NotAnEdit", "rename preset 0:0 X\nls\n", "line 2 of standard input: 'ls' is not an editing"},
    {"UnknownOption", "rename preset 0:0 X --colour\n", "line 1 of standard input: unknown option"},
    {"WriteBackOptionInALine", "rename preset 0:0 X --dry-run\n",
     "line 1 of standard input: unknown option '--dry-run'"},
    {"OpenQuote", "rename preset 0:0 \"X\n", "line 1 of standard input: a quote is not closed"},
    {"BadValue", "set-gen instrument Piano --zone 2 attackVolEnv slow\n",
     "line 1 of standard input: attackVolEnv takes a time in seconds"},
};

INSTANTIATE_TEST_SUITE_P(Table, FailingScript, ::testing::ValuesIn(kScriptFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, ScriptDryRunShowsTheChanges) {
  const auto before = readFile(bank_);
  const ProcessResult r =
      runTarvoWithInput({"edit", bank_, "--script", "-", "--dry-run"},
                        "rename instrument Spare Extra\nset-range preset 0:0 key 0-60\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The changes are listed with the preset first, not in the order of the script, which renames
  // the instrument first. The set-range line needs no --zone because preset 0:0 has a single
  // layer. 2.01 is the version (2, 1) the builder gave the bank.
  EXPECT_EQ(r.out, "dry run: " + bank_ +
                       " not written (it would be saved as version 2.01); 2 changes:\n"
                       "preset 000:000 \"Grand Piano\" layer 1: key range: 0-127 -> 0-60\n"
                       "instrument \"Extra\": name: \"Spare\" -> \"Extra\"\n");
  EXPECT_EQ(readFile(bank_), before);
}

}  // namespace
}  // namespace tarvo::test
