// Reading the nine record chunks of a pdta list (phdr, pbag, pmod, pgen, inst, ibag, imod, igen,
// shdr) into temporary lists whose nodes are already the bank's final records.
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

  void append(Node *node) {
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
    if (head == nullptr) tail = nullptr;
    node->next = nullptr;
    return node;
  }
};

struct HydraLists {
  NodeList<SFPreset> phdr;
  NodeList<SFZone> pbag;
  NodeList<SFMod> pmod;
  NodeList<SFGen> pgen;
  NodeList<SFInstr> inst;
  NodeList<SFZone> ibag;
  NodeList<SFMod> imod;
  NodeList<SFGen> igen;
  NodeList<SFSmpl> shdr;
};

// Frees every node left in the lists (terminal records, records after them, unused bags,
// generators and modulators) and empties them.
void hydraListsFree(HydraLists *lists);

// The one buffer through which every record chunk of a load is read.
inline constexpr std::uint32_t kRecordBufferSize = 65536;

// When `chunk` is one of the nine record chunks, reads it into its list (*isRecordChunk true):
// when its size fits the chunk's size rule, through `buffer` (kRecordBufferSize bytes) in blocks
// of the largest multiple of the record size that fits; otherwise it is skipped and its list
// gains nothing. The file position must be at the chunk's data. 2 on a failed read, 11 when a
// node cannot be allocated (the nodes read so far stay in the list).
[[nodiscard]] SFErr recordChunkRead(platform::FileHandle file, const ChunkInfo &chunk,
                                    unsigned char *buffer, HydraLists *lists, bool *isRecordChunk);

}  // namespace tarvo
