// The SoundFont 2 generators: their names, units and how an amount reads to a person.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarvo.h"
#include "tarvo/kit.h"

namespace tarvo::cli {

// How a generator's amount is counted: tarvokit's TK_UNIT_... values.
enum class GenUnit : std::uint32_t {
  kSamples = TK_UNIT_SAMPLES,
  kCoarseSamples = TK_UNIT_COARSE_SAMPLES,
  kTimecents = TK_UNIT_TIMECENTS,
  kAbsCents = TK_UNIT_ABS_CENTS,
  kCents = TK_UNIT_CENTS,
  kCentibels = TK_UNIT_CENTIBELS,
  kTenthPercent = TK_UNIT_TENTH_PERCENT,
  kTimecentsPerKey = TK_UNIT_TIMECENTS_PER_KEY,
  kCentsPerKey = TK_UNIT_CENTS_PER_KEY,
  kSemitones = TK_UNIT_SEMITONES,
  kKey = TK_UNIT_KEY,
  kVelocity = TK_UNIT_VELOCITY,
  kSampleModes = TK_UNIT_SAMPLE_MODES,
  kNumber = TK_UNIT_NUMBER,
  kIndex = TK_UNIT_INDEX,
  kRange = TK_UNIT_RANGE,
  kUnused = TK_UNIT_UNUSED,
};

struct GenInfo {
  std::uint16_t oper;
  const char *name;  // the SoundFont 2 name, e.g. "attackVolEnv"
  GenUnit unit;
};

// The table entry of an operator, or null for an operator beyond the table (61 and above).
const GenInfo *genInfo(std::uint16_t oper);
// The generator's SoundFont 2 name, or "gen<N>" for an operator beyond the table.
std::string genName(std::uint16_t oper);
// The unit's name as the output shows it ("timecents", "abs cents", "cB", ...); empty for none.
const char *unitName(GenUnit unit);

// One generator as the output shows it.
struct GenReading {
  std::string name;
  const char *unit;                    // unitName() of its unit
  std::int32_t amount;                 // signed, or unsigned for indices; ranges give lo + 256 * hi
  std::string text;                    // "-7973 timecents (0.010 s)"
  std::optional<double> seconds;       // timecents as seconds (in an instrument)
  std::optional<double> hertz;         // absolute cents as hertz (in an instrument)
  std::optional<double> factor;        // timecents or cents as the factor a preset applies
  std::optional<std::uint8_t> lo, hi;  // a range's bytes
};

// Where a generator is: in a preset zone (layer) amounts are added to the instrument's, so a
// time or a frequency there is a factor, not seconds or hertz.
enum class ZoneLevel { kPreset, kInstrument };

// Reads a generator record; timecents and absolute cents are converted through the engine's
// own conversions so the figures agree with what the engine computes.
GenReading readGen(const SFGenRec &gen, ZoneLevel level);

// True for the generators SoundFont 2 allows only in instrument zones (sample offsets, key and
// velocity overrides, sample modes, exclusive class, root key): a preset zone's are ignored.
bool instrumentOnly(std::uint16_t oper);

}  // namespace tarvo::cli
