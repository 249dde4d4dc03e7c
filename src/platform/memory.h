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

// A heap copy of a zero-terminated string; null when the heap is exhausted.
[[nodiscard]] char *heapStrDup(const char *s);

}  // namespace tarvo
