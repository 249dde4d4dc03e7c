// The RIFF chunk walk: each chunk checked against its enclosing window and the file length.
#include "fileio/chunk_walk.h"

#include <algorithm>

namespace tarvo {

ChunkWalk riffWalk(platform::FileHandle file, std::uint32_t riffSize, std::uint64_t fileLength) {
  // The form type takes the first 4 bytes of the RIFF chunk's data.
  std::uint64_t remaining = riffSize < 4 ? 0 : std::uint64_t{riffSize} - 4;
  const std::uint64_t inFile = fileLength > kFirstChunkOffset ? fileLength - kFirstChunkOffset : 0;
  const std::uint64_t addressable = std::uint64_t{UINT32_MAX} - kFirstChunkOffset;
  remaining = std::min({remaining, inFile, addressable});
  return ChunkWalk{file, remaining, kFirstChunkOffset};
}

SFErr listWalk(platform::FileHandle file, const ChunkInfo &list, ChunkWalk *out) {
  if (list.size < 4) return SF_ERR_FORMAT;
  *out = ChunkWalk{file, std::uint64_t{list.size} - 4, list.dataOffset + 4};
  return SF_OK;
}

SFErr chunkWalkNext(ChunkWalk *walk, ChunkInfo *chunk, bool *done) {
  *done = false;
  if (walk->remaining == 0) {
    *done = true;
    return SF_OK;
  }
  if (walk->remaining < 8) return SF_ERR_FORMAT;
  platform::ChunkHeader header;
  if (platform::fileReadChunkHeader(walk->file, &header) != 0) return SF_ERR_READ;
  const std::uint64_t span = std::uint64_t{header.size} + 8;
  if (span > walk->remaining) return SF_ERR_FORMAT;
  chunk->id = header.id;
  chunk->size = header.size;
  chunk->dataOffset = walk->next + 8;
  walk->remaining -= span;
  walk->next += span;
  return SF_OK;
}

void chunkWalkSkipPad(ChunkWalk *walk, const ChunkInfo &chunk) {
  if (chunk.size % 2 != 0 && walk->remaining % 2 != 0) {
    walk->remaining -= 1;
    walk->next += 1;
  }
}

SFErr chunkWalkSeekNext(const ChunkWalk &walk) { return seekTo(walk.file, walk.next); }

SFErr seekTo(platform::FileHandle file, std::uint64_t offset) {
  if (offset > UINT32_MAX) return SF_ERR_READ;
  return platform::fileSeek(file, static_cast<std::uint32_t>(offset)) == 0 ? SF_OK : SF_ERR_READ;
}

}  // namespace tarvo
