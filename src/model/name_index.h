// The indexes a bank keeps of its long lists: the presets by display name and by bank and preset
// number, the instruments by display name, the samples by the name they show and by stored
// name. With them the name-in-use and number-in-use checks of creates, copies, imports and
// renames look at one probe run of a table instead of every record, so that making n records
// takes time linear in n.
//
// A table is a cache of its list and never decides on its own: a list without a table, or whose
// table no longer agrees with it (its head is not the one the table last saw), is walked as
// before. Tables are made by the creates, copies and imports of records, which may fail with 11
// anyway (indexReserve), and only once a list holds kIndexFrom records; linking, unlinking and
// renaming keep them up to date without allocating, and drop a table (freeing it) rather than
// fail. model/owner_list.h and model/sample_links.h call the link and unlink steps; code that
// changes a linked record's name, copy number or numbers calls indexKeysChanging before and
// indexKeysChanged after (sampleKeysChanging and sampleKeysChanged for samples).
#pragma once

#include <cstdint>
#include <cstring>

#include "model/display_name.h"
#include "model/lookup.h"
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

// What a key gives (the five keys below):
//   Record, Query; table(bank), list(bank);
//   hashOf(record, &h): false when the record has no key and stays out of the table;
//   hashOf(query); matches(record, query);
//   clashesAll(record): the record clashes with every name, and is counted in the table's
//   `keyless` (a display name that cannot be formed);
//   kCopyHints: the table keeps copy-number hints (copyHintFind) for the searches of a free copy
//   number, which give copy numbers to the records of this list.

// The display-name key of a side (presets or instruments). A record whose display name cannot
// be formed counts as clashing with every name for a new record (displayNameClashes); it is in
// the table under its stored name, the name it shows, for the renames and the copy-number
// searches, which compare the names records show (ShownNameMatch).
template <class Traits>
struct DisplayNameKey {
  using Record = typename Traits::Owner;
  using Query = const char *;  // 20 bytes
  static Record *list(const SFBank *bank) { return Traits::owners(const_cast<SFBank *>(bank)); }
  static bool hashOf(const Record *r, std::uint64_t *h) {
    char shown[kNameSize];
    // formDisplayName leaves the stored name in `shown` when the copy number is too large.
    (void)formDisplayName(Traits::name(r), Traits::copyNum(r), shown);
    *h = nameHash(shown);
    return true;
  }
  static std::uint64_t hashOf(Query name) { return nameHash(name); }
  static bool matches(const Record *r, Query name) {
    return displayNameClashes(Traits::name(r), Traits::copyNum(r), name);
  }
  static bool clashesAll(const Record *r) { return Traits::copyNum(r) > kMaxCopyNum; }
};

struct PresetNameKey : DisplayNameKey<LayerTraits> {
  static constexpr bool kCopyHints = false;
  static SFRecordIndex &table(SFBank *bank) { return bank->presetNames; }
  static const SFRecordIndex &table(const SFBank *bank) { return bank->presetNames; }
};

struct InstrNameKey : DisplayNameKey<SplitTraits> {
  static constexpr bool kCopyHints = true;  // preset imports number the instruments they bring
  static SFRecordIndex &table(SFBank *bank) { return bank->instrNames; }
  static const SFRecordIndex &table(const SFBank *bank) { return bank->instrNames; }
};

// The bank and preset numbers of a preset; every preset has this key.
struct PresetNumbersKey {
  using Record = SFPreset;
  static constexpr bool kCopyHints = false;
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
  static bool clashesAll(const Record * /*r*/) { return false; }
};

// The name a sample shows: its display name, or its stored name when that cannot be formed (a
// copy number above 999), as the sample name searches compare it. Such a sample is in the table
// under its stored name and also counted in `keyless`, for the renames, to which it clashes
// with every name.
struct SmplShownNameKey {
  using Record = SFSmpl;
  using Query = const char *;               // 20 bytes
  static constexpr bool kCopyHints = true;  // imports number the samples they bring
  static SFRecordIndex &table(SFBank *bank) { return bank->smplNames; }
  static const SFRecordIndex &table(const SFBank *bank) { return bank->smplNames; }
  static Record *list(const SFBank *bank) { return bank->smpls; }
  static void shown(const Record *r, char out[kNameSize]) {
    // formDisplayName leaves the stored name in `out` when the copy number is too large.
    (void)formDisplayName(r->shdr.name, r->copyNum, out);
  }
  static bool hashOf(const Record *r, std::uint64_t *h) {
    char name[kNameSize];
    shown(r, name);
    *h = nameHash(name);
    return true;
  }
  static std::uint64_t hashOf(Query name) { return nameHash(name); }
  static bool matches(const Record *r, Query name) {
    char own[kNameSize];
    shown(r, own);
    return namesEqual(own, name);
  }
  static bool clashesAll(const Record *r) { return r->copyNum > kMaxCopyNum; }
};

// A sample's stored name, copy number aside (the stereo base name search).
struct SmplStoredNameKey {
  using Record = SFSmpl;
  using Query = const char *;  // 20 bytes
  static constexpr bool kCopyHints = false;
  static SFRecordIndex &table(SFBank *bank) { return bank->smplStoredNames; }
  static const SFRecordIndex &table(const SFBank *bank) { return bank->smplStoredNames; }
  static Record *list(const SFBank *bank) { return bank->smpls; }
  static bool hashOf(const Record *r, std::uint64_t *h) {
    *h = nameHash(r->shdr.name);
    return true;
  }
  static std::uint64_t hashOf(Query name) { return nameHash(name); }
  static bool matches(const Record *r, Query name) { return namesEqual(r->shdr.name, name); }
  static bool clashesAll(const Record * /*r*/) { return false; }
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
  if (Key::clashesAll(r)) ++t.keyless;
  std::uint64_t h = 0;
  if (!Key::hashOf(r, &h)) return;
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
  ++t.takes;  // a name may be free again: the copy-number hints no longer hold
  if (Key::clashesAll(r)) {
    if (t.keyless == 0) {
      indexDrop<Key>(bank);
      return;
    }
    --t.keyless;
  }
  std::uint64_t h = 0;
  if (Key::hashOf(r, &h) && !index_detail::erase(t, r, h)) indexDrop<Key>(bank);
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
  // The hints share the slots' block: made, grown and freed with the table, starting empty.
  const std::size_t hintSlots =
      Key::kCopyHints
          ? (static_cast<std::size_t>(capacity) * sizeof(SFCopyHint) + sizeof(SFIndexSlot) - 1) /
                sizeof(SFIndexSlot)
          : 0;
  auto *slots = newArray<SFIndexSlot>(static_cast<std::size_t>(capacity) + hintSlots);
  if (slots == nullptr) return false;
  for (std::uint64_t i = 0; i < capacity; ++i) slots[i] = SFIndexSlot{};
  SFCopyHint *hints = nullptr;
  if constexpr (Key::kCopyHints) {
    hints = reinterpret_cast<SFCopyHint *>(slots + capacity);
    for (std::uint64_t i = 0; i < capacity; ++i) hints[i] = SFCopyHint{};
  }
  SFRecordIndex grown{
      slots, static_cast<std::uint32_t>(capacity), 0, t.keyless, Key::list(bank), hints, 0};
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

// A record of a usable table (indexUsable) other than `ignore` whose key matches, the first of
// its probe run (not necessarily the first in list order); null when none does.
template <class Key>
[[nodiscard]] const typename Key::Record *indexFind(const SFBank *bank, typename Key::Query q,
                                                    const typename Key::Record *ignore = nullptr) {
  using Record = typename Key::Record;
  const SFRecordIndex &t = Key::table(bank);
  const std::uint64_t h = Key::hashOf(q);
  for (std::uint32_t at = index_detail::homeOf(h, t.capacity); t.slots[at].record != nullptr;
       at = (at + 1) & (t.capacity - 1)) {
    const auto *r = static_cast<const Record *>(t.slots[at].record);
    if (r != ignore && t.slots[at].hash == h && Key::matches(r, q)) return r;
  }
  return nullptr;
}

// The tables a bank keeps of each kind of record, in the order they are kept.
template <class Record>
struct BankIndexes;
template <>
struct BankIndexes<SFPreset> {
  template <class F>
  static void each(F f) {
    f(PresetNameKey{});
    f(PresetNumbersKey{});
  }
};
template <>
struct BankIndexes<SFInstr> {
  template <class F>
  static void each(F f) {
    f(InstrNameKey{});
  }
};
template <>
struct BankIndexes<SFSmpl> {
  template <class F>
  static void each(F f) {
    f(SmplShownNameKey{});
    f(SmplStoredNameKey{});
  }
};

// Which of a kind's tables the bank has, one bit each: taken before a call that may make tables
// and then fail, which drops the ones it made (indexDropMade) so that the heap is as it was.
template <class Record>
[[nodiscard]] std::uint32_t indexPresent(const SFBank *bank) {
  std::uint32_t present = 0;
  std::uint32_t bit = 1;
  BankIndexes<Record>::each([&](auto key) {
    if (decltype(key)::table(bank).slots != nullptr) present |= bit;
    bit <<= 1;
  });
  return present;
}

template <class Record>
void indexDropMade(SFBank *bank, std::uint32_t presentBefore) {
  std::uint32_t bit = 1;
  BankIndexes<Record>::each([&](auto key) {
    using Key = decltype(key);
    if ((presentBefore & bit) == 0 && Key::table(bank).slots != nullptr) indexDrop<Key>(bank);
    bit <<= 1;
  });
}

// The same for every kind at once: a call that makes records of several kinds (an instrument or
// preset import brings samples and instruments along).
struct BankIndexesPresent {
  std::uint32_t presets;
  std::uint32_t instrs;
  std::uint32_t smpls;
};

[[nodiscard]] inline BankIndexesPresent bankIndexesPresent(const SFBank *bank) {
  return {indexPresent<SFPreset>(bank), indexPresent<SFInstr>(bank), indexPresent<SFSmpl>(bank)};
}

inline void bankIndexesDropMade(SFBank *bank, const BankIndexesPresent &before) {
  indexDropMade<SFPreset>(bank, before.presets);
  indexDropMade<SFInstr>(bank, before.instrs);
  indexDropMade<SFSmpl>(bank, before.smpls);
}

// Frees every table of a kind (its list was changed behind them).
template <class Record>
void indexDropAll(SFBank *bank) {
  BankIndexes<Record>::each([&](auto key) { indexDrop<decltype(key)>(bank); });
}

// Before a create links a new record: room in each of the kind's tables. False (11 for the
// caller) when memory runs out; the tables and the heap are then as they were.
template <class Record>
[[nodiscard]] bool recordIndexReserve(SFBank *bank) {
  const std::uint32_t present = indexPresent<Record>(bank);
  bool ok = true;
  BankIndexes<Record>::each([&](auto key) {
    bool made = false;
    if (ok) ok = indexReserve<decltype(key)>(bank, &made);
  });
  if (!ok) indexDropMade<Record>(bank, present);  // made for nothing
  return ok;
}

template <class Traits>
[[nodiscard]] bool ownerIndexReserve(SFBank *bank) {
  return recordIndexReserve<typename Traits::Owner>(bank);
}

// For a check that cannot fail (a rename): the kind's tables are made where a long list has
// none (or one that no longer agrees with it); when memory runs out they stay absent and the
// list is walked.
template <class Record>
void indexMakeIfAbsent(SFBank *bank) {
  bool absent = false;
  BankIndexes<Record>::each([&](auto key) { absent |= !indexUsable<decltype(key)>(bank); });
  if (absent) (void)recordIndexReserve<Record>(bank);
}

// Whether a record of the list clashes with `name` by its display name (displayNameTaken),
// through the display-name table `Key` when the bank has a usable one: a record whose display
// name cannot be formed clashes with every name.
template <class Key>
[[nodiscard]] bool displayNameInUse(const SFBank *bank, const char name[kNameSize]) {
  if (indexUsable<Key>(bank)) {
    return Key::table(bank).keyless != 0 || indexFind<Key>(bank, name) != nullptr;
  }
  return displayNameTaken(Key::list(bank), name);
}

// A name-keyed table matched by the name a record shows: its display name, or its stored name
// when that cannot be formed (as sfInstrGetName and sfSmplGetData leave it).
template <class Key>
struct ShownNameMatch : Key {
  static bool matches(const typename Key::Record *r, const char name[kNameSize]) {
    char shown[kNameSize];
    (void)formDisplayName(storedName(r), r->copyNum, shown);
    return namesEqual(shown, name);
  }
};

// Whether a record of the list other than `ignore` (which may be null) shows `name`.
template <class Key>
[[nodiscard]] bool shownNameInUse(const SFBank *bank, const char name[kNameSize],
                                  const typename Key::Record *ignore = nullptr) {
  if (indexUsable<Key>(bank)) return indexFind<ShownNameMatch<Key>>(bank, name, ignore) != nullptr;
  for (const auto *r = Key::list(bank); r != nullptr; r = r->next) {
    if (r != ignore && ShownNameMatch<Key>::matches(r, name)) return true;
  }
  return false;
}

// The test of a rename, which cannot fail for want of memory (a long list gets the tables of
// its kind first, indexMakeIfAbsent): the new name is refused when a record of the list, the
// renamed one included, shows it. A record whose display name cannot be formed shows its stored
// name and refuses only that, so that such a record never blocks the renames (its own among
// them) that would give it a name it can show.
template <class Key>
[[nodiscard]] bool renameNameInUse(SFBank *bank, const char name[kNameSize]) {
  indexMakeIfAbsent<typename Key::Record>(bank);
  return shownNameInUse<Key>(bank, name);
}

// Copy-number hints of a table that keeps them (Key::kCopyHints), one entry per slot by the
// hash of the base name: a search for the free copy number of `base` (the names base with 1,
// 2, ... appended, as formDisplayName forms them) may start at copyHintFind's answer, since
// every number below it gave a name some record showed when the hint was noted and no record
// has left the table since (a record joining takes no name away). 0 when nothing is known.
template <class Key>
[[nodiscard]] std::uint32_t copyHintFind(const SFBank *bank, const char base[kNameSize]) {
  if (!indexUsable<Key>(bank)) return 0;
  const SFRecordIndex &t = Key::table(bank);
  if (t.hints == nullptr) return 0;
  const std::uint64_t h = nameHash(base);
  const SFCopyHint &e = t.hints[index_detail::homeOf(h, t.capacity)];
  if (e.next == 0 || e.hash != h || e.takes != t.takes || !namesEqual(e.base, base)) return 0;
  return e.next;
}

// Notes that every copy number of `base` from 1 up to, not including, `next` gives a name some
// record of the list shows now; the entry of another base in the same slot gives way.
template <class Key>
void copyHintNote(SFBank *bank, const char base[kNameSize], std::uint32_t next) {
  if (!indexUsable<Key>(bank)) return;
  SFRecordIndex &t = Key::table(bank);
  if (t.hints == nullptr) return;
  const std::uint64_t h = nameHash(base);
  SFCopyHint &e = t.hints[index_detail::homeOf(h, t.capacity)];
  e.hash = h;
  e.next = next;
  e.takes = t.takes;
  std::memcpy(e.base, base, kNameSize);
}

// `r` was linked into the list of `bank` (kLinked) or unlinked from it, whose head was
// `oldHead` before.
template <class Record, bool kLinked>
void recordListChanged(SFBank *bank, const Record *r, const void *oldHead) {
  BankIndexes<Record>::each(
      [&](auto key) { indexListChanged<decltype(key), kLinked>(bank, r, oldHead); });
}

// Before a name, copy number or numbers of `r`, a record of the list of `bank`, change: it
// leaves the bank's tables.
template <class Record>
void recordKeysChanging(SFBank *bank, const Record *r) {
  if (bank == nullptr) return;
  BankIndexes<Record>::each([&](auto key) {
    using Key = decltype(key);
    if (Key::table(bank).slots == nullptr) return;
    if (!indexUsable<Key>(bank)) {
      indexDrop<Key>(bank);
      return;
    }
    indexTake<Key>(bank, r);
  });
}

// After the change: the record joins the bank's tables again under its new keys.
template <class Record>
void recordKeysChanged(SFBank *bank, const Record *r) {
  if (bank == nullptr) return;
  BankIndexes<Record>::each([&](auto key) {
    using Key = decltype(key);
    if (indexUsable<Key>(bank)) indexPut<Key>(bank, r);
  });
}

// The same for a linked preset or instrument, in the bank it records.
template <class Traits>
void indexKeysChanging(typename Traits::Owner *owner) {
  recordKeysChanging(const_cast<SFBank *>(owner->inBank), owner);
}

template <class Traits>
void indexKeysChanged(typename Traits::Owner *owner) {
  recordKeysChanged(const_cast<SFBank *>(owner->inBank), owner);
}

// Frees every table of the bank (its release).
inline void indexFreeAll(SFBank *bank) {
  indexDropAll<SFPreset>(bank);
  indexDropAll<SFInstr>(bank);
  indexDropAll<SFSmpl>(bank);
}

}  // namespace tarvo
