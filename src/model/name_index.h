// The indexes a bank keeps of its long preset and instrument lists: the presets by display name
// and by bank and preset number, the instruments by display name. With them the name-in-use and
// number-in-use checks of creates, copies and renames look at one probe run of a table instead
// of every record, so that making n records takes time linear in n.
//
// A table is a cache of its list and never decides on its own: a list without a table, or whose
// table no longer agrees with it (its head is not the one the table last saw), is walked as
// before. Tables are made only by the creates and copies of presets and instruments, which may
// fail with 11 anyway (indexReserve), and only once a list holds kIndexFrom records; linking,
// unlinking and renaming keep them up to date without allocating, and drop a table (freeing
// it) rather than fail. model/owner_list.h calls the link and unlink steps; code that changes a
// linked record's name, copy number or numbers calls indexKeysChanging before and
// indexKeysChanged after.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/display_name.h"
#include "model/records.h"
#include "model/zone_traits.h"
#include "platform/memory.h"

namespace tarvo {

// Lists shorter than this are walked; a table would only cost memory.
inline constexpr std::uint32_t kIndexFrom = 64;

// Hash of a name as namesEqual compares it: the bytes before the first zero, at most 20.
[[nodiscard]] inline std::uint64_t nameHash(const char name[kNameSize]) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (int i = 0; i < kNameSize && name[i] != '\0'; ++i) {
    h = (h ^ static_cast<unsigned char>(name[i])) * 1099511628211ull;
  }
  return h;
}

// The display-name key of a side (presets or instruments). A record whose display name cannot
// be formed has no key: it counts as clashing with every name (displayNameClashes).
template <class Traits>
struct DisplayNameKey {
  using Record = typename Traits::Owner;
  using Query = const char *;  // 20 bytes
  static Record *list(const SFBank *bank) { return Traits::owners(const_cast<SFBank *>(bank)); }
  static bool hashOf(const Record *r, std::uint64_t *h) {
    char shown[kNameSize];
    if (!formDisplayName(Traits::name(r), Traits::copyNum(r), shown)) return false;
    *h = nameHash(shown);
    return true;
  }
  static std::uint64_t hashOf(Query name) { return nameHash(name); }
  static bool matches(const Record *r, Query name) {
    return displayNameClashes(Traits::name(r), Traits::copyNum(r), name);
  }
};

struct PresetNameKey : DisplayNameKey<LayerTraits> {
  static SFRecordIndex &table(SFBank *bank) { return bank->presetNames; }
  static const SFRecordIndex &table(const SFBank *bank) { return bank->presetNames; }
};

struct InstrNameKey : DisplayNameKey<SplitTraits> {
  static SFRecordIndex &table(SFBank *bank) { return bank->instrNames; }
  static const SFRecordIndex &table(const SFBank *bank) { return bank->instrNames; }
};

// The bank and preset numbers of a preset; every preset has this key.
struct PresetNumbersKey {
  using Record = SFPreset;
  struct Query {
    std::uint16_t bankNum;
    std::uint16_t presetNum;
  };
  static SFRecordIndex &table(SFBank *bank) { return bank->presetNumbers; }
  static const SFRecordIndex &table(const SFBank *bank) { return bank->presetNumbers; }
  static Record *list(const SFBank *bank) { return bank->presets; }
  static std::uint64_t mix(std::uint16_t bankNum, std::uint16_t presetNum) {
    return (std::uint64_t{bankNum} << 16 | presetNum) * 0x9E3779B97F4A7C15ull;
  }
  static bool hashOf(const Record *r, std::uint64_t *h) {
    *h = mix(r->phdr.bank, r->phdr.preset);
    return true;
  }
  static std::uint64_t hashOf(Query q) { return mix(q.bankNum, q.presetNum); }
  static bool matches(const Record *r, Query q) {
    return r->phdr.bank == q.bankNum && r->phdr.preset == q.presetNum;
  }
};

namespace index_detail {

inline std::uint32_t homeOf(std::uint64_t h, std::uint32_t capacity) {
  return static_cast<std::uint32_t>(h ^ h >> 29) & (capacity - 1);
}

// Puts a record with hash `h` into the table, which has a free slot.
inline void place(SFRecordIndex &t, const void *record, std::uint64_t h) {
  std::uint32_t at = homeOf(h, t.capacity);
  while (t.slots[at].record != nullptr) at = (at + 1) & (t.capacity - 1);
  t.slots[at] = SFIndexSlot{record, h};
  ++t.count;
}

// Takes `record` out of the table, moving the records after it back so that every probe run
// stays unbroken; false when it is not there.
inline bool erase(SFRecordIndex &t, const void *record, std::uint64_t h) {
  const std::uint32_t mask = t.capacity - 1;
  std::uint32_t at = homeOf(h, t.capacity);
  while (t.slots[at].record != record) {
    if (t.slots[at].record == nullptr) return false;
    at = (at + 1) & mask;
  }
  t.slots[at] = SFIndexSlot{};
  --t.count;
  std::uint32_t hole = at;
  for (std::uint32_t next = (at + 1) & mask; t.slots[next].record != nullptr;
       next = (next + 1) & mask) {
    const std::uint32_t home = homeOf(t.slots[next].hash, t.capacity);
    // The record stays when its home lies cyclically after the hole, up to where it stands.
    const bool stays = hole <= next ? hole < home && home <= next : hole < home || home <= next;
    if (stays) continue;
    t.slots[hole] = t.slots[next];
    t.slots[next] = SFIndexSlot{};
    hole = next;
  }
  return true;
}

}  // namespace index_detail

// Frees the table; the list is walked until a create makes a new one.
template <class Key>
void indexDrop(SFBank *bank) {
  SFRecordIndex &t = Key::table(bank);
  if (t.slots != nullptr) memFree(t.slots);
  t = SFRecordIndex{};
}

// Whether the table exists and agrees with the list.
template <class Key>
[[nodiscard]] bool indexUsable(const SFBank *bank) {
  const SFRecordIndex &t = Key::table(bank);
  return t.slots != nullptr && t.head == Key::list(bank);
}

// Adds `r`, a record of the list, to a usable table: it must have a free slot, or the table is
// dropped (no allocation here).
template <class Key>
void indexPut(SFBank *bank, const typename Key::Record *r) {
  SFRecordIndex &t = Key::table(bank);
  std::uint64_t h = 0;
  if (!Key::hashOf(r, &h)) {
    ++t.keyless;
    return;
  }
  // A probe run needs a free slot to end; past three quarters the runs grow long.
  if ((std::uint64_t{t.count} + 1) * 4 > std::uint64_t{t.capacity} * 3) {
    indexDrop<Key>(bank);
    return;
  }
  index_detail::place(t, r, h);
}

// Takes `r` out of a usable table; the table is dropped when `r` is not in it.
template <class Key>
void indexTake(SFBank *bank, const typename Key::Record *r) {
  SFRecordIndex &t = Key::table(bank);
  std::uint64_t h = 0;
  if (!Key::hashOf(r, &h)) {
    if (t.keyless == 0) {
      indexDrop<Key>(bank);
    } else {
      --t.keyless;
    }
    return;
  }
  if (!index_detail::erase(t, r, h)) indexDrop<Key>(bank);
}

// `r` was linked at the head of the list (kLinked) or unlinked from it, whose head was
// `oldHead` before; its key is as it was when linked.
template <class Key, bool kLinked>
void indexListChanged(SFBank *bank, const typename Key::Record *r, const void *oldHead) {
  SFRecordIndex &t = Key::table(bank);
  if (t.slots == nullptr) return;
  if (t.head != oldHead) {
    indexDrop<Key>(bank);
    return;
  }
  t.head = Key::list(bank);
  if constexpr (kLinked) {
    indexPut<Key>(bank, r);
  } else {
    indexTake<Key>(bank, r);
  }
}

// Makes room for one more record before a create links it: once the list (with it) reaches
// kIndexFrom records, a table is made, or grown to twice its size when it is half full. False
// when memory runs out; the table is then as it was (or absent). *made tells that this call
// made a table where there was none.
template <class Key>
[[nodiscard]] bool indexReserve(SFBank *bank, bool *made) {
  *made = false;
  SFRecordIndex &t = Key::table(bank);
  if (t.slots != nullptr && t.head != Key::list(bank)) indexDrop<Key>(bank);
  std::uint64_t records = 0;
  if (t.slots != nullptr) {
    if ((std::uint64_t{t.count} + 1) * 2 <= t.capacity) return true;
    records = t.count;
  } else {
    for (const auto *r = Key::list(bank); r != nullptr; r = r->next) ++records;
    if (records + 1 < kIndexFrom) return true;
  }
  std::uint64_t capacity = std::uint64_t{2} * kIndexFrom;
  while (capacity < 2 * (records + 1)) capacity *= 2;
  if (capacity > UINT32_MAX / 2) return true;  // no table beyond this; the list is walked
  auto *slots = newArray<SFIndexSlot>(static_cast<std::size_t>(capacity));
  if (slots == nullptr) return false;
  for (std::uint64_t i = 0; i < capacity; ++i) slots[i] = SFIndexSlot{};
  SFRecordIndex grown{slots, static_cast<std::uint32_t>(capacity), 0, t.keyless, Key::list(bank)};
  *made = t.slots == nullptr;
  if (t.slots != nullptr) {
    // The old table's records move over by their kept hashes.
    for (std::uint32_t i = 0; i < t.capacity; ++i) {
      if (t.slots[i].record != nullptr)
        index_detail::place(grown, t.slots[i].record, t.slots[i].hash);
    }
    indexDrop<Key>(bank);
    t = grown;
  } else {
    t = grown;
    for (auto *r = Key::list(bank); r != nullptr; r = r->next) indexPut<Key>(bank, r);
  }
  return true;
}

// The first record of a usable table (indexUsable) whose key matches; null when none does.
template <class Key>
[[nodiscard]] const typename Key::Record *indexFind(const SFBank *bank, typename Key::Query q) {
  using Record = typename Key::Record;
  const SFRecordIndex &t = Key::table(bank);
  const std::uint64_t h = Key::hashOf(q);
  for (std::uint32_t at = index_detail::homeOf(h, t.capacity); t.slots[at].record != nullptr;
       at = (at + 1) & (t.capacity - 1)) {
    const auto *r = static_cast<const Record *>(t.slots[at].record);
    if (t.slots[at].hash == h && Key::matches(r, q)) return r;
  }
  return nullptr;
}

// The keys of each side's tables, in the order they are kept.
template <class Traits>
struct OwnerIndexes;
template <>
struct OwnerIndexes<LayerTraits> {
  template <class F>
  static void each(F f) {
    f(PresetNameKey{});
    f(PresetNumbersKey{});
  }
};
template <>
struct OwnerIndexes<SplitTraits> {
  template <class F>
  static void each(F f) {
    f(InstrNameKey{});
  }
};

// Before a create links a new record: room in each of the side's tables. False (11 for the
// caller) when memory runs out; the tables and the heap are then as they were.
template <class Traits>
[[nodiscard]] bool ownerIndexReserve(SFBank *bank);

template <>
[[nodiscard]] inline bool ownerIndexReserve<LayerTraits>(SFBank *bank) {
  bool madeNames = false;
  bool madeNumbers = false;
  if (!indexReserve<PresetNameKey>(bank, &madeNames)) return false;
  if (indexReserve<PresetNumbersKey>(bank, &madeNumbers)) return true;
  if (madeNames) indexDrop<PresetNameKey>(bank);  // made for nothing
  return false;
}

template <>
[[nodiscard]] inline bool ownerIndexReserve<SplitTraits>(SFBank *bank) {
  bool made = false;
  return indexReserve<InstrNameKey>(bank, &made);
}

// Before a linked record's name, copy number or numbers change: it leaves its bank's tables.
template <class Traits>
void indexKeysChanging(typename Traits::Owner *owner) {
  auto *bank = const_cast<SFBank *>(owner->inBank);
  if (bank == nullptr) return;
  OwnerIndexes<Traits>::each([&](auto key) {
    using Key = decltype(key);
    if (Key::table(bank).slots == nullptr) return;
    if (!indexUsable<Key>(bank)) {
      indexDrop<Key>(bank);
      return;
    }
    indexTake<Key>(bank, owner);
  });
}

// After the change: the record joins its bank's tables again under its new keys.
template <class Traits>
void indexKeysChanged(typename Traits::Owner *owner) {
  auto *bank = const_cast<SFBank *>(owner->inBank);
  if (bank == nullptr) return;
  OwnerIndexes<Traits>::each([&](auto key) {
    using Key = decltype(key);
    if (indexUsable<Key>(bank)) indexPut<Key>(bank, owner);
  });
}

// Frees every table of the bank (its release).
inline void indexFreeAll(SFBank *bank) {
  indexDrop<PresetNameKey>(bank);
  indexDrop<PresetNumbersKey>(bank);
  indexDrop<InstrNameKey>(bank);
}

}  // namespace tarvo
