// The SoundFont 2 generator table (operators 0 to 60) and the reading of amounts.
#include "gen_names.h"

#include "errors.h"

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
      // The cast needs no mapping because each GenUnit enumerator is defined as the matching
      // TK_UNIT value. Entries sit at their own operator number, which lets genInfo index
      // directly.
      entries[oper] = GenInfo{oper, info.name, static_cast<GenUnit>(info.unit)};
    }
  }
};

}  // namespace

const GenInfo *genInfo(std::uint16_t oper) {
  // Built on the first call and kept until the program ends, so the pointers handed out stay
  // valid.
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
  // An operator tkGenInfoGet refuses counts as not instrument-only.
  return tkGenInfoGet(oper, &info) == TK_OK && (info.flags & TK_GEN_INSTRUMENT_ONLY) != 0;
}

GenReading readGen(const SFGenRec &gen, ZoneLevel level) {
  TKGenReading reading{};
  check(tkGenAmountToText(gen.oper, gen.amount.wAmount,
                          level == ZoneLevel::kPreset ? TK_LEVEL_PRESET : TK_LEVEL_INSTRUMENT,
                          &reading),
        "cannot read generator " + genName(gen.oper));
  GenReading r;
  r.name = genName(gen.oper);
  r.unit = reading.unit;
  r.amount = reading.amount;
  r.text = reading.text;
  // The has bits say which conversions apply. A field without its bit stays nullopt, so callers
  // can tell an absent figure from a real zero.
  if ((reading.has & TK_READING_SECONDS) != 0) r.seconds = reading.seconds;
  if ((reading.has & TK_READING_HERTZ) != 0) r.hertz = reading.hertz;
  if ((reading.has & TK_READING_FACTOR) != 0) r.factor = reading.factor;
  // For keys 36 to 60, lo is 36 and hi is 60, while amount holds 36 + 256 * 60 = 15396.
  if ((reading.has & TK_READING_RANGE) != 0) {
    r.lo = reading.lo;
    r.hi = reading.hi;
  }
  return r;
}

}  // namespace tarvo::cli
