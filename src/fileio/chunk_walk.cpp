// The RIFF chunk walk: each chunk checked against its enclosing window and the file length.
#include "fileio/chunk_walk.h"

#include <algorithm>

namespace tarvo {

ChunkWalk riffWalk(platform::FileHandle file, std::uint32_t riffSize, std::uint64_t fileLength) {
  // The form type takes the first 4 bytes of the RIFF chunk's data.
  std::uint64_t remaining = riffSize < 4 ? 0 : std::uint64_t{riffSize} - 4;
  const std::uint64_t addressable = std::uint64_t{UINT32_MAX} - kFirstChunkOffset;
  remaining = std::min(remaining, addressable);
  return ChunkWalk{file, remaining, kFirstChunkOffset, fileLength, false};
}

SFErr listWalk(platform::FileHandle file, const ChunkInfo &list, ChunkWalk *out) {
  if (list.size < 4) return SF_ERR_FORMAT;
  *out = ChunkWalk{file, std::uint64_t{list.size} - 4, list.dataOffset + 4, list.fileLength, false};
  return SF_OK;
}

namespace {

bool canBeginId(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Steps over the pad byte after an odd chunk when the file holds one (see chunkWalkNext).
[[nodiscard]] SFErr skipPad(ChunkWalk *walk) {
  walk->afterOdd = false;
  if (walk->remaining == 0) return SF_OK;
  if (walk->remaining > 1) {
    unsigned char next;
    if (platform::fileRead(walk->file, &next, 1) != 0) return SF_ERR_READ;
    if (canBeginId(next)) return seekTo(walk->file, walk->next);
  }
  walk->remaining -= 1;
  walk->next += 1;
  return SF_OK;
}

}  // namespace

SFErr chunkWalkNext(ChunkWalk *walk, ChunkInfo *chunk, bool *done) {
  *done = false;
  if (walk->afterOdd) {
    if (SFErr err = skipPad(walk); err != SF_OK) return err;
  }
  if (walk->remaining == 0) {
    *done = true;
    return SF_OK;
  }
  if (walk->remaining < 8) return SF_ERR_FORMAT;
  platform::ChunkHeader header;
  if (platform::fileReadChunkHeader(walk->file, &header) != 0) return SF_ERR_READ;
  const std::uint64_t span = std::uint64_t{header.size} + 8;
  if (span > walk->remaining) return SF_ERR_FORMAT;
  // A chunk that fits its container but not the file: the file was cut short.
  if (walk->next + span > walk->fileLength) return SF_ERR_READ;
  chunk->id = header.id;
  chunk->size = header.size;
  chunk->dataOffset = walk->next + 8;
  chunk->fileLength = walk->fileLength;
  walk->remaining -= span;
  walk->next += span;
  walk->afterOdd = header.size % 2 != 0;
  return SF_OK;
}

SFErr chunkWalkSeekNext(const ChunkWalk &walk) { return seekTo(walk.file, walk.next); }

SFErr seekTo(platform::FileHandle file, std::uint64_t offset) {
  if (offset > UINT32_MAX) return SF_ERR_READ;
  return platform::fileSeek(file, static_cast<std::uint32_t>(offset)) == 0 ? SF_OK : SF_ERR_READ;
}

}  // namespace tarvo
