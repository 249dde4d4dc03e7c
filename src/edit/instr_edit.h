// Instrument editing shared with the imports between banks.
#pragma once

#include "model/display_name.h"
#include "model/records.h"

namespace tarvo {

// 402 when an instrument of the bank shows `name`, or when one's display name cannot be formed.
[[nodiscard]] SFErr instrNameFree(const SFBank *bank, const char name[kNameSize]);

}  // namespace tarvo
