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
  std::size_t stride;  // piece header and piece, rounded up to the header's alignment
  std::size_t count;
  std::size_t taken;
  std::size_t held;  // pieces taken and not yet freed
  bool closed;
};

// The slab's block: its live-list header, then HeapSlabHead, then the pieces.
constexpr std::size_t kSlabFirstPiece =
    (sizeof(HeapSlabHead) + alignof(BlockHeader) - 1) / alignof(BlockHeader) * alignof(BlockHeader);

BlockHeader *g_live = nullptr;
std::size_t g_liveCount = 0;
std::uint64_t g_allocCalls = 0;
std::uint64_t g_failAtCall = 0;  // absolute call number that fails; 0 when disarmed
bool g_created = false;

}  // namespace

void heapCreate() {
  g_live = nullptr;
  g_liveCount = 0;
  g_created = os::heapCreate();
}

void heapDestroy() {
  while (g_live != nullptr) {
    BlockHeader *next = g_live->next;
    os::heapFree(g_live);
    g_live = next;
  }
  g_liveCount = 0;
  g_created = false;
  os::heapDestroy();
}

namespace {

// One block of `size` bytes linked into the live list; counted as an allocation call, not as a
// live block.
void *liveAlloc(std::size_t size) {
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
  os::heapFree(header);
}

HeapSlabHead *slabOfPiece(const BlockHeader *header) {
  const auto tag = reinterpret_cast<std::uintptr_t>(header->prev);
  if ((tag & 1u) == 0) return nullptr;
  return reinterpret_cast<HeapSlabHead *>(tag & ~std::uintptr_t{1});
}

}  // namespace

void *heapAlloc(std::size_t size) {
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
  if (slab->closed && slab->held == 0) liveFree(slab);
}

HeapSlab *heapSlabCreate(std::size_t pieceSize, std::size_t count) {
  const std::size_t align = alignof(BlockHeader);
  if (pieceSize > SIZE_MAX - sizeof(BlockHeader) - align) return nullptr;
  const std::size_t stride = (sizeof(BlockHeader) + pieceSize + align - 1) / align * align;
  if (count > (SIZE_MAX - kSlabFirstPiece - sizeof(BlockHeader)) / stride) return nullptr;
  auto *slab = static_cast<HeapSlabHead *>(liveAlloc(kSlabFirstPiece + stride * count));
  if (slab == nullptr) return nullptr;
  *slab = HeapSlabHead{stride, count, 0, 0, false};
  return reinterpret_cast<HeapSlab *>(slab);
}

void *heapSlabTake(HeapSlab *handle) {
  auto *slab = reinterpret_cast<HeapSlabHead *>(handle);
  if (slab->taken == slab->count) return nullptr;
  auto *header = reinterpret_cast<BlockHeader *>(reinterpret_cast<unsigned char *>(slab) +
                                                 kSlabFirstPiece + slab->stride * slab->taken);
  header->prev = reinterpret_cast<BlockHeader *>(reinterpret_cast<std::uintptr_t>(slab) | 1u);
  header->next = nullptr;
  ++slab->taken;
  ++slab->held;
  ++g_liveCount;
  return header + 1;
}

void heapSlabClose(HeapSlab *handle) {
  auto *slab = reinterpret_cast<HeapSlabHead *>(handle);
  slab->closed = true;
  if (slab->held == 0) liveFree(slab);
}

void heapFailAt(std::uint64_t nth) { g_failAtCall = nth == 0 ? 0 : g_allocCalls + nth; }
std::uint64_t heapAllocCalls() { return g_allocCalls; }
std::size_t heapLiveBlocks() { return g_liveCount; }

}  // namespace tarvo::platform
