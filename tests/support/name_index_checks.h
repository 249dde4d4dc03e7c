// Checks of a bank's name and number tables (model/name_index.h) against their lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "model/name_index.h"

namespace tarvo::test {

// A usable table holds each keyed record of its list once, under the hash of its present key,
// and counts the records that clash with every name as keyless.
template <class Key>
void expectTableMatchesList(const SFBank *bank) {
  if (!indexUsable<Key>(bank)) return;
  const SFRecordIndex &t = Key::table(bank);
  std::set<const void *> keyed;
  std::uint32_t keyless = 0;
  for (const auto *r = Key::list(bank); r != nullptr; r = r->next) {
    std::uint64_t h = 0;
    if (Key::hashOf(r, &h)) keyed.insert(r);
    if (Key::clashesAll(r)) ++keyless;
  }
  EXPECT_EQ(t.keyless, keyless);
  EXPECT_EQ(t.count, keyed.size());
  std::set<const void *> seen;
  for (std::uint32_t i = 0; i < t.capacity; ++i) {
    const void *r = t.slots[i].record;
    if (r == nullptr) continue;
    EXPECT_TRUE(keyed.count(r) == 1 && seen.insert(r).second) << "slot " << i;
    std::uint64_t h = 0;
    if (keyed.count(r) == 1) {
      EXPECT_TRUE(Key::hashOf(static_cast<const typename Key::Record *>(r), &h));
      EXPECT_EQ(t.slots[i].hash, h) << "slot " << i;
    }
  }
}

}  // namespace tarvo::test
