// A preset imported from one real bank into another sounds the same: FluidSynth, an independent
// SoundFont 2 synthesizer, renders the same notes from the source bank and from the saved
// destination bank, and the two renderings are compared sample for sample.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fluid_render.h"
#include "xbank_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

constexpr const char *kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr const char *kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kRate = 44100;

struct Note {
  int key, velocity;
};

// Renders `notes` one after another (each held 0.6 s, then 0.4 s of release) with preset
// bank:program of the bank file, in 32-bit float, both channels interleaved. Reverb and chorus
// are off: they add nothing to what is compared and only lengthen the tails.
std::vector<float> render(const std::string &bankPath, int bank, int program,
                          const std::vector<Note> &notes) {
  FluidRenderer fluid;
  std::vector<float> out;
  if (!fluid.select(fluid.load(bankPath), bank, program)) return out;
  for (const Note &n : notes) {
    fluid.noteOn(n.key, n.velocity);
    fluid.render(kRate / 10 * 6, &out);
    fluid.noteOff(n.key);
    fluid.render(kRate / 10 * 4, &out);
  }
  return out;
}

class FluidSynthImport : public XbankTest {
 protected:
  void SetUp() override {
    XbankTest::SetUp();
    if (!std::filesystem::exists(kFluidR3) || !std::filesystem::exists(kTimGM)) {
      GTEST_SKIP() << "the General MIDI banks are not installed";
    }
  }
};

struct Case {
  const char *label;
  std::uint16_t bank, program;  // in FluidR3_GM
  bool pair;
  std::vector<Note> notes;  // A failing row prints its name, not its bytes.
  friend void PrintTo(const Case &c, std::ostream *os) { *os << c.label; }
};

class ImportedPresetSounds : public FluidSynthImport, public ::testing::WithParamInterface<Case> {};

// The imported preset goes to bank 1 of TimGM6mb, where it takes no number TimGM6mb uses; its
// instruments and samples arrive under copy numbers where the names are taken. Nothing that
// FluidSynth reads differs between the two banks' copies of the preset (generators, modulators,
// sample points, loop offsets, rates, pitches), so the renderings must agree exactly: no
// tolerance is allowed.
TEST_P(ImportedPresetSounds, SameAudioFromBothBanks) {
  const Case &c = GetParam();
  SFBankHandle src = nullptr, dst = nullptr;
  ASSERT_EQ(sfOpen(kFluidR3, &src), SF_OK);
  Bank srcOwner(src);
  ASSERT_EQ(sfLoadFile(src), SF_OK);
  ASSERT_EQ(sfOpen(kTimGM, &dst), SF_OK);
  Bank dstOwner(dst);
  ASSERT_EQ(sfLoadFile(dst), SF_OK);
  SFPresetHandle preset = nullptr;
  for (SFPreset *p = src->presets; p != nullptr; p = p->next) {
    if (p->phdr.bank == c.bank && p->phdr.preset == c.program) preset = p;
  }
  ASSERT_NE(preset, nullptr);
  SFPresetHandle copy = nullptr;
  auto *import = c.pair ? sfSPImportPreset : sfImportPreset;
  ASSERT_EQ(import(src, preset, dst, 1, c.program, nameField("Imported").c_str(), &copy), SF_OK);
  const std::string saved = dir.file("tim.sf2");
  ASSERT_EQ(sfSaveAsToOrg(dst, saved.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);

  const std::vector<float> original = render(kFluidR3, c.bank, c.program, c.notes);
  const std::vector<float> imported = render(saved, 1, c.program, c.notes);
  ASSERT_FALSE(original.empty());
  ASSERT_EQ(imported.size(), original.size());
  EXPECT_GT(peakOf(original), 0.01) << "the notes must sound";
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    if (original[i] != imported[i] && differing++ == 0) first = i;
  }
  EXPECT_EQ(differing, 0u) << "first difference at frame " << first / 2;
  // The rest of TimGM6mb still plays as before: its piano is untouched by the import.
  const std::vector<float> before = render(kTimGM, 0, 0, {{60, 100}});
  const std::vector<float> after = render(saved, 0, 0, {{60, 100}});
  EXPECT_EQ(before, after);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, ImportedPresetSounds,
    ::testing::Values(Case{"GrandPiano", 0, 0, false, {{36, 100}, {60, 80}, {84, 127}, {96, 60}}},
                      Case{"StringsInPairs", 0, 48, true, {{48, 100}, {67, 90}, {79, 110}}},
                      Case{"Drums", 128, 0, false, {{36, 120}, {38, 100}, {42, 90}, {49, 127}}}),
    [](const auto &info) { return std::string(info.param.label); });

}  // namespace
