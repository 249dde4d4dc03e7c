// The default modulators that SoundFont 2 applies to every instrument zone, as this engine holds
// them, and the lookups over the table.
#pragma once

#include <cstdint>

#include "tarvo/types.h"

namespace tarvo {

inline constexpr std::uint16_t kDefaultModCount = 10;

// Entry e of the table, 0 to 9, in SoundFont 2.01 order.
[[nodiscard]] const SFModRec &defaultMod(std::uint16_t e);

// The first entry that matches `m` by the instrument-level rule, or -1.
[[nodiscard]] int defaultModFind(const SFModRec &m, std::uint16_t entries = kDefaultModCount);

}  // namespace tarvo
