// The SoundFont 2 to SFZ mapping of one region.
#include "formats/sfz_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "names/gen_table.h"

namespace tarvo::kit {

namespace {

// Generator operators by name, for reading the mapping.
enum Gen : std::uint16_t {
  kStartOffset = 0,
  kEndOffset = 1,
  kStartLoopOffset = 2,
  kEndLoopOffset = 3,
  kStartCoarse = 4,
  kModLfoToPitch = 5,
  kVibLfoToPitch = 6,
  kModEnvToPitch = 7,
  kFilterFc = 8,
  kFilterQ = 9,
  kModLfoToFilterFc = 10,
  kModEnvToFilterFc = 11,
  kEndCoarse = 12,
  kModLfoToVolume = 13,
  kChorusSend = 15,
  kReverbSend = 16,
  kPan = 17,
  kDelayModLfo = 21,
  kFreqModLfo = 22,
  kDelayVibLfo = 23,
  kFreqVibLfo = 24,
  kDelayModEnv = 25,
  kAttackModEnv = 26,
  kHoldModEnv = 27,
  kDecayModEnv = 28,
  kSustainModEnv = 29,
  kReleaseModEnv = 30,
  kDelayVolEnv = 33,
  kAttackVolEnv = 34,
  kHoldVolEnv = 35,
  kDecayVolEnv = 36,
  kSustainVolEnv = 37,
  kReleaseVolEnv = 38,
  kStartLoopCoarse = 45,
  kAttenuation = 48,
  kEndLoopCoarse = 50,
  kCoarseTune = 51,
  kFineTune = 52,
  kSampleModes = 54,
  kScaleTuning = 56,
  kExclusiveClass = 57,
  kRootKey = 58,
};

// The generators the mapping below carries; any other one set in a region is reported.
const std::set<std::uint16_t> kCarried = {
    kStartOffset,     kEndOffset,        kStartLoopOffset,  kEndLoopOffset,
    kStartCoarse,     kVibLfoToPitch,    kModEnvToPitch,    kFilterFc,
    kFilterQ,         kModLfoToFilterFc, kModEnvToFilterFc, kEndCoarse,
    kModLfoToVolume,  kChorusSend,       kReverbSend,       kPan,
    kDelayModLfo,     kFreqModLfo,       kDelayVibLfo,      kFreqVibLfo,
    kDelayModEnv,     kAttackModEnv,     kHoldModEnv,       kDecayModEnv,
    kSustainModEnv,   kReleaseModEnv,    kDelayVolEnv,      kAttackVolEnv,
    kHoldVolEnv,      kDecayVolEnv,      kSustainVolEnv,    kReleaseVolEnv,
    kStartLoopCoarse, kAttenuation,      kEndLoopCoarse,    kCoarseTune,
    kFineTune,        kSampleModes,      kScaleTuning,      kExclusiveClass,
    kRootKey,
};

// Six significant digits with trailing zeros dropped, so 100.0 prints as "100" and 12.5 stays
// "12.5". Results within 5e-7 of zero are printed as plain 0, which keeps rounding residue such as
// "1e-17" or "-0" out of the text.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", std::abs(v) < 5e-7 ? 0.0 : v);
  return text;
}

// 1200 timecents double the time and 0 means one second, so 1200 gives 2 s and -1200 gives 0.5 s.
// Anything below -12000 is held there, about 0.98 ms, so even -32768 gives that shortest time.
double seconds(std::int32_t timecents) {
  return std::pow(2.0, std::max(timecents, -12000) / 1200.0);
}
// Absolute cents count from 8.176 Hz, the pitch of MIDI key 0: 6900 gives 8.176 * 2^5.75, about
// 440 Hz.
double hertz(std::int32_t absCents) { return 8.176 * std::pow(2.0, absCents / 1200.0); }
// SoundFont 2 sustain levels are attenuations in cB; SFZ's are percent of the full level.
double sustainPercent(std::int32_t centibels) {
  // The divisor is 200 because 200 cB are 20 dB, a factor of ten in amplitude: 200 gives 10 %, 60
  // gives about 50 %. Negative attenuations count as 0, so the result stays at or below 100.
  return 100.0 * std::pow(10.0, -std::max(centibels, 0) / 200.0);
}

}  // namespace

std::string fileNameOf(const std::string &text) {
  std::string name;
  // The loop variable is unsigned so that bytes from 0x80 up, as in UTF-8 names, are not taken for
  // control characters by the `< 0x20` test; they pass through unchanged.
  for (unsigned char c : text)
    name += (c < 0x20 ||
             std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
                ? '_'
                : static_cast<char>(c);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  // This runs after the trimming of trailing blanks and dots, which can empty the name: ".."
  // becomes "" and then "_". A leading dot gets the same prefix, so ".pad" becomes "_.pad" and the
  // result is never empty or a hidden file.
  if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
  return name;
}

// `r.gen` already holds defaults, so most opcodes are written only when the value differs from the
// one that changes nothing. Envelope stages and LFO delays test `set` instead and appear only when
// a zone gave them. `lost` must not be null; it is appended to and may receive names it already
// holds.
std::vector<std::pair<std::string, std::string>> regionOpcodes(const Region &r,
                                                               const std::string &sampleFile,
                                                               std::vector<std::string> *lost) {
  std::vector<std::pair<std::string, std::string>> op;
  auto add = [&](const char *name, const std::string &value) { op.emplace_back(name, value); };
  auto set = [&](std::uint16_t g) { return r.set[g]; };
  const auto &v = r.gen;

  add("sample", sampleFile);
  // A full range is what SFZ assumes, so lokey and hikey are written together or not at all; the
  // velocity range below works the same way.
  if (r.keyLo != 0 || r.keyHi != 127) {
    add("lokey", number(r.keyLo));
    add("hikey", number(r.keyHi));
  }
  if (r.velLo != 0 || r.velHi != 127) {
    add("lovel", number(r.velLo));
    add("hivel", number(r.velHi));
  }
  // A root key outside 0 to 127, such as the default -1, means that the sample's own pitch counts.
  // A sample pitch above 127, such as 255 for unpitched sounds, falls back to key 60. With -1 and
  // a sample pitch of 64 the key centre is 64.
  const int root = v[kRootKey] >= 0 && v[kRootKey] <= 127
                       ? v[kRootKey]
                       : (r.sample.pitch <= 127 ? r.sample.pitch : 60);
  add("pitch_keycenter", number(root));
  if (v[kCoarseTune] != 0) add("transpose", number(v[kCoarseTune]));
  // Both parts are in cents, so they are summed before the test: a fine tune of 10 with a
  // correction of -10 cancels out and writes nothing.
  if (v[kFineTune] + r.sample.correction != 0)
    add("tune", number(v[kFineTune] + r.sample.correction));
  if (v[kScaleTuning] != 100) add("pitch_keytrack", number(v[kScaleTuning]));

  // Sample positions: the WAV file holds the sample from its start, so SFZ counts from there;
  // SFZ's end and loop_end are the last point played, SoundFont 2's the first point after it.
  const std::int64_t length = std::int64_t{r.sample.end} - r.sample.start;
  // Coarse offsets count in steps of 32768 points: coarse 1 and fine 100 give 32868. The LL
  // constant makes the sum 64-bit, so a large coarse value cannot overflow.
  const std::int64_t startOff = v[kStartOffset] + 32768LL * v[kStartCoarse];
  const std::int64_t endOff = v[kEndOffset] + 32768LL * v[kEndCoarse];
  if (startOff != 0) add("offset", number(static_cast<double>(startOff)));
  // For a sample of 1000 points and an end offset of -10 this gives 1000 - 1 - 10 = 989, the last
  // point played.
  if (endOff != 0) add("end", number(static_cast<double>(length - 1 + endOff)));
  // Only the low two bits hold the loop mode. 1 loops through the release, 3 loops until the key
  // is released and then plays on; 0 and 2 both end up as no_loop.
  const int modes = v[kSampleModes] & 3;
  if (modes == 1 || modes == 3) {
    add("loop_mode", modes == 1 ? "loop_continuous" : "loop_sustain");
    // Loop points in the sample header are positions in the bank, so the sample's start is taken
    // off: start 1000 and loopStart 1200 give 200 before the offsets are added.
    add("loop_start",
        number(static_cast<double>(std::int64_t{r.sample.loopStart} - r.sample.start +
                                   v[kStartLoopOffset] + 32768LL * v[kStartLoopCoarse])));
    // The extra -1 turns the first point after the loop into the last one in it: start 1000 and
    // loopEnd 1800 give 799.
    add("loop_end", number(static_cast<double>(std::int64_t{r.sample.loopEnd} - r.sample.start - 1 +
                                               v[kEndLoopOffset] + 32768LL * v[kEndLoopCoarse])));
  } else {
    // Written out rather than left to the default, since SFZ players may loop a WAV file that
    // carries loop points of its own when no mode is given.
    add("loop_mode", "no_loop");
  }

  // FluidSynth, like the hardware SoundFont 2 was made for, plays initialAttenuation at 0.4 of
  // its value in dB terms; SFZ's volume is the level heard.
  if (v[kAttenuation] != 0) add("volume", number(-0.04 * v[kAttenuation]));
  // Pan is in 0.1 % steps from -500 to 500, while SFZ runs from -100 to 100, hence the division by
  // 5: 250 becomes 50.
  if (v[kPan] != 0) add("pan", number(std::clamp(v[kPan], -500, 500) / 5.0));
  // Sends are in 0.1 % steps, so 1000 becomes 100. Negative sums of instrument and preset values
  // are clamped to 0.
  if (v[kReverbSend] != 0) add("effect1", number(std::clamp(v[kReverbSend], 0, 1000) / 10.0));
  if (v[kChorusSend] != 0) add("effect2", number(std::clamp(v[kChorusSend], 0, 1000) / 10.0));
  // Giving both opcodes the same number makes regions of one exclusive class cut each other off,
  // as an open hi-hat is cut by a closed one.
  if (v[kExclusiveClass] != 0) {
    add("group", number(v[kExclusiveClass]));
    add("off_by", number(v[kExclusiveClass]));
  }

  // An envelope or LFO that moves the filter needs one to act on, so a nonzero depth alone is
  // enough to write the filter type and cutoff, even when no zone sets the cutoff.
  if (set(kFilterFc) || v[kFilterQ] != 0 || v[kModEnvToFilterFc] != 0 ||
      v[kModLfoToFilterFc] != 0) {
    add("fil_type", "lpf_2p");
    // The clamp keeps the cutoff between about 19 Hz (1500) and 19.9 kHz (13500).
    add("cutoff", number(hertz(std::clamp(v[kFilterFc], 1500, 13500))));
    // Centibels to decibels: 960 becomes 96.
    if (v[kFilterQ] != 0) add("resonance", number(std::clamp(v[kFilterQ], 0, 960) / 10.0));
  }

  // The volume envelope.
  const std::pair<std::uint16_t, const char *> volEnv[] = {{kDelayVolEnv, "ampeg_delay"},
                                                           {kAttackVolEnv, "ampeg_attack"},
                                                           {kHoldVolEnv, "ampeg_hold"},
                                                           {kDecayVolEnv, "ampeg_decay"},
                                                           {kReleaseVolEnv, "ampeg_release"}};
  for (auto [g, name] : volEnv)
    if (set(g)) add(name, number(seconds(v[g])));
  if (set(kSustainVolEnv)) add("ampeg_sustain", number(sustainPercent(v[kSustainVolEnv])));

  // The modulation envelope drives both the filter and the pitch.
  const bool modEnv = v[kModEnvToFilterFc] != 0 || v[kModEnvToPitch] != 0;
  // With both depths at zero the envelope moves nothing, so its stages are left out. They are not
  // reported in `lost` either, because `kCarried` lists them.
  if (modEnv) {
    const std::pair<std::uint16_t, const char *> modEnvTimes[] = {{kDelayModEnv, "delay"},
                                                                  {kAttackModEnv, "attack"},
                                                                  {kHoldModEnv, "hold"},
                                                                  {kDecayModEnv, "decay"},
                                                                  {kReleaseModEnv, "release"}};
    // SoundFont 2 has one modulation envelope for two targets and SFZ has one envelope per target,
    // so the same stages are written once under each prefix whose depth is nonzero.
    for (const char *eg : {"fileg", "pitcheg"}) {
      if (std::string(eg) == "fileg" ? v[kModEnvToFilterFc] == 0 : v[kModEnvToPitch] == 0) continue;
      // The name is a temporary string whose `c_str()` stays valid until `add` returns, and `add`
      // copies it into the list.
      for (auto [g, name] : modEnvTimes)
        if (set(g)) add((std::string(eg) + "_" + name).c_str(), number(seconds(v[g])));
      // sustainModEnv is the fall from the peak in 0.1 %.
      if (set(kSustainModEnv))
        add((std::string(eg) + "_sustain").c_str(),
            number(100.0 - std::clamp(v[kSustainModEnv], 0, 1000) / 10.0));
      add((std::string(eg) + "_depth").c_str(),
          number(std::string(eg) == "fileg" ? v[kModEnvToFilterFc] : v[kModEnvToPitch]));
    }
  }

  // The vibrato LFO drives the pitch; the modulation LFO the volume and the filter.
  if (v[kVibLfoToPitch] != 0) {
    if (set(kDelayVibLfo)) add("pitchlfo_delay", number(seconds(v[kDelayVibLfo])));
    // The rate is written even when no zone sets it, so the player uses SoundFont 2's default: 0
    // absolute cents, 8.176 Hz.
    add("pitchlfo_freq", number(hertz(v[kFreqVibLfo])));
    add("pitchlfo_depth", number(v[kVibLfoToPitch]));
  }
  // One modulation LFO becomes two SFZ LFOs with the same delay and rate. The scale turns a volume
  // depth in cB into dB, so 30 becomes 3; the filter depth is in cents on both sides.
  for (auto [g, lfo, scale] :
       {std::tuple{kModLfoToVolume, "amplfo", 0.1}, std::tuple{kModLfoToFilterFc, "fillfo", 1.0}}) {
    if (v[g] == 0) continue;
    if (set(kDelayModLfo))
      add((std::string(lfo) + "_delay").c_str(), number(seconds(v[kDelayModLfo])));
    add((std::string(lfo) + "_freq").c_str(), number(hertz(v[kFreqModLfo])));
    add((std::string(lfo) + "_depth").c_str(), number(v[g] * scale));
  }

  // kModLfoToPitch is the one generator with a rule of its own: pitchlfo is filled from the
  // vibrato LFO alone, so a nonzero depth is reported, while one set to 0 loses nothing.
  for (std::uint16_t g = 0; g < kGenCount; ++g)
    if (set(g) && !kCarried.count(g) && !(g == kModLfoToPitch && v[g] == 0))
      lost->push_back(genName(g));
  return op;
}

// Regions are written in list order, one line each. A region skipped for want of a sample file
// adds neither to the text nor to `lost`, and its modulators do not count.
std::string presetSfz(const PresetRegions &preset,
                      const std::map<SFSmplHandle, std::string> &sampleFiles, bool master,
                      std::vector<std::string> *lost) {
  // Only the fixed part goes through the buffer, which two 16-bit numbers cannot fill; the preset
  // name, of any length, is appended to the string afterwards.
  char title[64];
  std::snprintf(title, sizeof title, "// preset %03u:%03u ", preset.bank, preset.preset);
  std::string text = title + std::string("\"") + preset.name + "\"\n";
  if (master) text += "<master>\n";
  bool modulators = false;
  for (const Region &r : preset.regions) {
    auto file = sampleFiles.find(r.sample.handle);
    if (file == sampleFiles.end()) continue;  // a ROM sample: no data to give
    text += "<region>";
    for (const auto &[name, value] : regionOpcodes(r, file->second, lost))
      text += " " + name + "=" + value;
    text += "\n";
    modulators = modulators || r.modulators != 0;
  }
  // Several regions can report the same generator, so the list is sorted to bring repeats together
  // for `unique`. This covers the whole list, including what the caller already had in it; unknown
  // operators and "modulators" are appended after the sorted names.
  std::sort(lost->begin(), lost->end());
  lost->erase(std::unique(lost->begin(), lost->end()), lost->end());
  for (std::uint16_t g : preset.unknownGens) lost->push_back("gen" + std::to_string(g));
  if (modulators) lost->push_back("modulators");
  return text;
}

}  // namespace tarvo::kit
