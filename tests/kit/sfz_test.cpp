// tkBankToSfz: what each generator becomes in SFZ, how the two levels combine, and what is
// reported as lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "sf2_builder.h"
#include "tarvo.h"
#include "tarvo/kit.h"
#include "test_support.h"

namespace tarvo::test {
namespace {

using Opcodes = std::map<std::string, std::string>;

std::string readText(const std::string &path) {
  // A file that cannot be opened gives an empty string, and so no regions.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The opcodes of each <region> line of an SFZ text.
std::vector<Opcodes> regions(const std::string &text) {
  std::vector<Opcodes> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // True only for lines that begin with the tag. Other lines are skipped, so opcodes set under
    // another header would not show up in a region.
    if (line.rfind("<region>", 0) != 0) continue;
    Opcodes ops;
    std::istringstream words(line.substr(8));
    // Sample paths hold spaces: "sample=" takes the text up to the next opcode.
    std::string word, key;
    while (words >> word) {
      const std::size_t eq = word.find('=');
      if (eq == std::string::npos) {
        // A word without "=" continues the last value: "sample=samples/My Kick.wav lokey=60" gives
        // "samples/My Kick.wav". A run of spaces comes back as one.
        ops[key] += " " + word;
        continue;
      }
      key = word.substr(0, eq);
      // An opcode given twice on a line keeps its last value.
      ops[key] = word.substr(eq + 1);
    }
    out.push_back(ops);
  }
  return out;
}

struct SfzResult {
  TKErr code;
  std::string report;
  // Left empty when the conversion fails, as the output is not read then.
  std::vector<Opcodes> regions;
};

class SfzTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv tmp{"TMP", dir.path().c_str()};

  SfzResult convert(Sf2Builder &b) {
    const std::string path = dir.file("bank.sf2");
    b.write(path);
    SFBankHandle bank = nullptr;
    // Not fatal, because the ASSERT macros need a function that returns void.
    EXPECT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
    EXPECT_EQ(sfLoadFile(bank), SF_OK);
    char *report = nullptr;
    // The order of the members matters: a braced list is evaluated left to right, so the
    // conversion has set `report` by the time the next initialiser reads it.
    SfzResult r{tkBankToSfz(bank, dir.path().c_str(), "bank.sfz", &report, nullptr),
                report ? report : "",
                {}};
    tkFree(report);
    sfRelease(bank);
    if (r.code == TK_OK) r.regions = regions(readText(dir.file("bank.sfz")));
    return r;
  }
};

struct GenCase {
  const char *name;
  std::uint16_t oper;
  // In the generator's own unit. Times are powers of two of a second: 1200 gives 2 s, 0 gives 1 s
  // and -1200 gives 0.5 s. Pan, sends and tenths of a dB are divided by 10 or scaled to percent:
  // -250 of 500 is -50.
  std::int16_t amount;
  const char *opcode;
  // Compared as text, so the number format counts too. For the cutoff, 8.176 Hz times
  // 2^(6900/1200) is written "440.011". A sustain 200 cB down is 20 dB, a tenth of full level,
  // hence "10".
  const char *value;
};

// One generator set in an instrument zone, and the opcode it becomes.
const GenCase kGenCases[] = {
    {"Attenuation", 48, 100, "volume", "-4"},  // played at 0.4 of its cB, as FluidSynth plays it
    {"Pan", 17, -250, "pan", "-50"},
    {"ReverbSend", 16, 200, "effect1", "20"},
    {"ChorusSend", 15, 1000, "effect2", "100"},
    {"CoarseTune", 51, -12, "transpose", "-12"},
    {"FineTune", 52, 25, "tune", "22"},  // with the sample's correction of -3
    {"ScaleTuning", 56, 50, "pitch_keytrack", "50"},
    {"RootKey", 58, 48, "pitch_keycenter", "48"},
    {"FilterCutoff", 8, 6900, "cutoff", "440.011"},
    {"FilterQ", 9, 60, "resonance", "6"},
    {"AttackVolEnv", 34, 0, "ampeg_attack", "1"},
    {"DecayVolEnv", 36, 1200, "ampeg_decay", "2"},
    {"SustainVolEnv", 37, 200, "ampeg_sustain", "10"},
    {"ReleaseVolEnv", 38, -1200, "ampeg_release", "0.5"},
    {"ExclusiveClass", 57, 3, "off_by", "3"},
    {"StartOffset", 0, 10, "offset", "10"},
    {"EndOffset", 1, -10, "end", "89"},  // the last point played of 100, ten before the end
    {"LoopMode", 54, 3, "loop_mode", "loop_sustain"},
    {"ModEnvToFilter", 11, 1200, "fileg_depth", "1200"},
    {"VibLfoToPitch", 6, 50, "pitchlfo_depth", "50"},
    {"ModLfoToVolume", 13, 30, "amplfo_depth", "3"},
};

class SfzGenTest : public SfzTest, public ::testing::WithParamInterface<GenCase> {};

TEST_P(SfzGenTest, BecomesItsOpcode) {
  Sf2Builder b;
  std::vector<std::int16_t> points(100, 500);
  // The cases count on these values: 100 points put the last at 99, so an end offset of -10 gives
  // 89, and the correction of -3 turns a fine tune of 25 into 22.
  const int s = b.sample("Tone", points).rate(44100).loop(10, 90).pitch(60, -3);
  // The tested generator goes before the sample id, which closes a zone's generator list in
  // SoundFont 2.
  const int i = b.instrument("Tone").zone().gen(GetParam().oper, GetParam().amount).sampleId(s);
  b.preset("Tone", 0, 0).zone().instrumentId(i);
  const SfzResult r = convert(b);
  ASSERT_EQ(r.code, TK_OK);
  ASSERT_EQ(r.regions.size(), 1u);
  EXPECT_EQ(r.regions[0].at("sample"), "samples/Tone.wav");
  // Fatal, since at() on an absent opcode would throw instead of naming it.
  ASSERT_TRUE(r.regions[0].count(GetParam().opcode)) << GetParam().opcode;
  EXPECT_EQ(r.regions[0].at(GetParam().opcode), GetParam().value);
  // An empty report means that nothing was lost on the way.
  EXPECT_EQ(r.report, "");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("samples/Tone.wav")));
}

INSTANTIATE_TEST_SUITE_P(Gens, SfzGenTest, ::testing::ValuesIn(kGenCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SfzTest, PresetLevelsAddRangesIntersectAndInstrumentOnlyOnesAreIgnoredThere) {
  Sf2Builder b;
  const int s =
      b.sample("Tone", std::vector<std::int16_t>(100, 500)).rate(44100).loop(10, 90).pitch(60);
  // The global zone's attenuation of 50 applies to both zones that follow. Those two zones are
  // what make two regions from one preset zone.
  const int i = b.instrument("Tone")
                    .globalZone()
                    .gen(48, 50)
                    .zone()
                    .keyRange(40, 80)
                    .gen(17, 100)
                    .sampleId(s)
                    .zone()
                    .keyRange(90, 100)
                    .sampleId(s);
  // Its global attenuation of 100 is added to the instrument's 50: 150 cB played at 0.4 is 60 cB,
  // or the 6 dB checked below.
  b.preset("Tone", 0, 0)
      .globalZone()
      .gen(48, 100)
      .zone()
      .keyRange(60, 127)
      .velRange(1, 64)
      .gen(17, 50)
      .gen(58, 30)  // overridingRootKey: an instrument's generator, ignored in a preset
      .instrumentId(i);
  const SfzResult r = convert(b);
  ASSERT_EQ(r.code, TK_OK);
  ASSERT_EQ(r.regions.size(), 2u);
  const Opcodes &a = r.regions[0];
  // Keys 40 to 80 and 60 to 127 have 60 to 80 in common. The instrument sets no velocity range, so
  // the preset's 1 to 64 stands.
  EXPECT_EQ(a.at("lokey"), "60");
  EXPECT_EQ(a.at("hikey"), "80");
  EXPECT_EQ(a.at("lovel"), "1");
  EXPECT_EQ(a.at("hivel"), "64");
  EXPECT_EQ(a.at("volume"), "-6");  // 50 + 100 cB
  EXPECT_EQ(a.at("pan"), "30");     // 100 + 50
  EXPECT_EQ(a.at("pitch_keycenter"), "60");
  // Keys 90 to 100 lie wholly within the preset's 60 to 127 and come through unchanged.
  EXPECT_EQ(r.regions[1].at("lokey"), "90");
  EXPECT_EQ(r.regions[1].at("hikey"), "100");
}

TEST_F(SfzTest, ReportsWhatSfzCannotCarryPerPreset) {
  Sf2Builder b;
  const int s = b.sample("Tone", std::vector<std::int16_t>(100, 500)).rate(44100).pitch(60);
  const int rom = b.romSample("Rom", 0, 1000);
  // Two losses in one zone, generator 40 and a modulator, to show that a preset's losses share one
  // line. "Fine" below sets only what SFZ can hold.
  const int lossy =
      b.instrument("Lossy").zone().gen(40, 100).mod({0x0502, 48, 960, 0, 0}).sampleId(s);
  const int fine = b.instrument("Fine").zone().gen(48, 10).sampleId(s);
  const int romInstr = b.instrument("Rom").zone().sampleId(rom);
  b.preset("Lossy", 0, 1).zone().instrumentId(lossy);
  b.preset("Fine", 0, 2).zone().instrumentId(fine);
  b.preset("Rom", 0, 3).zone().instrumentId(romInstr);
  const SfzResult r = convert(b);
  ASSERT_EQ(r.code, TK_OK);
  // The line break in the expected text makes sure that nothing else is listed after the
  // modulators.
  EXPECT_NE(
      r.report.find("preset 000:001 \"Lossy\": not carried: keynumToVolEnvDecay, modulators\n"),
      std::string::npos)
      << r.report;
  EXPECT_NE(r.report.find("preset 000:003 \"Rom\": not carried: ROM samples\n"), std::string::npos)
      << r.report;
  // A preset that loses nothing is not mentioned at all.
  EXPECT_EQ(r.report.find("\"Fine\""), std::string::npos) << r.report;
  // The ROM sample has no data to write: its region is left out.
  EXPECT_EQ(r.regions.size(), 2u);
}

TEST_F(SfzTest, OneFilePerPresetWithUniqueSafeNames) {
  Sf2Builder b;
  const int s = b.sample("Kick/Snare", std::vector<std::int16_t>(100, 500)).rate(44100).pitch(60);
  const int i = b.instrument("Drums").zone().sampleId(s);
  b.preset("A/B: C", 0, 1).zone().instrumentId(i);
  b.preset("Other", 128, 0).zone().instrumentId(i);
  const std::string path = dir.file("bank.sf2");
  b.write(path);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  // A folder of its own, because bank.sf2 lies in `dir` and would appear in the listing.
  const std::string out = dir.file("sfz");
  std::filesystem::create_directory(out);
  // With a null file name each preset gets its own file, named by bank, program and name.
  ASSERT_EQ(tkBankToSfz(bank, out.c_str(), nullptr, nullptr, nullptr), TK_OK);
  sfRelease(bank);
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(out))
    names.push_back(e.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"000-001 A_B_ C.sfz", "128-000 Other.sfz", "samples"}));
  // The slash in the sample's name is replaced, or it would be taken for a folder. Both presets
  // play this one sample, from a single samples folder beside their files.
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "/samples/Kick_Snare.wav"));
  EXPECT_EQ(regions(readText(out + "/128-000 Other.sfz")).at(0).at("sample"),
            "samples/Kick_Snare.wav");
  EXPECT_EQ(tkBankToSfz(nullptr, out.c_str(), nullptr, nullptr, nullptr), TK_ERR_ARGUMENT);
}

}  // namespace
}  // namespace tarvo::test
