// The engine's private heap: every record, list node, string copy and scratch buffer of the
// engine comes from here, so that unloading the library returns everything and tests can make
// any single allocation fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo::platform {

// Created at library load, destroyed at unload; destroying returns every block still held.
void heapCreate();
void heapDestroy();

// A block of at least `size` bytes, not cleared, aligned for any record; null when the heap
// cannot supply it (or the fault hook says so).
[[nodiscard]] void *heapAlloc(std::size_t size);
// `block` must come from heapAlloc and must not be null.
void heapFree(void *block);

// Test hooks. heapFailAt(n): the n-th allocation from now fails (1 = the next one); 0 disarms.
// The hook fires once. heapAllocCalls counts every allocation attempt since load, and
// heapLiveBlocks the blocks currently held, for leak checks around an operation.
void heapFailAt(std::uint64_t nth);
std::uint64_t heapAllocCalls();
std::size_t heapLiveBlocks();
// The bytes the live blocks take from the system, and the most they took since the last
// heapPeakReset (or the heap's creation): the engine's own memory, for the benchmarks.
std::size_t heapLiveBytes();
std::size_t heapPeakBytes();
void heapPeakReset();

}  // namespace tarvo::platform
