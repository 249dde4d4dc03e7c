// Setting one modulator on a zone's current modulators, the way sfLayerSetMod and sfSplitSetMod
// do: the modulator with the same identity takes the new amount, or a new node goes to the head
// of the list. Below the editing layer, so that the 2.00 to 2.01 upgrade after a load sets its
// modulator by the same rule without calling upward.
#pragma once

#include "model/mod_match.h"
#include "model/records.h"
#include "platform/memory.h"

namespace tarvo {

// The node of the zone's current modulators with the identity of `m`, or null.
[[nodiscard]] inline SFMod *zoneModFindExact(const SFZone *zone, const SFModRec &m) {
  for (SFMod *node = zone->currMods->mods; node != nullptr; node = node->next) {
    if (modSameIdentity(node->rec, m)) return node;
  }
  return nullptr;
}

// Sets `m` on the zone. A new node is `spare` when given (taken by the caller beforehand, so
// that a change of many zones cannot run out of memory half way; pass one only when the zone
// lacks the identity), else one from the heap: 11 when memory runs out.
[[nodiscard]] inline SFErr zoneModSet(SFZone *zone, const SFModRec &m, SFMod *spare = nullptr) {
  if (SFMod *node = zoneModFindExact(zone, m)) {
    node->rec.amount = m.amount;
    return SF_OK;
  }
  SFMod *node = spare != nullptr ? spare : newRecord<SFMod>();
  if (node == nullptr) return SF_ERR_NOMEM;
  node->rec = m;
  node->next = zone->currMods->mods;
  zone->currMods->mods = node;
  return SF_OK;
}

}  // namespace tarvo
