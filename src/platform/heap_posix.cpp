// The private heap's blocks come from the C allocator; heap.cpp keeps track of them.
#include <cstdlib>

#include "platform/heap_os.h"

namespace tarvo::platform::os {

bool heapCreate() { return true; }
void heapDestroy() {}
void *heapAlloc(std::size_t size) { return std::malloc(size); }
void heapFree(void *block) { std::free(block); }

}  // namespace tarvo::platform::os
