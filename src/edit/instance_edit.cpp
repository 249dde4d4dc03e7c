// Zone instance editing: new and copied generator sets of a layer or split, the choice of the
// current one, deleting a set and keeping only the current one. The zone's own set lives inside
// it (ownGens); further sets form a chain from ownGens.next. The current set is always one of the
// chain, and the generator cursor is reset to the first node of the new current set whenever the
// current set changes.
#include "model/bank.h"
#include "model/list_copy.h"
#include "model/node_list.h"
#include "platform/memory.h"
#include "tarvo/instances.h"

namespace tarvo {
namespace {

void instanceLinkAfterOwn(SFZone *zone, SFInstance *set) {
  set->next = zone->ownGens.next;
  zone->ownGens.next = set;
}

void makeCurrent(SFZone *zone, SFInstance *set) {
  zone->currGens = set;
  zone->genCursor = set->gens;
}

[[nodiscard]] SFErr instanceNew(SFZone *zone, SFInstance **outSet) {
  SFInstance *set = newRecord<SFInstance>();
  if (set == nullptr) return SF_ERR_NOMEM;
  instanceLinkAfterOwn(zone, set);
  *outSet = set;
  return SF_OK;
}

[[nodiscard]] SFErr instanceCopy(const SFInstance *src, SFZone *zone, SFInstance **outSet) {
  SFInstance *set = nullptr;
  if (genSetCopy(src, &set) != SF_OK) return SF_ERR_NOMEM;
  instanceLinkAfterOwn(zone, set);
  *outSet = set;
  return SF_OK;
}

bool inChain(const SFZone *zone, const SFInstance *set) {
  for (const SFInstance *s = &zone->ownGens; s != nullptr; s = s->next) {
    if (s == set) return true;
  }
  return false;
}

template <class Traits>
[[nodiscard]] SFErr instanceSetCurr(SFZone *zone, SFInstance *set) {
  if (zone->currGens == set) return SF_OK;  // the cursor stays where it is
  if (!inChain(zone, set)) return Traits::kInstNotFound;
  makeCurrent(zone, set);
  return SF_OK;
}

template <class Traits>
[[nodiscard]] SFErr instanceDel(SFZone *zone, SFInstance *set) {
  if (zone->currGens == set) return Traits::kInstCurr;
  if (set != &zone->ownGens) {
    if (!listUnlink(&zone->ownGens.next, set)) return Traits::kInstNotFound;
    genListFree(set->gens);
    memFree(set);
    return SF_OK;
  }
  // The own set cannot be unlinked, since it lives inside the zone: the first set of the chain
  // moves into it. Some other set is current, so the chain holds at least that one.
  SFInstance *first = zone->ownGens.next;
  genListFree(zone->ownGens.gens);
  zone->ownGens = *first;
  // When the moved set was current, the own set now holds those very generator nodes, so it
  // becomes current and the cursor stays valid where it is.
  if (zone->currGens == first) zone->currGens = &zone->ownGens;
  memFree(first);
  return SF_OK;
}

void instanceKeepCurr(SFZone *zone) {
  SFInstance *curr = zone->currGens;
  if (curr != &zone->ownGens) {
    SFGen *gens = zone->ownGens.gens;
    zone->ownGens.gens = curr->gens;
    curr->gens = gens;
  }
  instanceChainFree(zone->ownGens.next);
  zone->ownGens.next = nullptr;
  makeCurrent(zone, &zone->ownGens);
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfLayerInstanceNew(SFLayerHandle layer, SFInstanceHandle *outInstance) {
  *outInstance = nullptr;
  return instanceNew(layer, outInstance);
}
extern "C" SFErr sfSplitInstanceNew(SFSplitHandle split, SFInstanceHandle *outInstance) {
  *outInstance = nullptr;
  return instanceNew(split, outInstance);
}

extern "C" SFErr sfLayerInstanceCopy(SFInstanceHandle src, SFLayerHandle layer,
                                     SFInstanceHandle *outInstance) {
  *outInstance = nullptr;
  return instanceCopy(src, layer, outInstance);
}
extern "C" SFErr sfSplitInstanceCopy(SFInstanceHandle src, SFSplitHandle split,
                                     SFInstanceHandle *outInstance) {
  *outInstance = nullptr;
  return instanceCopy(src, split, outInstance);
}

extern "C" SFErr sfLayerInstanceSetCurr(SFLayerHandle layer, SFInstanceHandle instance) {
  return instanceSetCurr<LayerTraits>(layer, instance);
}
extern "C" SFErr sfSplitInstanceSetCurr(SFSplitHandle split, SFInstanceHandle instance) {
  return instanceSetCurr<SplitTraits>(split, instance);
}

extern "C" SFErr sfLayerInstanceDel(SFLayerHandle layer, SFInstanceHandle instance) {
  return instanceDel<LayerTraits>(layer, instance);
}
extern "C" SFErr sfSplitInstanceDel(SFSplitHandle split, SFInstanceHandle instance) {
  return instanceDel<SplitTraits>(split, instance);
}

extern "C" SFErr sfLayerInstanceKeepCurr(SFLayerHandle layer) {
  instanceKeepCurr(layer);
  return SF_OK;
}
extern "C" SFErr sfSplitInstanceKeepCurr(SFSplitHandle split) {
  instanceKeepCurr(split);
  return SF_OK;
}
