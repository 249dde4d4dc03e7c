// copy-preset, copy-instrument, copy-sample and where-used through the built tool: what DST
// shows afterwards, names by copy number, refusals that leave DST byte-identical, and the
// searches as text and JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

// Runs the built tool with the reference bank as source and a scratch bank as target, then asks
// the tool itself, through show and ls, what the target holds. Copy makes the empty target before
// the test body; CopyRefused first copies one preset into it and then runs a table of command
// lines that have to be turned down. The where-used tests need no target and read the reference
// bank directly. Names, numbers and counts expected here follow from referenceBank(), so a change
// there has to be carried over to these strings.
class Copy : public CliTest {
 protected:
  void SetUp() override {
    // The base class makes bank_ and points TMP into the scratch directory, so it has to run
    // before the first call of the tool.
    CliTest::SetUp();
    dst_ = dir_.file("dst.sf2");
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a target
    // that was not made.
    ASSERT_EQ(runTarvo({"new", dst_, "--name", "Target"}).exitCode, 0);
  }
  // `tarvo show DST ARGS --json`, then the Python expression over it.
  std::string show(const std::vector<std::string> &what, const std::string &expr) const {
    std::vector<std::string> args = {"show", dst_};
    args.insert(args.end(), what.begin(), what.end());
    args.push_back("--json");
    const ProcessResult r = runTarvo(args);
    // EXPECT does not leave the function, and ASSERT cannot be used where a value is returned. The
    // exit code is therefore looked at again below, so that the output of a failed run is not
    // parsed as JSON.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? jsonQuery(r.out, expr) : std::string();
  }
  // The kind is both the argument of ls and the key of the JSON array, so it has to be the plural
  // word: "samples" becomes len(d['samples']).
  std::string lsCount(const std::string &kind) const {
    const ProcessResult r = runTarvo({"ls", dst_, kind, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return jsonQuery(r.out, "len(d['" + kind + "'])");
  }
  std::string dst_;
};

TEST_F(Copy, PresetComesWithItsInstrumentsAndSamples) {
  // Preset 8:48 has a global layer, a layer on Strings and a layer on Piano. That gives 2
  // instruments, and 3 samples: two halves under Strings and one under Piano.
  const ProcessResult r = runTarvo({"copy-preset", bank_, "8:48", dst_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "copied preset 008:048 \"Strings\" to " + dst_ +
                       " as preset 008:048 \"Strings\" with 2 instruments and 3 samples\n");
  // The global layer plays no instrument and comes first, hence the leading null.
  EXPECT_EQ(show({"preset", "8:48"}, "[z['instrument'] for z in d['preset']['zones']]"),
            "[null, \"Strings\", \"Piano\"]");
  // Python counts from 0, so index 2 is the third zone, the one built with keyRange(0, 64).
  EXPECT_EQ(show({"preset", "8:48"}, "d['preset']['zones'][2]['keyRange']"), "[0, 64]");
  // A plain copy links halves again by the (L)/(R) of their names; "Strings L" has none, so
  // the halves arrive as mono samples. --pair keeps the pair.
  EXPECT_EQ(show({"sample", "Strings L"}, "d['sample']['linked']"), "null");
  // The first copy holds 8:48 and the name "Strings" in DST, so the second one needs numbers and a
  // name of its own.
  ASSERT_EQ(runTarvo({"copy-preset", bank_, "8:48", dst_, "--as", "8:49", "--name", "S2", "--pair"})
                .exitCode,
            0);
  EXPECT_EQ(show({"sample", "Strings L(L)"}, "d['sample']['linked']"), "Strings L(R)");
  // The start of the sample is subtracted because the loop is given on the same scale as the
  // start; the difference is the 8 passed to loop(8, 90).
  EXPECT_EQ(show({"sample", "Piano C4"},
                 "[d['sample']['loopStart'] - d['sample']['start'], d['sample']['rate']]"),
            "[8, 44100]");
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(Copy, SecondCopyTakesCopyNumbersAndOtherNumbers) {
  ASSERT_EQ(runTarvo({"copy-preset", bank_, "0:0", dst_}).exitCode, 0);
  // The source preset is chosen by name here and by numbers above; both forms are accepted.
  const ProcessResult r =
      runTarvo({"copy-preset", bank_, "Grand Piano", dst_, "--as", "1:0", "--name", "Grand 2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // "Piano" and "Piano C4" are in DST from the first copy, so the copy number 1 is appended to
  // each: "Piano1" and "Piano C41". The new instrument must point at the new sample, not at the
  // one of the same content already there.
  EXPECT_EQ(show({"preset", "1:0"}, "d['preset']['zones'][0]['instrument']"), "Piano1");
  EXPECT_EQ(show({"instrument", "Piano1"}, "d['instrument']['zones'][1]['sample']"), "Piano C41");
  EXPECT_EQ(lsCount("samples"), "2");
}

TEST_F(Copy, NoDuplicatesUsesTheSamplesThereAlready) {
  ASSERT_EQ(runTarvo({"copy-preset", bank_, "0:0", dst_}).exitCode, 0);
  ASSERT_EQ(
      runTarvo({"copy-preset", bank_, "0:0", dst_, "--as", "1:0", "--name", "B", "--no-duplicates"})
          .exitCode,
      0);
  // The option covers samples alone: the second copy shares "Piano C4" but still brings an
  // instrument of its own, so there is 1 sample and there are 2 instruments.
  EXPECT_EQ(lsCount("samples"), "1");
  EXPECT_EQ(lsCount("instruments"), "2");
}

TEST_F(Copy, InstrumentAndSampleCopies) {
  ProcessResult r = runTarvo({"copy-instrument", bank_, "Strings", dst_, "--name", "Ensemble"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(show({"instrument", "Ensemble"}, "[s['sample'] for s in d['instrument']['zones']]"),
            "[\"Strings L\", \"Strings R\"]");
  // The right half is asked for, yet both halves arrive and both new names are built on the name
  // of the left one.
  r = runTarvo({"copy-sample", bank_, "Strings R", dst_, "--pair"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "copied sample \"Strings R\" to " + dst_ +
                       " as \"Strings L(L)\" and \"Strings L(R)\"\n");
  r = runTarvo({"copy-sample", bank_, "Piano C4", dst_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(show({"sample", "Piano C4"}, "d['sample']['typeText']"), "mono");
  // Within one bank the copy needs a name of its own.
  r = runTarvo({"copy-sample", dst_, "Piano C4", dst_});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("error 606"), std::string::npos) << r.err;
  r = runTarvo({"copy-sample", dst_, "Piano C4", dst_, "--name", "Piano C4 copy"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Two samples came with the instrument, two with the pair, then "Piano C4" and its renamed copy:
  // 6. The refused copy added none.
  EXPECT_EQ(lsCount("samples"), "6");
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(Copy, DryRunAndOutputLeaveDstAsItIs) {
  // The bytes are compared, not the contents as shown, so even a rewrite with equal records would
  // fail the test.
  const auto before = readFile(dst_);
  ProcessResult r = runTarvo({"copy-preset", bank_, "0:0", dst_, "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out, "");
  EXPECT_EQ(readFile(dst_), before);
  const std::string out = dir_.file("out.sf2");
  // With --output the changed bank goes to another file; the show below proves that this file
  // loads and holds the copy.
  r = runTarvo({"copy-instrument", bank_, "Piano", dst_, "--output", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(dst_), before);
  EXPECT_EQ(runTarvo({"show", out, "instrument", "Piano"}).exitCode, 0);
  EXPECT_TRUE(tmpEntries().empty());
}

// One row of the refusal table: a command line and the way the tool has to turn it down. The
// message is a piece of the error text, looked up with find, not the whole line.
struct CopyRefusal {
  const char *name;
  std::vector<std::string> args;  // SRC and DST stand for the reference bank and the target
  // In this table 2 goes with a command line that is wrong in itself, 1 with a request that the
  // banks or their limits rule out.
  int exitCode;
  const char *message;  // A failing row prints its name, not its bytes.
  friend void PrintTo(const CopyRefusal &c, std::ostream *os) { *os << c.name; }
};

// WithParamInterface adds GetParam() to a fixture that already derives from ::testing::Test
// through CliTest; TestWithParam would bring in a second Test base.
class CopyRefused : public Copy, public ::testing::WithParamInterface<CopyRefusal> {};

TEST_P(CopyRefused, LeavesDstByteIdentical) {
  // Puts "Grand Piano" at 0:0, "Piano" and "Piano C4" into DST. The rows about taken names, taken
  // numbers and duplicate samples depend on these three records.
  ASSERT_EQ(runTarvo({"copy-preset", bank_, "0:0", dst_}).exitCode, 0);
  const auto before = readFile(dst_);
  std::vector<std::string> args;
  for (const std::string &a : GetParam().args) {
    // The paths exist only once the fixture is set up, so the static table holds the words SRC and
    // DST and they are replaced here.
    args.push_back(a == "SRC" ? bank_ : a == "DST" ? dst_ : a);
  }
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode);
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dst_), before);
  EXPECT_TRUE(tmpEntries().empty());
}

// Limits are tried one step past the end: preset 128 after 127, bank 129 after 128, a name of 21
// bytes after 20. DuplicateSample gives a free name so that the equal sample data is what gets
// refused, not the name.
const CopyRefusal kRefusals[] = {
    {"NumbersTaken", {"copy-preset", "SRC", "8:48", "DST", "--as", "0:0"}, 1, "error 253"},
    {"PresetNameTaken",
     {"copy-preset", "SRC", "8:48", "DST", "--name", "Grand Piano"},
     1,
     "error 252"},
    {"PresetAbove127", {"copy-preset", "SRC", "0:0", "DST", "--as", "0:128"}, 1, "error 254"},
    {"BankAbove128", {"copy-preset", "SRC", "0:0", "DST", "--as", "129:0"}, 1, "error 201"},
    {"BadAs", {"copy-preset", "SRC", "0:0", "DST", "--as", "x"}, 2, "--as takes BANK:PRESET"},
    {"NoSuchPreset", {"copy-preset", "SRC", "5:5", "DST", "--as", "1:1"}, 1, "error 250"},
    {"InstrumentNameTaken", {"copy-instrument", "SRC", "Piano", "DST"}, 1, "error 402"},
    {"SampleNameTaken", {"copy-sample", "SRC", "Piano C4", "DST"}, 1, "error 606"},
    {"DuplicateSample",
     {"copy-sample", "SRC", "Piano C4", "DST", "--name", "Other", "--no-duplicates"},
     1,
     "error 609"},
    {"NameTooLong",
     {"copy-instrument", "SRC", "Spare", "DST", "--name", "123456789012345678901"},
     2,
     "at most 20 bytes"},
    {"PairTakesNoName",
     {"copy-sample", "SRC", "Strings L", "DST", "--pair", "--name", "X"},
     2,
     "takes no --name"},
};

// The row name becomes the end of the test name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CopyRefused, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, WhereUsedInstrumentListsPresetsWithTheirLayers) {
  const ProcessResult r = runTarvo({"where-used", bank_, "instrument", "Piano"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Layers are counted from 1 with the global layer included, so Piano is layer #3 of "Strings". A
  // layer without a range of its own reports 0-127.
  EXPECT_EQ(r.out, "instrument \"Piano\" in " + bank_ +
                       ": used by 2 layers of 2 presets\n"
                       "  000:000 \"Grand Piano\"  layer #1  keys 0-127  vels 0-127\n"
                       "  008:048 \"Strings\"      layer #3  keys 0-64  vels 0-127\n");
  const ProcessResult j = runTarvo({"where-used", bank_, "instrument", "Piano", "--json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  EXPECT_EQ(jsonQuery(j.out,
                      "[(p['bank'], p['preset'], [z['layer'] for z in p['zones']]) "
                      "for p in d['presets']]"),
            "[[0, 0, [1]], [8, 48, [3]]]");
  // No preset plays Spare, which gets a sentence of its own instead of an empty list.
  const ProcessResult unused = runTarvo({"where-used", bank_, "instrument", "Spare"});
  EXPECT_EQ(unused.out, "instrument \"Spare\" in " + bank_ + ": used by no preset\n");
}

TEST_F(CliTest, WhereUsedSampleListsInstrumentsAndThePresetsThatReachIt) {
  const ProcessResult r = runTarvo({"where-used", bank_, "sample", "Piano C4", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Piano has a global split first, so its sample sits in split 2; Spare has no global split, so
  // there it is split 1.
  EXPECT_EQ(jsonQuery(r.out,
                      "[(i['name'], [z['split'] for z in i['zones']]) "
                      "for i in d['instruments']]"),
            "[[\"Piano\", [2]], [\"Spare\", [1]]]");
  // Reaches the sample through the instrument: each entry joins the layer of the preset with the
  // split of the instrument. Spare adds nothing, since no preset plays it.
  EXPECT_EQ(jsonQuery(r.out,
                      "[(p['name'], [(z['layer'], z['instrument'], z['split']) "
                      "for z in p['zones']]) for p in d['presets']]"),
            "[[\"Grand Piano\", [[1, \"Piano\", 2]]], [\"Strings\", [[3, \"Piano\", 2]]]]");
  const ProcessResult text = runTarvo({"where-used", bank_, "sample", "Strings R"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "sample \"Strings R\" in " + bank_ +
                          ": used by 1 split of 1 instrument, played by 1 zone of 1 preset\n"
                          "instruments:\n"
                          "  \"Strings\"  split #2  keys 0-127  vels 0-127\n"
                          "presets:\n"
                          "  008:048 \"Strings\"  layer #2 -> \"Strings\" split #2\n");
  // A preset is not something where-used can search for, so this is a usage error with exit code
  // 2.
  const ProcessResult bad = runTarvo({"where-used", bank_, "preset", "0:0"});
  EXPECT_EQ(bad.exitCode, 2);
}

TEST_F(CliTest, CopyPresetBetweenRealBanks) {
  const char *fluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  // The two banks are system files that a machine may lack; the test is then reported as skipped,
  // not as failed.
  if (!std::filesystem::exists(fluid) || !std::filesystem::exists(kRealBank)) {
    GTEST_SKIP() << "the General MIDI banks are not installed";
  }
  const std::string dst = dir_.file("tim.sf2");
  // The target is a copy in the scratch directory, because copy-preset writes its DST in place.
  std::filesystem::copy_file(kRealBank, dst);
  const ProcessResult r =
      runTarvo({"copy-preset", fluid, "0:0", dst, "--as", "1:0", "--name", "R3 Piano"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ProcessResult used = runTarvo({"where-used", dst, "instrument", "Yamaha Grand Piano"});
  ASSERT_EQ(used.exitCode, 0) << used.err;
  EXPECT_NE(used.out.find("001:000 \"R3 Piano\""), std::string::npos) << used.out;
  EXPECT_TRUE(tmpEntries().empty());
}

}  // namespace
}  // namespace tarvo::test
