// The private heap. Each block carries a small header that links it into the list of live
// blocks, so destroying the heap can return everything still held and tests can count them.
// The blocks themselves come from the system's heap (heap_os.h). A slab is one such block; its
// pieces carry a header of the same size whose `prev` holds the slab's address with the low bit
// set (a real `prev` is aligned, so its low bit is clear), which is how heapFree tells them apart.
#include "platform/heap.h"

#include <cstdint>

#include "platform/heap_os.h"

namespace tarvo::platform {
namespace {

struct alignas(std::max_align_t) BlockHeader {
  BlockHeader *prev;
  BlockHeader *next;
};

struct HeapSlabHead {
  std::size_t bytes;   // of the block after its live-list header
  std::size_t stride;  // piece header and piece, rounded up to the header's alignment
  std::size_t count;
  std::size_t taken;
  std::size_t held;  // pieces taken and not yet freed
  bool closed;
};

// The slab's block: its live-list header, then HeapSlabHead, then the pieces.
constexpr std::size_t kSlabFirstPiece =
    (sizeof(HeapSlabHead) + alignof(BlockHeader) - 1) / alignof(BlockHeader) * alignof(BlockHeader);

// Blocks of freed slabs, kept (still in the live list, not counted as live blocks) for the
// next slabs: a host loading bank after bank then reuses memory the system has already mapped
// and faulted in, rather than asking for it anew each time. A few, of bounded total size.
constexpr int kSlabCacheSlots = 16;
constexpr std::size_t kSlabCacheBytes = std::size_t{4} << 20;
HeapSlabHead *g_slabCache[kSlabCacheSlots];
int g_slabCacheCount = 0;
std::size_t g_slabCacheBytes = 0;

BlockHeader *g_live = nullptr;
std::size_t g_liveCount = 0;
std::size_t g_liveBytes = 0;  // system bytes of the blocks in the live list, headers included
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
  g_slabCacheCount = 0;
  g_slabCacheBytes = 0;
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
  g_slabCacheCount = 0;  // their blocks were in the live list
  g_slabCacheBytes = 0;
  g_created = false;
  os::heapDestroy();
}

namespace {

// Counts an allocation call; false when the fault hook makes this one fail.
bool allocCall() {
  ++g_allocCalls;
  if (g_failAtCall != 0 && g_allocCalls == g_failAtCall) {
    g_failAtCall = 0;
    return false;
  }
  return true;
}

// One block of `size` bytes linked into the live list; not counted as a live block.
void *liveAlloc(std::size_t size) {
  if (!g_created || size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  auto *header = static_cast<BlockHeader *>(os::heapAlloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  header->prev = nullptr;
  header->next = g_live;
  if (g_live != nullptr) g_live->prev = header;
  g_live = header;
  g_liveBytes += os::heapBlockSize(header);
  if (g_liveBytes > g_peakBytes) g_peakBytes = g_liveBytes;
  return header + 1;
}

void liveFree(void *block) {
  BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
  if (header->prev != nullptr) {
    header->prev->next = header->next;
  } else {
    g_live = header->next;
  }
  if (header->next != nullptr) header->next->prev = header->prev;
  g_liveBytes -= os::heapBlockSize(header);
  os::heapFree(header);
}

HeapSlabHead *slabOfPiece(const BlockHeader *header) {
  auto *tag = reinterpret_cast<unsigned char *>(header->prev);
  if ((reinterpret_cast<std::uintptr_t>(tag) & 1u) == 0) return nullptr;
  return reinterpret_cast<HeapSlabHead *>(tag - 1);
}

}  // namespace

// A freed slab's block goes to the cache when it fits, else back to the system.
void slabRetire(HeapSlabHead *slab) {
  if (g_slabCacheCount < kSlabCacheSlots && slab->bytes <= kSlabCacheBytes - g_slabCacheBytes) {
    g_slabCache[g_slabCacheCount++] = slab;
    g_slabCacheBytes += slab->bytes;
  } else {
    liveFree(slab);
  }
}

// The smallest cached block of at least `bytes` and not much larger; null when none.
HeapSlabHead *slabFromCache(std::size_t bytes) {
  int best = -1;
  for (int i = 0; i < g_slabCacheCount; ++i) {
    const std::size_t have = g_slabCache[i]->bytes;
    if (have < bytes || have / 2 > bytes + 4096) continue;
    if (best < 0 || have < g_slabCache[best]->bytes) best = i;
  }
  if (best < 0) return nullptr;
  HeapSlabHead *slab = g_slabCache[best];
  g_slabCache[best] = g_slabCache[--g_slabCacheCount];
  g_slabCacheBytes -= slab->bytes;
  return slab;
}

void *heapAlloc(std::size_t size) {
  if (!allocCall()) return nullptr;
  void *block = liveAlloc(size);
  if (block != nullptr) ++g_liveCount;
  return block;
}

void heapFree(void *block) {
  --g_liveCount;
  HeapSlabHead *slab = slabOfPiece(static_cast<BlockHeader *>(block) - 1);
  if (slab == nullptr) {
    liveFree(block);
    return;
  }
  --slab->held;
  if (slab->closed && slab->held == 0) slabRetire(slab);
}

HeapSlab *heapSlabCreate(std::size_t pieceSize, std::size_t count) {
  const std::size_t align = alignof(BlockHeader);
  if (pieceSize > SIZE_MAX - sizeof(BlockHeader) - align) return nullptr;
  const std::size_t stride = (sizeof(BlockHeader) + pieceSize + align - 1) / align * align;
  if (count > (SIZE_MAX - kSlabFirstPiece - sizeof(BlockHeader)) / stride) return nullptr;
  const std::size_t bytes = kSlabFirstPiece + stride * count;
  if (!allocCall()) return nullptr;
  HeapSlabHead *slab = slabFromCache(bytes);
  if (slab == nullptr) {
    slab = static_cast<HeapSlabHead *>(liveAlloc(bytes));
    if (slab == nullptr) return nullptr;
    slab->bytes = bytes;
  }
  *slab = HeapSlabHead{slab->bytes, stride, count, 0, 0, false};
  return reinterpret_cast<HeapSlab *>(slab);
}

void *heapSlabTake(HeapSlab *handle) {
  auto *slab = reinterpret_cast<HeapSlabHead *>(handle);
  if (slab->taken == slab->count) return nullptr;
  auto *header = reinterpret_cast<BlockHeader *>(reinterpret_cast<unsigned char *>(slab) +
                                                 kSlabFirstPiece + slab->stride * slab->taken);
  // The slab's address plus one: its low bit is set, as no header's is.
  header->prev = reinterpret_cast<BlockHeader *>(reinterpret_cast<unsigned char *>(slab) + 1);
  header->next = nullptr;
  ++slab->taken;
  ++slab->held;
  ++g_liveCount;
  return header + 1;
}

void *heapSlabTakeRest(HeapSlab *handle, std::size_t *stride, std::size_t *count) {
  auto *slab = reinterpret_cast<HeapSlabHead *>(handle);
  *stride = slab->stride;
  *count = slab->count - slab->taken;
  if (*count == 0) return nullptr;
  void *first = heapSlabTake(handle);
  for (std::size_t i = 1; i < *count; ++i) (void)heapSlabTake(handle);
  return first;
}

void heapSlabClose(HeapSlab *handle) {
  auto *slab = reinterpret_cast<HeapSlabHead *>(handle);
  slab->closed = true;
  if (slab->held == 0) slabRetire(slab);
}

void heapFailAt(std::uint64_t nth) { g_failAtCall = nth == 0 ? 0 : g_allocCalls + nth; }
std::uint64_t heapAllocCalls() { return g_allocCalls; }
std::size_t heapLiveBlocks() { return g_liveCount; }
std::size_t heapLiveBytes() { return g_liveBytes; }
std::size_t heapPeakBytes() { return g_peakBytes; }
void heapPeakReset() { g_peakBytes = g_liveBytes; }

}  // namespace tarvo::platform
