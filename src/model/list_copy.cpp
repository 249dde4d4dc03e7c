// Copying generator lists, modulator lists, generator sets and zones.
#include "model/list_copy.h"

#include "model/bank.h"
#include "model/node_list.h"
#include "platform/memory.h"

namespace tarvo {

// Builds copies in layers: node lists first, generator sets and zones from those, and zone lists
// from zones. Each layer frees its partial work when memory runs out, so the caller gets a whole
// copy or null.
template <class Node>
SFErr nodeListCopy(const Node *head, Node **outHead) {
  *outHead = nullptr;
  Node *copy = nullptr;
  // The link to fill next: first the head, then the last node's next, which keeps the source
  // order.
  Node **tail = &copy;
  for (const Node *n = head; n != nullptr; n = n->next) {
    Node *node = newRecord<Node>();
    if (node == nullptr) {
      listFree(copy, [](Node *unused) { memFree(unused); });
      return SF_ERR_NOMEM;
    }
    node->rec = n->rec;
    *tail = node;
    tail = &node->next;
  }
  *outHead = copy;
  return SF_OK;
}
template SFErr nodeListCopy<SFGen>(const SFGen *, SFGen **);
template SFErr nodeListCopy<SFMod>(const SFMod *, SFMod **);

SFErr genSetCopy(const SFInstance *src, SFInstance **outSet) {
  *outSet = nullptr;
  SFInstance *set = newRecord<SFInstance>();
  if (set == nullptr) return SF_ERR_NOMEM;
  // A failed list copy has freed its own nodes, so only the set is left to free.
  if (nodeListCopy(src->gens, &set->gens) != SF_OK) {
    memFree(set);
    return SF_ERR_NOMEM;
  }
  *outSet = set;
  return SF_OK;
}

SFErr zoneCopyLists(const SFZone *src, SFZone **outZone) {
  *outZone = nullptr;
  SFZone *zone = newRecord<SFZone>();
  if (zone == nullptr) return SF_ERR_NOMEM;
  // Must come before the list copies: if one fails, zoneFreeContents runs on a zone that may be
  // half filled.
  zoneInit(zone, nullptr);
  if (nodeListCopy(src->currGens->gens, &zone->ownGens.gens) != SF_OK ||
      nodeListCopy(src->currMods->mods, &zone->ownMods.mods) != SF_OK) {
    zoneFreeContents(zone);
    memFree(zone);
    return SF_ERR_NOMEM;
  }
  zone->keyLo = src->keyLo;
  zone->keyHi = src->keyHi;
  zone->velLo = src->velLo;
  zone->velHi = src->velHi;
  zone->genCursor = zone->ownGens.gens;
  zone->modCursor = zone->ownMods.mods;
  *outZone = zone;
  return SF_OK;
}

template <class Traits>
SFErr zoneCopy(const SFZone *src, SFZone **outZone) {
  SFZone *zone = nullptr;
  if (const SFErr err = zoneCopyLists(src, &zone); err != SF_OK) {
    *outZone = nullptr;
    return err;
  }
  zone->target = src->target;
  // Counted after the last step that can fail, so no error path has to give the count back.
  if (auto *target = Traits::target(zone)) ++Traits::useCount(target);
  *outZone = zone;
  return SF_OK;
}
template SFErr zoneCopy<LayerTraits>(const SFZone *, SFZone **);
template SFErr zoneCopy<SplitTraits>(const SFZone *, SFZone **);

template <class Traits>
SFErr zoneListCopy(const SFZone *head, SFZone **outHead) {
  *outHead = nullptr;
  SFZone **tail = outHead;
  for (const SFZone *src = head; src != nullptr; src = src->next) {
    if (zoneCopy<Traits>(src, tail) != SF_OK) {
      // The failed zoneCopy stored null through tail, so the list ends at the last finished copy:
      // if the third fails, two are freed.
      zoneListFree<Traits>(*outHead);
      *outHead = nullptr;
      return SF_ERR_NOMEM;
    }
    tail = &(*tail)->next;
  }
  return SF_OK;
}
template SFErr zoneListCopy<LayerTraits>(const SFZone *, SFZone **);
template SFErr zoneListCopy<SplitTraits>(const SFZone *, SFZone **);

}  // namespace tarvo
