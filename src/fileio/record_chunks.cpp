// Reading the nine pdta record chunks, each a whole number of records.
#include "fileio/record_chunks.h"

#include <algorithm>

#include "model/bank.h"
#include "model/file_records.h"
#include "model/hydra_chunks.h"
#include "platform/byte_order.h"
#include "platform/memory.h"

namespace tarvo {
namespace {

void decodeInto(const unsigned char *b, SFPreset *n) { decodePhdr(b, &n->phdr); }
void decodeInto(const unsigned char *b, SFInstr *n) { decodeInst(b, &n->inst); }
void decodeInto(const unsigned char *b, SFSmpl *n) { decodeShdr(b, &n->shdr); }
void decodeInto(const unsigned char *b, SFZone *n) { decodeBag(b, &n->bag); }
void decodeInto(const unsigned char *b, SFGen *n) { decodeGen(b, &n->rec); }
void decodeInto(const unsigned char *b, SFMod *n) { decodeMod(b, &n->rec); }

// A chunk is read when its size is a whole number of records; the header and bag chunks must
// also hold at least one record (their terminal record).
template <class Node>
[[nodiscard]] SFErr readRecords(platform::FileHandle file, std::uint32_t size,
                                const HydraChunk &rule, unsigned char *buffer,
                                NodeList<Node> *list) {
  const std::uint32_t recordSize = rule.recordSize;
  if (size % recordSize != 0 || (rule.atLeastOne && size < recordSize)) return SF_OK;
  const std::uint32_t blockSize = kRecordBufferSize / recordSize * recordSize;
  std::uint32_t left = size;
  while (left != 0) {
    const std::uint32_t block = std::min(left, blockSize);
    if (platform::fileRead(file, buffer, block) != 0) return SF_ERR_READ;
    for (std::uint32_t at = 0; at < block; at += recordSize) {
      Node *node = newRecord<Node>();
      if (node == nullptr) return SF_ERR_NOMEM;
      decodeInto(buffer + at, node);
      list->append(node);
    }
    left -= block;
  }
  return SF_OK;
}

template <class Node, class Free>
void freeList(NodeList<Node> *list, Free free) {
  while (Node *node = list->take()) free(node);
}

}  // namespace

void hydraListsFree(HydraLists *lists) {
  freeList(&lists->phdr, presetFree);
  freeList(&lists->pbag, zoneFree<LayerTraits>);
  freeList(&lists->pmod, [](SFMod *m) { memFree(m); });
  freeList(&lists->pgen, [](SFGen *g) { memFree(g); });
  freeList(&lists->inst, instrFree);
  freeList(&lists->ibag, zoneFree<SplitTraits>);
  freeList(&lists->imod, [](SFMod *m) { memFree(m); });
  freeList(&lists->igen, [](SFGen *g) { memFree(g); });
  freeList(&lists->shdr, sampleFree);
}

SFErr recordChunkRead(platform::FileHandle file, const ChunkInfo &chunk, unsigned char *buffer,
                      HydraLists *lists, bool *isRecordChunk) {
  const HydraChunk *rule = hydraChunkOf(chunk.id);
  *isRecordChunk = rule != nullptr;
  if (rule == nullptr) return SF_OK;
  const std::uint32_t size = chunk.size;
  using Presets = HydraSide<LayerTraits>;
  using Instruments = HydraSide<SplitTraits>;
  switch (chunk.id) {
    case Presets::kHeader:
      return readRecords(file, size, *rule, buffer, &lists->phdr);
    case Presets::kBag:
      return readRecords(file, size, *rule, buffer, &lists->pbag);
    case Presets::kMod:
      return readRecords(file, size, *rule, buffer, &lists->pmod);
    case Presets::kGen:
      return readRecords(file, size, *rule, buffer, &lists->pgen);
    case Instruments::kHeader:
      return readRecords(file, size, *rule, buffer, &lists->inst);
    case Instruments::kBag:
      return readRecords(file, size, *rule, buffer, &lists->ibag);
    case Instruments::kMod:
      return readRecords(file, size, *rule, buffer, &lists->imod);
    case Instruments::kGen:
      return readRecords(file, size, *rule, buffer, &lists->igen);
    default:
      return readRecords(file, size, *rule, buffer, &lists->shdr);
  }
}

}  // namespace tarvo
