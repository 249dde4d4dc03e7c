// A bank with samples imported from WAV files, saved and loaded again, plays in FluidSynth (an
// independent SoundFont 2 synthesizer): the imported sample sounds, at the pitch its original
// pitch field names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fluid_render.h"
#include "tarvo.h"
#include "test_support.h"
#include "wav_builder.h"

using namespace tarvo::test;

namespace {

struct Rendered {
  double peak = 0;       // of the left channel, 0..1
  double frequency = 0;  // from the zero crossings of the steady part
};

// Program 0 of bank 0, `key` at velocity 100 for a second and its release, as the fluidsynth
// program plays such a MIDI file (reverb and chorus on).
Rendered render(const std::string &bank, std::uint8_t key) {
  Rendered r;
  const std::vector<float> frames = renderNote(bank, 0, key, 100, 1.0, 0.5, {44100, true});
  if (frames.empty()) return r;
  // From 0.2 s to 0.7 s: past the attack, before the release.
  const std::size_t from = 44100 / 5, to = 44100 * 7 / 10;
  int crossings = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double a = frames[i * 2], b = frames[(i + 1) * 2];
    r.peak = std::max(r.peak, std::abs(a));
    if (a < 0 && b >= 0) ++crossings;
  }
  r.frequency = crossings / (double(to - from) / 44100);
  return r;
}

TEST(FluidSynthPlaysImportedSamples, AtThePitchOfTheirOriginalPitchField) {
  TempDir dir;
  TempDir tmp;
  ScopedEnv env("TMP", tmp.path().c_str());
  // 441 Hz (a period of exactly 100 points at 44100 Hz), recorded as key 69; the sampler chunk
  // loops whole periods. A stereo file of the same tone goes in as a pair.
  std::vector<std::int32_t> mono(44100), stereo(2 * 44100);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    mono[i] = static_cast<std::int32_t>(std::lround(20000 * std::sin(2 * M_PI * double(i) / 100)));
    stereo[2 * i] = stereo[2 * i + 1] = mono[i];
  }
  WavBuilder()
      .format(1, 1, 44100, 16)
      .data(pcmBytes(mono, 2))
      .sampler(69, 1000, 40999)
      .write(dir.file("tone.wav"));
  WavBuilder()
      .format(1, 2, 44100, 16)
      .data(pcmBytes(stereo, 2))
      .sampler(69, 1000, 40999)
      .write(dir.file("pair.wav"));

  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  const std::string name = std::string("Tone") + std::string(16, '\0');
  SFSmplHandle tone = nullptr, left = nullptr;
  ASSERT_EQ(sfImportSmplWave(dir.file("tone.wav").c_str(), bank, name.c_str(), &tone), SF_OK);
  ASSERT_EQ(sfImportSmplWave(dir.file("pair.wav").c_str(), bank, name.c_str(), &left), SF_OK);
  SFSmplHandle right = nullptr;
  ASSERT_EQ(sfSmplGetLinkedSmpl(left, &right), SF_OK);

  const std::string instName = std::string("Tones") + std::string(15, '\0');
  SFInstrHandle instr = nullptr;
  ASSERT_EQ(sfInstrNew(bank, instName.c_str(), tone, &instr), SF_OK);
  // Mono tone on keys 0..63, the pair on keys 64..127 (its halves panned hard left and right).
  SFSplitHandle split = nullptr;
  ASSERT_EQ(sfSplitGetFirst(instr, &split), SF_OK);
  SFGenRec range{};
  range.oper = 43;
  range.amount.range.lo = 0;
  range.amount.range.hi = 63;
  ASSERT_EQ(sfSplitSetKeyRange(split, &range), SF_OK);
  SFGenRec loopMode{};
  loopMode.oper = 54;  // sampleModes: loop continuously
  loopMode.amount.wAmount = 1;
  ASSERT_EQ(sfSplitSetGen(split, &loopMode), SF_OK);
  for (SFSmplHandle half : {left, right}) {
    ASSERT_EQ(sfSplitNew(instr, half, &split), SF_OK);
    range.amount.range.lo = 64;
    range.amount.range.hi = 127;
    ASSERT_EQ(sfSplitSetKeyRange(split, &range), SF_OK);
    ASSERT_EQ(sfSplitSetGen(split, &loopMode), SF_OK);
    SFGenRec pan{};
    pan.oper = 17;
    pan.amount.shAmount = half == left ? -500 : 500;
    ASSERT_EQ(sfSplitSetGen(split, &pan), SF_OK);
  }
  const std::string presetName = std::string("Tones") + std::string(15, '\0');
  SFPresetHandle preset = nullptr;
  ASSERT_EQ(sfPresetNew(bank, presetName.c_str(), 0, 0, instr, &preset), SF_OK);

  const std::string saved = dir.file("tones.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank, saved.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  ASSERT_EQ(sfRelease(bank), SF_OK);
  EXPECT_TRUE(tmp.entries().empty()) << "the sample data files go with the save";

  // Loaded again by the engine: two samples plus the pair, the data in the saved file.
  ASSERT_EQ(sfOpen(saved.c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  std::uint16_t count = 0;
  ASSERT_EQ(sfSmplCount(bank, &count), SF_OK);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(sfRelease(bank), SF_OK);

  // Key 69 is the recorded pitch; key 57 an octave below it. Key 81 plays the pair.
  for (auto [key, hz] : {std::pair{69, 441.0}, std::pair{57, 220.5}, std::pair{81, 882.0}}) {
    const Rendered r = render(saved, static_cast<std::uint8_t>(key));
    EXPECT_GT(r.peak, 0.01) << "key " << key << " is silent";
    EXPECT_NEAR(r.frequency, hz, hz * 0.02) << "key " << key;
  }
}

}  // namespace
