// The SoundFont 2.04 ranges of generator amounts (the generator table of the format), and the
// exported range call.
#include "names/gen_ranges.h"

#include "names/gen_table.h"

namespace tarvo::kit {
namespace {

constexpr std::int32_t kLow = -32768;  // a bound the format leaves open
constexpr std::int32_t kHigh = 32767;

struct Range {
  std::int32_t min, max;
};

// By operator, in an instrument zone. keynum, velocity and overridingRootKey take -1 too: that
// amount means "none" (and is what a bank editor stores to undo one).
constexpr Range kRanges[TK_GEN_COUNT] = {
    {0, kHigh},       // 0 startAddrsOffset
    {kLow, 0},        // 1 endAddrsOffset
    {kLow, kHigh},    // 2 startloopAddrsOffset
    {kLow, kHigh},    // 3 endloopAddrsOffset
    {0, kHigh},       // 4 startAddrsCoarseOffset
    {-12000, 12000},  // 5 modLfoToPitch
    {-12000, 12000},  // 6 vibLfoToPitch
    {-12000, 12000},  // 7 modEnvToPitch
    {1500, 13500},    // 8 initialFilterFc
    {0, 960},         // 9 initialFilterQ
    {-12000, 12000},  // 10 modLfoToFilterFc
    {-12000, 12000},  // 11 modEnvToFilterFc
    {kLow, 0},        // 12 endAddrsCoarseOffset
    {-960, 960},      // 13 modLfoToVolume
    {0, 0},           // 14 unused1
    {0, 1000},        // 15 chorusEffectsSend
    {0, 1000},        // 16 reverbEffectsSend
    {-500, 500},      // 17 pan
    {0, 0},           // 18 unused2
    {0, 0},           // 19 unused3
    {0, 0},           // 20 unused4
    {-12000, 5000},   // 21 delayModLFO
    {-16000, 4500},   // 22 freqModLFO
    {-12000, 5000},   // 23 delayVibLFO
    {-16000, 4500},   // 24 freqVibLFO
    {-12000, 5000},   // 25 delayModEnv
    {-12000, 8000},   // 26 attackModEnv
    {-12000, 5000},   // 27 holdModEnv
    {-12000, 8000},   // 28 decayModEnv
    {0, 1000},        // 29 sustainModEnv
    {-12000, 8000},   // 30 releaseModEnv
    {-1200, 1200},    // 31 keynumToModEnvHold
    {-1200, 1200},    // 32 keynumToModEnvDecay
    {-12000, 5000},   // 33 delayVolEnv
    {-12000, 8000},   // 34 attackVolEnv
    {-12000, 5000},   // 35 holdVolEnv
    {-12000, 8000},   // 36 decayVolEnv
    {0, 1440},        // 37 sustainVolEnv
    {-12000, 8000},   // 38 releaseVolEnv
    {-1200, 1200},    // 39 keynumToVolEnvHold
    {-1200, 1200},    // 40 keynumToVolEnvDecay
    {0, 0},           // 41 instrument
    {0, 0},           // 42 reserved1
    {0, 0},           // 43 keyRange
    {0, 0},           // 44 velRange
    {kLow, kHigh},    // 45 startloopAddrsCoarseOffset
    {-1, 127},        // 46 keynum
    {-1, 127},        // 47 velocity
    {0, 1440},        // 48 initialAttenuation
    {0, 0},           // 49 reserved2
    {kLow, kHigh},    // 50 endloopAddrsCoarseOffset
    {-120, 120},      // 51 coarseTune
    {-99, 99},        // 52 fineTune
    {0, 0},           // 53 sampleID
    {0, 3},           // 54 sampleModes
    {0, 0},           // 55 reserved3
    {0, 1200},        // 56 scaleTuning
    {0, 127},         // 57 exclusiveClass
    {-1, 127},        // 58 overridingRootKey
    {0, 0},           // 59 unused5
    {0, 0},           // 60 endOper
};

}  // namespace

TKErr genRange(std::uint16_t oper, std::uint32_t level, std::int32_t *min, std::int32_t *max) {
  *min = 0;
  *max = 0;
  const std::uint32_t unit = genUnit(oper);
  if (unit == TK_UNIT_UNUSED) return TK_ERR_UNKNOWN_GEN;
  if (unit == TK_UNIT_RANGE || unit == TK_UNIT_INDEX) return TK_ERR_NOT_AN_AMOUNT;
  const Range r = kRanges[oper];
  if (level == TK_LEVEL_PRESET) {
    const std::int32_t width = r.max - r.min;
    *min = width > -kLow ? kLow : -width;
    *max = width > kHigh ? kHigh : width;
  } else {
    *min = r.min;
    *max = r.max;
  }
  return TK_OK;
}

}  // namespace tarvo::kit

extern "C" TK_API TKErr tkGenRangeGet(uint16_t oper, uint32_t level, int32_t *min, int32_t *max) {
  if (min != nullptr) *min = 0;
  if (max != nullptr) *max = 0;
  if (min == nullptr || max == nullptr ||
      (level != TK_LEVEL_PRESET && level != TK_LEVEL_INSTRUMENT)) {
    return TK_ERR_ARGUMENT;
  }
  return tarvo::kit::genRange(oper, level, min, max);
}
