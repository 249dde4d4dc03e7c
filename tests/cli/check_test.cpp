// tarvo check: a table of small flawed banks, each named by its warning, and files that do not
// load said in words.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

// Gives n equal points. The cases are about lengths, loops, links and names, so the sound itself
// does not matter.
std::vector<std::int16_t> wave(std::size_t n) { return std::vector<std::int16_t>(n, 1000); }

// The last line of a text that ends with a newline, without it.
std::string lastLine(const std::string &text) {
  // Cuts the closing newline first, because rfind would otherwise stop at it and give an empty
  // last line. "a\nb\n" becomes "a\nb", and then "b" is returned.
  const std::string body = text.empty() ? text : text.substr(0, text.size() - 1);
  const std::size_t nl = body.rfind('\n');
  // A text of one line has no newline left in it, so the whole body is the answer.
  return nl == std::string::npos ? body : body.substr(nl + 1);
}

// What a case changes in the clean bank: INFO and extra samples before the instrument, then
// the instrument's and the preset's zones.
struct Shape {
  // False leaves the isng chunk out of INFO, which check reports as a finding of its own.
  bool isng = true;
  // Samples added here are numbered from 1 in the order they are added. The link numbers in the
  // table and the indexes in `played` count the same way.
  std::function<void(Sf2Builder &)> samples = [](Sf2Builder &) {};  // after "Wave" (index 0)
  // Each index gets a split of its own, in this order. An index without a sample is written as it
  // stands, which the bank with a missing sample relies on.
  std::vector<int> played = {0};  // the samples the instrument "Lead" plays
  // With 1 a split plays its sample looped, so a loop that is too short counts as a flaw; with 0
  // the same loop passes.
  std::uint16_t loopMode = 1;     // sampleModes of its splits
  // Pairs of generator operator and amount: splitGens go into every split of "Lead", layerGens
  // into the single layer of its preset.
  std::vector<std::pair<std::uint16_t, std::int16_t>> splitGens, layerGens;
  // Runs last, when the bank is otherwise complete, so it can add further presets and instruments
  // or take a finished record chunk and replace it.
  std::function<void(Sf2Builder &)> more = [](Sf2Builder &) {};  // after the preset
};

// A bank without flaws in its plain shape: preset "Lead" plays instrument "Lead", whose splits
// play the looped sample "Wave" (200 points, loop 20-180).
Sf2Builder bankOf(const Shape &shape) {
  Sf2Builder b;
  // The length 8 is given so that the string keeps its closing zero byte; built from the literal
  // alone it would stop after the 7 letters.
  if (shape.isng) b.infoChunk("isng", textBytes(std::string("EMU8000\0", 8)));
  // The loop is 160 points long and lies inside the 200 points, so it causes neither the finding
  // for loops under 32 points nor the one for loops outside the sample.
  b.sample("Wave", wave(200)).loop(20, 180);
  shape.samples(b);
  auto lead = b.instrument("Lead");
  for (int s : shape.played) {
    lead.zone().gen(54, static_cast<std::int16_t>(shape.loopMode));
    for (const auto &[oper, amount] : shape.splitGens) lead.gen(oper, amount);
    // The sample has to come last in its zone: SoundFont 2 ignores generators that follow
    // sampleID, so splitGens placed after it would have no effect.
    lead.sampleId(s);
  }
  auto preset = b.preset("Lead", 0, 0);
  preset.zone();
  for (const auto &[oper, amount] : shape.layerGens) preset.gen(oper, amount);
  // Like sampleID in a split, the instrument ends its layer, so layerGens must be written before
  // it. Index 0 is "Lead", the first instrument made.
  preset.instrumentId(0);
  shape.more(b);
  return b;
}

struct CheckCase {
  const char *name;
  Shape shape;
  // The exact lines in the order they are printed, each with its newline. An empty string marks a
  // clean bank, from which the test derives the --strict status and the JSON values.
  const char *warnings;  // what check prints  // A failing row prints its name, not its bytes.
  friend void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }
};

class Check : public CliTest, public ::testing::WithParamInterface<CheckCase> {};

// Checks one bank in three runs: plain, with --strict and with --json. All three expectations come
// from the row's warning text, so a new row needs no counts of its own.
TEST_P(Check, NamesEachFlaw) {
  const std::string path = dir_.file("bank.sf2");
  bankOf(GetParam().shape).write(path);
  const ProcessResult r = runTarvo({"check", path});
  const bool clean = std::string(GetParam().warnings).empty();
  // Warnings alone leave the status 0; --strict makes them count.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Findings belong on standard output; standard error stays empty even for a flawed bank.
  EXPECT_EQ(r.err, "");
  const std::size_t warnings = lineCount(GetParam().warnings);
  // The beginning must equal the row's warnings, and the line count below leaves room for just one
  // more line. Together they catch an extra finding as well as a missing or reordered one.
  EXPECT_EQ(r.out.substr(0, std::string(GetParam().warnings).size()), GetParam().warnings);
  // The last line is the summary.
  EXPECT_EQ(lineCount(r.out), warnings + 1) << r.out;
  // rfind from position 0 that returns 0 means "starts with". The rest of the summary, the counts
  // by kind, is compared in full by CheckFilter.
  EXPECT_EQ(
      lastLine(r.out).rfind(
          "0 errors, " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings"), 0),
      0u)
      << r.out;
  EXPECT_EQ(runTarvo({"check", path, "--strict"}).exitCode, clean ? 0 : 1);
  const ProcessResult json = runTarvo({"check", path, "--json"});
  // The query runs over the parsed document, named d. A row with one warning expects "[false, 1]",
  // a clean one "[true, 0]".
  EXPECT_EQ(jsonQuery(json.out, "[d['clean'], len(d['warnings'])]"),
            std::string("[") + (clean ? "true" : "false") + ", " +
                std::to_string(lineCount(GetParam().warnings)) + "]");
}

// Changes the samples and which of them are played; everything else stays as in the clean bank.
// Leaving an added sample out of `played` brings in the unused-sample finding as well.
Shape withSamples(std::function<void(Sf2Builder &)> samples, std::vector<int> played) {
  Shape s;
  s.samples = std::move(samples);
  s.played = std::move(played);
  return s;
}

// Each row should bring out its own flaw and no other, since the output is compared whole. That is
// why added samples are also listed as played unless being unused is the point.
const CheckCase kCheckCases[] = {
    {"Clean", Shape{}, ""},
    {"LinkNotMutual",
     withSamples(
         [](Sf2Builder &b) {
           // Pad L is sample 1, Pad R 2 and Pad L2 3. Sample 1 links to 2, but 2 links to 3 and 3
           // back to 2, so the pair 2 and 3 is sound and only Pad L is named.
           b.sample("Pad L", wave(100)).type(4).link(2);
           b.sample("Pad R", wave(100)).type(2).link(3);
           b.sample("Pad L2", wave(100)).type(4).link(2);
         },
         {0, 1, 2, 3}),
     "sample \"Pad L\": sample link: links to \"Pad R\", which links to \"Pad L2\"\n"},
    {"LinkToMono",
     withSamples([](Sf2Builder &b) { b.sample("Pad L", wave(100)).type(4).link(0); }, {0, 1}),
     "sample \"Pad L\": sample link: links to \"Wave\", a mono sample\n"},
    {"LinkToNoSample",
     withSamples([](Sf2Builder &b) { b.sample("Pad R", wave(100)).type(2).link(99); }, {0, 1}),
     "sample \"Pad R\": sample link: a right sample without a partner (link 99)\n"},
    {"LoopOutside",
     withSamples([](Sf2Builder &b) { b.sample("Long", wave(100)).loop(50, 120); }, {0, 1}),
     "sample \"Long\": loop: 50-120 lies outside the sample (0-100)\n"},
    {"ShortLoopPlayedLooped",
     withSamples([](Sf2Builder &b) { b.sample("Short", wave(100)).loop(10, 30); }, {0, 1}),
     "sample \"Short\": loop: 20 points long, shorter than 32 points\n"},
    {"ShortLoopNotPlayedLooped",
     [] {
       // The same 20-point loop as in the row above, so the loop mode alone decides whether it is
       // reported.
       Shape s =
           withSamples([](Sf2Builder &b) { b.sample("Short", wave(100)).loop(10, 30); }, {0, 1});
       s.loopMode = 0;
       return s;
     }(),
     ""},
    {"PresetOnlyGenerator",
     [] {
       Shape s;
       s.layerGens = {{57, 1}};
       return s;
     }(),
     "preset 000:000 \"Lead\" layer 1: exclusiveClass: allowed only in instrument zones; "
     "players ignore it in a preset\n"},
    {"NotAGenerator",
     [] {
       Shape s;
       s.splitGens = {{14, 5}};
       return s;
     }(),
     "instrument \"Lead\" split 1: unused1: operator 14 is not a SoundFont 2 generator\n"},
    {"StoredAmountOutsideItsRange",
     [] {
       Shape s;
       s.splitGens = {{17, 1500}};
       return s;
     }(),
     "instrument \"Lead\" split 1: pan: 1500 (150.0%) lies outside the range SoundFont 2.04 "
     "allows (-500 to 500)\n"},
    {"PresetAmountOutsideItsRange",
     [] {
       Shape s;
       // Timecents are 1200 to a doubling, so 21000 is 2 to the power 17.5, about 185400, which
       // the message prints as x1.854e+05.
       s.layerGens = {{38, 21000}};
       return s;
     }(),
     "preset 000:000 \"Lead\" layer 1: releaseVolEnv: 21000 timecents (x1.854e+05) lies outside "
     "the range SoundFont 2.04 allows (-20000 to 20000)\n"},
    {"UnusedSample", withSamples([](Sf2Builder &b) { b.sample("Spare", wave(100)); }, {0}),
     "sample \"Spare\": no instrument plays it\n"},
    {"UnusedInstrument",
     [] {
       Shape s;
       // The extra instrument plays "Wave", which is already in use, so the instrument is the only
       // thing reported.
       s.more = [](Sf2Builder &b) { b.instrument("Extra").zone().sampleId(0); };
       return s;
     }(),
     "instrument \"Extra\": no preset plays it\n"},
    {"MissingIsng",
     [] {
       Shape s;
       s.isng = false;
       return s;
     }(),
     "INFO: isng: missing: SoundFont 2 asks for the sound engine; players assume EMU8000\n"},
    {"RepeatedSampleName", withSamples([](Sf2Builder &b) { b.sample("Wave", wave(100)); }, {0, 1}),
     "sample \"Wave\": name: 2 samples have this name (#1, #2); choose one as \"#N\" or "
     "\"NAME#K\"\n"},
    {"RepeatedInstrumentName",
     [] {
       Shape s;
       // The preset refers to instrument 0, the first "Lead", so this second one is both unused
       // and a repeated name. The row therefore expects two findings, the unused one first.
       s.more = [](Sf2Builder &b) { b.instrument("Lead").zone().sampleId(0); };
       return s;
     }(),
     "instrument \"Lead\": no preset plays it\n"
     "instrument \"Lead\": name: 2 instruments have this name (#1, #2); choose one as \"#N\" or "
     "\"NAME#K\"\n"},
    // A record chunk the load skips for its size, which nothing needed: named at once.
    {"SkippedModulatorChunk",
     [] {
       Shape s;
       s.more = [](Sf2Builder &b) {
         // A bank without modulators holds just the 10-byte terminal record here; one byte more
         // makes the 11 that the message gives.
         Bytes pmod = b.chunkData("pmod");
         pmod.push_back(0);
         b.replaceChunk("pmod", pmod);
       };
       return s;
     }(),
     "pmod chunk: holds 11 bytes, not a whole number of 10-byte records; it was skipped\n"},
    {"RepeatedPresetName",
     [] {
       Shape s;
       // The second preset has another program number, so the two clash by name alone. The finding
       // is reported at the first of them, 000:000.
       s.more = [](Sf2Builder &b) { b.preset("Lead", 0, 1).zone().instrumentId(0); };
       return s;
     }(),
     "preset 000:000 \"Lead\": name: 2 presets have this name (#1, #2); choose one as \"#N\" or "
     "\"NAME#K\"\n"},
};

// The row's name becomes part of the test's name, so it must be unique in its table and made of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, Check, ::testing::ValuesIn(kCheckCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A bank with findings of three kinds: a short loop played looped, a sample no instrument
// plays, no isng.
Sf2Builder threeKinds() {
  // "Short" is sample 1 and is played looped with a loop of 30 - 10 = 20 points; "Spare" is sample
  // 2 and is missing from the played list. The filter rows count on exactly one finding of each
  // kind.
  Shape s = withSamples(
      [](Sf2Builder &b) {
        b.sample("Short", wave(100)).loop(10, 30);
        b.sample("Spare", wave(100));
      },
      {0, 1});
  s.isng = false;
  return bankOf(s);
}

struct FilterCase {
  const char *name;
  std::vector<std::string> options;
  // The whole last line, not just its start. Findings shown and left out add up to 3 in each row,
  // and with none shown the list of kinds disappears.
  const char *summary;
  std::size_t lines;  // findings printed
};

class CheckFilter : public CliTest, public ::testing::WithParamInterface<FilterCase> {};

// Runs the same filter for text and for JSON, so that both forms agree on what is shown and
// counted.
TEST_P(CheckFilter, SummarisesWhatItShowsByKind) {
  const std::string path = dir_.file("bank.sf2");
  threeKinds().write(path);
  std::vector<std::string> args = {"check", path};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastLine(r.out), GetParam().summary);
  EXPECT_EQ(lineCount(r.out), GetParam().lines + 1) << r.out;
  args.push_back("--json");
  // parse throws on anything that is not JSON, which fails the test, so this also proves that no
  // plain text is mixed into the document.
  const nlohmann::json doc = nlohmann::json::parse(runTarvo(args).out);
  EXPECT_EQ(doc["warnings"].size(), GetParam().lines);
  EXPECT_EQ(doc["summary"]["warnings"], GetParam().lines);
  EXPECT_EQ(doc["summary"]["errors"], 0);
  EXPECT_EQ(doc["summary"]["loads"], true);
  // The counts by kind must add up to the findings shown; a filtered finding that was still
  // counted under its kind would break the sum.
  std::size_t byKind = 0;
  for (const auto &[kind, n] : doc["summary"]["kinds"].items()) byKind += n.get<std::size_t>();
  EXPECT_EQ(byKind, GetParam().lines);
  for (const auto &w : doc["warnings"]) EXPECT_EQ(w["severity"], "warning");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckFilter,
    ::testing::Values(
        FilterCase{"All", {}, "0 errors, 3 warnings: 1 loop, 1 unused, 1 info", 3},
        FilterCase{"OnlyLoops",
                   {"--only", "loop"},
                   "0 errors, 1 warning: 1 loop; 2 left out by --only/--ignore",
                   1},
        FilterCase{"OnlyTwoKinds",
                   {"--only", "loop", "--only", "info"},
                   "0 errors, 2 warnings: 1 loop, 1 info; 1 left out by --only/--ignore",
                   2},
        FilterCase{"IgnoreUnused",
                   {"--ignore", "unused"},
                   "0 errors, 2 warnings: 1 loop, 1 info; 1 left out by --only/--ignore",
                   2},
        FilterCase{"IgnoreEverything",
                   {"--ignore", "loop", "--ignore", "unused", "--ignore", "info"},
                   "0 errors, 0 warnings; 3 left out by --only/--ignore",
                   0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliTest, CheckStrictCountsWarnings) {
  const std::string path = dir_.file("bank.sf2");
  threeKinds().write(path);
  EXPECT_EQ(runTarvo({"check", path}).exitCode, 0);
  // All three findings are warnings, and with --strict they are enough to turn the status from 0
  // to 1.
  EXPECT_EQ(runTarvo({"check", path, "--strict"}).exitCode, 1);
  // Left out by a filter, a warning does not count.
  EXPECT_EQ(runTarvo({"check", path, "--strict", "--only", "name"}).exitCode, 0);
}

struct TroubleCase {
  const char *name;
  std::vector<std::string> args;  // BANK: a bank with findings, MISSING: no such file
  const char *message;
};

class CheckTrouble : public CliTest, public ::testing::WithParamInterface<TroubleCase> {};

// Status 2 means the check could not be made, as distinct from 1 for a bank that does not load or
// has warnings under --strict. Standard output stays empty, with --json too.
TEST_P(CheckTrouble, CouldNotLookIsTwo) {
  const std::string bank = dir_.file("bank.sf2");
  threeKinds().write(bank);
  std::vector<std::string> args;
  for (const std::string &a : GetParam().args) {
    // A placeholder is replaced only where it is the whole argument; everything else is passed on
    // unchanged.
    args.push_back(a == "BANK" ? bank : a == "MISSING" ? dir_.file("missing.sf2") : a);
  }
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckTrouble,
    ::testing::Values(
        TroubleCase{"NoSuchFile", {"check", "MISSING"}, "SF_ERR_OPEN"},
        TroubleCase{"NoSuchFileJson", {"check", "MISSING", "--json"}, "SF_ERR_OPEN"},
        TroubleCase{"UnknownKind",
                    {"check", "BANK", "--only", "loops"},
                    "--only takes a kind of finding (file, link, loop, generator, range, unused, "
                    "info, name), not 'loops'"},
        TroubleCase{"OnlyAndIgnore",
                    {"check", "BANK", "--only", "loop", "--ignore", "info"},
                    "--only and --ignore contradict each other"}),
    [](const auto &info) { return std::string(info.param.name); });

struct UnloadableCase {
  const char *name;
  // A function, so the bytes are built when the row's test runs and not while the table is being
  // set up.
  std::function<Bytes()> file;
  const char *found;   // the line check prints for it
  const char *reason;  // the words the error line gives beyond the code  // A failing row prints
                       // its name, not its bytes.
  friend void PrintTo(const UnloadableCase &c, std::ostream *os) { *os << c.name; }
};

// A JSON string literal for plain text (no control characters), as Python's json.dumps writes it.
std::string quoted(const std::string &text) {
  // Quotes and backslashes get a backslash in front, so sample "Far" becomes sample \"Far\". Other
  // characters are copied, which is why control characters are not allowed in the text.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class Unloadable : public CliTest, public ::testing::WithParamInterface<UnloadableCase> {};

TEST_P(Unloadable, SaysWhy) {
  const std::string path = dir_.file("bad.sf2");
  writeFile(path, GetParam().file());
  const ProcessResult r = runTarvo({"check", path});
  EXPECT_EQ(r.exitCode, 1);
  // Compares the complete output: the finding, then a summary in which the failed load is one
  // error of kind file and no warning is counted.
  EXPECT_EQ(r.out, std::string(GetParam().found) +
                       "\nthe bank does not load; 1 error, 0 warnings: 1 file\n");
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
  // Every command that reads the bank gives the same words.
  const ProcessResult info = runTarvo({"info", path});
  EXPECT_NE(info.err.find(GetParam().reason), std::string::npos) << info.err;
  // --json says so in its document, with the same exit code and line on standard error.
  const ProcessResult json = runTarvo({"check", path, "--json"});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.err, r.err);
  // Record and text joined by ": " must give the line that the plain run printed, and the field is
  // null. Python's tuple comes back as a JSON array, hence the inner brackets in the expected
  // value.
  EXPECT_EQ(jsonQuery(json.out,
                      "[d['file'], d['clean'], d['loads'],"
                      " [(w['record'] + ': ' + w['text'], w['field']) for w in d['warnings']]]"),
            "[" + quoted(path) + ", false, false, [[" + quoted(GetParam().found) + ", null]]]");
  EXPECT_EQ("tarvo: " + jsonQuery(json.out, "d['error']['text']") + "\n", r.err);
  // Builds "NUMBER NAME" from the document and looks for it in the error line, so the code in JSON
  // cannot drift from the one printed.
  const std::string code =
      jsonQuery(json.out, "'%d %s' % (d['error']['code'], d['error']['name'])");
  EXPECT_NE(r.err.find(": error " + code + ": "), std::string::npos) << code << "\n" << r.err;
}

const UnloadableCase kUnloadableCases[] = {
    {"SamplePastTheData",
     [] {
       Shape s;
       Sf2Builder b = bankOf(s);
       // Only the end, 5000, is out of bounds. The 302 points in the message fit 200 for "Wave"
       // and 10 for "Far", with 46 zero points after each as SoundFont 2 asks, so a change to
       // either length changes the expected text.
       b.sample("Far", wave(10)).positions(300, 5000, 310, 400);
       return b.build();
     },
     "sample \"Far\": ends at point 5000, past the sample data (302 points)",
     "Sample \"Far\" ends at point 5000, past the sample data"},
    {"SplitOnAMissingSample",
     [] {
       Shape s;
       // Split 1 plays the existing sample 0 and split 2 asks for sample 7, so the message must
       // name split 2.
       s.played = {0, 7};
       return bankOf(s).build();
     },
     "instrument \"Lead\" split 2: plays sample 7, which does not exist (the bank has 1)",
     "Instrument \"Lead\" split 2 plays sample 7, which does not exist"},
    {"LayerOnAMissingInstrument",
     [] {
       Shape s;
       s.more = [](Sf2Builder &b) { b.preset("Ghost", 0, 1).zone().instrumentId(4); };
       return bankOf(s).build();
     },
     "preset 000:001 \"Ghost\" layer 1: plays instrument 4, which does not exist (the bank has 1)",
     "does not exist"},
    {"OtherRiffKind",
     [] {
       Sf2Builder b = bankOf(Shape{});
       // Everything but the form type is still a valid bank, so the refusal can come from nothing
       // else.
       b.formType("WAVE");
       return b.build();
     },
     "file: a RIFF file of another kind (form type 'WAVE'), not a SoundFont bank",
     "A RIFF file of another kind (form type 'WAVE')"},
    // A corrupted record chunk is located: the chunk and the record.
    {"GeneratorIndicesGoDown",
     [] {
       Sf2Builder b = bankOf(Shape{});
       Bytes pbag = b.chunkData("pbag");
       // A bag record is 4 bytes with the generator index in its first two, so offset 0 is the
       // layer and offset 4 the terminal record. The indexes now read 1, then 0, and the fall is
       // reported at record 1.
       patchU16(pbag, 0, 1);  // the layer's generators start after the terminal bag's
       patchU16(pbag, 4, 0);
       return b.replaceChunk("pbag", pbag).build();
     },
     "preset 000:000 \"Lead\" layer 1: pbag generator indices not monotonic at record 1 (0 "
     "after 1)",
     "Preset 000:000 \"Lead\" layer 1 pbag generator indices not monotonic at record 1"},
    {"BagChunkNotWhole",
     [] {
       Sf2Builder b = bankOf(Shape{});
       Bytes pbag = b.chunkData("pbag");
       // One layer and the terminal record make 8 bytes; two more give 10, which 4 does not
       // divide. Unlike the pmod chunk in the table of warnings, this one is needed, so skipping
       // it stops the load.
       pbag.insert(pbag.end(), {0, 0});
       return b.replaceChunk("pbag", pbag).build();
     },
     "pbag chunk: holds 10 bytes, not a whole number of 4-byte records; it was skipped, and the "
     "bank needs its records",
     "Pbag chunk holds 10 bytes, not a whole number of 4-byte records"},
    {"CutShort",
     [] {
       Bytes all = bankOf(Shape{}).build();
       // The header at the front survives the cut and still counts the full 916 bytes, while half,
       // 458, remain. Both numbers follow the size of the plain bank, so a change to bankOf's
       // defaults changes them too.
       all.resize(all.size() / 2);
       return all;
     },
     "file: cut short: its RIFF header counts 916 bytes, the file holds 458",
     "Cut short: its RIFF header counts 916 bytes"},
};

INSTANTIATE_TEST_SUITE_P(Table, Unloadable, ::testing::ValuesIn(kUnloadableCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
