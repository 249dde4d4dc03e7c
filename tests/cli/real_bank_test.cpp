// The tool on a real General MIDI bank installed by the setup script (TimGM6mb).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli_fixture.h"
#include "fluid_render.h"

namespace tarvo::test {
namespace {

class RealBank : public CliTest {
 protected:
  // A missing bank is a failure and not a skip. The fatal assertion in SetUp also keeps the test's
  // body from running, so no test goes on to convert or list a file that isn't there.
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_TRUE(fileExists(kRealBank)) << kRealBank << " is missing: run scripts/setup.sh";
  }
};

TEST_F(RealBank, InfoAndListsAgree) {
  const ProcessResult info = runTarvo({"info", kRealBank, "--json"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // The counts reported by info are the reference for the text lists and the JSON lists below.
  // jsonQuery returns text, hence the conversion.
  const int presets = std::stoi(jsonQuery(info.out, "d['presets']"));
  const int instruments = std::stoi(jsonQuery(info.out, "d['instruments']"));
  const int samples = std::stoi(jsonQuery(info.out, "d['samples']"));
  EXPECT_GT(presets, 100);  // a General MIDI bank
  EXPECT_EQ(jsonQuery(info.out, "d['version'].startswith('2.')"), "true");
  // A 16-bit point takes two bytes and a 24-bit point three, so 1000 points give 2000 and 3000,
  // and 3000 * 2 equals 2000 * 3. Multiplying avoids a division, and the test above zero stops an
  // empty bank from satisfying the equation.
  EXPECT_EQ(jsonQuery(info.out,
                      "d['sampleMemory']['bytes16'] > 0 and "
                      "d['sampleMemory']['bytes24'] * 2 == d['sampleMemory']['bytes16'] * 3"),
            "true");

  // Holds only while the text list prints exactly one line for a record, with no heading or total.
  EXPECT_EQ(lineCount(runTarvo({"ls", kRealBank, "presets"}).out),
            static_cast<std::size_t>(presets));
  EXPECT_EQ(lineCount(runTarvo({"ls", kRealBank, "instruments"}).out),
            static_cast<std::size_t>(instruments));
  const ProcessResult ls = runTarvo({"ls", kRealBank, "--json"});
  ASSERT_EQ(ls.exitCode, 0) << ls.err;
  EXPECT_EQ(jsonQuery(ls.out, "[len(d['presets']), len(d['instruments']), len(d['samples'])]"),
            "[" + std::to_string(presets) + ", " + std::to_string(instruments) + ", " +
                std::to_string(samples) + "]");
  // Every layer that plays an instrument is counted once in the instruments' use counts.
  EXPECT_EQ(jsonQuery(ls.out,
                      "sum(i['uses'] for i in d['instruments']) <= "
                      "sum(p['layers'] for p in d['presets'])"),
            "true");
}

TEST_F(RealBank, ShowEveryKindOfRecord) {
  const ProcessResult ls = runTarvo({"ls", kRealBank, "--json"});
  ASSERT_EQ(ls.exitCode, 0);
  const std::string instrument = jsonQuery(ls.out, "d['instruments'][0]['name']");
  const std::string sample = jsonQuery(ls.out, "d['samples'][0]['name']");
  // Joins bank and program number as "0:0", the form in which show takes a preset.
  const std::string preset =
      jsonQuery(ls.out, "'%d:%d' % (d['presets'][0]['bank'], d['presets'][0]['preset'])");
  // The first element spells out its type so that the type of the whole list can be deduced; the
  // other two then need only braces.
  for (const std::vector<std::string> &args : {std::vector<std::string>{"preset", preset},
                                               {"instrument", instrument},
                                               {"sample", sample}}) {
    const ProcessResult text = runTarvo({"show", kRealBank, args[0], args[1]});
    EXPECT_EQ(text.exitCode, 0) << args[0] << " " << args[1] << ": " << text.err;
    // The text must begin with the kind of record and a space; in the JSON the kind is a key of
    // the top-level object.
    EXPECT_EQ(text.out.rfind(args[0] + " ", 0), 0u) << text.out;
    const ProcessResult json = runTarvo({"show", kRealBank, args[0], args[1], "--json"});
    EXPECT_EQ(jsonQuery(json.out, "'" + args[0] + "' in d"), "true");
  }
}

// Every preset of the real bank shows, as text and as JSON that parses back.
TEST_F(RealBank, EveryPresetShows) {
  const ProcessResult ls = runTarvo({"ls", kRealBank, "presets", "--json"});
  ASSERT_EQ(ls.exitCode, 0) << ls.err;
  // The ids contain no spaces, so one string joined by spaces can be split again with the stream
  // operator below.
  const std::string ids =
      jsonQuery(ls.out, "' '.join('%d:%d' % (p['bank'], p['preset']) for p in d['presets'])");
  std::istringstream in(ids);
  // Gathers the JSON of all the presets into one array, so that a single query at the end parses
  // everything. If one output were malformed, the whole array would fail to parse.
  std::string all = "[";
  int count = 0;
  for (std::string id; in >> id; ++count) {
    const ProcessResult text = runTarvo({"show", kRealBank, "preset", id});
    EXPECT_EQ(text.exitCode, 0) << id << ": " << text.err;
    const ProcessResult json = runTarvo({"show", kRealBank, "preset", id, "--json"});
    EXPECT_EQ(json.exitCode, 0) << id << ": " << json.err;
    // The comma goes before each element but the first, giving "[a,b" until the bracket is closed
    // after the loop.
    all += (count == 0 ? "" : ",") + json.out;
  }
  all += "]";
  // The array must hold one element for each id shown, and in each preset the number of zones
  // listed must equal its layer count.
  EXPECT_EQ(jsonQuery(all, "len(d) == " + std::to_string(count) +
                               " and all(len(x['preset']['zones']) == x['preset']['layers'] "
                               "for x in d)"),
            "true");
}

TEST_F(RealBank, SavedCopyListsTheSame) {
  const std::string out = dir_.file("copy.sf2");
  const ProcessResult save = runTarvo({"save", kRealBank, out});
  ASSERT_EQ(save.exitCode, 0) << save.err;
  const ProcessResult a = runTarvo({"ls", kRealBank});
  const ProcessResult b = runTarvo({"ls", out});
  ASSERT_EQ(b.exitCode, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  const ProcessResult info = runTarvo({"info", out, "--json"});
  // Also compares the sample sizes as info reports them, for the original and the saved copy.
  EXPECT_EQ(jsonQuery(runTarvo({"info", kRealBank, "--json"}).out, "d['sampleMemory']"),
            jsonQuery(info.out, "d['sampleMemory']"));
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(RealBank, EditedByTheToolLoadsInFluidSynth) {
  const std::string bank = dir_.file("tim.sf2");
  // 40 dB more attenuation on the first piano (FluidSynth applies 0.4 of it, as EMU players do), a
  // renamed preset, a copy of a preset.
  const ProcessResult edit =
      runProcess(TARVO_TOOL, {"edit", kRealBank, "--script", "-", "--output", bank},
                 "set-gen preset 0:0 --global initialAttenuation 40\n"
                 "rename preset 0:40 \"My Fiddle\"\n"
                 "copy preset 0:73 1:73 \"Flute Copy\"\n");
  ASSERT_EQ(edit.exitCode, 0) << edit.err;
  const int original = middleCPeak(kRealBank, 0);
  const int quieter = middleCPeak(bank, 0);
  // A floor for the reference peak: with at least 301, the limit of a quarter used below is still
  // 75 and not a value lost in rounding.
  ASSERT_GT(original, 300);
  EXPECT_GT(quieter, 0);
  // 0.4 of 40 dB is 16 dB, which divides the peak by about 6.3. The limit of a quarter, about 12
  // dB, leaves some margin, while the check above zero makes sure that the note still sounds.
  EXPECT_LT(quieter, original / 4) << "the added attenuation did not reach the sound";
  const int violin = middleCPeak(bank, 40);
  // This preset was only renamed, so its sound must stay the same within 2 percent plus one: a
  // peak of 1000 may move by 21.
  EXPECT_NEAR(violin, middleCPeak(kRealBank, 40), middleCPeak(kRealBank, 40) / 50 + 1);
  // Exit code 1 is the expected result here, since it reports that the banks differ.
  const ProcessResult diff = runTarvo({"diff", kRealBank, bank, "--headers-only"});
  EXPECT_EQ(diff.exitCode, 1);
  // diff pads both numbers to three digits, so 0:40 appears as 000:040. The renamed preset is
  // matched by its numbers and reported as a changed name, while the copy at 1:73 counts as added.
  EXPECT_NE(diff.out.find("preset 000:040 \"My Fiddle\": name: "), std::string::npos) << diff.out;
  EXPECT_NE(diff.out.find("preset 001:073 \"Flute Copy\": added"), std::string::npos) << diff.out;
}

}  // namespace
}  // namespace tarvo::test
