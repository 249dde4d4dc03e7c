// The private heap's blocks come from the C allocator; heap.cpp keeps track of them.
#include <malloc.h>

#include <cstdlib>

#include "platform/heap_os.h"

namespace tarvo::platform::os {

bool heapCreate() { return true; }
void heapDestroy() {}
void *heapAlloc(std::size_t size) { return std::malloc(size); }
void heapFree(void *block) { std::free(block); }
std::size_t heapBlockSize(void *block) { return malloc_usable_size(block); }

}  // namespace tarvo::platform::os
