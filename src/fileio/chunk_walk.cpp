// The RIFF chunk walk: each chunk checked against its enclosing window and the file length.
#include "fileio/chunk_walk.h"

#include <algorithm>

#include "fileio/load_fault.h"
#include "platform/byte_order.h"
#include "platform/memory.h"

namespace tarvo {

ChunkWalk riffWalk(platform::FileHandle file, std::uint32_t riffSize, std::uint64_t fileLength) {
  // The form type takes the first 4 bytes of the RIFF chunk's data.
  std::uint64_t remaining = riffSize < 4 ? 0 : std::uint64_t{riffSize} - 4;
  const std::uint64_t addressable = std::uint64_t{UINT32_MAX} - kFirstChunkOffset;
  remaining = std::min(remaining, addressable);
  ChunkWalk walk{file, remaining, kFirstChunkOffset, fileLength, false};
  walk.container = fourcc("RIFF");
  return walk;
}

SFErr listWalk(platform::FileHandle file, const ChunkInfo &list, ChunkWalk *out) {
  if (list.size < 4) {
    return FaultNote(TARVO_FAULT_LIST_TOO_SMALL)
        .chunk(list.id)
        .at(list.dataOffset - 8)
        .values(list.size, 4)
        .raise(SF_ERR_FORMAT);
  }
  *out = ChunkWalk{file, std::uint64_t{list.size} - 4, list.dataOffset + 4, list.fileLength, false};
  out->container = list.id;
  return SF_OK;
}

namespace {

constexpr std::uint32_t kListHoldLimit = std::uint32_t{16} << 20;
std::uint32_t g_listHoldLimit = kListHoldLimit;

}  // namespace

std::uint32_t listHoldLimit() { return g_listHoldLimit; }
void listHoldLimitSet(std::uint32_t bytes) { g_listHoldLimit = bytes; }
void listHoldLimitReset() { g_listHoldLimit = kListHoldLimit; }

namespace {

// Reads the list's bytes into `block` and makes the walk read them from there.
[[nodiscard]] SFErr holdList(platform::FileHandle file, unsigned char *block, std::uint32_t bytes,
                             ChunkWalk *walk) {
  if (platform::fileRead(file, block, bytes) != 0) return SF_ERR_READ;
  walk->window = block;
  walk->windowStart = walk->next;
  return SF_OK;
}

}  // namespace

SFErr listWalkHeld(platform::FileHandle file, const ChunkInfo &list, ChunkWalk *out,
                   unsigned char **held) {
  *held = nullptr;
  SFErr err = listWalk(file, list, out);
  if (err != SF_OK) return err;
  const std::uint32_t bytes = list.size - 4;
  if (bytes == 0 || bytes > g_listHoldLimit) return SF_OK;
  // The list lies inside the file (its walk has checked it), so the block is no larger than
  // what the file holds. It is a slab of one piece, one allocation for the fault hook and freed
  // with memFree like any block: the heap keeps a freed slab's memory for the next one, so a
  // host that loads bank after bank does not map and fault in fresh pages for it each time.
  platform::HeapSlab *slab = platform::heapSlabCreate(bytes, 1, 1);
  if (slab == nullptr) return SF_ERR_NOMEM;
  auto *block = static_cast<unsigned char *>(platform::heapSlabTake(slab));
  platform::heapSlabClose(slab);
  err = holdList(file, block, bytes, out);
  if (err != SF_OK) {
    memFree(block);
    return err;
  }
  *held = block;
  return SF_OK;
}

SFErr listWalkInto(platform::FileHandle file, const ChunkInfo &list, ChunkWalk *out,
                   unsigned char *buffer, std::uint32_t capacity) {
  SFErr err = listWalk(file, list, out);
  if (err != SF_OK) return err;
  const std::uint32_t bytes = list.size - 4;
  if (bytes == 0 || bytes > capacity || bytes > g_listHoldLimit) return SF_OK;
  return holdList(file, buffer, bytes, out);
}

const unsigned char *chunkData(const ChunkWalk &walk, const ChunkInfo &chunk) {
  return walk.window == nullptr ? nullptr : walk.window + (chunk.dataOffset - walk.windowStart);
}

SFErr chunkDataRead(const ChunkWalk &walk, const ChunkInfo &chunk, std::uint32_t at, void *out,
                    std::uint32_t count) {
  if (const unsigned char *data = chunkData(walk, chunk); data != nullptr) {
    memCopy(out, data + at, count);
    return SF_OK;
  }
  return platform::fileRead(walk.file, out, count) == 0 ? SF_OK : SF_ERR_READ;
}

namespace {

bool canBeginId(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// The next `count` bytes of the walk at walk->next + `at`: from its list in memory, or from the
// file at its position.
[[nodiscard]] bool walkRead(const ChunkWalk &walk, std::uint64_t at, void *out,
                            std::uint32_t count) {
  if (walk.window != nullptr) {
    memCopy(out, walk.window + (walk.next + at - walk.windowStart), count);
    return true;
  }
  return platform::fileRead(walk.file, out, count) == 0;
}

// Steps over the pad byte after an odd chunk when the file holds one (see chunkWalkNext).
[[nodiscard]] SFErr skipPad(ChunkWalk *walk) {
  walk->afterOdd = false;
  if (walk->remaining == 0) return SF_OK;
  if (walk->remaining > 1) {
    unsigned char next;
    if (!walkRead(*walk, 0, &next, 1)) return SF_ERR_READ;
    if (canBeginId(next)) return chunkWalkSeekNext(*walk);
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
  if (walk->remaining < 8) {
    return FaultNote(TARVO_FAULT_TRAILING_BYTES)
        .chunk(walk->container)
        .at(walk->next)
        .values(walk->remaining, 8)
        .raise(SF_ERR_FORMAT);
  }
  platform::ChunkHeader header;
  if (walk->window != nullptr) {
    unsigned char bytes[8];
    if (!walkRead(*walk, 0, bytes, 8)) return SF_ERR_READ;
    header.id = getU32LE(bytes);
    header.size = getU32LE(bytes + 4);
  } else if (platform::fileReadChunkHeader(walk->file, &header) != 0) {
    // The container says a chunk follows where the file has already ended.
    if (walk->next + 8 > walk->fileLength) {
      return loadFaultPastFile(walk->container, walk->next, walk->next + 8, walk->fileLength);
    }
    return SF_ERR_READ;
  }
  const std::uint64_t span = std::uint64_t{header.size} + 8;
  if (span > walk->remaining) {
    return FaultNote(TARVO_FAULT_CHUNK_TOO_BIG)
        .chunk(header.id)
        .at(walk->next)
        .values(span, walk->remaining)
        .raise(SF_ERR_FORMAT);
  }
  // A chunk that fits its container but not the file: the file was cut short.
  if (walk->next + span > walk->fileLength) {
    return loadFaultPastFile(header.id, walk->next, walk->next + span, walk->fileLength);
  }
  chunk->id = header.id;
  chunk->size = header.size;
  chunk->dataOffset = walk->next + 8;
  chunk->fileLength = walk->fileLength;
  walk->remaining -= span;
  walk->next += span;
  walk->afterOdd = header.size % 2 != 0;
  return SF_OK;
}

SFErr chunkWalkSeekNext(const ChunkWalk &walk) {
  if (walk.window != nullptr) return SF_OK;
  return seekTo(walk.file, walk.next);
}

SFErr seekTo(platform::FileHandle file, std::uint64_t offset) {
  if (offset > UINT32_MAX) return SF_ERR_READ;
  return platform::fileSeek(file, static_cast<std::uint32_t>(offset)) == 0 ? SF_OK : SF_ERR_READ;
}

}  // namespace tarvo
