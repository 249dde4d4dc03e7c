// Linking the records read from a pdta list into the bank: samples, then instruments with their
// splits (which refer to samples), then presets with their layers (which refer to instruments).
#pragma once

#include "fileio/record_chunks.h"
#include "model/records.h"

namespace tarvo {

// Takes the real records off the lists into the bank (terminal records and what follows them
// stay in the lists for the caller to free). A reference or count out of range, or a RAM sample
// out of order or past the smpl data, is 4096: the bank then keeps what was built up to and
// including the record being built. A bank that already holds records is 4096 (a second pdta).
[[nodiscard]] SFErr hydraBuild(SFBank *bank, HydraLists *lists);

}  // namespace tarvo
