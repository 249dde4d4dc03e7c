// The engine's private heap: every record, list node, string copy and scratch buffer of the
// engine comes from here, so that unloading the library returns everything and tests can make
// any single allocation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarvo::platform {

// Created at library load, destroyed at unload; destroying returns every block still held.
void heapCreate();
void heapDestroy();

// A block of at least `size` bytes, not cleared, aligned for any record; null when the heap
// cannot supply it (or the fault hook says so).
[[nodiscard]] void *heapAlloc(std::size_t size);
// `block` must come from heapAlloc and must not be null.
void heapFree(void *block);

// Slabs: many blocks of one size carved from one system allocation, for records made in bulk (the
// records of a bank read from a file). Making a slab is one allocation for the fault hook; each
// piece taken from it counts as a live block and is freed with heapFree like any other block.
// The slab's memory goes back when it is closed and none of its pieces is held any more, so a
// piece freed early (a record deleted by an edit) only lowers the slab's count.
struct HeapSlab;
// A slab of `count` pieces of at least `pieceSize` bytes, each aligned to `align` (a power of two
// up to the alignment of any record; the pieces of a slab of small records are packed closer
// than ordinary blocks); null when the heap cannot supply it (or the fault hook says so).
[[nodiscard]] HeapSlab *heapSlabCreate(std::size_t pieceSize, std::size_t count,
                                       std::size_t align = alignof(std::max_align_t));
// The next piece, not cleared; null once all `count` are taken.
[[nodiscard]] void *heapSlabTake(HeapSlab *slab);
// Takes every piece not yet taken at once: returns the first (null when none is left), with the
// distance between pieces in *stride and their number in *count. Each is a live block from now
// on, freed with heapFree, including those the caller turns out not to need.
[[nodiscard]] void *heapSlabTakeRest(HeapSlab *slab, std::size_t *stride, std::size_t *count);
// The same for a caller that hands the pieces out one by one: every piece not yet taken counts
// as a live block from now on, and each is marked as the slab's only when heapPieceRunNext
// hands it out, so that a bank's records are written once, as they are made. Every piece of
// the run must be handed out before it is freed (heapFree), or the slab never goes back.
struct HeapPieceRun {
  unsigned char *next = nullptr;
  std::size_t stride = 0;
  std::size_t left = 0;
  std::uintptr_t tag = 0;
};
void heapSlabTakeRun(HeapSlab *slab, HeapPieceRun *run);
// The run's next piece, not cleared; null when the run is empty.
[[nodiscard]] inline void *heapPieceRunNext(HeapPieceRun *run) {
  if (run->left == 0) return nullptr;
  unsigned char *piece = run->next;
  // A typed store (the tag word is aligned): a copy through bytes would make the compiler assume
  // that it may change any of the caller's records and reload them.
  *reinterpret_cast<std::uintptr_t *>(piece - sizeof run->tag) = run->tag;
  run->next += run->stride;
  --run->left;
  return piece;
}
// No further piece is taken; the slab is freed at once when none of its pieces is held.
void heapSlabClose(HeapSlab *slab);

// Freeing the blocks of a list one after the other (a bank's records at its release): the pieces
// of one slab that come in a row are counted off together. Every block handed to heapFreeInRun
// is one heapFree would take; heapFreeRunEnd finishes the run, after which the counts are as if
// each block had gone through heapFree.
struct HeapFreeRun {
  std::uintptr_t tag = 0;  // of the slab whose pieces are being counted; 0: none
  std::size_t count = 0;
};
void heapFreeRunEnd(HeapFreeRun *run);
inline void heapFreeInRun(HeapFreeRun *run, void *block) {
  std::uintptr_t tag;
  std::memcpy(&tag, static_cast<unsigned char *>(block) - sizeof tag, sizeof tag);
  if (tag == run->tag) {
    ++run->count;
    return;
  }
  heapFreeRunEnd(run);
  if ((tag & 1u) == 0) {
    heapFree(block);  // an ordinary block
    return;
  }
  run->tag = tag;
  run->count = 1;
}

// Test hooks. heapFailAt(n): the n-th allocation from now fails (1 = the next one); 0 disarms.
// The hook fires once. heapAllocCalls counts every allocation attempt since load, and
// heapLiveBlocks the blocks currently held, for leak checks around an operation.
void heapFailAt(std::uint64_t nth);
std::uint64_t heapAllocCalls();
std::size_t heapLiveBlocks();
// The bytes the heap holds from the system (blocks, slabs, and freed slabs kept for reuse),
// and the most it held since the last heapPeakReset or its creation: the engine's own memory,
// for the benchmarks.
std::size_t heapLiveBytes();
std::size_t heapPeakBytes();
void heapPeakReset();

}  // namespace tarvo::platform
