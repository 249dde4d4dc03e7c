// tarvo unpack and tarvo pack: a bank as a tree of files and back. The packed bank is compared
// with the same bank saved by 'tarvo save' (through 'tarvo diff' and byte for byte) and
// rendered by FluidSynth, an independent synthesizer, against the original file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli_fixture.h"
#include "fluid_render.h"
#include "tarvo.h"
#include "wav_builder.h"

using namespace tarvo::test;
namespace fs = std::filesystem;

namespace {

// FluidR3_GM at the path Linux packages install it to. The bank need not be there: the row that
// uses it is skipped when the file is missing.
constexpr const char *kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Reads in binary mode, so the bytes are not translated. A file that cannot be opened gives an
// empty string and no error, so a test should know that the tool succeeded before it compares two
// results.
std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates first, so a shorter text leaves no tail of the old one. The stream closes on return,
// which puts the whole file on disk before the next run of the tool reads it.
void writeAll(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every file of a tree with its bytes, by path relative to the tree.
std::map<std::string, std::string> treeFiles(const std::string &root) {
  // A map is sorted by path, so two trees compare equal whatever order the directories are walked
  // in. Directories themselves are left out: a tree with only empty directories gives an empty
  // map.
  std::map<std::string, std::string> files;
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = readAll(e.path());
  }
  return files;
}

// Renders two notes (0.3 s held, 0.2 s release each) of every preset of the font, in the
// font's own order, or only of `only` (bank, program); reverb and chorus off.
std::vector<float> renderPresets(FluidRenderer &fluid, int font,
                                 std::optional<std::pair<int, int>> only = std::nullopt) {
  std::vector<float> out;
  if (font < 0) return out;
  const std::vector<std::pair<int, int>> presets =
      only ? std::vector<std::pair<int, int>>{*only} : fluid.presets(font);
  for (auto [bank, program] : presets) {
    fluid.select(font, bank, program);
    for (int key : {48, 72}) {
      fluid.noteOn(key, 100);
      fluid.render(4410 * 3, &out);
      fluid.noteOff(key);
      fluid.render(4410 * 2, &out);
    }
    fluid.reset();
  }
  return out;
}

// The same for a bank file, in a renderer of its own.
std::vector<float> renderAll(const std::string &bankPath,
                             std::optional<std::pair<int, int>> only = std::nullopt) {
  FluidRenderer fluid;
  return renderPresets(fluid, fluid.load(bankPath), only);
}

// Adds the two steps the round-trip tests share. diffWithSaved leaves its reference bank in dir_
// as saved.sf2, and tests that compare bytes read it from there, so they must call diffWithSaved
// first.
class TreeTest : public CliTest {
 protected:
  // Unpacks `bank` to `dir` and packs it again to `out`; both must succeed.
  void roundTrip(const std::string &bank, const std::string &dir, const std::string &out,
                 std::vector<std::string> unpackOptions = {}) {
    // Options follow the two paths and go to unpack alone; pack gets only the tree and the output,
    // and has to work out from the tree how the samples are stored. The function returns void
    // because the ASSERT macros need that.
    std::vector<std::string> args = {"unpack", bank, dir};
    args.insert(args.end(), unpackOptions.begin(), unpackOptions.end());
    const ProcessResult u = runTarvo(args);
    ASSERT_EQ(u.exitCode, 0) << u.err;
    const ProcessResult p = runTarvo({"pack", dir, out});
    ASSERT_EQ(p.exitCode, 0) << p.err;
  }

  // 'tarvo diff' of the bank saved by 'tarvo save' and the packed bank.
  std::string diffWithSaved(const std::string &bank, const std::string &packed) {
    const std::string saved = dir_.file("saved.sf2");
    // Removes any earlier result, so the file compared below comes from this call.
    fs::remove(saved);
    const ProcessResult s = runTarvo({"save", bank, saved});
    EXPECT_EQ(s.exitCode, 0) << s.err;
    const ProcessResult d = runTarvo({"diff", saved, packed});
    // Exit code 1 is accepted along with 0, because some callers expect differences and judge the
    // text. EXPECT is used here rather than ASSERT, which cannot stand in a function that returns
    // a value.
    EXPECT_LE(d.exitCode, 1) << d.err;
    return d.out;
  }
};

// A bank of 24-bit samples: a stereo pair and a mono sample with a loop.
Sf2Builder deepBank() {
  // SoundFont 2.04 is the version that brought 24-bit samples, hence version(2, 4).
  Sf2Builder b;
  b.version(2, 4).name("Deep");
  std::vector<std::int32_t> wave(3000), other(3000);
  for (int i = 0; i < 3000; ++i) {
    // The values stay inside the 24-bit range of -8388608 to 8388607: this wave runs between
    // -8000000 and 7999999. Point 1 is 7919 - 8000000 = -7992081, which is no multiple of 256, so
    // a sample cut to 16 bits would lose something the comparison can see. The largest product,
    // 2999 * 104729 = 314082271, still fits an int.
    wave[static_cast<std::size_t>(i)] = ((i * 7919) % 16000000) - 8000000;
    other[static_cast<std::size_t>(i)] = ((i * 104729) % 12000000) - 6000000;
  }
  const int mono = b.sample24("Deep Mono", wave).rate(48000).loop(100, 2900).pitch(57, 12);
  const int l = b.sample24("Deep L", other).rate(44100).pitch(60);
  const int r = b.sample24("Deep R", wave).rate(44100).pitch(60);
  b.stereoPair(l, r);
  // The global zone has to come first, since its generators are defaults for the zones after it.
  // Within a zone SoundFont 2 wants the key range first and the sample last, and the calls keep
  // that order. The last two zones cover the same keys, one for each half of the stereo pair.
  const int i1 = b.instrument("Deep Keys")
                     .globalZone()
                     .gen(34, -2000)
                     .gen(54, 1)
                     .zone()
                     .keyRange(0, 64)
                     .gen(8, 4000)
                     .mod({0x0502, 48, 960, 0, 0})
                     .mod({0x0081, 6, 50, 0, 0})
                     .sampleId(mono)
                     .zone()
                     .keyRange(65, 127)
                     .gen(17, -500)
                     .sampleId(l)
                     .zone()
                     .keyRange(65, 127)
                     .gen(17, 500)
                     .sampleId(r);
  b.preset("Deep Keys", 0, 0).zone().velRange(1, 120).gen(48, 30).instrumentId(i1);
  // Shares its instrument with the preset above, so the bank has two presets but one instrument.
  // TwoUnpacksGiveTheSameBytes counts on that.
  b.preset("Deep Drums", 128, 0).globalZone().gen(52, 20).zone().instrumentId(i1);
  return b;
}

// A bank with ROM samples and chunks SoundFont 2 does not define, in every list.
Sf2Builder romBank() {
  Sf2Builder b;
  b.version(2, 1).name("ROM Bank");
  // The explicit length keeps the terminating zero, which a string made from the bare literal
  // would drop. Some of these chunks have an odd size (5 and 3 bytes), the case in which RIFF adds
  // a pad byte that the chunk's size does not count.
  b.infoChunk("irom", textBytes(std::string("1MGM\0", 5)));
  b.infoChunk("iver", {1, 0, 2, 0});
  b.infoChunk("ICMT", textBytes(std::string("kept\0", 5)));
  b.infoChunk("xtra", {1, 2, 3});
  b.sdtaChunk("note", {9, 8, 7, 6});
  b.pdtaChunk("ppos", {0xFF, 0x00});
  b.riffChunk("DISP", {1, 0, 0, 0, 'h', 'i'});
  // A ROM sample is given by positions alone and brings no points with it, while the sample below
  // does. The first instrument uses both kinds, so the two must keep their places in one list.
  const int rom = b.romSample("Rom Piano", 1000, 9000).loop(5000, 8000);
  const int rom2 = b.romSample("Rom Bass", 20000, 26000);
  std::vector<std::int16_t> ramp(400);
  for (int i = 0; i < 400; ++i)
    ramp[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 50 - 10000);
  const int ram = b.sample("Ram Tone", ramp).rate(22050).loop(20, 380).pitch(69, -3);
  const int i1 =
      b.instrument("Rom Piano").zone().sampleId(rom).zone().keyRange(80, 127).sampleId(ram);
  const int i2 = b.instrument("Rom Bass").zone().gen(51, -12).sampleId(rom2);
  // No preset uses this instrument. A round trip must keep it all the same: unpack and pack carry
  // the whole bank, and only prune and split drop what is not played.
  b.instrument("Unused").zone().sampleId(ram);
  b.preset("Rom Piano", 0, 0).zone().instrumentId(i1);
  b.preset("Rom Bass", 0, 33).zone().instrumentId(i2);
  return b;
}

// Names and INFO texts that are not UTF-8 (Latin-1 bytes), a name of 20 bytes, control
// characters, and a sample of no points.
Sf2Builder oddBank() {
  Sf2Builder b;
  // A hex escape swallows any hex digits that follow it, so each one here is followed by a
  // character that is not one (a space, 'v', 'm' or a backslash). Keep to that when changing these
  // texts.
  b.version(2, 1).name("Caf\xe9 Bank");
  // The count of 12 takes in the zero written in the literal and the one the compiler adds: 10
  // bytes of text and 2 zeros. In the next line the text is 11 bytes long and the count ends at
  // the written zero. Both chunks have an even size.
  b.infoChunk("ICOP", textBytes(std::string("\xa9 Someone.\0", 12)));
  b.infoChunk("ICMT", textBytes(std::string("tab\there!!\x01\0", 12)));
  const int s1 = b.sample("Caf\xe9 Piano", std::vector<std::int16_t>(80, 1234)).loop(4, 70);
  // 20 bytes fill the name field of a sample header completely, leaving no place for a terminating
  // zero, so a reader that relies on one would run on.
  const int s2 = b.sample("Twenty Byte Sample N", std::vector<std::int16_t>(64, -99)).loop(2, 60);
  b.sample("Empty", std::vector<std::int16_t>());
  const int i = b.instrument("Na\xefve").zone().sampleId(s1).zone().keyRange(70, 90).sampleId(s2);
  b.preset("Cr\xe8me", 3, 7).zone().instrumentId(i);
  return b;
}

// The reference bank with values in the library, genre and morphology fields of two more
// presets' headers: all three, the largest a field holds among them, and one field alone.
Sf2Builder headerFieldBank() {
  Sf2Builder b = referenceBank();
  b.preset("Catalogued", 1, 0)
      .library(0xFFFFFFFFu)
      .genre(7)
      .morphology(0x01020304u)
      .zone()
      .instrumentId(0);
  b.preset("Morph Only", 1, 1).morphology(1).zone().instrumentId(0);
  return b;
}

// The library, genre and morphology fields of every phdr record of a bank file (bytes 26 to 37
// of each 38-byte record), the terminal record included, read from the file's own bytes.
std::vector<std::array<std::uint32_t, 3>> presetHeaderFields(const std::string &bytes) {
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  std::vector<std::array<std::uint32_t, 3>> out;
  for (std::size_t at = 12; at + 12 <= bytes.size();) {
    const std::uint32_t size = u32(at + 4);
    if (bytes.compare(at, 4, "LIST") == 0 && bytes.compare(at + 8, 4, "pdta") == 0) {
      for (std::size_t sub = at + 12; sub + 8 <= at + 8 + size;) {
        const std::uint32_t subSize = u32(sub + 4);
        if (bytes.compare(sub, 4, "phdr") == 0) {
          for (std::size_t r = sub + 8; r + 38 <= sub + 8 + subSize; r += 38)
            out.push_back({u32(r + 26), u32(r + 30), u32(r + 34)});
        }
        sub += 8 + subSize + (subSize & 1);
      }
    }
    at += 8 + size + (size & 1);
  }
  return out;
}

struct RealBank {
  const char *name;  // A failing row prints its name, not its bytes.
  const char *path;
  // GoogleTest finds PrintTo through the type of its argument, so it has to be declared with the
  // type, here as a friend.
  friend void PrintTo(const RealBank &c, std::ostream *os) { *os << c.name; }
};

class RealBankRoundTrip : public TreeTest, public ::testing::WithParamInterface<RealBank> {};

// FluidR3_GM holds two samples named "PalmMuted Guitar Bb": the packed bank has both under that
// name, as 'tarvo save' writes the bank. It has library, genre and morphology values in 109
// preset headers: the packed bank has them too, so the files are the same byte for byte.
TEST_P(RealBankRoundTrip, PacksToTheSavedBankAndRendersTheSame) {
  const RealBank &rb = GetParam();
  if (!fs::exists(rb.path)) GTEST_SKIP() << rb.path << " is not installed";
  const std::string tree = dir_.file("tree"), packed = dir_.file("packed.sf2");
  roundTrip(rb.path, tree, packed);
  EXPECT_EQ(diffWithSaved(rb.path, packed), "");
  EXPECT_TRUE(readAll(dir_.file("saved.sf2")) == readAll(packed))
      << "the packed bank differs from the saved one";
  const std::vector<float> before = renderAll(rb.path), after = renderAll(packed);
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(before == after) << "the packed bank renders differently";
  EXPECT_TRUE(tmpEntries().empty());
}

// FluidR3_GM (148 MB) is round-tripped in the normal build only: under the sanitizers it was the
// longest test of the run by far (about 50 s, which set the run's wall time) and finds nothing
// that the TimGM6mb round trip and the normal build do not.
#ifdef TARVO_SANITIZED_BUILD
const RealBank kRoundTripBanks[] = {{"TimGM6mb", kRealBank}};
#else
const RealBank kRoundTripBanks[] = {{"TimGM6mb", kRealBank}, {"FluidR3", kFluidR3}};
#endif
INSTANTIATE_TEST_SUITE_P(Corpus, RealBankRoundTrip, ::testing::ValuesIn(kRoundTripBanks),
                         [](const auto &info) { return std::string(info.param.name); });

// Two presets, two instruments and three samples of one name, each pair told apart by what it
// holds, and a sample named as pack names a record for a moment before it gives it its name.
Sf2Builder twinBank() {
  // The samples named "Twin" differ in points, loop and pitch (60, 72 and 48), so one taken for
  // another shows in the packed bank. The fourth has the same points as the third but another name
  // and loop, so equal points alone do not identify a sample either.
  Sf2Builder b;
  b.version(2, 1).name("Twins");
  std::vector<std::int16_t> up(300), down(300), flat(300, 900);
  for (int i = 0; i < 300; ++i) {
    up[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 80 - 12000);
    down[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(12000 - i * 70);
  }
  const int s1 = b.sample("Twin", up).loop(10, 290).pitch(60);
  const int s2 = b.sample("Twin", down).loop(20, 280).pitch(72);
  const int s3 = b.sample("Twin", flat).loop(5, 295).pitch(48);
  const int s4 = b.sample("pack 1", flat).loop(30, 270);
  // The first instrument plays the first and third "Twin" samples and the second instrument plays
  // the second one. A lookup by name alone would send at least one zone to the wrong sample.
  const int i1 =
      b.instrument("Twin").zone().keyRange(0, 63).sampleId(s1).zone().keyRange(64, 127).sampleId(
          s3);
  const int i2 = b.instrument("Twin").zone().gen(51, 7).sampleId(s2);
  const int i3 = b.instrument("Other").zone().sampleId(s4);
  b.preset("Twin", 0, 0).zone().instrumentId(i1);
  b.preset("Twin", 0, 1).zone().gen(48, 40).instrumentId(i2).zone().instrumentId(i3);
  return b;
}

struct BuiltBank {
  const char *name;
  // A function and not a finished bank, so the bank is built when its row runs.
  Sf2Builder (*make)();
  std::vector<std::string> unpackOptions;
  bool renders;  // FluidSynth has no ROM to play ROM samples from  // A failing row prints its
                 // name, not its bytes.
  friend void PrintTo(const BuiltBank &c, std::ostream *os) { *os << c.name; }
};

class BuiltBankRoundTrip : public TreeTest, public ::testing::WithParamInterface<BuiltBank> {};

// Unlike the installed banks, these must match the saved file in every byte, with no exception for
// the preset words.
TEST_P(BuiltBankRoundTrip, PacksToTheSavedBankByteForByte) {
  const BuiltBank &bb = GetParam();
  const std::string bank = dir_.file("bank.sf2"), tree = dir_.file("tree"),
                    packed = dir_.file("packed.sf2");
  bb.make().write(bank);
  roundTrip(bank, tree, packed, bb.unpackOptions);
  EXPECT_EQ(diffWithSaved(bank, packed), "");
  EXPECT_EQ(readAll(dir_.file("saved.sf2")), readAll(packed));
  if (bb.renders) {
    const std::vector<float> before = renderAll(bank), after = renderAll(packed);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before == after);
  }
  EXPECT_TRUE(tmpEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Builder, BuiltBankRoundTrip,
    ::testing::Values(BuiltBank{"Deep24Bit", deepBank, {}, true},
                      BuiltBank{"Deep24BitWav", deepBank, {"--wav"}, true},
                      BuiltBank{"RomAndForeignChunks", romBank, {}, false},
                      BuiltBank{"Reference", referenceBank, {}, true},
                      BuiltBank{"Latin1NamesAndAnEmptySample", oddBank, {}, true},
                      BuiltBank{"RepeatedNames", twinBank, {}, true},
                      BuiltBank{"PresetHeaderFields", headerFieldBank, {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TreeTest, TwoUnpacksGiveTheSameBytes) {
  const std::string bank = dir_.file("deep.sf2");
  deepBank().write(bank);
  ASSERT_EQ(runTarvo({"unpack", bank, dir_.file("a")}).exitCode, 0);
  ASSERT_EQ(runTarvo({"unpack", bank, dir_.file("b")}).exitCode, 0);
  // The trees lie in directories of different names, so a file that held its own output path, or
  // the time of the run, would show up here.
  const auto a = treeFiles(dir_.file("a")), b = treeFiles(dir_.file("b"));
  EXPECT_EQ(a.size(), 10u);  // bank.json, 2 presets, 1 instrument, 3 samples of 2 files each
  EXPECT_TRUE(a == b);
  // The 24-bit samples stay 24-bit FLAC.
  EXPECT_NE(a.count("samples/Deep Mono.flac"), 0u);
  EXPECT_NE(a.at("samples/Deep Mono.json").find("\"bits\": 24"), std::string::npos);
}

TEST_F(TreeTest, OneEditedValueIsOneLineAndOneDifference) {
  const std::string tree = dir_.file("tree"), packed = dir_.file("packed.sf2");
  ASSERT_EQ(runTarvo({"unpack", bank_, tree}).exitCode, 0);
  const std::string file = tree + "/instruments/Piano.json";
  const std::string before = readAll(file);
  std::string after = before;
  // The diff below calls this zone "split 2" because it counts from 1. In the file it is zones[1],
  // the place BrokenTree's RangeOutOfRange row reports for the same text.
  const std::string from = "\"key\": [36, 60]";
  const std::size_t at = after.find(from);
  ASSERT_NE(at, std::string::npos) << before;
  after.replace(at, from.size(), "\"key\": [36, 62]");
  writeAll(file, after);
  const ProcessResult p = runTarvo({"pack", tree, packed});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  EXPECT_EQ(diffWithSaved(bank_, packed),
            "instrument \"Piano\" split 2: key range: 36-60 -> 36-62\n");
  // A generator given by its value alone, in the units show prints.
  std::string gen = readAll(file);
  const std::string raw = "{\"name\": \"initialFilterFc\", \"value\": \"";
  const std::size_t g = gen.find(raw);
  ASSERT_NE(g, std::string::npos) << gen;
  // Replaces the object up to and including its closing brace, so a "raw" member goes with the old
  // value. Left in, it would contradict the new value and pack would refuse the file, as the
  // ValueAndRawDisagree row shows.
  gen.replace(g, gen.find('}', g) - g + 1,
              "{\"name\": \"initialFilterFc\", \"value\": \"2000 Hz\"}");
  writeAll(file, gen);
  // pack does not replace an existing bank without --force.
  fs::remove(packed);
  ASSERT_EQ(runTarvo({"pack", tree, packed}).exitCode, 0);
  const ProcessResult show = runTarvo({"show", packed, "instrument", "Piano"});
  // 2000 Hz in absolute cents, as 'tarvo set-gen' reads "2000Hz".
  EXPECT_NE(show.out.find("initialFilterFc            9521 abs cents"), std::string::npos)
      << show.out;
}

// A preset's library, genre and morphology fields stand in its file, all three, only when one
// of them is not 0; an edit of one packs to a bank whose header holds it and whose diff names it.
TEST_F(TreeTest, PresetHeaderFieldsStandInTheTreeOnlyWhereTheyAreNotZero) {
  const std::string bank = dir_.file("fields.sf2"), tree = dir_.file("tree"),
                    packed = dir_.file("packed.sf2");
  headerFieldBank().write(bank);
  ASSERT_EQ(runTarvo({"unpack", bank, tree}).exitCode, 0);
  const auto files = treeFiles(tree);
  const std::string catalogued = files.at("presets/001-000 Catalogued.json");
  EXPECT_NE(catalogued.find("  \"preset\": 0,\n  \"library\": 4294967295,\n  \"genre\": 7,\n"
                            "  \"morphology\": 16909060,\n  \"zones\""),
            std::string::npos)
      << catalogued;
  const std::string morphOnly = files.at("presets/001-001 Morph Only.json");
  EXPECT_NE(morphOnly.find("\"library\": 0,\n  \"genre\": 0,\n  \"morphology\": 1,"),
            std::string::npos)
      << morphOnly;
  for (const char *zeros : {"presets/000-000 Grand Piano.json", "presets/008-048 Strings.json"}) {
    const std::string text = files.at(zeros);
    EXPECT_EQ(text.find("library"), std::string::npos) << text;
    EXPECT_EQ(text.find("genre"), std::string::npos) << text;
    EXPECT_EQ(text.find("morphology"), std::string::npos) << text;
  }

  std::string edited = catalogued;
  const std::string from = "\"genre\": 7,";
  ASSERT_NE(edited.find(from), std::string::npos);
  edited.replace(edited.find(from), from.size(), "\"genre\": 9,");
  writeAll(tree + "/presets/001-000 Catalogued.json", edited);
  const ProcessResult p = runTarvo({"pack", tree, packed});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  EXPECT_EQ(diffWithSaved(bank, packed), "preset 001:000 \"Catalogued\": genre: 7 -> 9\n");
  // The file's headers in list order: Grand Piano, Strings, Catalogued, Morph Only, the end.
  using Fields = std::array<std::uint32_t, 3>;
  EXPECT_EQ(presetHeaderFields(readAll(packed)),
            (std::vector<Fields>{
                {0, 0, 0}, {0, 0, 0}, {0xFFFFFFFFu, 9, 0x01020304u}, {0, 0, 1}, {0, 0, 0}}));
}

// Records that share a name get files of their own by the collision rule, and every zone names
// its target by that key, so an edit of the second "Twin" reaches that one and no other.
TEST_F(TreeTest, RepeatedNamesHaveFilesOfTheirOwnAndZonesNameThemByKey) {
  const std::string bank = dir_.file("twins.sf2"), tree = dir_.file("tree"),
                    packed = dir_.file("packed.sf2");
  twinBank().write(bank);
  ASSERT_EQ(runTarvo({"unpack", bank, tree}).exitCode, 0);
  auto files = treeFiles(tree);
  const auto doc = nlohmann::json::parse(files.at("bank.json"));
  // The lists of bank.json hold keys in the order of the records in the bank. The key is also the
  // file's name; the record's own name stays "Twin" in the "name" member of each file, and pack
  // takes it from there.
  EXPECT_EQ(doc["instruments"], nlohmann::json({"Twin", "Twin (2)", "Other"}));
  EXPECT_EQ(doc["samples"], nlohmann::json({"Twin", "Twin (2)", "Twin (3)", "pack 1"}));
  EXPECT_EQ(doc["presets"],
            nlohmann::json({"presets/000-000 Twin.json", "presets/000-001 Twin.json"}));
  const auto second = nlohmann::json::parse(files.at("instruments/Twin (2).json"));
  EXPECT_EQ(second["name"], "Twin");
  EXPECT_EQ(second["zones"][0]["sample"], "Twin (2)");
  const auto first = nlohmann::json::parse(files.at("instruments/Twin.json"));
  EXPECT_EQ(first["zones"][0]["sample"], "Twin");
  // Sample s3 is the third record of that name, so its key ends in (3); its pitch of 48, checked
  // below, proves that the key leads to the right one.
  EXPECT_EQ(first["zones"][1]["sample"], "Twin (3)");
  const auto preset = nlohmann::json::parse(files.at("presets/000-001 Twin.json"));
  EXPECT_EQ(preset["name"], "Twin");
  EXPECT_EQ(preset["zones"][0]["instrument"], "Twin (2)");
  EXPECT_EQ(preset["zones"][1]["instrument"], "Other");
  EXPECT_EQ(nlohmann::json::parse(files.at("samples/Twin (3).json"))["originalPitch"], 48);

  const std::string file = tree + "/samples/Twin (2).json";
  std::string text = readAll(file);
  const std::size_t at = text.find("\"originalPitch\": 72");
  ASSERT_NE(at, std::string::npos) << text;
  // 19 is the length of the text searched for, so only the number changes.
  text.replace(at, 19, "\"originalPitch\": 74");
  writeAll(file, text);
  const ProcessResult p = runTarvo({"pack", tree, packed});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  // The diff writes #2 for the second record of a name, which shows that the edit reached that
  // sample and left its namesakes alone.
  EXPECT_EQ(diffWithSaved(bank, packed), "sample \"Twin\"#2: original pitch: 72 -> 74\n");
}

// A sample's WAV file replaced by the same points in 32-bit floating point, as an audio editor
// may save it: pack converts it, and the bank holds the same points as before.
TEST_F(TreeTest, AFloatingPointWavPacksToTheSamePoints) {
  const std::string tree = dir_.file("tree"), packed = dir_.file("packed.sf2");
  ASSERT_EQ(runTarvo({"unpack", bank_, tree, "--wav"}).exitCode, 0);
  std::vector<std::string> wavs;
  for (const auto &e : fs::directory_iterator(tree + "/samples")) {
    if (e.path().extension() == ".wav") wavs.push_back(e.path().string());
  }
  // Directory iteration has no fixed order; sorting makes the test take the same file on each run.
  std::sort(wavs.begin(), wavs.end());
  ASSERT_FALSE(wavs.empty());
  const WavBytes original = readFile(wavs.front());
  const WavView view = WavView::parse(original);
  // The loop below reads two bytes a point and would misread any other width.
  ASSERT_EQ(view.bits, 16);
  WavBytes floats;
  bool negative = false, loud = false;
  for (std::size_t at = view.dataAt; at + 2 <= view.dataAt + view.dataSize; at += 2) {
    // Low byte first: 0x18 and 0xFC make 0xFC18, which the cast to 16 bits turns into -1000.
    const auto v = static_cast<std::int16_t>(original[at] | original[at + 1] << 8);
    negative = negative || v < 0;
    loud = loud || v > 1000 || v < -1000;
    // Dividing by a power of two is exact here, as a 16-bit number fits a float's 24-bit mantissa:
    // 1000 becomes 0.030517578125. A difference after packing therefore comes from the conversion
    // back and not from this step.
    const float f = static_cast<float>(v) / 32768.0f;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int k = 0; k < 4; ++k) floats.push_back(static_cast<unsigned char>(bits >> (8 * k)));
  }
  ASSERT_TRUE(negative && loud) << wavs.front() << " is too quiet to show a scaling fault";
  // Format tag 3 is IEEE floating point, with 1 channel and 32 bits. The file replaces the old one
  // under the same name, and the sample's JSON file stays as unpack wrote it.
  WavBuilder().format(3, 1, view.rate, 32).data(floats).write(wavs.front());
  const ProcessResult p = runTarvo({"pack", tree, packed});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  EXPECT_EQ(diffWithSaved(bank_, packed), "");
  EXPECT_TRUE(readAll(dir_.file("saved.sf2")) == readAll(packed));
}

TEST_F(TreeTest, FileNamesAreSafeAndCollisionsNumbered) {
  Sf2Builder b;
  b.version(2, 1).name("Names");
  // Each name tries one rule: CON is a device name on Windows and gets an underscore; '/' and ':'
  // become underscores; a trailing dot and space are dropped; "A_B_C" collides with "a_b_c"
  // although only the case differs, since some file systems do not tell them apart. Collisions are
  // numbered in record order, so "a/b:c" gets the plain name and "a_b_c" gets (2).
  const int s1 = b.sample("CON", std::vector<std::int16_t>(50, 100));
  const int s2 = b.sample("a/b:c", std::vector<std::int16_t>(50, 200));
  const int s3 = b.sample("a_b_c", std::vector<std::int16_t>(50, 300));
  const int s4 = b.sample("Tail. ", std::vector<std::int16_t>(50, 400));
  const int s5 = b.sample("A_B_C", std::vector<std::int16_t>(50, 500));
  const int i = b.instrument("Mix")
                    .zone()
                    .sampleId(s1)
                    .zone()
                    .sampleId(s2)
                    .zone()
                    .sampleId(s3)
                    .zone()
                    .sampleId(s4)
                    .zone()
                    .sampleId(s5);
  b.preset("Mix?", 0, 1).zone().instrumentId(i);
  const std::string bank = dir_.file("names.sf2"), tree = dir_.file("tree"),
                    packed = dir_.file("packed.sf2");
  b.write(bank);
  roundTrip(bank, tree, packed);
  const auto files = treeFiles(tree);
  for (const char *f :
       {"samples/CON_.json", "samples/a_b_c.json", "samples/a_b_c (2).json", "samples/Tail.json",
        "samples/A_B_C (3).json", "presets/000-001 Mix_.json"}) {
    EXPECT_NE(files.count(f), 0u) << f;
  }
  const auto doc = nlohmann::json::parse(files.at("samples/a_b_c (2).json"));
  EXPECT_EQ(doc["name"], "a_b_c");
  EXPECT_NE(files.at("instruments/Mix.json").find("\"sample\": \"A_B_C (3)\""), std::string::npos);
  // The changed file names must not reach the bank: each record gets its first name back from its
  // "name" member.
  EXPECT_EQ(diffWithSaved(bank, packed), "");
}

// The files of a tree follow the JSON Schemas of docs/tree (checked by Python's jsonschema, an
// independent validator), and the schemas do reject a file that breaks them.
TEST_F(TreeTest, TreesFollowTheirSchemas) {
  const std::string validate = std::string(TARVO_SOURCE_DIR) + "/tests/cli/validate_tree.py";
  const std::string schemas = std::string(TARVO_SOURCE_DIR) + "/docs/tree";
  int n = 0;
  for (Sf2Builder (*make)() : {referenceBank, deepBank, romBank, headerFieldBank}) {
    const std::string bank = dir_.file("b" + std::to_string(n) + ".sf2");
    const std::string tree = dir_.file("t" + std::to_string(n++));
    make().write(bank);
    ASSERT_EQ(runTarvo({"unpack", bank, tree}).exitCode, 0);
    const ProcessResult v = runProcess("/usr/bin/python3", {validate, schemas, tree});
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
  }
  const std::string file = dir_.file("t0") + "/instruments/Strings.json";
  std::string text = readAll(file);
  text.replace(text.find("\"raw\": -500"), 11, "\"rwa\": -500");
  writeAll(file, text);
  const ProcessResult v = runProcess("/usr/bin/python3", {validate, schemas, dir_.file("t0")});
  EXPECT_EQ(v.exitCode, 1) << v.out << v.err;
  EXPECT_NE(v.out.find("instruments/Strings.json: zones/0/generators/0"), std::string::npos)
      << v.out;
}

TEST_F(TreeTest, PackTakesAVersionAndKeepsAnExistingBank) {
  const std::string tree = dir_.file("tree"), packed = dir_.file("packed.sf2");
  ASSERT_EQ(runTarvo({"unpack", bank_, tree}).exitCode, 0);
  // The option wins over the version in bank.json; the later run without it gives 2.01 again, so
  // the option leaves the tree as it was.
  ProcessResult r = runTarvo({"pack", tree, packed, "--version", "2.04"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(runTarvo({"info", packed}).out.find("version:       2.04"), std::string::npos);
  const std::string before = readAll(packed);
  r = runTarvo({"pack", tree, packed});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("exists already (--force replaces it)"), std::string::npos) << r.err;
  EXPECT_EQ(readAll(packed), before);
  r = runTarvo({"pack", tree, packed, "--force"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(runTarvo({"info", packed}).out.find("version:       2.01"), std::string::npos);
  // As an option value 2.00 is refused, with exit code 2 and not the 1 of a pack that finds its
  // output there.
  EXPECT_EQ(runTarvo({"pack", tree, packed, "--force", "--version", "2.00"}).exitCode, 2);
}

TEST_F(TreeTest, UnpackAndPackShowTheirProgressOnATerminal) {
  const std::string tree = dir_.file("tree"), packed = dir_.file("packed.sf2");
  ProcessResult r = runTarvoOnTerminal({"unpack", bank_, tree});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("unpacked " + bank_ + " to " + tree), std::string::npos) << r.err;
  r = runTarvoOnTerminal({"pack", tree, packed});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("packed " + tree + " to " + packed), std::string::npos) << r.err;
  // Off a terminal both are silent.
  fs::remove(packed);
  EXPECT_EQ(runTarvo({"pack", tree, packed}).err, "");
}

TEST_F(TreeTest, UnpackRefusesATreeThatIsThere) {
  const std::string tree = dir_.file("tree");
  // One empty directory inside is enough for unpack to refuse. It is no regular file, so treeFiles
  // still counts 0 as long as unpack adds nothing.
  fs::create_directories(tree + "/old");
  const ProcessResult r = runTarvo({"unpack", bank_, tree});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not an empty directory"), std::string::npos) << r.err;
  EXPECT_EQ(treeFiles(tree).size(), 0u);
}

// ---- Split and prune

TEST_F(TreeTest, SplitPartsHoldTheirPresetAndRenderItAsTheOriginal) {
  if (!fs::exists(kRealBank)) GTEST_SKIP() << kRealBank << " is not installed";
  const std::string parts = dir_.file("parts");
  const ProcessResult r = runTarvo({"split", kRealBank, parts});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ProcessResult ls = runTarvo({"ls", kRealBank, "presets", "--json"});
  const auto presets = nlohmann::json::parse(ls.out)["presets"];
  ASSERT_EQ(lineCount(r.out), presets.size());
  EXPECT_NE(r.out.find(parts + "/000-000 Piano 1.sf2\n"), std::string::npos);
  // The original is read once; each preset is rendered by a fresh synthesizer sharing it.
  FluidRenderer original;
  const int originalFont = original.load(kRealBank);
  ASSERT_GE(originalFont, 0);
  for (const auto &p : presets) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d-%03d ", p["bank"].get<int>(),
                  p["preset"].get<int>());
    const std::string part = parts + "/" + prefix + p["name"].get<std::string>() + ".sf2";
    ASSERT_TRUE(fs::exists(part)) << part;
    // Only what the preset plays: the part's instruments are all used, its samples all played.
    const ProcessResult check = runTarvo({"check", part});
    EXPECT_EQ(check.out.find("no preset plays it"), std::string::npos) << part << check.out;
    EXPECT_EQ(check.out.find("no instrument plays it"), std::string::npos) << part << check.out;
    const auto id = std::make_pair(p["bank"].get<int>(), p["preset"].get<int>());
    FluidRenderer fresh;
    const std::vector<float> before = renderPresets(fresh, fresh.share(original, originalFont), id),
                             after = renderAll(part);
    ASSERT_FALSE(after.empty()) << part << " does not load in FluidSynth";
    EXPECT_TRUE(before == after) << part << " renders its preset differently";
  }
  EXPECT_TRUE(tmpEntries().empty());
}

// The part of one preset as the engine makes it when the preset is imported into a new bank:
// the bank's INFO items (its version aside) set in a bank of sfNew, the preset imported with
// its numbers and name, saved in 2.04 when the bank is 2.04 or holds 24-bit samples, else 2.01.
// Every part that split writes must be this file byte for byte, however it is made.
std::string importedPart(const std::string &bankPath, SFPresetHandle preset, SFBankHandle src,
                         const std::string &out) {
  SFBankHandle part = nullptr;
  EXPECT_EQ(sfNew(&part), SF_OK);
  for (std::uint32_t item = 2; item <= 11; ++item) {
    std::uint32_t size = 0;
    EXPECT_EQ(sfGetINFOSize(src, item, &size), SF_OK);
    if (size == 0) continue;
    std::vector<char> value(size + 1, '\0');
    EXPECT_EQ(sfGetINFO(src, item, size, value.data()), SF_OK);
    if (item == 3 && std::all_of(value.begin(), value.begin() + 4, [](char c) { return c == 0; })) {
      continue;
    }
    EXPECT_EQ(sfSetINFO(part, item, value.data()), SF_OK) << bankPath << " item " << item;
  }
  std::uint16_t bankNum = 0, presetNum = 0;
  char name[20] = {};
  EXPECT_EQ(sfPresetGetBankID(preset, &bankNum), SF_OK);
  EXPECT_EQ(sfPresetGetPresetID(preset, &presetNum), SF_OK);
  EXPECT_EQ(sfPresetGetName(preset, name), SF_OK);
  // The name as the tool reads it: the bytes up to the first zero, zero-padded.
  const std::size_t len = strnlen(name, sizeof name);
  std::fill(name + len, name + sizeof name, '\0');
  SFPresetHandle copy = nullptr;
  EXPECT_EQ(sfImportPreset(src, preset, part, bankNum, presetNum, name, &copy), SF_OK);
  std::uint16_t version[2] = {};
  EXPECT_EQ(sfGetINFO(src, 1, sizeof version, version), SF_OK);
  bool deep = version[0] == 2 && version[1] == 4;
  SFSmplHandle s = nullptr;
  for (SFErr e = sfSmplGetFirst(src, &s); e == SF_OK; e = sfSmplGetNext(s, &s)) {
    std::uint32_t bits = 0;
    EXPECT_EQ(sfGetSmplBitSize(s, &bits), SF_OK);
    deep = deep || bits == 24;
  }
  EXPECT_EQ(sfSaveAsToOrg(part, out.c_str(), 0, deep ? 0x20004 : 0x20001), SF_OK) << out;
  sfRelease(part);
  return readAll(out);
}

// A bank whose presets share instruments and samples, use half of a stereo pair, and hold two
// instruments and two samples of one name, in a file order unlike the order of use.
Sf2Builder sharedPartsBank() {
  Sf2Builder b;
  b.version(2, 1).name("Parts");
  b.infoChunk("ICOP", {'P', 'D', 0, 0});
  auto wave = [](int n, int k) {
    std::vector<std::int16_t> w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) w[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * k);
    return w;
  };
  const int twinA = b.sample("Twin", wave(80, 3));
  const int padR = b.sample("Pad R", wave(90, 5)).rate(22050);
  const int shared = b.sample("Shared", wave(70, 7)).loop(10, 60).pitch(48, -3);
  const int padL = b.sample("Pad L", wave(90, 11)).rate(22050);
  const int halfL = b.sample("Half L", wave(60, 13));
  const int halfR = b.sample("Half R", wave(60, 17));
  const int twinB = b.sample("Twin", wave(50, 19));
  b.sample("Unused", wave(40, 23));
  b.stereoPair(padL, padR);
  b.stereoPair(halfL, halfR);
  const int pad = b.instrument("Pad")
                      .globalZone()
                      .gen(34, -1200)
                      .zone()
                      .keyRange(0, 63)
                      .sampleId(padR)
                      .zone()
                      .keyRange(0, 63)
                      .sampleId(padL)
                      .zone()
                      .keyRange(64, 127)
                      .sampleId(shared);
  const int same1 = b.instrument("Same").zone().sampleId(twinB).zone().sampleId(twinA);
  const int lead = b.instrument("Lead").zone().sampleId(halfL).zone().sampleId(shared);
  const int same2 = b.instrument("Same").zone().sampleId(shared).gen(51, 2);
  b.instrument("Spare").zone().sampleId(twinA);
  b.preset("Lead", 0, 0).zone().instrumentId(lead).zone().velRange(0, 90).instrumentId(pad);
  b.preset("Pads", 0, 1)
      .library(7)
      .genre(3)
      .globalZone()
      .gen(17, 200)
      .zone()
      .instrumentId(pad)
      .zone()
      .keyRange(60, 72)
      .instrumentId(pad);
  b.preset("Twins", 8, 4).zone().instrumentId(same2).zone().instrumentId(same1);
  return b;
}

// A left sample whose name finds a partner that does not name it back: the import links it one
// way only, which no pair of a loaded bank is.
Sf2Builder oneWayPairBank() {
  Sf2Builder b;
  b.name("One way");
  const int left = b.sample("Oboe(L)", std::vector<std::int16_t>(50, 3));
  const int right = b.sample("Oboe(R)", std::vector<std::int16_t>(50, 5));  // mono
  const int other = b.sample("Other", std::vector<std::int16_t>(50, 7));
  b.stereoPair(left, other);
  const int oboe = b.instrument("Oboe").zone().sampleId(right).zone().sampleId(left);
  b.preset("Oboe", 0, 68).zone().instrumentId(oboe);
  return b;
}

class SplitTest : public TreeTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(SplitTest, EveryPartIsThePresetImportedIntoANewBank) {
  std::string bank = GetParam();
  if (bank == "shared" || bank == "foreign" || bank == "oneway") {
    Sf2Builder b = bank == "oneway" ? oneWayPairBank() : sharedPartsBank();
    // A chunk SoundFont 2 does not define: the engine keeps it in a loaded bank, and the
    // parts are made by the import.
    if (bank == "foreign") b.riffChunk("junk", {1, 2, 3, 4});
    bank = dir_.file(bank + ".sf2");
    b.write(bank);
  } else if (!fs::exists(bank)) {
    GTEST_SKIP() << bank << " is not installed";
  }
  const std::string parts = dir_.file("parts"), expected = dir_.file("expected.sf2");
  const ProcessResult r = runTarvo({"split", bank, parts});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream written(r.out);
  SFBankHandle src = nullptr;
  ASSERT_EQ(sfOpen(bank.c_str(), &src), SF_OK);
  ASSERT_EQ(sfLoadFile(src), SF_OK);
  std::vector<SFPresetHandle> presets;
  SFPresetHandle p = nullptr;
  for (SFErr e = sfPresetGetFirst(src, &p); e == SF_OK; e = sfPresetGetNext(p, &p)) {
    presets.push_back(p);
  }
  std::string part;
  std::size_t count = 0;
  for (SFPresetHandle preset : presets) {
    ASSERT_TRUE(std::getline(written, part));
    fs::remove(expected);
    EXPECT_TRUE(readAll(part) == importedPart(bank, preset, src, expected)) << part;
    ++count;
  }
  EXPECT_FALSE(std::getline(written, part)) << part;
  EXPECT_EQ(count, presets.size());
  sfRelease(src);
  EXPECT_TRUE(tmpEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(Banks, SplitTest,
                         ::testing::Values("shared", "foreign", "oneway", kRealBank),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           const std::string p = info.param;
                           if (p == "shared") return std::string("SharedRecords");
                           if (p == "foreign") return std::string("ForeignChunk");
                           if (p == "oneway") return std::string("OneWayPair");
                           return std::string("TimGM6mb");
                         });

TEST_F(TreeTest, SplitChosenPresetsAndRefusesToReplace) {
  const std::string parts = dir_.file("parts");
  ProcessResult r = runTarvo({"split", bank_, parts, "--preset", "8:48"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, parts + "/008-048 Strings.sf2\n");
  const ProcessResult ls = runTarvo({"ls", parts + "/008-048 Strings.sf2"});
  EXPECT_NE(ls.out.find("Strings L"), std::string::npos) << ls.out;
  // The Strings preset reaches this sample too, so its part must hold it, while "Spare" belongs to
  // nothing the preset plays.
  EXPECT_NE(ls.out.find("Piano C4"), std::string::npos) << ls.out;
  EXPECT_EQ(ls.out.find("Spare"), std::string::npos) << ls.out;
  r = runTarvo({"split", bank_, parts});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
  // The second run would also write parts that are not there yet. Still having one entry shows
  // that a single existing part stops the run before any other is written.
  EXPECT_EQ(std::distance(fs::directory_iterator(parts), fs::directory_iterator()), 1);
}

TEST_F(TreeTest, PruneDeletesWhatNoPresetPlays) {
  Sf2Builder b;
  b.version(2, 1).name("Prune");
  // "Used" is played by both instruments and stays, though "Spare" goes. "Lonely" is played by
  // "Spare" alone and goes with it. "Half R" is in no zone and stays only because it is paired
  // with "Half L", which is played.
  const int used = b.sample("Used", std::vector<std::int16_t>(60, 10));
  const int lonely = b.sample("Lonely", std::vector<std::int16_t>(60, 20));
  b.sample("Nobody", std::vector<std::int16_t>(60, 30));
  const int left = b.sample("Half L", std::vector<std::int16_t>(60, 40));
  const int right = b.sample("Half R", std::vector<std::int16_t>(60, 50));
  b.stereoPair(left, right);
  const int played = b.instrument("Played").zone().sampleId(used).zone().sampleId(left);
  b.instrument("Spare").zone().sampleId(lonely).zone().sampleId(used);
  b.preset("Only", 0, 0).zone().instrumentId(played);
  const std::string bank = dir_.file("prune.sf2");
  b.write(bank);
  ProcessResult r = runTarvo({"prune", bank, "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Lacks the first "removed ", which the comparison with the output adds.
  const std::string removed =
      "instrument \"Spare\"\nremoved sample \"Lonely\"\nremoved sample \"Nobody\"\n";
  const std::string wouldRemove =
      "would remove instrument \"Spare\"\nwould remove sample "
      "\"Lonely\"\nwould remove sample \"Nobody\"\n";
  // rfind with position 0 matches only at the start, so the dry run may print more after these
  // lines.
  EXPECT_EQ(r.out.rfind(wouldRemove, 0), 0u) << r.out;
  // Finding the same records again also shows that the dry run left the bank as it was.
  r = runTarvo({"prune", bank});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "removed " + removed);
  const ProcessResult ls = runTarvo({"ls", bank});
  for (const char *gone : {"Spare", "Lonely", "Nobody"})
    EXPECT_EQ(ls.out.find(gone), std::string::npos);
  for (const char *kept : {"Played", "Used", "Half L", "Half R"})
    EXPECT_NE(ls.out.find(kept), std::string::npos);
  // Of what check lists as unused, only the half whose partner is played is left.
  r = runTarvo({"check", bank});
  // "plays it" begins 31 characters into the "Half R" message, so the first such message must be
  // that one; the next check allows no second. If neither text were there, npos and npos + 31
  // would differ and this would still fail.
  EXPECT_EQ(r.out.find("plays it"), r.out.find("sample \"Half R\": no instrument plays it") + 31)
      << r.out;
  EXPECT_EQ(r.out.find("plays it"), r.out.rfind("plays it")) << r.out;
  r = runTarvo({"prune", bank});
  EXPECT_EQ(r.out, "nothing to remove: every instrument and sample of " + bank + " is played\n");
  EXPECT_TRUE(tmpEntries().empty());
}

// ---- Broken trees: each has one fault, reported with its file and place; nothing is written.

struct BrokenTree {
  const char *name;
  const char *file;  // relative to the tree
  // An empty string means that the whole file is deleted.
  const char *from;  // text replaced
  const char *to;
  const char *expected;  // the fault line, after "tarvo pack: "  // A failing row prints its name,
                         // not its bytes.
  friend void PrintTo(const BrokenTree &c, std::ostream *os) { *os << c.name; }
};

class BrokenTreeTest : public TreeTest, public ::testing::WithParamInterface<BrokenTree> {};

TEST_P(BrokenTreeTest, ReportsTheFaultAndWritesNothing) {
  const BrokenTree &bt = GetParam();
  const std::string tree = dir_.file("tree"), packed = dir_.file("packed.sf2");
  ASSERT_EQ(runTarvo({"unpack", bank_, tree}).exitCode, 0);
  const std::string path = tree + "/" + bt.file;
  if (std::string(bt.from).empty()) {
    fs::remove(path);
  } else {
    std::string text = readAll(path);
    // Only the first occurrence is changed, so a row has to choose text whose first match is the
    // place it expects in the fault.
    const std::size_t at = text.find(bt.from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::string(bt.from).size(), bt.to);
    writeAll(path, text);
  }
  const ProcessResult r = runTarvo({"pack", tree, packed});
  EXPECT_EQ(r.exitCode, 1);
  // Compares the whole of standard error, so a second fault that merely follows from the first
  // would fail the row.
  EXPECT_EQ(r.err, std::string("tarvo pack: ") + bt.expected + "\ntarvo: 1 fault in " + tree +
                       "; nothing written\n");
  EXPECT_FALSE(fs::exists(packed));
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "tmp", "tree"}));
  EXPECT_TRUE(tmpEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenTreeTest,
    ::testing::Values(
        BrokenTree{"UnknownSample", "instruments/Strings.json", "\"sample\": \"Strings L\"",
                   "\"sample\": \"Strings X\"",
                   "instruments/Strings.json: /zones/0/sample: unknown sample \"Strings X\": "
                   "bank.json lists no such sample"},
        BrokenTree{"UnknownGenerator", "instruments/Strings.json", "\"name\": \"pan\"",
                   "\"name\": \"pann\"",
                   "instruments/Strings.json: /zones/0/generators/0/name: unknown generator "
                   "\"pann\""},
        BrokenTree{"RangeOutOfRange", "instruments/Piano.json", "\"key\": [36, 60]",
                   "\"key\": [36, 200]",
                   "instruments/Piano.json: /zones/1/key: out of range: expected [LOW, HIGH] "
                   "with 0 <= LOW <= HIGH <= 127"},
        BrokenTree{"RateOutOfRange", "samples/Piano C4.json", "\"rate\": 44100", "\"rate\": -1",
                   "samples/Piano C4.json: /rate: out of range: -1 is not from 0 to "
                   "4294967295"},
        BrokenTree{"ValueOutOfRange", "instruments/Strings.json", "\"value\": \"-50.0%\"",
                   "\"value\": \"-5000%\"",
                   "instruments/Strings.json: /zones/0/generators/0/value: out of range: pan "
                   "takes a share in percent that fits a 16-bit amount, not '-5000%' (raw:N "
                   "gives the stored amount)"},
        BrokenTree{"ValueAndRawDisagree", "instruments/Strings.json", "\"raw\": -500",
                   "\"raw\": -400",
                   "instruments/Strings.json: /zones/0/generators/0: \"value\" (amount -500) "
                   "and \"raw\" (-400) disagree: change one and delete the other"},
        BrokenTree{"MalformedJson", "presets/000-000 Grand Piano.json", "\"bank\": 0,",
                   "\"bank\": 0,,",
                   "presets/000-000 Grand Piano.json: line 3, column 13: malformed JSON: "
                   "syntax error while parsing object key - unexpected ','; expected string "
                   "literal"},
        BrokenTree{"MissingAudio", "samples/Strings R.flac", "", "",
                   "samples/Strings R.json: /file: missing audio file samples/Strings R.flac"},
        BrokenTree{"MissingFile", "instruments/Spare.json", "", "",
                   "instruments/Spare.json: missing: the file cannot be opened"},
        BrokenTree{"UnknownMember", "samples/Piano C4.json", "\"rate\"", "\"colour\": 1, \"rate\"",
                   "samples/Piano C4.json: /colour: unknown member \"colour\""},
        BrokenTree{"FileOutsideTheTree", "bank.json", "\"presets/000-000 Grand Piano.json\"",
                   "\"presets/../../ref.sf2\"",
                   "bank.json: /presets/0: \"presets/../../ref.sf2\" does not name a file "
                   "inside the tree"},
        BrokenTree{"HeaderFieldOutOfRange", "presets/000-000 Grand Piano.json", "\"preset\": 0,",
                   "\"preset\": 0, \"genre\": 4294967296,",
                   "presets/000-000 Grand Piano.json: /genre: out of range: 4294967296 is not "
                   "from 0 to 4294967295"},
        BrokenTree{"BadVersion", "bank.json", "\"version\": \"2.01\"", "\"version\": \"3.0\"",
                   "bank.json: /version: \"3.0\" is not a version: 2.00, 2.01 or 2.04"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
