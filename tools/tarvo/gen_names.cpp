// The SoundFont 2 generator table (operators 0 to 60) and the reading of amounts.
#include "gen_names.h"

#include "text.h"

namespace tarvo::cli {
namespace {

using U = GenUnit;

// The generator table of tarvokit, as the tool's own entries.
struct GenTable {
  GenInfo entries[TK_GEN_COUNT];
  GenTable() {
    for (std::uint16_t oper = 0; oper < TK_GEN_COUNT; ++oper) {
      TKGenInfo info{};
      (void)tkGenInfoGet(oper, &info);
      entries[oper] = GenInfo{oper, info.name, static_cast<GenUnit>(info.unit)};
    }
  }
};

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

const GenInfo *genInfo(std::uint16_t oper) {
  static const GenTable table;
  return oper < TK_GEN_COUNT ? &table.entries[oper] : nullptr;
}

std::string genName(std::uint16_t oper) {
  char name[TK_GEN_NAME_SIZE];
  (void)tkGenNameGet(oper, name);
  return name;
}

const char *unitName(GenUnit unit) { return tkUnitName(static_cast<std::uint32_t>(unit)); }

bool instrumentOnly(std::uint16_t oper) {
  TKGenInfo info{};
  return tkGenInfoGet(oper, &info) == TK_OK && (info.flags & TK_GEN_INSTRUMENT_ONLY) != 0;
}

GenReading readGen(const SFGenRec &gen, ZoneLevel level) {
  GenReading r;
  r.name = genName(gen.oper);
  const GenInfo *info = genInfo(gen.oper);
  const GenUnit unit = info != nullptr ? info->unit : U::kUnused;
  const std::int32_t sh = gen.amount.shAmount;
  r.amount = sh;
  if (level == ZoneLevel::kPreset && (unit == U::kTimecents || unit == U::kAbsCents)) {
    // 2^(amount/1200): the engine's timecent conversion is exactly that power of two.
    double factor = 0.0;
    sfCnvTimeCentToSec(static_cast<double>(sh), &factor);
    r.factor = factor;
    r.unit = unitName(unit == U::kTimecents ? U::kTimecents : U::kCents);
    r.text = format("%d %s (x%.4g)", sh, r.unit, factor);
    return r;
  }
  r.unit = unitName(unit);
  switch (unit) {
    case U::kTimecents: {
      double seconds = 0.0;
      sfCnvTimeCentToSec(static_cast<double>(sh), &seconds);
      r.seconds = seconds;
      r.text = format("%d timecents (%.4g s)", sh, seconds);
      break;
    }
    case U::kAbsCents: {
      double hertz = 0.0;
      sfCnvCentToHz(static_cast<double>(sh), &hertz);
      r.hertz = hertz;
      r.text = format("%d abs cents (%.5g Hz)", sh, hertz);
      break;
    }
    case U::kCentibels:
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
      r.text = sh < 0 ? format("%d (none)", sh) : format("%d", sh);
      break;
    case U::kSampleModes:
      r.text = format("%d (%s)", sh, sampleModesText(sh).c_str());
      break;
    case U::kIndex:
      r.amount = gen.amount.wAmount;
      r.text = format("%u", static_cast<unsigned>(gen.amount.wAmount));
      break;
    case U::kRange:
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
      r.text = format("%d %s", sh, r.unit);
      break;
  }
  if (level == ZoneLevel::kPreset && instrumentOnly(gen.oper)) r.text += " (ignored in a preset)";
  return r;
}

}  // namespace tarvo::cli
