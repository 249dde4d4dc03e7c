// Lines of 'tarvo edit --script' that bring records in from outside the bank: import (WAV
// files) and the copies from another bank (copy-preset, copy-instrument, copy-sample). The bank
// edited is DST; the bank is written once, and a failing line leaves it byte-identical.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "wav_builder.h"

namespace tarvo::test {
namespace {

// Each test sends script lines to one edit run through standard input, then reads the bank back
// with ls, diff or a byte comparison. SetUp makes an empty bank dst_ and a short WAV file wav_, so
// what a test finds in dst_ was put there by its own commands. The inherited bank_ is the source
// for copies from another bank. FailingLine runs the same setup for each row of a table and places
// the failing line after an import that works, so there is a change to lose.
class ScriptLines : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    dst_ = dir_.file("dst.sf2");
    ASSERT_EQ(runTarvo({"new", dst_, "--name", "Target"}).exitCode, 0);
    std::vector<std::int32_t> points(200);
    // A ramp from -10000 to 9500 that repeats every 40 points: i = 39 gives 9500 and i = 40 is
    // back at -10000. The values fit the 16-bit samples written below.
    for (int i = 0; i < 200; ++i) points[static_cast<std::size_t>(i)] = (i % 40) * 500 - 10000;
    wav_ = dir_.file("Pluck.wav");
    // The tests read some of these values back through ls: 200 points, rate 32000 and pitch 64.
    // The default sample name "Pluck" comes from the file name without its extension.
    WavBuilder().format(1, 1, 32000, 16).data(pcmBytes(points, 2)).sampler(64, 20, 179).write(wav_);
  }
  // The exit code is left for the caller to check, since some tests expect the run to fail.
  ProcessResult edit(const std::string &script, std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"edit", dst_, "--script", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProcess(TARVO_TOOL, args, script);
  }
  // Starts a new process, so the answer shows what was written to the file. The expression is
  // evaluated by jsonQuery with the listing as d.
  std::string ls(const std::string &kind, const std::string &expr) const {
    const ProcessResult r = runTarvo({"ls", dst_, kind, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return jsonQuery(r.out, expr);
  }
  std::string dst_, wav_;
};

TEST_F(ScriptLines, ImportAddsTheFilesAndTheLaterLinesSeeThem) {
  // Each step needs an earlier one: the instrument uses the sample "Pluck" from the first line,
  // and the preset uses that instrument.
  const ProcessResult r =
      edit("import " + wav_ + "\nimport " + wav_ + " --name Second\n" +
           "new-instrument Plucked --sample Pluck\nnew-preset 0:3 Plucked --instrument Plucked\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("imported " + wav_ + " as \"Pluck\""), std::string::npos) << r.err;
  // Python tuples are dumped as JSON arrays, hence the nested brackets in the expected text.
  EXPECT_EQ(ls("samples",
               "sorted((s['name'], s['length'], s['rate'], s['pitch']) for s in d['samples'])"),
            "[[\"Pluck\", 200, 32000, 64], [\"Second\", 200, 32000, 64]]");
  EXPECT_EQ(ls("presets", "[p['name'] for p in d['presets']]"), "[\"Plucked\"]");
}

TEST_F(ScriptLines, ImportWithNoDuplicatesSkipsOnlyInItsOwnLine) {
  // Two samples at the end settle it: had the option stayed on there would be only "Pluck", and
  // had it been ignored there would be three. The third import gets the name "Pluck1" because
  // "Pluck" is taken.
  const ProcessResult r =
      edit("import " + wav_ + "\nimport " + wav_ + " --no-duplicates\n" + "import " + wav_ + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("skipped " + wav_), std::string::npos) << r.err;
  // the third line imports again: the duplicate check ended with its line
  EXPECT_EQ(ls("samples", "sorted(s['name'] for s in d['samples'])"), "[\"Pluck\", \"Pluck1\"]");
}

TEST_F(ScriptLines, CopiesFromAnotherBankIntoTheEditedOne) {
  // The rename addresses preset 1:2, which exists only through the first line. So the copy message
  // says "Ensemble" while the final listing says "Big Strings".
  const ProcessResult r =
      edit("copy-preset " + bank_ + " 8:48 --as 1:2 --name Ensemble\n" + "copy-instrument " +
           bank_ + " Spare --name 'Spare Copy'\n" + "copy-sample " + bank_ +
           " 'Strings L' --pair\n" + "rename preset 1:2 'Big Strings'\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("copied preset 008:048 \"Strings\" to " + dst_ + " as preset 001:002 " +
                       "\"Ensemble\" with 2 instruments and 3 samples"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ls("presets", "[(p['bank'], p['preset'], p['name']) for p in d['presets']]"),
            "[[1, 2, \"Big Strings\"]]");
  // "Piano" and "Strings" came with the preset, and "Spare Copy" from the second line.
  EXPECT_EQ(ls("instruments", "sorted(i['name'] for i in d['instruments'])"),
            "[\"Piano\", \"Spare Copy\", \"Strings\"]");
  // the pair came as a new linked pair beside the halves the preset brought as mono samples
  EXPECT_EQ(ls("samples", "sorted((s['name'], s['linked']) for s in d['samples'] if s['linked'])"),
            "[[\"Strings L(L)\", \"Strings L(R)\"], [\"Strings L(R)\", \"Strings L(L)\"]]");
  // the same as the commands one by one
  const std::string byCommands = dir_.file("commands.sf2");
  // Starts from the same state as SetUp gives dst_, so the diff below can show only what the two
  // ways of editing did differently.
  ASSERT_EQ(runTarvo({"new", byCommands, "--name", "Target"}).exitCode, 0);
  // Same order as the script. Names need no quotes here because the arguments are already
  // separate, and each command names its destination bank.
  for (const std::vector<std::string> &c :
       {std::vector<std::string>{"copy-preset", bank_, "8:48", byCommands, "--as", "1:2", "--name",
                                 "Ensemble"},
        {"copy-instrument", bank_, "Spare", byCommands, "--name", "Spare Copy"},
        {"copy-sample", bank_, "Strings L", byCommands, "--pair"},
        {"rename", byCommands, "preset", "1:2", "Big Strings"}}) {
    ASSERT_EQ(runTarvo(c).exitCode, 0) << c.front();
  }
  const ProcessResult same = runTarvo({"diff", byCommands, dst_});
  EXPECT_EQ(same.exitCode, 0) << same.out;
}

TEST_F(ScriptLines, CopyLinesFromTheBankItself) {
  // A separate run, so the preset is already in the file when the script opens that file as its
  // source.
  ASSERT_EQ(runTarvo({"copy-preset", bank_, "0:0", dst_}).exitCode, 0);
  const ProcessResult r = edit("copy-preset " + dst_ + " 0:0 --as 0:1 --name 'Piano Two'\n" +
                               "copy-sample " + dst_ + " 'Piano C4' --name 'C4 Again'\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ls("presets", "sorted(p['name'] for p in d['presets'])"),
            "[\"Grand Piano\", \"Piano Two\"]");
  // "Piano C41" is "Piano C4" with a 1 added, because the preset copy brings its sample again and
  // the name is taken. "C4 Again" is from the second line.
  EXPECT_EQ(ls("samples", "sorted(s['name'] for s in d['samples'])"),
            "[\"C4 Again\", \"Piano C4\", \"Piano C41\"]");
}

TEST_F(ScriptLines, NoDuplicatesInACopyLineEndsWithIt) {
  // The middle line alone carries the option. Both effects show in the final list: no extra copy
  // from Spare, and a second copy named "Again".
  const ProcessResult r =
      edit("copy-sample " + bank_ + " 'Piano C4'\n" + "copy-instrument " + bank_ +
           " Spare --no-duplicates\n" + "copy-sample " + bank_ + " 'Piano C4' --name Again\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Spare found Piano C4 in DST and used it; the third line copied the data again
  EXPECT_EQ(ls("samples", "sorted(s['name'] for s in d['samples'])"), "[\"Again\", \"Piano C4\"]");
}

struct LineFailure {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char *name;
  std::string line;  // "{wav}" and "{src}" are replaced
  // A part of the error output, not the whole of it.
  const char *message;
  int status;  // 1 a failure, 2 a line that cannot be used
  // GoogleTest finds this through the argument's type and prints the row's name instead of its raw
  // bytes.
  friend void PrintTo(const LineFailure &c, std::ostream *os) { *os << c.name; }
};

class FailingLine : public ScriptLines, public ::testing::WithParamInterface<LineFailure> {};

TEST_P(FailingLine, LeavesDstByteIdenticalAndNamesTheLine) {
  std::string line = GetParam().line;
  for (const auto &[key, value] :
       {std::pair<std::string, std::string>{"{wav}", wav_}, {"{src}", bank_}}) {
    // The search starts over after each replacement, so the paths must not contain the placeholder
    // themselves. "import {wav}.none" becomes the path of the WAV file with ".none" added, a file
    // that is not there.
    for (std::size_t at; (at = line.find(key)) != std::string::npos;)
      line.replace(at, key.size(), value);
  }
  const auto before = readFile(dst_);
  const ProcessResult r = edit("import " + wav_ + "\n" + line + "\n");
  EXPECT_EQ(r.exitCode, GetParam().status) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  // The import before the failing line must not have reached the file either.
  EXPECT_EQ(readFile(dst_), before);
  EXPECT_TRUE(tmpEntries().empty());
}

const LineFailure kLineFailures[] = {
    {"MissingWav", "import {wav}.none", "line 2 of standard input: cannot import", 1},
    {"NotAWav", "import {src}", "line 2 of standard input: cannot import", 1},
    {"LongName", "import {wav} --name ABCDEFGHIJKLMNOPQRSTUVWXYZ",
     "line 2 of standard input: names are at most 20 bytes", 2},
    {"MissingSource", "copy-preset {src}.none 0:0", "line 2 of standard input: cannot open", 1},
    {"MissingRecord", "copy-instrument {src} Organ", "line 2 of standard input: no instrument", 1},
    {"TakenNumbers", "copy-preset {src} 0:0\ncopy-preset {src} 0:0",
     "line 3 of standard input: cannot copy preset", 1},
    {"PairWithName", "copy-sample {src} 'Strings L' --pair --name X",
     "line 2 of standard input: --pair names the new pair", 2},
    {"NoRecordGiven", "copy-sample {src}", "line 2 of standard input: ", 2},
    {"WriteBackOption", "copy-sample {src} 'Piano C4' --output x.sf2",
     "line 2 of standard input: unknown option '--output'", 2},
};

INSTANTIATE_TEST_SUITE_P(Table, FailingLine, ::testing::ValuesIn(kLineFailures),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
