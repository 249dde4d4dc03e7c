// Reading the INFO list of a SoundFont 2 file into a bank, and sfLoadInfo, which reads it alone.
#include "fileio/info_reader.h"

#include "fileio/foreign_chunks.h"
#include "fileio/load_fault.h"
#include "model/info_items.h"
#include "platform/byte_order.h"
#include "platform/memory.h"
#include "tarvo/fileio.h"

namespace tarvo {
namespace {

[[nodiscard]] SFErr readVersion(const ChunkWalk &walk, const ChunkInfo &chunk, SFVersion *out) {
  if (chunk.size != 4) {
    return FaultNote(TARVO_FAULT_VERSION_SIZE)
        .chunk(chunk.id)
        .at(chunk.dataOffset - 8)
        .values(chunk.size, 4)
        .raise(SF_ERR_FORMAT);
  }
  unsigned char bytes[4];
  if (chunkDataRead(walk, chunk, 0, bytes, 4) != SF_OK) return SF_ERR_READ;
  out->major = getU16LE(bytes);
  out->minor = getU16LE(bytes + 2);
  return SF_OK;
}

// The sub-chunk's data becomes the slot's block, replacing an earlier one. The walk has already
// checked that the data lies inside the file, so the block is never larger than the file.
// A sub-chunk of size 0 is a present, empty item (written back as it was): a block of its own
// with length 0.
[[nodiscard]] SFErr readText(SFBank *bank, const ChunkWalk &walk, int slot,
                             const ChunkInfo &chunk) {
  auto *block = static_cast<unsigned char *>(memAlloc(chunk.size != 0 ? chunk.size : 1));
  if (block == nullptr) return SF_ERR_NOMEM;
  if (chunk.size != 0 && chunkDataRead(walk, chunk, 0, block, chunk.size) != SF_OK) {
    memFree(block);
    return SF_ERR_READ;
  }
  infoClear(bank, slot);
  bank->info[slot].text = block;
  bank->info[slot].length = chunk.size;
  return SF_OK;
}

[[nodiscard]] SFErr readSubChunk(SFBank *bank, const ChunkWalk &walk, const ChunkInfo &chunk) {
  if (chunk.id == fourcc("ifil")) return readVersion(walk, chunk, &bank->ifil);
  if (chunk.id == fourcc("iver")) return readVersion(walk, chunk, &bank->iver);
  const int slot = infoSlotOfId(chunk.id);
  if (slot >= 0) return readText(bank, walk, slot, chunk);
  return foreignChunkKeep(&bank->infoExtra, chunk);
}

// An INFO list up to this size is read in one call (a real one holds a few short texts).
inline constexpr std::uint32_t kInfoHoldSize = 4096;

// The sub-chunks of the list.
[[nodiscard]] SFErr readSubChunks(SFBank *bank, const ChunkInfo &list) {
  unsigned char held[kInfoHoldSize];
  ChunkWalk walk;
  SFErr err = listWalkInto(bank->srcFile, list, &walk, held, sizeof held);
  walk.container = fourcc("INFO");
  while (err == SF_OK) {
    ChunkInfo chunk;
    bool done;
    err = chunkWalkNext(&walk, &chunk, &done);
    if (err != SF_OK || done) break;
    err = readSubChunk(bank, walk, chunk);
    if (err == SF_OK) err = chunkWalkSeekNext(walk);
  }
  return err;
}

}  // namespace

SFErr infoListRead(SFBank *bank, const ChunkInfo &list) {
  if (SFErr err = readSubChunks(bank, list); err != SF_OK) return err;
  if (bank->ifil.major != 2) {
    return FaultNote(TARVO_FAULT_VERSION)
        .chunk(fourcc("ifil"))
        .at(list.dataOffset - 8)
        .values(bank->ifil.major, bank->ifil.minor)
        .raise(SF_ERR_FORMAT);
  }
  bank->infoLoaded = 1;
  return SF_OK;
}

SFErr infoLoad(SFBank *bank) {
  std::uint64_t length = 0;
  if (platform::fileLength(bank->srcFile, &length) != 0) return SF_ERR_READ;
  if (seekTo(bank->srcFile, kFirstChunkOffset) != SF_OK) return SF_ERR_READ;
  loadFaultFormEnd(std::uint64_t{bank->riffSize} + 8);
  ChunkWalk walk = riffWalk(bank->srcFile, bank->riffSize, length);
  for (;;) {
    // Running out of chunks, cleanly or not, means there is no INFO list.
    if (walk.remaining < 8)
      return FaultNote(TARVO_FAULT_NO_INFO).chunk(fourcc("RIFF")).raise(SF_ERR_FORMAT);
    ChunkInfo chunk;
    bool done;
    SFErr err = chunkWalkNext(&walk, &chunk, &done);
    if (err != SF_OK) return err;
    if (chunk.id == fourcc("LIST")) {
      std::uint32_t type;
      if (platform::fileReadId(bank->srcFile, &type) != 0) return SF_ERR_READ;
      if (type == fourcc("INFO")) return infoListRead(bank, chunk);
    }
    err = chunkWalkSeekNext(walk);
    if (err != SF_OK) return err;
  }
}

}  // namespace tarvo

extern "C" SFErr sfLoadInfo(SFBankHandle bank) {
  tarvo::loadFaultBegin();
  const SFErr err = tarvo::infoLoad(bank);
  bank->loadFault = tarvo::loadFaultEnd(err);
  return err;
}
