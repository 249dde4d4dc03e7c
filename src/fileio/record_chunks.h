// Reading the nine record chunks of a pdta list (phdr, pbag, pmod, pgen, inst, ibag, imod, igen,
// shdr) into temporary lists whose nodes are already the bank's final records, made in slabs of
// one read block's records each. The generator chunks are kept as decoded arrays: the linking
// turns ranges and targets into zone fields and makes nodes only for the generators it keeps.
#pragma once

#include <cstdint>

#include "fileio/chunk_walk.h"
#include "model/records.h"

namespace tarvo {

// A list in file order, with a tail for appending while reading and a head for taking records
// off one by one while linking.
template <class Node>
struct NodeList {
  Node *head = nullptr;
  Node *tail = nullptr;
  std::uint32_t count = 0;  // nodes in the list
  std::uint32_t taken = 0;  // nodes taken off so far: the next one's index in its chunk

  void append(Node *node) {
    ++count;
    node->next = nullptr;
    if (tail == nullptr) {
      head = node;
    } else {
      tail->next = node;
    }
    tail = node;
  }
  // Takes the head off the list; null when the list is empty.
  Node *take() {
    Node *node = head;
    if (node == nullptr) return nullptr;
    head = node->next;
    --count;
    ++taken;
    if (head == nullptr) tail = nullptr;
    node->next = nullptr;
    return node;
  }
};

// The generator records of a chunk in file order, in one heap block sized by the chunk, and the
// position up to which the linking has taken them.
struct GenArray {
  const SFGenRec *recs = nullptr;
  std::uint32_t count = 0;
  std::uint32_t taken = 0;
  bool owned = false;  // recs is a heap block of its own, not the bytes of a held list

  std::uint32_t left() const { return count - taken; }
};

struct HydraLists {
  NodeList<SFPreset> phdr;
  NodeList<SFZone> pbag;
  NodeList<SFMod> pmod;
  GenArray pgen;
  NodeList<SFInstr> inst;
  NodeList<SFZone> ibag;
  NodeList<SFMod> imod;
  GenArray igen;
  NodeList<SFSmpl> shdr;
  // Where the first chunk of each kind has its data (0 while none is read), in the order of
  // hydraChunkIndex, so that a record's place in the file can be named.
  std::uint64_t dataOffsets[9] = {};
  std::uint64_t recordOffset(std::uint32_t id, std::uint32_t index) const;
};

// Frees every node left in the lists (terminal records, records after them, unused bags and
// modulators) and the generator arrays, and empties them.
void hydraListsFree(HydraLists *lists);

// The one buffer through which every record chunk of a load is read from the file.
inline constexpr std::uint32_t kRecordBufferSize = 65536;

// When `chunk` (found by `walk`) is one of the nine record chunks, reads it into its list
// (*isRecordChunk true): when its size fits the chunk's size rule, in blocks of the largest
// multiple of the record size that fits kRecordBufferSize, from the walk's list in memory when it
// holds it, else through `buffer` (kRecordBufferSize bytes) from the file, whose position must be
// at the chunk's data (a generator chunk goes straight into its array); otherwise it is skipped
// and its list gains nothing. A second chunk of a kind adds to the first one's list. 2 on a
// failed read, 11 when memory runs out (the nodes read so far stay in the list).
[[nodiscard]] SFErr recordChunkRead(const ChunkWalk &walk, const ChunkInfo &chunk,
                                    unsigned char *buffer, HydraLists *lists, bool *isRecordChunk);

}  // namespace tarvo
