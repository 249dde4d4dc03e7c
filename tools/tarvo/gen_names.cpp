// The SoundFont 2 generator table (operators 0 to 60) and the reading of amounts.
#include "gen_names.h"

#include "text.h"

namespace tarvo::cli {
namespace {

using U = GenUnit;

// The position of a row is its operator number, because genInfo() indexes the array and does not
// compare the oper field. Unused and reserved operators therefore need their rows too: without row
// 14, operator 15 would read as reverbEffectsSend instead of chorusEffectsSend.
constexpr GenInfo kGens[] = {
    {0, "startAddrsOffset", U::kSamples},
    {1, "endAddrsOffset", U::kSamples},
    {2, "startloopAddrsOffset", U::kSamples},
    {3, "endloopAddrsOffset", U::kSamples},
    {4, "startAddrsCoarseOffset", U::kCoarseSamples},
    {5, "modLfoToPitch", U::kCents},
    {6, "vibLfoToPitch", U::kCents},
    {7, "modEnvToPitch", U::kCents},
    {8, "initialFilterFc", U::kAbsCents},
    {9, "initialFilterQ", U::kCentibels},
    {10, "modLfoToFilterFc", U::kCents},
    {11, "modEnvToFilterFc", U::kCents},
    {12, "endAddrsCoarseOffset", U::kCoarseSamples},
    {13, "modLfoToVolume", U::kCentibels},
    {14, "unused1", U::kUnused},
    {15, "chorusEffectsSend", U::kTenthPercent},
    {16, "reverbEffectsSend", U::kTenthPercent},
    {17, "pan", U::kTenthPercent},
    {18, "unused2", U::kUnused},
    {19, "unused3", U::kUnused},
    {20, "unused4", U::kUnused},
    {21, "delayModLFO", U::kTimecents},
    {22, "freqModLFO", U::kAbsCents},
    {23, "delayVibLFO", U::kTimecents},
    {24, "freqVibLFO", U::kAbsCents},
    {25, "delayModEnv", U::kTimecents},
    {26, "attackModEnv", U::kTimecents},
    {27, "holdModEnv", U::kTimecents},
    {28, "decayModEnv", U::kTimecents},
    {29, "sustainModEnv", U::kTenthPercent},
    {30, "releaseModEnv", U::kTimecents},
    {31, "keynumToModEnvHold", U::kTimecentsPerKey},
    {32, "keynumToModEnvDecay", U::kTimecentsPerKey},
    {33, "delayVolEnv", U::kTimecents},
    {34, "attackVolEnv", U::kTimecents},
    {35, "holdVolEnv", U::kTimecents},
    {36, "decayVolEnv", U::kTimecents},
    {37, "sustainVolEnv", U::kCentibels},
    {38, "releaseVolEnv", U::kTimecents},
    {39, "keynumToVolEnvHold", U::kTimecentsPerKey},
    {40, "keynumToVolEnvDecay", U::kTimecentsPerKey},
    {41, "instrument", U::kIndex},
    {42, "reserved1", U::kUnused},
    {43, "keyRange", U::kRange},
    {44, "velRange", U::kRange},
    {45, "startloopAddrsCoarseOffset", U::kCoarseSamples},
    {46, "keynum", U::kKey},
    {47, "velocity", U::kVelocity},
    {48, "initialAttenuation", U::kCentibels},
    {49, "reserved2", U::kUnused},
    {50, "endloopAddrsCoarseOffset", U::kCoarseSamples},
    {51, "coarseTune", U::kSemitones},
    {52, "fineTune", U::kCents},
    {53, "sampleID", U::kIndex},
    {54, "sampleModes", U::kSampleModes},
    {55, "reserved3", U::kUnused},
    {56, "scaleTuning", U::kCentsPerKey},
    {57, "exclusiveClass", U::kNumber},
    {58, "overridingRootKey", U::kKey},
    {59, "unused5", U::kUnused},
    {60, "endOper", U::kUnused},
};

// Operators 0 to 60 make 61 rows. This catches a missing or an extra row, but not two rows that
// have changed places.
static_assert(sizeof(kGens) / sizeof(kGens[0]) == 61);

// Compares the whole signed amount, not just its low bits, so 4 or -1 is an unknown mode.
std::string sampleModesText(std::int32_t v) {
  switch (v) {
    case 0:
      return "no loop";
    case 1:
      return "loop";
    case 2:
      return "no loop (value 2)";
    case 3:
      return "loop, then to the end on release";
    default:
      return "unknown mode";
  }
}

}  // namespace

// The operator is unsigned, so one upper bound is enough. parseGenOper() counts upwards until it
// gets the null for 61, so the table must stay without gaps.
const GenInfo *genInfo(std::uint16_t oper) {
  return oper < sizeof(kGens) / sizeof(kGens[0]) ? &kGens[oper] : nullptr;
}

// Operator 61 gives "gen61", while the unused operators inside the table give their table names,
// such as "unused1".
std::string genName(std::uint16_t oper) {
  const GenInfo *info = genInfo(oper);
  return info != nullptr ? info->name : "gen" + std::to_string(oper);
}

// parseGenAmount() also uses these texts, as the suffix it accepts after a whole number and in its
// error messages. Changing one here changes what a person may type as well as what is shown.
const char *unitName(GenUnit unit) {
  switch (unit) {
    case U::kSamples:
      return "samples";
    case U::kCoarseSamples:
      // The unit is itself a multiple: an amount of 2 means 65536 sample points.
      return "32768 samples";
    case U::kTimecents:
      return "timecents";
    case U::kAbsCents:
      return "abs cents";
    case U::kCents:
      return "cents";
    case U::kCentibels:
      return "cB";
    case U::kTenthPercent:
      return "0.1%";
    case U::kTimecentsPerKey:
      return "timecents/key";
    case U::kCentsPerKey:
      return "cents/key";
    case U::kSemitones:
      return "semitones";
    case U::kKey:
      return "key";
    case U::kVelocity:
      return "velocity";
    case U::kSampleModes:
      return "";
    case U::kNumber:
      return "";
    case U::kIndex:
      return "index";
    case U::kRange:
      return "";
    case U::kUnused:
      return "";
  }
  // Reached only with a value that is none of the enumerators, since each of them returns in the
  // switch.
  return "";
}

// Key and velocity ranges are not in the list, as they are valid at both levels. An operator
// beyond the table gives false.
bool instrumentOnly(std::uint16_t oper) {
  // The sample offsets (0-4, 12, 45, 50), then keynum, velocity, sampleModes, exclusiveClass
  // and overridingRootKey.
  switch (oper) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 12:
    case 45:
    case 50:
    case 46:
    case 47:
    case 54:
    case 57:
    case 58:
      return true;
    default:
      return false;
  }
}

// Times and frequencies in a preset zone leave early as factors; everything else goes through the
// switch on the unit. An operator beyond the table is treated as kUnused, so it still reads as a
// plain signed number.
GenReading readGen(const SFGenRec &gen, ZoneLevel level) {
  GenReading r;
  r.name = genName(gen.oper);
  const GenInfo *info = genInfo(gen.oper);
  const GenUnit unit = info != nullptr ? info->unit : U::kUnused;
  // The signed view of the 16 bits is the starting point. The index and range cases below replace
  // r.amount with the unsigned view.
  const std::int32_t sh = gen.amount.shAmount;
  r.amount = sh;
  // Adding amounts on a logarithmic scale multiplies the values: 1200 in a preset doubles the
  // instrument's time or frequency, -1200 halves it. The early return loses no "(ignored in a
  // preset)" note, because none of the operators with these two units is instrument-only.
  if (level == ZoneLevel::kPreset && (unit == U::kTimecents || unit == U::kAbsCents)) {
    // 2^(amount/1200): the engine's timecent conversion is exactly that power of two.
    double factor = 0.0;
    sfCnvTimeCentToSec(static_cast<double>(sh), &factor);
    r.factor = factor;
    // An absolute-cents amount is shown as plain cents here, because a change has no reference
    // frequency: 1200 reads "1200 cents (x2)".
    r.unit = unitName(unit == U::kTimecents ? U::kTimecents : U::kCents);
    r.text = format("%d %s (x%.4g)", sh, r.unit, factor);
    return r;
  }
  r.unit = unitName(unit);
  switch (unit) {
    case U::kTimecents: {
      double seconds = 0.0;
      // -1200 timecents is 2^-1, so the text reads "-1200 timecents (0.5 s)".
      sfCnvTimeCentToSec(static_cast<double>(sh), &seconds);
      r.seconds = seconds;
      r.text = format("%d timecents (%.4g s)", sh, seconds);
      break;
    }
    case U::kAbsCents: {
      double hertz = 0.0;
      // 6900 absolute cents is 5.75 octaves above 8.176 Hz, about 440 Hz.
      sfCnvCentToHz(static_cast<double>(sh), &hertz);
      r.hertz = hertz;
      r.text = format("%d abs cents (%.5g Hz)", sh, hertz);
      break;
    }
    case U::kCentibels:
      // Dividing by 10.0 rather than 10 keeps the tenths: 65 reads "65 cB (6.5 dB)".
      r.text = format("%d cB (%.1f dB)", sh, sh / 10.0);
      break;
    case U::kTenthPercent:
      r.text = format("%d (%.1f%%)", sh, sh / 10.0);
      break;
    case U::kCoarseSamples:
      r.text = format("%d x 32768 samples", sh);
      break;
    case U::kKey:
    case U::kVelocity:
      // Any negative amount reads as no override, not only -1.
      r.text = sh < 0 ? format("%d (none)", sh) : format("%d", sh);
      break;
    case U::kSampleModes:
      r.text = format("%d (%s)", sh, sampleModesText(sh).c_str());
      break;
    case U::kIndex:
      // An index has no sign: 40000 would show as -25536 if the signed amount set above were kept.
      r.amount = gen.amount.wAmount;
      r.text = format("%u", static_cast<unsigned>(gen.amount.wAmount));
      break;
    case U::kRange:
      // Low byte 36 and high byte 60 read "36-60", with an amount of 36 + 256 * 60 = 15396.
      r.lo = gen.amount.range.lo;
      r.hi = gen.amount.range.hi;
      r.amount = gen.amount.wAmount;
      r.text = format("%u-%u", static_cast<unsigned>(gen.amount.range.lo),
                      static_cast<unsigned>(gen.amount.range.hi));
      break;
    case U::kNumber:
    case U::kUnused:
      r.text = format("%d", sh);
      break;
    default:
      // Left for the units whose name is the whole explanation: samples, cents, semitones and the
      // two per-key units. A new enumerator without its own case lands here too and needs a text
      // in unitName().
      r.text = format("%d %s", sh, r.unit);
      break;
  }
  // Only the text gets the note; the amount and the range bytes stay as stored.
  if (level == ZoneLevel::kPreset && instrumentOnly(gen.oper)) r.text += " (ignored in a preset)";
  return r;
}

}  // namespace tarvo::cli
