// FluidSynth, an independent SoundFont 2 synthesizer, in the test's own process: the one way the
// tests render a bank to compare what the engine wrote or played with what the bank holds.
//
//   FluidRenderer fluid;                       // 44100 Hz, reverb and chorus off, log silenced
//   const int font = fluid.load(bankPath);     // -1 when FluidSynth refuses the file
//   fluid.select(font, 0, 25);                 // bank 0, program 25 on channel 0
//   fluid.noteOn(60, 100);
//   std::vector<float> out = fluid.render(22050);   // left, right, left, right, ...
//
// Rendering is deterministic: the same calls on the same bank give the same samples, which is
// what the tests compare. Built as its own library (tarvo_test_fluid), linked only by the test
// binaries that render.
#pragma once

#include <fluidsynth.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvo::test {

class FluidRenderer {
 public:
  struct Options {
    double rate = 44100;
    bool effects = false;  // reverb and chorus, on as in the fluidsynth program's defaults
  };
  FluidRenderer() : FluidRenderer(Options{}) {}
  explicit FluidRenderer(Options options);
  ~FluidRenderer();
  FluidRenderer(const FluidRenderer &) = delete;
  FluidRenderer &operator=(const FluidRenderer &) = delete;

  // Loads a bank file; its font id, or -1 when FluidSynth refuses it.
  int load(const std::string &bankPath);
  // Adds a font that `owner` has loaded, without reading the file again: a fresh renderer with
  // a shared font renders exactly as one that loaded the file (a renderer that has already
  // rendered does not: its history shows in what it renders next). This renderer must go
  // before `owner` does. The font's id here, or -1.
  int share(const FluidRenderer &owner, int font);
  // The presets of a loaded font as (bank, program), in FluidSynth's order.
  std::vector<std::pair<int, int>> presets(int font) const;
  // Chooses preset bank:program of the font on the channel; false when it has none.
  bool select(int font, int bank, int program, int channel = 0);
  void noteOn(int key, int velocity, int channel = 0);
  void noteOff(int key, int channel = 0);
  // Every voice off and every channel back to its initial state (what it renders afterwards
  // still depends on what it rendered before).
  void reset();
  // Plays one MIDI short message (status in the lowest byte, then the data bytes) as the
  // substitute device plays it: note on (velocity 0 is a note off), note off, controller (bank
  // select, 0 and 32, is left out: `select` chooses presets), program change (preset
  // bank:program of `font`, whatever number the message names), channel pressure, pitch bend.
  // `channel` < 0: the message's own channel. False for any other message.
  bool play(std::uint32_t message, int font, int bank, int program, int channel = -1);
  // The next `frames` frames as interleaved stereo, appended to `out` / returned.
  void render(std::size_t frames, std::vector<float> *out);
  std::vector<float> render(std::size_t frames);
  // Renders up to frame `frame` (counted from the first frame this renderer rendered) as 16-bit
  // stereo, rounded as the substitute device rounds, appended to `out`.
  void renderPcmTo(std::uint64_t frame, std::vector<std::int16_t> *out);
  // For the messages the calls above do not cover.
  fluid_synth_t *synth() const { return synth_; }

 private:
  fluid_settings_t *settings_;
  fluid_synth_t *synth_;
  std::vector<fluid_sfont_t *> shared_;  // removed again before the synthesizer goes
  std::uint64_t frames_ = 0;             // rendered so far
};

// Bank 0, `program`, one note held `heldSeconds` and released for `releaseSeconds`, in a
// renderer of its own with `options`: interleaved stereo; empty when the bank does not load or
// has no such preset.
std::vector<float> renderNote(const std::string &bankPath, int program, int key, int velocity,
                              double heldSeconds, double releaseSeconds,
                              FluidRenderer::Options options = {});

// The largest absolute value of a rendering.
float peakOf(const std::vector<float> &samples);

// Program `program` of bank 0, middle C at velocity 100 for half a second and its release, as
// the fluidsynth program plays such a MIDI file (reverb and chorus on): the largest absolute
// value in 16-bit units; -1 when the bank or the preset does not load.
int middleCPeak(const std::string &bankPath, int program);

}  // namespace tarvo::test
