// The version upgrade run after every successful load and before saving as 2.01 or 2.04.
#pragma once

#include "model/records.h"

namespace tarvo {

// Brings a SoundFont 2.00 bank up to 2.01: a split (other than the instrument's global split)
// gets the 2.01 velocity-to-filter modulator when it holds an attack of about 7 ms or less
// (attackVolEnv -8590 timecents or below), or else when its global split's attack (-8590 when
// it sets none) is that short; then ifil becomes 2.01. Reads the bank only through
// the exported queries, so it sees the bank as a host does. A bank of any other version is
// left alone (the result of reading ifil). When setting a modulator fails, the upgrade stops
// with that code and ifil stays 2.00, so running it again completes it; running it twice adds
// nothing twice.
[[nodiscard]] SFErr upgradeVersion(SFBank *bank);

}  // namespace tarvo
