// What the downloads share with sample playback.
#pragma once

#include "model/records.h"

namespace tarvo::device {

// The ROM check: the bound device's ROM name agrees with the bank's irom in its first five
// characters. Never passes in a KORVA binding (sfDrvGetROMVer refuses it there).
[[nodiscard]] bool romCheck(SFBank *bank);

}  // namespace tarvo::device
