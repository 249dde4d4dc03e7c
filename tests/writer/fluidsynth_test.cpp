// Banks written by the engine play in FluidSynth, an independent SoundFont 2 synthesizer: a note
// rendered from them is not silent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fluid_render.h"
#include "model/bank.h"
#include "platform/memory.h"
#include "tarvo.h"
#include "writer_fixture.h"

namespace {

using namespace tarvo::test;

// Puts two banks through the engine's save and judges the files by the peak of a rendered middle
// C. One bank is linked together by hand from raw records and needs only an audible peak; the
// other is an installed bank, whose saved copy is compared with the original program by program.
// Each bank is released before rendering, so the peak comes from the file on disk.
constexpr const char *kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class FluidSynth : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(FluidSynth, PlaysANewBank) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  // One looped sine sample, one instrument, preset 0 of bank 0.
  auto *s = tarvo::newRecord<SFSmpl>();
  ASSERT_NE(s, nullptr);
  std::memcpy(s->shdr.name, "Sine", 4);
  s->shdr.sampleRate = 44100;
  s->shdr.originalPitch = 60;
  s->shdr.sampleType = tarvo::kSampleMono;
  s->devHandle = -1;
  bank->smpls = s;
  std::vector<std::int32_t> sine(44100);
  for (std::size_t i = 0; i < sine.size(); ++i) {
    // One second of 261.63 Hz, the pitch of key 60 set as originalPitch above; the amplitude of
    // 20000 stays inside the 16-bit range.
    sine[i] = static_cast<std::int16_t>(20000 * std::sin(2 * M_PI * 261.63 * double(i) / 44100));
  }
  giveData(bank, s, dir_.file("sine.dat"), sine, 16);
  auto *instr = tarvo::newRecord<SFInstr>();
  ASSERT_NE(instr, nullptr);
  std::memcpy(instr->inst.name, "SineInst", 8);
  instr->splits = tarvo::newRecord<SFZone>();
  tarvo::zoneInit(instr->splits, s);
  // The zone is attached without the engine's API, so the count of its target is raised by hand.
  ++s->useCount;
  bank->instrs = instr;
  auto *preset = tarvo::newRecord<SFPreset>();
  ASSERT_NE(preset, nullptr);
  std::memcpy(preset->phdr.name, "SinePreset", 10);
  preset->layers = tarvo::newRecord<SFZone>();
  tarvo::zoneInit(preset->layers, instr);
  ++instr->useCount;
  bank->presets = preset;
  const std::string path = dir_.file("sine.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank, path.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  (void)sfRelease(bank);
  EXPECT_GT(middleCPeak(path, 0), 1000);
}

TEST_F(FluidSynth, PlaysARealBankSavedByTheEngine) {
  if (!std::filesystem::exists(kTimGM)) GTEST_SKIP() << kTimGM << " is not installed";
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(kTimGM, &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  const std::string path = dir_.file("tim.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank, path.c_str(), 1, SF_SAVE_VERSION_204), SF_OK);
  (void)sfRelease(bank);
  // The saved bank sounds as loud as the original: its samples and zones came through.
  for (std::uint8_t program : {0, 40, 73}) {  // piano, violin, flute
    const int original = middleCPeak(kTimGM, program);
    const int saved = middleCPeak(path, program);
    // Without this floor, two silent renders would pass the comparison below.
    EXPECT_GT(saved, 100) << int{program};
    // Allows 2 percent plus 1: an original peak of 5000 accepts 4899 to 5101.
    EXPECT_NEAR(saved, original, original / 50 + 1) << int{program};
  }
}

}  // namespace
