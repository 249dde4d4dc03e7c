// Recording the chunks the reader does not interpret, as references into the source file.
#include "fileio/foreign_chunks.h"

#include "platform/memory.h"

namespace tarvo {

SFErr foreignChunkKeep(SFChunkRef **list, const ChunkInfo &chunk) {
  SFChunkRef *ref = newRecord<SFChunkRef>();
  if (ref == nullptr) return SF_ERR_NOMEM;
  ref->id = chunk.id;
  ref->size = chunk.size;
  // Every walked chunk lies inside the 32-bit addressable part of the file.
  ref->offset = static_cast<std::uint32_t>(chunk.dataOffset);
  ref->next = *list;
  *list = ref;
  return SF_OK;
}

}  // namespace tarvo
