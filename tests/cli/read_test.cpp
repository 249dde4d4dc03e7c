// tarvo info, ls and show on builder banks: golden dumps of the reference bank, JSON that
// parses back, and names holding any bytes.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "tarvo.h"

namespace tarvo::test {
namespace {

// What `tarvo ls` prints for the reference bank.
const char kGoldenLs[] = R"(presets (2):
  #1  000:000  Grand Piano           1 layer
  #2  008:048  Strings               3 layers

instruments (3):
  #1  Piano                 2 splits    used by 2 layers
  #2  Strings               2 splits    used by 1 layer
  #3  Spare                 1 split     used by 0 layers

samples (3):
  #1  Piano C4                   100 points   44100 Hz  pitch  60 -5 cents  loop 8-90  mono  16-bit
  #2  Strings L                   40 points   22050 Hz  pitch  67  loop 0-40  left  16-bit  linked to "Strings R"
  #3  Strings R                   40 points   22050 Hz  pitch  67  loop 0-40  right  16-bit  linked to "Strings L"
)";

// What `tarvo show BANK instrument Piano` prints.
const char kGoldenShowPiano[] = R"(instrument "Piano"
2 splits
used by 2 layers in 000:000 "Grand Piano", 008:048 "Strings"
split 1: global
  keys 0-127, velocities 0-127
  generators:
    34 attackVolEnv               -1000 timecents (0.5612 s)
  no modulators
split 2: sample "Piano C4"
  keys 36-60, velocities 0-127
  generators:
     8 initialFilterFc            5000 abs cents (146.84 Hz)
    54 sampleModes                1 (loop)
  modulators:
    modulator 1: amount 960
      source         0x0502 Note-On Velocity, concave, unipolar, negative
      destination    48 initialAttenuation
      amount source  0x0000 none
      transform      0 linear
)";

// What `tarvo show BANK instrument Strings` prints.
const char kGoldenShowStringsInstrument[] = R"(instrument "Strings"
2 splits
used by 1 layer in 008:048 "Strings"
split 1: sample "Strings L"
  keys 0-127, velocities 0-127
  generators:
    17 pan                        -500 (-50.0%)
  no modulators
split 2: sample "Strings R"
  keys 0-127, velocities 0-127
  generators:
    17 pan                        500 (50.0%)
  no modulators
)";

// What `tarvo show BANK preset 8:48` prints.
const char kGoldenShowStrings[] = R"(preset 008:048 "Strings"
3 layers
layer 1: global
  keys 0-127, velocities 0-127
  generators:
    48 initialAttenuation         100 cB (10.0 dB)
    34 attackVolEnv               1200 timecents (x2)
    54 sampleModes                1 (loop) (ignored in a preset)
  no modulators
layer 2: instrument "Strings"
  keys 0-127, velocities 0-127
  no generators
  no modulators
layer 3: instrument "Piano"
  keys 0-64, velocities 0-127
  no generators
  no modulators
)";

// What `tarvo show BANK sample "Strings L"` prints.
const char kGoldenShowSample[] = R"(sample "Strings L"
  start           146
  end             186
  length          40 points
  loop start      146 (0 from the start)
  loop end        186 (40 from the start)
  sample rate     22050 Hz
  original pitch  67
  correction      0 cents
  sample link     2
  sample type     left (0x0004)
  bit depth       16
  linked to       "Strings R"
  used by         "Strings"
)";

// Compares the complete listing, so column widths, blank lines and singular or plural words are
// all part of what is checked. A deliberate change of the layout has to be made in the golden text
// too.
TEST_F(CliTest, LsGolden) {
  const ProcessResult r = runTarvo({"ls", bank_});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kGoldenLs);
}

// With a kind given, the heading and the indentation of the full listing are left out, which makes
// each output line one record. For the samples only the number of lines is checked, as their
// content is in the golden listing.
TEST_F(CliTest, LsOneKindPrintsItsLinesOnly) {
  const ProcessResult presets = runTarvo({"ls", bank_, "presets"});
  EXPECT_EQ(presets.exitCode, 0);
  EXPECT_EQ(presets.out,
            "#1  000:000  Grand Piano           1 layer\n"
            "#2  008:048  Strings               3 layers\n");
  const ProcessResult instruments = runTarvo({"ls", bank_, "instruments"});
  EXPECT_EQ(instruments.out,
            "#1  Piano                 2 splits    used by 2 layers\n"
            "#2  Strings               2 splits    used by 1 layer\n"
            "#3  Spare                 1 split     used by 0 layers\n");
  const ProcessResult samples = runTarvo({"ls", bank_, "samples"});
  EXPECT_EQ(lineCount(samples.out), 3u);
}

// The four dumps cover a global split, a modulator, a stereo pair and a generator that has no
// effect in a preset. Some figures can be checked by hand: -1000 timecents is 2^(-1000/1200) =
// 0.5612 s in an instrument, and 1200 in a preset is a factor of 2. Strings L starts at 146
// because the 100 points of Piano C4 and 46 zero points come before it.
TEST_F(CliTest, ShowGolden) {
  struct Case {
    std::vector<std::string> args;
    const char *expected;
  };
  const Case cases[] = {
      {{"instrument", "Piano"}, kGoldenShowPiano},
      {{"instrument", "Strings"}, kGoldenShowStringsInstrument},
      {{"preset", "8:48"}, kGoldenShowStrings},
      {{"sample", "Strings L"}, kGoldenShowSample},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"show", bank_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = runTarvo(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The loop shares one assertion, so the message adds the kind and the name to tell which dump
    // differs.
    EXPECT_EQ(r.out, c.expected) << c.args[0] << " " << c.args[1];
  }
}

// The path is part of the output and is spliced into the expected text. The comment item holds a
// line break, and its second line is expected to be indented to the column of the values.
TEST_F(CliTest, InfoShowsItemsCountsAndMemory) {
  const ProcessResult r = runTarvo({"info", bank_});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // 100 + 40 + 40 points of data: 360 bytes at 16 bits, 540 at 24.
  EXPECT_EQ(r.out,
            "file:          " + bank_ +
                "\n"
                "version:       2.01\n"
                "INFO:\n"
                "  ifil  SoundFont version   2.01\n"
                "  INAM  name                Tiny Bank\n"
                "  ISFT  software            Builder 1.0\n"
                "  ICMT  comment             two\n"
                "                            lines\n"
                "presets:       2\n"
                "instruments:   3\n"
                "samples:       3\n"
                "sample memory: 360 bytes at 16 bits (360 B), 540 bytes at 24 bits (540 B)\n");
}

// Parsing the output with a real JSON reader checks its syntax as well as its values. A plain
// string comes back from jsonQuery without quotes, while lists and objects come back as JSON text.
TEST_F(CliTest, InfoJsonParsesBack) {
  const ProcessResult r = runTarvo({"info", bank_, "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(jsonQuery(r.out, "d['file']"), bank_);
  EXPECT_EQ(jsonQuery(r.out, "[d['version'], d['loadedVersion']]"), R"(["2.01", "2.01"])");
  // The line break in the comment must survive as data. In the raw literal, \n is the
  // two-character JSON escape, not a line break.
  EXPECT_EQ(
      jsonQuery(r.out, "d['info']"),
      R"({"ifil": "2.01", "INAM": "Tiny Bank", "ISFT": "Builder 1.0", "ICMT": "two\nlines"})");
  EXPECT_EQ(jsonQuery(r.out, "[d['presets'], d['instruments'], d['samples']]"), "[2, 3, 3]");
  EXPECT_EQ(jsonQuery(r.out, "d['sampleMemory']"), R"({"bytes16": 360, "bytes24": 540})");
}

// Holds the JSON listing against the same records as the golden text. The Python tuples in the
// queries return as JSON arrays, and the missing partner of the mono sample returns as null.
TEST_F(CliTest, LsJsonHoldsTheSameRecords) {
  const ProcessResult r = runTarvo({"ls", bank_, "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      jsonQuery(r.out, "[(p['bank'], p['preset'], p['name'], p['layers']) for p in d['presets']]"),
      R"([[0, 0, "Grand Piano", 1], [8, 48, "Strings", 3]])");
  EXPECT_EQ(jsonQuery(r.out, "[(i['name'], i['splits'], i['uses']) for i in d['instruments']]"),
            R"([["Piano", 2, 2], ["Strings", 2, 1], ["Spare", 1, 0]])");
  EXPECT_EQ(jsonQuery(r.out,
                      "[(s['name'], s['length'], s['rate'], s['pitch'], s['correction'], "
                      "s['typeText'], s['bits'], s['linked']) for s in d['samples']]"),
            R"([["Piano C4", 100, 44100, 60, -5, "mono", 16, null], )"
            R"(["Strings L", 40, 22050, 67, 0, "left", 16, "Strings R"], )"
            R"(["Strings R", 40, 22050, 67, 0, "right", 16, "Strings L"]])");
  // The positions depend on how the builder lays out the sample data, so they are taken from its
  // own headers and not written down as numbers. Index 0 must be Piano C4 on both sides for the
  // comparison to hold.
  const ShdrValues piano = referenceBank().sampleHeaders()[0];
  EXPECT_EQ(
      jsonQuery(r.out, "[d['samples'][0][k] for k in ('start', 'end', 'loopStart', 'loopEnd')]"),
      "[" + std::to_string(piano.start) + ", " + std::to_string(piano.end) + ", " +
          std::to_string(piano.loopStart) + ", " + std::to_string(piano.loopEnd) + "]");
}

// Checks the same instrument as the golden dump, but as fields. Zone 0 is the global split, so its
// sample is null and its ranges are full; zone 1 carries the sample, the narrowed key range and
// the modulator.
TEST_F(CliTest, ShowJsonHoldsZonesGeneratorsAndModulators) {
  const ProcessResult r = runTarvo({"show", bank_, "instrument", "Piano", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(jsonQuery(r.out,
                      "[(z['global'], z['sample'], z['keyRange'], z['velRange']) "
                      "for z in d['instrument']['zones']]"),
            R"([[true, null, [0, 127], [0, 127]], [false, "Piano C4", [36, 60], [0, 127]]])");
  EXPECT_EQ(jsonQuery(r.out,
                      "[(g['oper'], g['name'], g['amount'], g['unit']) "
                      "for g in d['instrument']['zones'][1]['generators']]"),
            R"([[8, "initialFilterFc", 5000, "abs cents"], [54, "sampleModes", 1, ""]])");
  // The figures come from the engine's own conversions.
  double hz = 0.0;
  // The conversion writes its result through the pointer. The comparison allows a relative error
  // of 1e-5, about 0.0015 Hz at 146.84 Hz, because the number has passed through decimal text
  // twice.
  sfCnvCentToHz(5000.0, &hz);
  EXPECT_NEAR(std::stod(jsonQuery(r.out, "d['instrument']['zones'][1]['generators'][0]['hertz']")),
              hz, hz * 1e-5);
  double seconds = 0.0;
  sfCnvTimeCentToSec(-1000.0, &seconds);
  // The attack time sits in the global split, so this reads zone 0 where the frequency was in zone
  // 1.
  EXPECT_NEAR(
      std::stod(jsonQuery(r.out, "d['instrument']['zones'][0]['generators'][0]['seconds']")),
      seconds, seconds * 1e-5);
  // Both the raw numbers and their words are reported: 1282 is 0x0502, the source that the golden
  // dump spells out in the same words.
  EXPECT_EQ(jsonQuery(r.out,
                      "[(m['src'], m['srcText'], m['dest'], m['destText'], m['amount'], "
                      "m['amtSrc'], m['trans'], m['transText']) "
                      "for m in d['instrument']['zones'][1]['modulators']]"),
            R"([[1282, "Note-On Velocity, concave, unipolar, negative", 48, )"
            R"("initialAttenuation", 960, 0, 0, "linear"]])");
  // Piano is used by two presets, and both must be listed with their numbers, in bank order.
  EXPECT_EQ(
      jsonQuery(r.out, "[(p['bank'], p['preset'], p['name']) for p in d['instrument']['usedBy']]"),
      R"([[0, 0, "Grand Piano"], [8, 48, "Strings"]])");
}

// In a preset zone a time or a frequency adds to the instrument's: it is a factor, not seconds.
TEST_F(CliTest, PresetTimesAreFactors) {
  const ProcessResult r = runTarvo({"show", bank_, "preset", "8:48", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The layer holds 1200 timecents, and 2^(1200/1200) gives the factor 2. The get call returns
  // null where a generator has no factor, and the last column proves that no absolute time is
  // reported.
  EXPECT_EQ(jsonQuery(r.out,
                      "[(g['name'], g['unit'], g.get('factor'), 'seconds' in g) "
                      "for g in d['preset']['zones'][0]['generators']]"),
            R"([["initialAttenuation", "cB", null, false], )"
            R"(["attackVolEnv", "timecents", 2, false], ["sampleModes", "", null, false]])");
}

// Names are 20-byte fields: they may fill all 20 bytes without a terminator and hold any byte.
TEST_F(CliTest, NamesWithAnyBytesAreShownSafely) {
  // The records are made from the bottom up, because an instrument zone needs the number of its
  // sample and a preset zone that of its instrument.
  Sf2Builder b;
  const std::string full20 = "ABCDEFGHIJKLMNOPQRST";
  // Eleven bytes that are each awkward in their own way: a quote and a backslash for JSON, two
  // control characters of which one starts a terminal escape, a byte that is not valid UTF-8, and
  // a valid two-byte character.
  const std::string odd = std::string("Q\"\\\x01\x1b[2J") + "\xff" + "\xc3\xa9";
  const int s = b.sample(full20, std::vector<std::int16_t>(10, 1));
  const int i = b.instrument(odd).zone().sampleId(s);
  b.preset(full20, 0, 1).zone().instrumentId(i);
  const std::string path = dir_.file("names.sf2");
  b.write(path);

  const ProcessResult json = runTarvo({"ls", path, "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(jsonQuery(json.out, "d['presets'][0]['name'] == 'ABCDEFGHIJKLMNOPQRST'"), "true");
  EXPECT_EQ(jsonQuery(json.out, "d['samples'][0]['name'] == 'ABCDEFGHIJKLMNOPQRST'"), "true");
  // Well-formed UTF-8 (é) stays; a byte that is not (0xFF) reads as its Latin-1 character.
  EXPECT_EQ(jsonQuery(json.out, "d['instruments'][0]['name'] == 'Q\"\\\\\\x01\\x1b[2J\\xff\\xe9'"),
            "true");

  // The text listing has rules of its own: the backslash is doubled, and control characters and
  // the stray byte appear as \x01, \x1B and \xFF, while the quote and the accented letter pass
  // unchanged.
  const ProcessResult text = runTarvo({"ls", path, "instruments"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << "a terminal escape passed through";
  // Searching backwards from position 0 can match only at the start, so this tests that the output
  // begins with the escaped name.
  EXPECT_EQ(text.out.rfind("#1  Q\"\\\\\\x01\\x1B[2J\\xFF\xc3\xa9", 0), 0u) << text.out;

  // Records are selected by the raw bytes of the name, not by the escaped form that ls prints.
  const ProcessResult show = runTarvo({"show", path, "instrument", odd});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  const ProcessResult sample = runTarvo({"show", path, "sample", full20});
  EXPECT_EQ(sample.exitCode, 0) << sample.err;
  // The name also appears inside the dump of another record, where it must be escaped by the same
  // rules.
  EXPECT_NE(sample.out.find("used by         \"Q\"\\\\\\x01"), std::string::npos) << sample.out;
}

// info tells the version the file states, also where loading normalises it (a 2.00 bank is
// brought up to 2.01 in memory): the loaded version is what ifil then reads.
TEST_F(CliTest, Version200BankShowsTheFileVersion) {
  // Writes a bank that states 2.00. It has no preset, which info must cope with as well.
  Sf2Builder b;
  b.version(2, 0);
  const int s = b.sample("Click", std::vector<std::int16_t>(20, 5));
  b.instrument("Snap").zone().gen(34, -12000).sampleId(s);
  const std::string path = dir_.file("old.sf2");
  b.write(path);

  const ProcessResult text = runTarvo({"info", path});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // The leading line break ties the match to the start of a line, since the ifil line also
  // contains the word version.
  EXPECT_NE(text.out.find("\nversion:       2.00"), std::string::npos) << text.out;
  const ProcessResult json = runTarvo({"info", path, "--json"});
  EXPECT_EQ(jsonQuery(json.out, "d['version']"), "2.00");
  // Compares the two loaded values with each other and not with a fixed number, so the test holds
  // whatever version the loading settles on.
  EXPECT_EQ(jsonQuery(json.out, "d['loadedVersion'] == d['info']['ifil']"), "true");
}

// An empty bank is a success, not an error. The text keeps its three headings with a count of 0,
// and the JSON keeps its three keys with empty lists, so a reader of either need not treat a
// missing section.
TEST_F(CliTest, EmptyBankListsNothing) {
  Sf2Builder b;
  b.name("Empty");
  const std::string path = dir_.file("empty.sf2");
  b.write(path);
  const ProcessResult r = runTarvo({"ls", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "presets (0):\n\ninstruments (0):\n\nsamples (0):\n");
  const ProcessResult json = runTarvo({"ls", path, "--json"});
  EXPECT_EQ(jsonQuery(json.out, "[d['presets'], d['instruments'], d['samples']]"), "[[], [], []]");
}

// A bank whose samples share names, and one sample whose own name looks like a position.
std::string repeatedNamesBank(const TempDir &dir) {
  // Every sample gets a different rate, which serves as its mark: the two named Kick cannot be
  // told apart by name, but 11025 and 22050 show which one was chosen. The order of creation fixes
  // the positions 1 to 4, on which the selector table and the sorting test depend.
  Sf2Builder b;
  b.sample("Kick", std::vector<std::int16_t>(50, 1)).rate(11025);
  b.sample("Kick", std::vector<std::int16_t>(50, 2)).rate(22050);
  b.sample("Snare", std::vector<std::int16_t>(50, 3)).rate(32000);
  b.sample("#1", std::vector<std::int16_t>(50, 4)).rate(48000);
  const std::string path = dir.file("repeat.sf2");
  b.write(path);
  return path;
}

struct SelectCase {
  const char *name;
  const char *selector;
  int exitCode;
  const char *expected;  // the sample rate shown, or a part of the error line
  friend void PrintTo(const SelectCase &c, std::ostream *os) { *os << c.name; }
};

class SelectByPosition : public CliTest, public ::testing::WithParamInterface<SelectCase> {};

// One body serves both outcomes. On success the rate identifies the chosen sample, and on failure
// there must be exactly one error line that contains the expected words.
TEST_P(SelectByPosition, ChoosesTheRecord) {
  const std::string path = repeatedNamesBank(dir_);
  const ProcessResult r = runTarvo({"show", path, "sample", GetParam().selector, "--json"});
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
  if (GetParam().exitCode == 0) {
    EXPECT_EQ(jsonQuery(r.out, "d['sample']['rate']"), GetParam().expected);
  } else {
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(GetParam().expected), std::string::npos) << r.err;
  }
}

// An exact name wins over a position: "#1" finds the fourth sample, which bears that name, and not
// the first Kick. A number after a name counts only the records of that name, so Kick#2 is the
// second Kick and Kick#3 is one too many. Positions start at 1, so "#0" can only be a name, and
// Hat#1 is reported whole because no sample is called Hat.
const SelectCase kSelectCases[] = {
    {"FirstOfTwoByName", "Kick", 0, "11025"},
    {"SecondOfTwoByName", "Kick#2", 0, "22050"},
    {"FirstOfTwoByNumber", "Kick#1", 0, "11025"},
    {"ByPosition", "#3", 0, "32000"},
    {"OwnNameBeforePosition", "#1", 0, "48000"},
    {"LastPosition", "#4", 0, "48000"},
    {"PositionPastTheList", "#5", 1, "no sample #5 in "},
    {"NameCountPastTheRecords", "Kick#3", 1, "no sample #3 named \"Kick\""},
    {"PositionZero", "#0", 1, "no sample named \"#0\""},
    {"UnknownNameWithNumber", "Hat#1", 1, "no sample named \"Hat#1\""},
};

INSTANTIATE_TEST_SUITE_P(Table, SelectByPosition, ::testing::ValuesIn(kSelectCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The same selectors work for the other kinds. A preset can be chosen by position or by name as
// well as by bank and number, and instrument #3 is Spare, which no preset uses.
TEST_F(CliTest, PresetsAndInstrumentsByPosition) {
  const ProcessResult preset = runTarvo({"show", bank_, "preset", "#2", "--json"});
  ASSERT_EQ(preset.exitCode, 0) << preset.err;
  EXPECT_EQ(jsonQuery(preset.out, "d['preset']['name']"), "Strings");
  const ProcessResult byName = runTarvo({"show", bank_, "preset", "Grand Piano", "--json"});
  ASSERT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_EQ(jsonQuery(byName.out, "[d['preset']['bank'], d['preset']['preset']]"), "[0, 0]");
  const ProcessResult instr = runTarvo({"show", bank_, "instrument", "#3", "--json"});
  ASSERT_EQ(instr.exitCode, 0) << instr.err;
  EXPECT_EQ(jsonQuery(instr.out, "d['instrument']['name']"), "Spare");
}

// Sorting changes the order of the lines but not the positions they show, so a printed position
// can still be used as a selector afterwards. The sign # sorts before the letters, and the two
// Kicks keep their order in the bank.
TEST_F(CliTest, LsSortsAndFilters) {
  const std::string path = repeatedNamesBank(dir_);
  const ProcessResult byName = runTarvo({"ls", path, "samples", "--sort", "name", "--json"});
  ASSERT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_EQ(jsonQuery(byName.out, "[(s['position'], s['name']) for s in d['samples']]"),
            R"([[4, "#1"], [1, "Kick"], [2, "Kick"], [3, "Snare"]])");
  // The filter ignores case and matches part of a name: "kI" finds both Kicks and leaves out Snare
  // and #1.
  const ProcessResult filtered = runTarvo({"ls", path, "samples", "--filter", "kI"});
  ASSERT_EQ(filtered.exitCode, 0) << filtered.err;
  EXPECT_EQ(lineCount(filtered.out), 2u) << filtered.out;
  EXPECT_EQ(filtered.out.rfind("#1  Kick ", 0), 0u) << filtered.out;

  // The presets are created in the reverse of the expected order, so a sort that did nothing would
  // fail. The bank counts first and then the preset number: 0:2, 0:5, 1:0.
  Sf2Builder b;
  b.preset("Zeta", 1, 0);
  b.preset("Alpha", 0, 5);
  b.preset("Mid", 0, 2);
  const std::string presets = dir_.file("presets.sf2");
  b.write(presets);
  const ProcessResult byNumber = runTarvo({"ls", presets, "presets", "--sort", "number"});
  ASSERT_EQ(byNumber.exitCode, 0) << byNumber.err;
  EXPECT_EQ(byNumber.out,
            "#3  000:002  Mid                   0 layers\n"
            "#2  000:005  Alpha                 0 layers\n"
            "#1  001:000  Zeta                  0 layers\n");
  // An unknown order is a command-line error with code 2, and the message repeats the word that
  // was not understood.
  const ProcessResult bad = runTarvo({"ls", presets, "--sort", "size"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("unknown order 'size'"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace tarvo::test
