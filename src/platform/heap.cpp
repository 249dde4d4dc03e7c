// The private heap. Each block carries a small header that links it into the list of live
// blocks, so destroying the heap can return everything still held and tests can count them.
// The blocks themselves come from the system's heap (heap_os.h). A slab is one such block; each
// of its pieces is preceded by one word only, the slab's address with the low bit set. The word
// just before an ordinary block is its header's `next` link, an aligned address or null whose
// low bit is clear: that is how heapFree tells the two apart.
#include "platform/heap.h"

#include <cstdint>
#include <cstring>

#include "platform/heap_os.h"

namespace tarvo::platform {
namespace {

// The live-list links of an ordinary block: the last bytes of its header, right before the block.
struct Links {
  Links *prev;
  Links *next;
};
// The header takes the room of the links rounded up to the alignment of any record, so that the
// block after it keeps the system allocation's alignment.
constexpr std::size_t kAnyAlign = alignof(std::max_align_t);
constexpr std::size_t kHeaderBytes = (sizeof(Links) + kAnyAlign - 1) / kAnyAlign * kAnyAlign;
using PieceTag = std::uintptr_t;

constexpr std::size_t roundUp(std::size_t n, std::size_t align) {
  return (n + align - 1) / align * align;
}

struct HeapSlabHead {
  std::size_t bytes;   // of the block after its live-list header
  std::size_t stride;  // piece tag and piece, rounded up to the pieces' alignment
  std::size_t first;   // offset of the first piece from this head
  std::size_t count;
  std::size_t taken;
  std::size_t held;  // pieces taken and not yet freed
  bool closed;
};

// Blocks of freed slabs, kept (still in the live list, not counted as live blocks) for the
// next slabs: a host loading bank after bank then reuses memory the system has already mapped
// and faulted in, rather than asking for it anew each time. A few, of bounded total size.
constexpr int kSlabCacheSlots = 16;
constexpr std::size_t kSlabCacheBytes = std::size_t{4} << 20;
HeapSlabHead *g_slabCache[kSlabCacheSlots];
int g_slabCacheCount = 0;
std::size_t g_slabCacheBytes = 0;

Links *g_live = nullptr;
std::size_t g_liveCount = 0;
std::size_t g_liveBytes = 0;  // system bytes of the blocks in the live list, headers included
std::size_t g_peakBytes = 0;
std::uint64_t g_allocCalls = 0;
std::uint64_t g_failAtCall = 0;  // absolute call number that fails; 0 when disarmed
bool g_created = false;

// The system allocation of the block whose links these are.
void *systemBlockOf(Links *links) {
  return reinterpret_cast<unsigned char *>(links + 1) - kHeaderBytes;
}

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
    Links *next = g_live->next;
    os::heapFree(systemBlockOf(g_live));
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
  if (!g_created || size > SIZE_MAX - kHeaderBytes) return nullptr;
  auto *system = static_cast<unsigned char *>(os::heapAlloc(kHeaderBytes + size));
  if (system == nullptr) return nullptr;
  unsigned char *block = system + kHeaderBytes;
  Links *links = reinterpret_cast<Links *>(block) - 1;
  links->prev = nullptr;
  links->next = g_live;
  if (g_live != nullptr) g_live->prev = links;
  g_live = links;
  g_liveBytes += os::heapBlockSize(system);
  if (g_liveBytes > g_peakBytes) g_peakBytes = g_liveBytes;
  return block;
}

void liveFree(void *block) {
  Links *links = static_cast<Links *>(block) - 1;
  if (links->prev != nullptr) {
    links->prev->next = links->next;
  } else {
    g_live = links->next;
  }
  if (links->next != nullptr) links->next->prev = links->prev;
  void *system = systemBlockOf(links);
  g_liveBytes -= os::heapBlockSize(system);
  os::heapFree(system);
}

// The slab whose pieces carry `tag`: the tag's bytes are those of the slab's address plus one.
HeapSlabHead *slabOfTag(PieceTag tag) {
  static_assert(sizeof(PieceTag) == sizeof(unsigned char *));
  unsigned char *address;
  std::memcpy(&address, &tag, sizeof address);
  return reinterpret_cast<HeapSlabHead *>(address - 1);
}

// The slab of a piece, or null for an ordinary block.
HeapSlabHead *slabOfPiece(const void *block) {
  PieceTag tag;
  std::memcpy(&tag, static_cast<const unsigned char *>(block) - sizeof tag, sizeof tag);
  if ((tag & 1u) == 0) return nullptr;
  return slabOfTag(tag);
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

namespace {

// `count` pieces of the slab are freed.
void piecesFree(HeapSlabHead *slab, std::size_t count) {
  g_liveCount -= count;
  slab->held -= count;
  if (slab->closed && slab->held == 0) slabRetire(slab);
}

}  // namespace

void heapFree(void *block) {
  HeapSlabHead *slab = slabOfPiece(block);
  if (slab == nullptr) {
    --g_liveCount;
    liveFree(block);
    return;
  }
  piecesFree(slab, 1);
}

void heapFreeRunEnd(HeapFreeRun *run) {
  if (run->count != 0) piecesFree(slabOfTag(run->tag), run->count);
  *run = HeapFreeRun{};
}

namespace {

unsigned char *pieceAt(HeapSlabHead *slab, std::size_t index) {
  return reinterpret_cast<unsigned char *>(slab) + slab->first + slab->stride * index;
}

// The word before each piece of the slab: the slab's address plus one, whose low bit is set, as
// no ordinary block's `next` link's is.
PieceTag pieceTag(HeapSlabHead *slab) { return reinterpret_cast<PieceTag>(slab) + 1; }

}  // namespace

HeapSlab *heapSlabCreate(std::size_t pieceSize, std::size_t count, std::size_t align) {
  if (align == 0 || (align & (align - 1)) != 0 || align > kAnyAlign) return nullptr;
  if (align < alignof(PieceTag)) align = alignof(PieceTag);
  // Each piece is preceded by its tag, in the room of one alignment unit or more.
  const std::size_t tagRoom = roundUp(sizeof(PieceTag), align);
  if (pieceSize > SIZE_MAX - tagRoom - align) return nullptr;
  const std::size_t stride = roundUp(tagRoom + pieceSize, align);
  const std::size_t first = roundUp(sizeof(HeapSlabHead) + tagRoom, align);
  if (count > (SIZE_MAX - first) / stride) return nullptr;
  const std::size_t bytes = first - tagRoom + stride * count;
  if (!allocCall()) return nullptr;
  HeapSlabHead *slab = slabFromCache(bytes);
  if (slab == nullptr) {
    slab = static_cast<HeapSlabHead *>(liveAlloc(bytes));
    if (slab == nullptr) return nullptr;
    slab->bytes = bytes;
  }
  *slab = HeapSlabHead{slab->bytes, stride, first, count, 0, 0, false};
  return reinterpret_cast<HeapSlab *>(slab);
}

void *heapSlabTake(HeapSlab *handle) {
  auto *slab = reinterpret_cast<HeapSlabHead *>(handle);
  if (slab->taken == slab->count) return nullptr;
  unsigned char *piece = pieceAt(slab, slab->taken);
  const PieceTag tag = pieceTag(slab);
  std::memcpy(piece - sizeof tag, &tag, sizeof tag);
  ++slab->taken;
  ++slab->held;
  ++g_liveCount;
  return piece;
}

void heapSlabTakeRun(HeapSlab *handle, HeapPieceRun *run) {
  auto *slab = reinterpret_cast<HeapSlabHead *>(handle);
  const std::size_t count = slab->count - slab->taken;
  *run = HeapPieceRun{pieceAt(slab, slab->taken), slab->stride, count, pieceTag(slab)};
  slab->taken += count;
  slab->held += count;
  g_liveCount += count;
}

void *heapSlabTakeRest(HeapSlab *handle, std::size_t *stride, std::size_t *count) {
  HeapPieceRun run;
  heapSlabTakeRun(handle, &run);
  *stride = run.stride;
  *count = run.left;
  if (run.left == 0) return nullptr;
  void *first = heapPieceRunNext(&run);
  while (heapPieceRunNext(&run) != nullptr) {
  }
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
