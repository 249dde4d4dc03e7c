// Chunks the reader does not interpret: kept as references so the writer can copy them back.
#pragma once

#include "fileio/chunk_walk.h"
#include "model/records.h"

namespace tarvo {

// Puts a reference to the chunk at the head of the list (so a list holds its chunks newest
// first); 11 when memory runs out.
[[nodiscard]] SFErr foreignChunkKeep(SFChunkRef **list, const ChunkInfo &chunk);

}  // namespace tarvo
