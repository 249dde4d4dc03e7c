// The ranges SoundFont 2.04 gives generator amounts.
#pragma once

#include <cstdint>

#include "tarvo/kit.h"

namespace tarvo::kit {

// The range of `oper` at `level` (TK_LEVEL_...), as tkGenRangeGet gives it; the code says
// whether the operator has one.
[[nodiscard]] TKErr genRange(std::uint16_t oper, std::uint32_t level, std::int32_t *min,
                             std::int32_t *max);

}  // namespace tarvo::kit
