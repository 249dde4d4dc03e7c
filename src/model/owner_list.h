// Linking and unlinking presets and instruments (the owners of zones) and their zones, keeping
// each owner's `prev` and `zoneTail` so that appends and unlinks take constant time however long
// the lists are, and the bank's name and number indexes (model/name_index.h) in step with the
// lists. Written once over the zone traits.
//
// The two references are hints checked before use: `prev` counts only when the record was
// linked into this bank's list and `prev` links to it (or, when null, it is the list head),
// `zoneTail` only while nothing follows it. Every unlink goes through here, so a hint never points
// at a freed record; a hint that does not hold sends the operation back to walking the list.
#pragma once

#include "model/name_index.h"
#include "model/node_list.h"
#include "model/records.h"
#include "model/zone_traits.h"

namespace tarvo {

// Links `owner` at the head of its bank list.
template <class Traits>
void ownerLinkHead(SFBank *bank, typename Traits::Owner *owner) {
  auto *&head = Traits::owners(bank);
  const void *oldHead = head;
  owner->next = head;
  owner->prev = nullptr;
  owner->inBank = bank;
  if (head != nullptr) head->prev = owner;
  head = owner;
  recordListChanged<typename Traits::Owner, true>(bank, owner, oldHead);
}

// Sets every record's `prev` from the list order, after a pass that linked or unlinked records
// by itself (loading, deleting a bank number's presets).
template <class Traits>
void ownerRelink(SFBank *bank) {
  typename Traits::Owner *before = nullptr;
  for (auto *owner = Traits::owners(bank); owner != nullptr; owner = owner->next) {
    owner->prev = before;
    owner->inBank = bank;
    before = owner;
  }
  // The pass changed the list behind the tables' back.
  indexDropAll<typename Traits::Owner>(bank);
}

// Unlinks `owner` from its bank list; false (nothing changed) when it is not in the list.
template <class Traits>
[[nodiscard]] bool ownerUnlink(SFBank *bank, typename Traits::Owner *owner) {
  using Owner = typename Traits::Owner;
  Owner *&head = Traits::owners(bank);
  const void *oldHead = head;
  Owner *before = owner->prev;
  if (owner->inBank == bank && (before == nullptr ? head == owner : before->next == owner)) {
    (before == nullptr ? head : before->next) = owner->next;
  } else {
    before = nullptr;
    const auto found = [owner, &before](Owner *at) {
      if (at == owner) return true;
      before = at;
      return false;
    };
    if (listUnlinkIf(&head, found) == nullptr) return false;
  }
  if (owner->next != nullptr) owner->next->prev = before;
  owner->next = nullptr;
  owner->prev = nullptr;
  owner->inBank = nullptr;
  recordListChanged<Owner, false>(bank, owner, oldHead);
  return true;
}

// Links `zone` at the tail of the owner's zones.
template <class Traits>
void zoneLinkTail(typename Traits::Owner *owner, SFZone *zone) {
  SFZone *&head = Traits::zones(owner);
  SFZone *&tail = Traits::zoneTail(owner);
  zone->next = nullptr;
  if (head == nullptr) {
    head = zone;
  } else {
    SFZone *last = tail != nullptr ? tail : head;
    while (last->next != nullptr) last = last->next;
    last->next = zone;
  }
  tail = zone;
}

// Links `zone` at the head of the owner's zones.
template <class Traits>
void zoneLinkHead(typename Traits::Owner *owner, SFZone *zone) {
  SFZone *&head = Traits::zones(owner);
  zone->next = head;
  if (head == nullptr) Traits::zoneTail(owner) = zone;
  head = zone;
}

// Unlinks `zone` from the owner's zones; false (nothing changed) when it is not one of them.
template <class Traits>
[[nodiscard]] bool zoneUnlink(typename Traits::Owner *owner, SFZone *zone) {
  SFZone *before = nullptr;
  const auto found = [zone, &before](SFZone *at) {
    if (at == zone) return true;
    before = at;
    return false;
  };
  if (listUnlinkIf(&Traits::zones(owner), found) == nullptr) return false;
  if (Traits::zoneTail(owner) == zone) Traits::zoneTail(owner) = before;
  zone->next = nullptr;
  return true;
}

}  // namespace tarvo
