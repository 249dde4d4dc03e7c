// Memory helpers over the private heap.
#include "platform/memory.h"

namespace tarvo {

char *heapStrDup(const char *s) {
  const std::size_t n = std::strlen(s) + 1;
  auto *copy = static_cast<char *>(memAlloc(n));
  if (copy != nullptr) memCopy(copy, s, n);
  return copy;
}

}  // namespace tarvo
