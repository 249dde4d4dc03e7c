// A bank with samples imported from WAV files, saved and loaded again, plays in FluidSynth (an
// independent SoundFont 2 synthesizer): the imported sample sounds, at the pitch its original
// pitch field names.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvo.h"
#include "test_support.h"
#include "wav_builder.h"

using namespace tarvo::test;

namespace {

constexpr const char *kFluidSynth = "/usr/bin/fluidsynth";

// A type 0 MIDI file: program 0 on channel 0, then `key` for about a second.
WavBytes noteFile(std::uint8_t key) {
  WavBytes track = {0x00, 0xC0, 0,   0x00, 0x90, key,  100,  0x83,
                    0x00, 0x80, key, 0,    0x00, 0xFF, 0x2F, 0x00};  // note off after 384 ticks
  WavBytes midi = {
      'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
      1,   0,   192, 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<unsigned char>(track.size())};
  for (unsigned char byte : track) midi.push_back(byte);
  return midi;
}

struct Rendered {
  double peak = 0;       // of the left channel, 0..1
  double frequency = 0;  // from the zero crossings of the steady part
};

Rendered render(const TempDir &dir, const std::string &bank, std::uint8_t key) {
  const std::string midi = dir.file("note.mid");
  const std::string out = dir.file("note.wav");
  writeFile(midi, noteFile(key));
  const std::string command = std::string(kFluidSynth) + " -n -i -q -r 44100 -T wav -F '" + out +
                              "' '" + bank + "' '" + midi + "' >/dev/null 2>&1";
  Rendered r;
  if (std::system(command.c_str()) != 0) return r;
  SF_INFO info{};
  SNDFILE *f = sf_open(out.c_str(), SFM_READ, &info);
  if (f == nullptr) return r;
  std::vector<double> frames(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_double(f, frames.data(), info.frames);
  sf_close(f);
  // From 0.2 s to 0.7 s: past the attack, before the release.
  const std::size_t from = 44100 / 5, to = std::min<std::size_t>(44100 * 7 / 10, info.frames);
  int crossings = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double a = frames[i * info.channels], b = frames[(i + 1) * info.channels];
    r.peak = std::max(r.peak, std::abs(a));
    if (a < 0 && b >= 0) ++crossings;
  }
  r.frequency = crossings / (double(to - from) / 44100);
  return r;
}

TEST(FluidSynthPlaysImportedSamples, AtThePitchOfTheirOriginalPitchField) {
  if (!fileExists(kFluidSynth)) GTEST_SKIP() << "fluidsynth is not installed";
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
    const Rendered r = render(dir, saved, static_cast<std::uint8_t>(key));
    EXPECT_GT(r.peak, 0.01) << "key " << key << " is silent";
    EXPECT_NEAR(r.frequency, hz, hz * 0.02) << "key " << key;
  }
}

}  // namespace
