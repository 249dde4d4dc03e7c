// The FluidSynth renderer of the tests.
#include "fluid_render.h"

#include <algorithm>
#include <cmath>

namespace tarvo::test {

FluidRenderer::FluidRenderer(Options options) {
  // FluidSynth keeps its log handlers per process, not per synthesizer, so this silences warnings
  // and information for the whole test binary; errors still get through.
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  settings_ = new_fluid_settings();
  // The sample rate must be in the settings before new_fluid_synth, which reads it while building
  // the synthesizer.
  fluid_settings_setnum(settings_, "synth.sample-rate", options.rate);
  fluid_settings_setint(settings_, "synth.reverb.active", options.effects ? 1 : 0);
  fluid_settings_setint(settings_, "synth.chorus.active", options.effects ? 1 : 0);
  synth_ = new_fluid_synth(settings_);
}

FluidRenderer::~FluidRenderer() {
  // delete_fluid_synth frees the fonts still on its list. A shared font belongs to its owner's
  // synthesizer, so it is taken off first; otherwise the owner would be left with a freed font.
  // The settings go last because the synthesizer refers to them.
  for (fluid_sfont_t *font : shared_) fluid_synth_remove_sfont(synth_, font);
  delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
}

int FluidRenderer::load(const std::string &bankPath) {
  const int id = fluid_synth_sfload(synth_, bankPath.c_str(), 0);
  return id == FLUID_FAILED ? -1 : id;
}

int FluidRenderer::share(const FluidRenderer &owner, int font) {
  fluid_sfont_t *sfont = font < 0 ? nullptr : fluid_synth_get_sfont_by_id(owner.synth_, font);
  if (sfont == nullptr) return -1;
  const int id = fluid_synth_add_sfont(synth_, sfont);
  if (id == FLUID_FAILED) return -1;
  // Recorded after the add has succeeded, so the destructor detaches just the fonts that were
  // really attached.
  shared_.push_back(sfont);
  return id;
}

std::vector<std::pair<int, int>> FluidRenderer::presets(int font) const {
  std::vector<std::pair<int, int>> out;
  fluid_sfont_t *sfont = font < 0 ? nullptr : fluid_synth_get_sfont_by_id(synth_, font);
  if (sfont == nullptr) return out;
  // The position of the iteration is kept in the font, so it has to be rewound before each walk.
  fluid_sfont_iteration_start(sfont);
  while (fluid_preset_t *p = fluid_sfont_iteration_next(sfont)) {
    out.emplace_back(fluid_preset_get_banknum(p), fluid_preset_get_num(p));
  }
  return out;
}

bool FluidRenderer::select(int font, int bank, int program, int channel) {
  return font >= 0 && fluid_synth_program_select(synth_, channel, font, bank, program) == FLUID_OK;
}

void FluidRenderer::noteOn(int key, int velocity, int channel) {
  fluid_synth_noteon(synth_, channel, key, velocity);
}

void FluidRenderer::noteOff(int key, int channel) { fluid_synth_noteoff(synth_, channel, key); }

void FluidRenderer::reset() { fluid_synth_system_reset(synth_); }

// Unpacks the message from its low byte up: 0x00643C90 is status 0x90 on channel 0, with d1 = 0x3C
// (60) and d2 = 0x64 (100).
bool FluidRenderer::play(std::uint32_t message, int font, int bank, int program, int channel) {
  const int ch = channel >= 0 ? channel : static_cast<int>(message & 0x0F);
  const int d1 = static_cast<int>(message >> 8 & 0x7F);
  const int d2 = static_cast<int>(message >> 16 & 0x7F);
  switch (message & 0xF0) {
    case 0x90:
      if (d2 != 0) {
        fluid_synth_noteon(synth_, ch, d1, d2);
      } else {
        fluid_synth_noteoff(synth_, ch, d1);
      }
      return true;
    case 0x80:
      fluid_synth_noteoff(synth_, ch, d1);
      return true;
    case 0xB0:
      // Bank select is swallowed but still counts as handled, so the result is true.
      if (d1 != 0 && d1 != 32) fluid_synth_cc(synth_, ch, d1, d2);
      return true;
    case 0xC0:
      fluid_synth_program_select(synth_, ch, font, bank, program);
      return true;
    case 0xD0:
      fluid_synth_channel_pressure(synth_, ch, d1);
      return true;
    case 0xE0:
      // The low seven bits come first: d1 = 0 and d2 = 64 give 8192, the centre of the wheel.
      fluid_synth_pitch_bend(synth_, ch, d1 | d2 << 7);
      return true;
    default:
      return false;
  }
}

// `frame` is an absolute position, so a target already reached appends nothing. From 0, a target
// of 10000 is rendered in blocks of 4096, 4096 and 1808; render() advances frames_, which ends the
// loop.
void FluidRenderer::renderPcmTo(std::uint64_t frame, std::vector<std::int16_t> *out) {
  std::vector<float> block;
  while (frames_ < frame) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(frame - frames_, 4096));
    block.clear();
    render(n, &block);
    for (const float x : block) {
      // Clamping comes first because a loud mix can exceed 1.0 and would overflow 16 bits. The
      // result stays within -32767 to 32767.
      out->push_back(static_cast<std::int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f)));
    }
  }
}

void FluidRenderer::render(std::size_t frames, std::vector<float> *out) {
  frames_ += frames;
  const std::size_t at = out->size();
  out->resize(at + frames * 2);
  if (frames != 0) {
    // Taken after the resize, which may move the buffer. Both channels then write into it, left
    // from offset 0 and right from offset 1, each with a step of 2.
    float *lr = out->data() + at;
    fluid_synth_write_float(synth_, static_cast<int>(frames), lr, 0, 2, lr, 1, 2);
  }
}

std::vector<float> FluidRenderer::render(std::size_t frames) {
  std::vector<float> out;
  render(frames, &out);
  return out;
}

std::vector<float> renderNote(const std::string &bankPath, int program, int key, int velocity,
                              double heldSeconds, double releaseSeconds,
                              FluidRenderer::Options options) {
  FluidRenderer fluid(options);
  const int font = fluid.load(bankPath);
  // A failed load gives -1, which select refuses, so this one test covers both the bank and the
  // preset.
  if (!fluid.select(font, 0, program)) return {};
  std::vector<float> out;
  fluid.noteOn(key, velocity);
  fluid.render(static_cast<std::size_t>(std::lround(heldSeconds * options.rate)), &out);
  fluid.noteOff(key);
  fluid.render(static_cast<std::size_t>(std::lround(releaseSeconds * options.rate)), &out);
  return out;
}

float peakOf(const std::vector<float> &samples) {
  float peak = 0;
  for (const float x : samples) peak = std::max(peak, std::fabs(x));
  return peak;
}

int middleCPeak(const std::string &bankPath, int program) {
  const std::vector<float> out = renderNote(bankPath, program, 60, 100, 0.5, 0.5, {44100, true});
  // Nothing is clamped here, so a rendering that peaks above 1.0 reports more than 32767.
  return out.empty() ? -1 : static_cast<int>(std::lround(peakOf(out) * 32767));
}

}  // namespace tarvo::test
