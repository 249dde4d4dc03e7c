// The state records of the merged modulator views.
#pragma once

#include <cstdint>

#include "tarvo/modview.h"

// One per view kind for the whole process.
struct SFModViewState {
  std::int32_t phase;   // 0 defaults (splits only), 1 global zone, 2 selected zones
  std::uint16_t field;  // phase 0: next default entry; phases 1 and 2: 1 = restart the walk
};
