// The private heap. Each block carries a small header that links it into the list of live
// blocks, so destroying the heap can return everything still held and tests can count them.
// The blocks themselves come from the system's heap (heap_os.h).
#include "platform/heap.h"

#include <cstdint>

#include "platform/heap_os.h"

namespace tarvo::platform {
namespace {

struct alignas(std::max_align_t) BlockHeader {
  BlockHeader *prev;
  BlockHeader *next;
};

BlockHeader *g_live = nullptr;
std::size_t g_liveCount = 0;
std::size_t g_liveBytes = 0;  // system bytes of the live blocks, headers included
std::size_t g_peakBytes = 0;
std::uint64_t g_allocCalls = 0;
std::uint64_t g_failAtCall = 0;  // absolute call number that fails; 0 when disarmed
bool g_created = false;

}  // namespace

void heapCreate() {
  g_live = nullptr;
  g_liveCount = 0;
  g_liveBytes = 0;
  g_peakBytes = 0;
  g_created = os::heapCreate();
}

void heapDestroy() {
  while (g_live != nullptr) {
    BlockHeader *next = g_live->next;
    os::heapFree(g_live);
    g_live = next;
  }
  g_liveCount = 0;
  g_liveBytes = 0;
  g_created = false;
  os::heapDestroy();
}

void *heapAlloc(std::size_t size) {
  ++g_allocCalls;
  if (g_failAtCall != 0 && g_allocCalls == g_failAtCall) {
    g_failAtCall = 0;
    return nullptr;
  }
  if (!g_created || size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  auto *header = static_cast<BlockHeader *>(os::heapAlloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  header->prev = nullptr;
  header->next = g_live;
  if (g_live != nullptr) g_live->prev = header;
  g_live = header;
  ++g_liveCount;
  g_liveBytes += os::heapBlockSize(header);
  if (g_liveBytes > g_peakBytes) g_peakBytes = g_liveBytes;
  return header + 1;
}

void heapFree(void *block) {
  BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
  if (header->prev != nullptr) {
    header->prev->next = header->next;
  } else {
    g_live = header->next;
  }
  if (header->next != nullptr) header->next->prev = header->prev;
  --g_liveCount;
  g_liveBytes -= os::heapBlockSize(header);
  os::heapFree(header);
}

void heapFailAt(std::uint64_t nth) { g_failAtCall = nth == 0 ? 0 : g_allocCalls + nth; }
std::uint64_t heapAllocCalls() { return g_allocCalls; }
std::size_t heapLiveBlocks() { return g_liveCount; }
std::size_t heapLiveBytes() { return g_liveBytes; }
std::size_t heapPeakBytes() { return g_peakBytes; }
void heapPeakReset() { g_peakBytes = g_liveBytes; }

}  // namespace tarvo::platform
