// Calls from lower layers into the editing layer (defined in src/edit): the modulator that the
// 2.00 to 2.01 upgrade after a load adds to a split.
#pragma once

#include "model/records.h"

namespace tarvo {

// Sets `mod` on the split's current modulators as sfSplitSetMod does: the amount of the
// modulator with its identity is replaced, or a new node goes to the head of the list (11 when
// memory runs out, 700 for a null record, 450 for a null split).
[[nodiscard]] SFErr editSplitSetMod(SFZone *split, const SFModRec *mod);

}  // namespace tarvo
