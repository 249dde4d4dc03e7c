// The private heap over a Win32 heap of its own: growable, 0x40050 bytes to begin with, no
// maximum, the system's default (serialized) flags.
#include <windows.h>

#include "platform/heap_os.h"

namespace tarvo::platform::os {
namespace {

constexpr SIZE_T kInitialSize = 0x40050;
HANDLE g_heap = nullptr;

}  // namespace

bool heapCreate() {
  if (g_heap == nullptr) g_heap = ::HeapCreate(0, kInitialSize, 0);
  return g_heap != nullptr;
}

void heapDestroy() {
  if (g_heap != nullptr) ::HeapDestroy(g_heap);
  g_heap = nullptr;
}

void *heapAlloc(std::size_t size) {
  return g_heap != nullptr ? ::HeapAlloc(g_heap, 0, size) : nullptr;
}

void heapFree(void *block) { ::HeapFree(g_heap, 0, block); }
std::size_t heapBlockSize(void *block) {
  const SIZE_T size = ::HeapSize(g_heap, 0, block);
  return size == static_cast<SIZE_T>(-1) ? 0 : size;
}

}  // namespace tarvo::platform::os
