// Reading the nine pdta record chunks, each a whole number of records.
#include "fileio/record_chunks.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

#include "fileio/load_fault.h"
#include "model/bank.h"
#include "model/file_records.h"
#include "model/hydra_chunks.h"
#include "platform/byte_order.h"
#include "platform/memory.h"

namespace tarvo {
namespace {

// Each sets up a whole record from its file bytes in the room it is given: a cleared record
// holding the file record, and for a zone an empty zone as zoneInit makes it (the linking only
// adds to it).
void decodeInto(const unsigned char *b, void *room, SFPreset **out) {
  *out = new (room) SFPreset{};
  decodePhdr(b, &(*out)->phdr);
}
void decodeInto(const unsigned char *b, void *room, SFInstr **out) {
  *out = new (room) SFInstr{};
  decodeInst(b, &(*out)->inst);
}
void decodeInto(const unsigned char *b, void *room, SFSmpl **out) {
  *out = new (room) SFSmpl{};
  decodeShdr(b, &(*out)->shdr);
}
void decodeInto(const unsigned char *b, void *room, SFZone **out) {
  *out = new (room) SFZone;
  zoneInit(*out, nullptr);
  decodeBag(b, &(*out)->bag);
}
void decodeInto(const unsigned char *b, void *room, SFMod **out) {
  *out = new (room) SFMod{};
  decodeMod(b, &(*out)->rec);
}

// A chunk is read when its size is a whole number of records; the header and bag chunks must
// also hold at least one record (their terminal record).
template <class Node>
[[nodiscard]] SFErr readRecords(const ChunkWalk &walk, const ChunkInfo &chunk,
                                const HydraChunk &rule, unsigned char *buffer,
                                NodeList<Node> *list) {
  const std::uint32_t size = chunk.size;
  const std::uint32_t recordSize = rule.recordSize;
  if (size % recordSize != 0 || (rule.atLeastOne && size < recordSize)) {
    loadFaultSkipped(chunk.id, chunk.dataOffset - 8, size, recordSize);
    return SF_OK;
  }
  const std::uint32_t blockSize = kRecordBufferSize / recordSize * recordSize;
  // One slab per block: nothing is allocated for records the file has not yet given.
  RecordBatches<Node> nodes(blockSize / recordSize);
  const unsigned char *held = chunkData(walk, chunk);
  std::uint32_t left = size;
  while (left != 0) {
    const std::uint32_t block = std::min(left, blockSize);
    const unsigned char *bytes = held != nullptr ? held + (size - left) : buffer;
    if (held == nullptr && chunkDataRead(walk, chunk, size - left, buffer, block) != SF_OK) {
      return SF_ERR_READ;
    }
    for (std::uint32_t at = 0; at < block; at += recordSize) {
      void *room = nodes.takeStorage((left - at) / recordSize);
      if (room == nullptr) return SF_ERR_NOMEM;
      Node *node;
      decodeInto(bytes + at, room, &node);
      list->append(node);
    }
    left -= block;
  }
  return SF_OK;
}

// A generator chunk goes into its array as a whole: the chunk lies inside the file (the walk
// has checked it), so the block is no larger than what the file holds. The first chunk of a
// walk that holds its list is used where it lies.
[[nodiscard]] SFErr readGenerators(const ChunkWalk &walk, const ChunkInfo &chunk,
                                   const HydraChunk &rule, GenArray *gens) {
  static_assert(sizeof(SFGenRec) == kGenSize);
  const std::uint32_t size = chunk.size;
  if (size == 0) return SF_OK;  // no generators: nothing to read, nothing wrong
  if (size % rule.recordSize != 0) {
    loadFaultSkipped(chunk.id, chunk.dataOffset - 8, size, rule.recordSize);
    return SF_OK;
  }
  const std::uint32_t count = size / kGenSize;
  // A generator record in memory is two little-endian words in file order: on a little-endian
  // host the bytes read are already the records.
  constexpr bool kRecordsAreBytes = std::endian::native == std::endian::little;
  const unsigned char *held = chunkData(walk, chunk);
  if (kRecordsAreBytes && gens->count == 0 && held != nullptr &&
      reinterpret_cast<std::uintptr_t>(held) % alignof(SFGenRec) == 0) {
    gens->recs = reinterpret_cast<const SFGenRec *>(held);
    gens->count = count;
    gens->owned = false;
    return SF_OK;
  }
  if (gens->count > (SIZE_MAX - size) / kGenSize) return SF_ERR_NOMEM;
  auto *recs = static_cast<SFGenRec *>(memAlloc(std::size_t{gens->count} * kGenSize + size));
  if (recs == nullptr) return SF_ERR_NOMEM;
  if (gens->count != 0) memCopy(recs, gens->recs, std::size_t{gens->count} * kGenSize);
  SFGenRec *added = recs + gens->count;
  if (chunkDataRead(walk, chunk, 0, added, size) != SF_OK) {
    memFree(recs);
    return SF_ERR_READ;
  }
  if constexpr (!kRecordsAreBytes) {
    for (std::uint32_t i = 0; i < count; ++i) {
      unsigned char bytes[kGenSize];
      memCopy(bytes, &added[i], kGenSize);
      decodeGen(bytes, &added[i]);
    }
  }
  if (gens->owned) memFree(const_cast<SFGenRec *>(gens->recs));
  gens->recs = recs;
  gens->count += count;
  gens->owned = true;
  return SF_OK;
}

void freeGenerators(GenArray *gens) {
  if (gens->owned) memFree(const_cast<SFGenRec *>(gens->recs));
  *gens = GenArray{};
}

template <class Node, class Free>
void freeList(NodeList<Node> *list, Free free) {
  while (Node *node = list->take()) free(node);
}

}  // namespace

std::uint64_t HydraLists::recordOffset(std::uint32_t id, std::uint32_t index) const {
  const HydraChunk *rule = hydraChunkOf(id);
  const std::uint64_t start = rule == nullptr ? 0 : dataOffsets[rule - kHydraChunks];
  return start == 0 || rule == nullptr ? 0 : start + std::uint64_t{index} * rule->recordSize;
}

void hydraListsFree(HydraLists *lists) {
  freeList(&lists->phdr, presetFree);
  freeList(&lists->pbag, zoneFree<LayerTraits>);
  freeList(&lists->pmod, [](SFMod *m) { memFree(m); });
  freeGenerators(&lists->pgen);
  freeList(&lists->inst, instrFree);
  freeList(&lists->ibag, zoneFree<SplitTraits>);
  freeList(&lists->imod, [](SFMod *m) { memFree(m); });
  freeGenerators(&lists->igen);
  freeList(&lists->shdr, sampleFree);
}

SFErr recordChunkRead(const ChunkWalk &walk, const ChunkInfo &chunk, unsigned char *buffer,
                      HydraLists *lists, bool *isRecordChunk) {
  const HydraChunk *rule = hydraChunkOf(chunk.id);
  *isRecordChunk = rule != nullptr;
  if (rule == nullptr) return SF_OK;
  std::uint64_t &dataOffset = lists->dataOffsets[rule - kHydraChunks];
  if (dataOffset == 0) dataOffset = chunk.dataOffset;
  using Presets = HydraSide<LayerTraits>;
  using Instruments = HydraSide<SplitTraits>;
  switch (chunk.id) {
    case Presets::kHeader:
      return readRecords(walk, chunk, *rule, buffer, &lists->phdr);
    case Presets::kBag:
      return readRecords(walk, chunk, *rule, buffer, &lists->pbag);
    case Presets::kMod:
      return readRecords(walk, chunk, *rule, buffer, &lists->pmod);
    case Presets::kGen:
      return readGenerators(walk, chunk, *rule, &lists->pgen);
    case Instruments::kHeader:
      return readRecords(walk, chunk, *rule, buffer, &lists->inst);
    case Instruments::kBag:
      return readRecords(walk, chunk, *rule, buffer, &lists->ibag);
    case Instruments::kMod:
      return readRecords(walk, chunk, *rule, buffer, &lists->imod);
    case Instruments::kGen:
      return readGenerators(walk, chunk, *rule, &lists->igen);
    default:
      return readRecords(walk, chunk, *rule, buffer, &lists->shdr);
  }
}

}  // namespace tarvo
