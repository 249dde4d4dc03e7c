// The SoundFont 2 generator table (operators 0 to 60) as the library's own parts read it.
#pragma once

#include <cstdint>
#include <string>

#include "tarvo/kit.h"

namespace tarvo::kit {

struct GenEntry {
  std::uint16_t oper;
  const char *name;    // the SoundFont 2 name, "attackVolEnv"
  std::uint32_t unit;  // TK_UNIT_...
};

// The entry of an operator, or null beyond the table (61 and above).
const GenEntry *genEntry(std::uint16_t oper);
// The SoundFont 2 name, or "gen<N>" beyond the table.
std::string genName(std::uint16_t oper);
// The unit of an operator; TK_UNIT_UNUSED beyond the table.
std::uint32_t genUnit(std::uint16_t oper);
// The unit as text shows it ("timecents", "abs cents", "cB"); "" for none.
const char *unitName(std::uint32_t unit);
// True for the generators allowed only in instrument zones (TK_GEN_INSTRUMENT_ONLY).
bool instrumentOnly(std::uint16_t oper);

}  // namespace tarvo::kit
