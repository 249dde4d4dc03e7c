// Chunks the reader does not interpret: kept as references so the writer can copy them back.
#pragma once

#include "fileio/chunk_walk.h"
#include "model/records.h"

namespace tarvo {

// Puts a reference to the chunk at the head of the list (so a list holds its chunks newest
// first) and steps the walk over the chunk's pad byte, if it has one; 11 when memory runs out.
[[nodiscard]] SFErr foreignChunkKeep(SFChunkRef **list, const ChunkInfo &chunk, ChunkWalk *walk);

}  // namespace tarvo
