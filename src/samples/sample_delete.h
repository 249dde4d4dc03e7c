// Deleting a sample record from its bank.
#pragma once

#include "model/records.h"

namespace tarvo {

// Deletes one sample as sfSmplDelete does: 601 when a split uses it, 600 when it is not in the
// bank's list. Every sample whose `linked` is this one becomes mono with no partner (in banks
// whose links are not symmetric that may be more than the partner), so no record is left
// pointing at the freed one.
[[nodiscard]] SFErr sampleDelete(SFBank *bank, SFSmpl *sample);

}  // namespace tarvo
