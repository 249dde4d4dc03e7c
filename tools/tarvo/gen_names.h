// The SoundFont 2 generators: their names, units and how an amount reads to a person.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarvo.h"

namespace tarvo::cli {

// How a generator's amount is counted.
enum class GenUnit {
  kSamples,          // sample points
  kCoarseSamples,    // 32768 sample points
  kTimecents,        // 1200 * log2(seconds): a time
  kAbsCents,         // absolute cents from 8.176 Hz: a frequency
  kCents,            // a pitch change, or a change of a frequency, in cents
  kCentibels,        // an attenuation or a level in centibels
  kTenthPercent,     // 0.1 %
  kTimecentsPerKey,  // timecents per key number
  kCentsPerKey,      // scale tuning
  kSemitones,
  kKey,          // a MIDI key number, -1 for none
  kVelocity,     // a MIDI velocity, -1 for none
  kSampleModes,  // loop flags
  kNumber,       // a plain number (exclusive class)
  kIndex,        // the instrument or sample a zone plays
  kRange,        // key or velocity range: low and high byte
  kUnused,       // an unused or reserved operator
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
