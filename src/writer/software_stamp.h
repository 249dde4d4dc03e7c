// The software stamp that every save merges into the bank's ISFT item.
#pragma once

#include "model/info_items.h"
#include "model/records.h"

namespace tarvo {

// Merges the stamp into ISFT: a text "<tool>:<editor>" keeps its first part and gets the stamp
// as its editor; a text already ending in this stamp, or the stamp itself, is left alone; a text
// too long to take the stamp is replaced by it. 11 when memory runs out (ISFT unchanged).
[[nodiscard]] SFErr stampSoftware(SFBank *bank);

}  // namespace tarvo
