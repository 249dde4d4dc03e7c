// The private heap and its fault hook.
#include "platform/heap.h"

#include <gtest/gtest.h>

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

}  // namespace
