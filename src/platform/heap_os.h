// The system's side of the private heap: heap_posix.cpp over the C allocator, heap_win32.cpp over
// a growable Win32 heap. heap.cpp keeps the list of live blocks on top of these.
#pragma once

#include <cstddef>

namespace tarvo::platform::os {

// Creates the heap; false when the system cannot.
[[nodiscard]] bool heapCreate();
// Returns what the heap still holds to the system. heap.cpp frees every live block first.
void heapDestroy();
[[nodiscard]] void *heapAlloc(std::size_t size);
void heapFree(void *block);
// The usable size of a block from heapAlloc (at least what was asked for).
[[nodiscard]] std::size_t heapBlockSize(void *block);

}  // namespace tarvo::platform::os
