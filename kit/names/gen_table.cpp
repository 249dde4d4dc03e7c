// The SoundFont 2 generator table: names, units and the generators of instrument zones only.
#include "names/gen_table.h"

namespace tarvo::kit {
namespace {

// Holds one row per operator, in operator order, because genEntry uses the operator as the index
// and does not search. genName and genUnit go through genEntry and replace its null with a
// substitute, so their callers need no bounds check. unitName starts from a unit instead, and
// instrumentOnly keeps its own list of operators, which has to be changed along with the rows.
constexpr GenEntry kGens[] = {
    {0, "startAddrsOffset", TK_UNIT_SAMPLES},
    {1, "endAddrsOffset", TK_UNIT_SAMPLES},
    {2, "startloopAddrsOffset", TK_UNIT_SAMPLES},
    {3, "endloopAddrsOffset", TK_UNIT_SAMPLES},
    {4, "startAddrsCoarseOffset", TK_UNIT_COARSE_SAMPLES},
    {5, "modLfoToPitch", TK_UNIT_CENTS},
    {6, "vibLfoToPitch", TK_UNIT_CENTS},
    {7, "modEnvToPitch", TK_UNIT_CENTS},
    {8, "initialFilterFc", TK_UNIT_ABS_CENTS},
    {9, "initialFilterQ", TK_UNIT_CENTIBELS},
    {10, "modLfoToFilterFc", TK_UNIT_CENTS},
    {11, "modEnvToFilterFc", TK_UNIT_CENTS},
    {12, "endAddrsCoarseOffset", TK_UNIT_COARSE_SAMPLES},
    {13, "modLfoToVolume", TK_UNIT_CENTIBELS},
    {14, "unused1", TK_UNIT_UNUSED},
    {15, "chorusEffectsSend", TK_UNIT_TENTH_PERCENT},
    {16, "reverbEffectsSend", TK_UNIT_TENTH_PERCENT},
    {17, "pan", TK_UNIT_TENTH_PERCENT},
    {18, "unused2", TK_UNIT_UNUSED},
    {19, "unused3", TK_UNIT_UNUSED},
    {20, "unused4", TK_UNIT_UNUSED},
    {21, "delayModLFO", TK_UNIT_TIMECENTS},
    {22, "freqModLFO", TK_UNIT_ABS_CENTS},
    {23, "delayVibLFO", TK_UNIT_TIMECENTS},
    {24, "freqVibLFO", TK_UNIT_ABS_CENTS},
    {25, "delayModEnv", TK_UNIT_TIMECENTS},
    {26, "attackModEnv", TK_UNIT_TIMECENTS},
    {27, "holdModEnv", TK_UNIT_TIMECENTS},
    {28, "decayModEnv", TK_UNIT_TIMECENTS},
    {29, "sustainModEnv", TK_UNIT_TENTH_PERCENT},
    {30, "releaseModEnv", TK_UNIT_TIMECENTS},
    {31, "keynumToModEnvHold", TK_UNIT_TIMECENTS_PER_KEY},
    {32, "keynumToModEnvDecay", TK_UNIT_TIMECENTS_PER_KEY},
    {33, "delayVolEnv", TK_UNIT_TIMECENTS},
    {34, "attackVolEnv", TK_UNIT_TIMECENTS},
    {35, "holdVolEnv", TK_UNIT_TIMECENTS},
    {36, "decayVolEnv", TK_UNIT_TIMECENTS},
    {37, "sustainVolEnv", TK_UNIT_CENTIBELS},
    {38, "releaseVolEnv", TK_UNIT_TIMECENTS},
    {39, "keynumToVolEnvHold", TK_UNIT_TIMECENTS_PER_KEY},
    {40, "keynumToVolEnvDecay", TK_UNIT_TIMECENTS_PER_KEY},
    {41, "instrument", TK_UNIT_INDEX},
    {42, "reserved1", TK_UNIT_UNUSED},
    {43, "keyRange", TK_UNIT_RANGE},
    {44, "velRange", TK_UNIT_RANGE},
    {45, "startloopAddrsCoarseOffset", TK_UNIT_COARSE_SAMPLES},
    {46, "keynum", TK_UNIT_KEY},
    {47, "velocity", TK_UNIT_VELOCITY},
    {48, "initialAttenuation", TK_UNIT_CENTIBELS},
    {49, "reserved2", TK_UNIT_UNUSED},
    {50, "endloopAddrsCoarseOffset", TK_UNIT_COARSE_SAMPLES},
    {51, "coarseTune", TK_UNIT_SEMITONES},
    {52, "fineTune", TK_UNIT_CENTS},
    {53, "sampleID", TK_UNIT_INDEX},
    {54, "sampleModes", TK_UNIT_SAMPLE_MODES},
    {55, "reserved3", TK_UNIT_UNUSED},
    {56, "scaleTuning", TK_UNIT_CENTS_PER_KEY},
    {57, "exclusiveClass", TK_UNIT_NUMBER},
    {58, "overridingRootKey", TK_UNIT_KEY},
    {59, "unused5", TK_UNIT_UNUSED},
    {60, "endOper", TK_UNIT_UNUSED},
};

// Checks the number of rows, not their order: two swapped rows would still compile and give each
// operator the other's name and unit.
static_assert(sizeof(kGens) / sizeof(kGens[0]) == TK_GEN_COUNT);

}  // namespace

const GenEntry *genEntry(std::uint16_t oper) {
  // The pointer refers to constant static data, so it stays valid for the whole run and callers
  // must not free it. Operator 60 is the last row; 61 gives null.
  return oper < TK_GEN_COUNT ? &kGens[oper] : nullptr;
}

std::string genName(std::uint16_t oper) {
  const GenEntry *entry = genEntry(oper);
  // One branch is a C string and the other a std::string, so the result is built as a std::string
  // either way: 34 gives "attackVolEnv" and 61 gives "gen61".
  return entry != nullptr ? entry->name : "gen" + std::to_string(oper);
}

std::uint32_t genUnit(std::uint16_t oper) {
  const GenEntry *entry = genEntry(oper);
  // The fallback makes operator 61 look like an unused row such as 14. genRange depends on this:
  // it refuses TK_UNIT_UNUSED before it indexes its own array, so another fallback would let it
  // read past the end.
  return entry != nullptr ? entry->unit : TK_UNIT_UNUSED;
}

// Returns string literals, never null, so the result needs no freeing. The amount parser also
// accepts these words after a whole number, so a new wording here changes what a person may type
// as well as what is shown.
const char *unitName(std::uint32_t unit) {
  switch (unit) {
    case TK_UNIT_SAMPLES:
      return "samples";
    case TK_UNIT_COARSE_SAMPLES:
      return "32768 samples";
    case TK_UNIT_TIMECENTS:
      return "timecents";
    case TK_UNIT_ABS_CENTS:
      return "abs cents";
    case TK_UNIT_CENTS:
      return "cents";
    case TK_UNIT_CENTIBELS:
      return "cB";
    case TK_UNIT_TENTH_PERCENT:
      return "0.1%";
    case TK_UNIT_TIMECENTS_PER_KEY:
      return "timecents/key";
    case TK_UNIT_CENTS_PER_KEY:
      return "cents/key";
    case TK_UNIT_SEMITONES:
      return "semitones";
    case TK_UNIT_KEY:
      return "key";
    case TK_UNIT_VELOCITY:
      return "velocity";
    case TK_UNIT_INDEX:
      return "index";
    // Ranges, sample modes, plain numbers, unused rows and unknown values have no unit word. The
    // empty text makes the parser ask for "a whole number" without naming a unit.
    default:
      return "";
  }
}

// Decides the flag in tkGenInfoGet and the "ignored in a preset" note in a reading. It does not
// stop the parser from accepting a preset amount for these operators.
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

}  // namespace tarvo::kit
