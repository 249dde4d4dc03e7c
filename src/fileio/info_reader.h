// Reading the INFO list of a SoundFont 2 file into a bank: the version items, the nine text
// items as stored, and every other sub-chunk as a foreign chunk.
#pragma once

#include "fileio/chunk_walk.h"
#include "model/records.h"

namespace tarvo {

// Reads the INFO list whose LIST chunk is `list` (its form type already read). Sets infoLoaded
// when the list is complete and its ifil says major version 2; a list without ifil, or of
// another major version, is 4096. On failure the items read so far stay in the bank.
[[nodiscard]] SFErr infoListRead(SFBank *bank, const ChunkInfo &list);

// Walks the RIFF form of the bank's open source file from its first chunk to the INFO list and
// reads it. No INFO list: 4096.
[[nodiscard]] SFErr infoLoad(SFBank *bank);

}  // namespace tarvo
