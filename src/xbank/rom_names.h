// Whether two banks name the same synthesizer ROM: only then may ROM samples pass between them.
#pragma once

#include "model/records.h"

namespace tarvo {

// True when both banks have a non-empty irom item and the two texts agree over at most 256
// characters (up to the first zero byte, within the bytes each item holds).
[[nodiscard]] bool romNamesMatch(const SFBank *a, const SFBank *b);

}  // namespace tarvo
