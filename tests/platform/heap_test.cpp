// The private heap and its fault hook.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace tarvo::platform;

namespace {

TEST(Heap, CountsLiveBlocks) {
  const std::size_t before = heapLiveBlocks();
  void *a = heapAlloc(10);
  void *b = heapAlloc(1000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(heapLiveBlocks(), before + 2);
  heapFree(a);
  heapFree(b);
  EXPECT_EQ(heapLiveBlocks(), before);
}

TEST(Heap, CountsLiveBytesAndThePeakSinceAReset) {
  const std::size_t before = heapLiveBytes();
  heapPeakReset();
  EXPECT_EQ(heapPeakBytes(), before);
  void *a = heapAlloc(100000);
  ASSERT_NE(a, nullptr);
  const std::size_t withA = heapLiveBytes();
  EXPECT_GE(withA, before + 100000);
  heapFree(a);
  EXPECT_EQ(heapLiveBytes(), before);
  void *b = heapAlloc(10);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(heapPeakBytes(), withA);  // the larger block set the peak
  heapFree(b);
  heapPeakReset();
  EXPECT_EQ(heapPeakBytes(), before);
}

TEST(Heap, FaultHookFailsExactlyTheNthAllocationOnce) {
  heapFailAt(3);
  void *a = heapAlloc(8);
  void *b = heapAlloc(8);
  void *c = heapAlloc(8);
  void *d = heapAlloc(8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  heapFree(a);
  heapFree(b);
  heapFree(d);
}

TEST(Heap, RefusesASizeItCannotRepresent) { EXPECT_EQ(heapAlloc(SIZE_MAX - 4), nullptr); }

// --- Slabs

TEST(HeapSlab, PiecesAreAlignedDistinctBlocksCountedOneByOne) {
  const std::size_t before = heapLiveBlocks();
  HeapSlab *slab = heapSlabCreate(24, 3);
  ASSERT_NE(slab, nullptr);
  EXPECT_EQ(heapLiveBlocks(), before) << "the slab itself is not a record";
  void *pieces[3];
  for (void *&p : pieces) {
    p = heapSlabTake(slab);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
    std::memset(p, 0xA5, 24);  // each piece holds its whole size without touching another
  }
  EXPECT_EQ(heapSlabTake(slab), nullptr) << "all three are taken";
  EXPECT_EQ(heapLiveBlocks(), before + 3);
  EXPECT_GE(static_cast<unsigned char *>(pieces[1]) - static_cast<unsigned char *>(pieces[0]), 24);
  heapSlabClose(slab);
  heapFree(pieces[1]);
  EXPECT_EQ(heapLiveBlocks(), before + 2);
  heapFree(pieces[0]);
  heapFree(pieces[2]);
  EXPECT_EQ(heapLiveBlocks(), before);
}

// A piece freed before the slab is closed (a record deleted while its list is still being read)
// must not free the slab under the pieces still to come.
TEST(HeapSlab, StaysUntilClosedAndItsLastPieceIsFreed) {
  const std::size_t before = heapLiveBlocks();
  HeapSlab *slab = heapSlabCreate(8, 4);
  ASSERT_NE(slab, nullptr);
  void *a = heapSlabTake(slab);
  heapFree(a);
  void *b = heapSlabTake(slab);
  ASSERT_NE(b, nullptr);
  std::memset(b, 1, 8);
  heapSlabClose(slab);  // two pieces never taken
  EXPECT_EQ(heapLiveBlocks(), before + 1);
  heapFree(b);
  EXPECT_EQ(heapLiveBlocks(), before);
}

TEST(HeapSlab, ClosedUnusedSlabLeavesNothing) {
  const std::size_t before = heapLiveBlocks();
  HeapSlab *slab = heapSlabCreate(100, 10);
  ASSERT_NE(slab, nullptr);
  heapSlabClose(slab);
  EXPECT_EQ(heapLiveBlocks(), before);
}

TEST(HeapSlab, MakingOneIsOneAllocationForTheFaultHook) {
  const std::uint64_t calls = heapAllocCalls();
  HeapSlab *slab = heapSlabCreate(16, 1000);
  ASSERT_NE(slab, nullptr);
  std::vector<void *> pieces;
  while (void *p = heapSlabTake(slab)) pieces.push_back(p);
  EXPECT_EQ(pieces.size(), 1000u);
  EXPECT_EQ(heapAllocCalls(), calls + 1);
  heapSlabClose(slab);
  for (void *p : pieces) heapFree(p);

  heapFailAt(1);
  EXPECT_EQ(heapSlabCreate(16, 10), nullptr);
  HeapSlab *next = heapSlabCreate(16, 10);  // the hook fired once
  ASSERT_NE(next, nullptr);
  heapSlabClose(next);
}

// A freed slab's memory is kept for the next one; the next slab's pieces start fresh and the
// counts stay exact.
TEST(HeapSlab, AReusedBlockCountsLikeANewOne) {
  const std::size_t before = heapLiveBlocks();
  for (int round = 0; round < 40; ++round) {
    HeapSlab *slab = heapSlabCreate(48, 500);
    ASSERT_NE(slab, nullptr);
    std::vector<void *> pieces;
    while (void *p = heapSlabTake(slab)) {
      std::memset(p, round, 48);
      pieces.push_back(p);
    }
    ASSERT_EQ(pieces.size(), 500u);
    EXPECT_EQ(heapLiveBlocks(), before + 500);
    heapSlabClose(slab);
    for (void *p : pieces) heapFree(p);
    EXPECT_EQ(heapLiveBlocks(), before);
  }
}

// Taking the rest at once hands out every piece left, each its own live block; those a caller
// does not need are freed one by one like the others.
TEST(HeapSlab, TakingTheRestHandsOutEveryPieceLeft) {
  const std::size_t before = heapLiveBlocks();
  HeapSlab *slab = heapSlabCreate(40, 6);
  ASSERT_NE(slab, nullptr);
  void *first = heapSlabTake(slab);
  std::size_t stride = 0, count = 0;
  auto *rest = static_cast<unsigned char *>(heapSlabTakeRest(slab, &stride, &count));
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(count, 5u);
  EXPECT_GE(stride, 40u);
  EXPECT_EQ(stride % alignof(std::max_align_t), 0u);
  EXPECT_EQ(rest, static_cast<unsigned char *>(first) + stride);
  EXPECT_EQ(heapSlabTakeRest(slab, &stride, &count), nullptr);
  EXPECT_EQ(count, 0u);
  heapSlabClose(slab);
  EXPECT_EQ(heapLiveBlocks(), before + 6);
  for (std::size_t i = 0; i < 5; ++i) {
    std::memset(rest + i * stride, 7, 40);
    heapFree(rest + i * stride);
  }
  heapFree(first);
  EXPECT_EQ(heapLiveBlocks(), before);
}

// A run counts every piece from the start; each is handed out (and marked) in order, then freed
// like any block, and the slab goes back with the last of them.
TEST(HeapSlab, ARunHandsOutItsPiecesInOrderCountedFromTheStart) {
  const std::size_t before = heapLiveBlocks();
  HeapSlab *slab = heapSlabCreate(20, 5, 4);
  ASSERT_NE(slab, nullptr);
  void *taken = heapSlabTake(slab);
  HeapPieceRun run;
  heapSlabTakeRun(slab, &run);
  heapSlabClose(slab);
  EXPECT_EQ(run.left, 4u);
  EXPECT_EQ(heapLiveBlocks(), before + 5) << "counted before they are handed out";
  std::vector<void *> pieces;
  while (void *p = heapPieceRunNext(&run)) {
    std::memset(p, 0xFF, 20);
    pieces.push_back(p);
  }
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0], static_cast<unsigned char *>(taken) + run.stride);
  EXPECT_EQ(heapPieceRunNext(&run), nullptr);
  for (void *p : pieces) heapFree(p);
  EXPECT_EQ(heapLiveBlocks(), before + 1);
  heapFree(taken);
  EXPECT_EQ(heapLiveBlocks(), before);
}

// A free run takes pieces of several slabs and ordinary blocks in any order; at its end the
// counts are those of as many heapFree calls, and the pieces not in it stay held.
TEST(HeapSlab, AFreeRunCountsEveryBlockAsHeapFreeWould) {
  const std::size_t before = heapLiveBlocks();
  HeapSlab *a = heapSlabCreate(16, 5, 8);
  HeapSlab *b = heapSlabCreate(40, 3);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  void *as[5];
  void *bs[3];
  for (void *&p : as) p = heapSlabTake(a);
  for (void *&p : bs) p = heapSlabTake(b);
  heapSlabClose(a);
  heapSlabClose(b);
  void *ordinary[2] = {heapAlloc(16), heapAlloc(40)};
  ASSERT_NE(ordinary[0], nullptr);
  ASSERT_NE(ordinary[1], nullptr);
  EXPECT_EQ(heapLiveBlocks(), before + 10);
  HeapFreeRun run;
  for (void *p : {as[0], as[1], bs[0], ordinary[0], as[2], bs[1], ordinary[1]}) {
    heapFreeInRun(&run, p);
  }
  heapFreeRunEnd(&run);
  EXPECT_EQ(heapLiveBlocks(), before + 3);
  for (void *p : {as[3], as[4], bs[2]}) std::memset(p, 0x5A, 16);  // still held
  heapFreeRunEnd(&run);  // an empty run ends without effect
  EXPECT_EQ(heapLiveBlocks(), before + 3);
  heapFreeInRun(&run, as[3]);
  heapFreeInRun(&run, as[4]);
  heapFreeInRun(&run, bs[2]);
  heapFreeRunEnd(&run);
  EXPECT_EQ(heapLiveBlocks(), before);
}

// Pieces of a slab made for small records are aligned only as the record asks, each preceded
// by one word: a bank's generator and zone records take less memory than ordinary blocks would.
// Ordinary blocks freed between them are still told apart.
struct PackedCase {
  const char *name;
  std::size_t pieceSize;
  std::size_t align;
};

class HeapSlabPacked : public ::testing::TestWithParam<PackedCase> {};

TEST_P(HeapSlabPacked, PiecesAreAlignedAsAskedOneWordApart) {
  const PackedCase &c = GetParam();
  const std::size_t before = heapLiveBlocks();
  const std::size_t align = c.align < alignof(void *) ? alignof(void *) : c.align;
  const std::size_t tagRoom = (sizeof(void *) + align - 1) / align * align;
  const std::size_t expectedStride = (tagRoom + c.pieceSize + align - 1) / align * align;
  HeapSlab *slab = heapSlabCreate(c.pieceSize, 50, c.align);
  ASSERT_NE(slab, nullptr);
  void *first = heapSlabTake(slab);
  ASSERT_NE(first, nullptr);
  std::size_t stride = 0, count = 0;
  auto *rest = static_cast<unsigned char *>(heapSlabTakeRest(slab, &stride, &count));
  ASSERT_EQ(count, 49u);
  EXPECT_EQ(stride, expectedStride);
  EXPECT_EQ(rest, static_cast<unsigned char *>(first) + stride);
  heapSlabClose(slab);
  std::vector<void *> ordinary;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char *piece = rest + i * stride;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % align, 0u) << i;
    std::memset(piece, 0xFF, c.pieceSize);  // all bits set: no piece spills into the next tag
    if (i % 7 == 0) ordinary.push_back(heapAlloc(c.pieceSize));
  }
  std::memset(first, 0xFF, c.pieceSize);
  EXPECT_EQ(heapLiveBlocks(), before + 50 + ordinary.size());
  for (std::size_t i = 0; i < count; ++i) {
    heapFree(rest + i * stride);
    if (i < ordinary.size()) heapFree(ordinary[i]);
  }
  EXPECT_EQ(heapLiveBlocks(), before + 1);
  heapFree(first);
  EXPECT_EQ(heapLiveBlocks(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeapSlabPacked,
    ::testing::Values(PackedCase{"Generator16Align8", 16, 8}, PackedCase{"Zone112Align8", 112, 8},
                      PackedCase{"OddSize13Align4", 13, 4}, PackedCase{"Byte1Align1", 1, 1},
                      PackedCase{"AnyRecord24", 24, alignof(std::max_align_t)}),
    [](const ::testing::TestParamInfo<PackedCase> &info) { return std::string(info.param.name); });

TEST(HeapSlab, RefusesAnAlignmentThatIsNoPowerOfTwoOrBeyondAnyRecords) {
  const std::uint64_t calls = heapAllocCalls();
  EXPECT_EQ(heapSlabCreate(16, 4, 0), nullptr);
  EXPECT_EQ(heapSlabCreate(16, 4, 12), nullptr);
  EXPECT_EQ(heapSlabCreate(16, 4, alignof(std::max_align_t) * 2), nullptr);
  EXPECT_EQ(heapAllocCalls(), calls) << "refused before any allocation";
}

TEST(HeapSlab, RefusesSizesItCannotRepresent) {
  EXPECT_EQ(heapSlabCreate(SIZE_MAX - 4, 1), nullptr);
  EXPECT_EQ(heapSlabCreate(64, SIZE_MAX / 8), nullptr);
}

}  // namespace
