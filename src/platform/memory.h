// Memory helpers over the private heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/heap.h"

namespace tarvo {

[[nodiscard]] inline void *memAlloc(std::size_t size) { return platform::heapAlloc(size); }
inline void memFree(void *block) { platform::heapFree(block); }
inline void memCopy(void *dst, const void *src, std::size_t count) { std::memcpy(dst, src, count); }

// Frees every node of a list linked through `next`, head first, as memFree would one by one;
// `freeContents(node)` first frees what each node owns.
template <class Node, class FreeContents>
void memFreeList(Node *head, FreeContents freeContents) {
  platform::HeapFreeRun run;
  while (head != nullptr) {
    Node *next = head->next;
    freeContents(head);
    platform::heapFreeInRun(&run, head);
    head = next;
  }
  platform::heapFreeRunEnd(&run);
}
template <class Node>
void memFreeList(Node *head) {
  memFreeList(head, [](Node *) {});
}

// A cleared record of a plain type from the private heap; null when the heap is exhausted.
template <class T>
[[nodiscard]] T *newRecord() {
  void *block = memAlloc(sizeof(T));
  return block == nullptr ? nullptr : new (block) T{};
}

// An array of `count` values of a plain type from the private heap, not cleared; null when the
// heap is exhausted or the size does not fit in a size_t.
template <class T>
[[nodiscard]] T *newArray(std::size_t count) {
  // T is often a pointer type (an array of record pointers), which is what the check flags.
  constexpr std::size_t kSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression)
  if (count > SIZE_MAX / kSize) return nullptr;
  return static_cast<T *>(memAlloc(kSize * count));
}

// Records of a plain type made in bulk (a bank's records read from a file): taken one at a time
// from slabs (platform/heap.h), each slab one heap allocation for up to `batch` records. Every
// record is freed with memFree like any other; a slab goes back with the last of its records.
template <class T>
class RecordBatches {
 public:
  explicit RecordBatches(std::size_t batch) : batch_(batch) {}
  RecordBatches(const RecordBatches &) = delete;
  RecordBatches &operator=(const RecordBatches &) = delete;
  ~RecordBatches() { close(); }

  // A cleared record; `atMost` (at least 1) is how many more records may still be asked for, so
  // that the last slab is no larger than needed. Null when the heap is exhausted.
  [[nodiscard]] T *take(std::size_t atMost) {
    void *piece = takeStorage(atMost);
    return piece == nullptr ? nullptr : new (piece) T{};
  }
  // The same without clearing: room for a record that the caller sets up whole.
  [[nodiscard]] void *takeStorage(std::size_t atMost) {
    if (run_.left == 0 && !refill(atMost)) return nullptr;
    return platform::heapPieceRunNext(&run_);
  }
  // Gives back the records of the current slab not handed out.
  void close() {
    while (void *piece = platform::heapPieceRunNext(&run_)) platform::heapFree(piece);
  }

 private:
  // Takes a new slab's pieces all at once; the slab goes back with the last of them.
  bool refill(std::size_t atMost) {
    const std::size_t count = atMost < batch_ ? atMost : batch_;
    platform::HeapSlab *slab =
        platform::heapSlabCreate(sizeof(T), count == 0 ? 1 : count, alignof(T));
    if (slab == nullptr) return false;
    platform::heapSlabTakeRun(slab, &run_);
    platform::heapSlabClose(slab);
    return run_.left != 0;
  }

  std::size_t batch_;
  platform::HeapPieceRun run_;
};

// A heap copy of a zero-terminated string; null when the heap is exhausted.
[[nodiscard]] char *heapStrDup(const char *s);

}  // namespace tarvo
