// Making, deleting, retargeting and copying layers and splits. The logic is written once over
// the zone traits; the exported layer and split twins only choose the traits.
#include "edit/zone_edit.h"

#include "model/bank.h"
#include "model/bank_holds.h"
#include "model/list_copy.h"
#include "model/owner_list.h"
#include "platform/memory.h"
#include "tarvo/edit.h"

namespace tarvo {

// The use count goes up here, before any list holds the zone. The functions below that call it
// therefore only link the result and must not count the target again.
template <class Traits>
SFZone *zoneMake(typename Traits::Target *target) {
  SFZone *zone = newRecord<SFZone>();
  if (zone == nullptr) return nullptr;
  zoneInit(zone, target);
  if (target != nullptr) ++Traits::useCount(target);
  return zone;
}
// The template's body is visible only in this source file, so other files that include the header
// link against these two instantiations. Another traits type would need its own line here.
template SFZone *zoneMake<LayerTraits>(SFInstr *);
template SFZone *zoneMake<SplitTraits>(SFSmpl *);

namespace {

// The editing operations keep a global zone only at the head of the list.
bool hasGlobalZone(const SFZone *head) { return head != nullptr && head->target == nullptr; }

template <class Traits>
[[nodiscard]] SFErr zoneNew(typename Traits::Owner *owner, typename Traits::Target *target,
                            SFZone **outZone) {
  // A zone made here must play something: a null target would be a global zone standing at
  // the tail, against the rule that keeps it first.
  if (target == nullptr) return Traits::kTargetNotFound;
  if (!bankHolds(owner->inBank, target)) return Traits::kTargetNotFound;
  SFZone *zone = zoneMake<Traits>(target);
  if (zone == nullptr) return SF_ERR_NOMEM;
  zoneLinkTail<Traits>(owner, zone);
  *outZone = zone;
  return SF_OK;
}

// Testing the head alone is enough because ordinary zones are added at the tail and a global one
// at the head. The test comes before the allocation, so a refusal has nothing to undo.
template <class Traits>
[[nodiscard]] SFErr zoneNewGlobal(typename Traits::Owner *owner, SFZone **outZone) {
  if (hasGlobalZone(Traits::zones(owner))) return Traits::kGlobalExists;
  SFZone *zone = zoneMake<Traits>(nullptr);
  if (zone == nullptr) return SF_ERR_NOMEM;
  zoneLinkHead<Traits>(owner, zone);
  *outZone = zone;
  return SF_OK;
}

template <class Traits>
[[nodiscard]] SFErr zoneDelete(typename Traits::Owner *owner, SFZone *zone) {
  // Unlinking doubles as the membership test: a zone that cannot be taken out of this owner's list
  // is reported as not found and is not freed.
  if (!zoneUnlink<Traits>(owner, zone)) return Traits::kNotFound;
  zoneFree<Traits>(zone);
  return SF_OK;
}

template <class Traits>
[[nodiscard]] SFErr zoneChangeTarget(SFZone *zone, typename Traits::Target *target) {
  auto *old = Traits::target(zone);
  if (old == nullptr) return Traits::kKind;
  // A null target would turn the zone into a global one wherever it stands.
  if (target == nullptr) return Traits::kTargetNotFound;
  // The zone's bank is its present target's.
  if (!bankHolds(old->inBank, target)) return Traits::kTargetNotFound;
  --Traits::useCount(old);
  zone->target = target;
  ++Traits::useCount(target);
  return SF_OK;
}

template <class Traits>
[[nodiscard]] SFErr zoneCopyTo(const SFZone *src, typename Traits::Owner *dst, SFZone **outZone) {
  if (src->target == nullptr) return Traits::kKind;
  // The copy plays the same record, which must be of the destination's bank.
  if (!bankHolds(dst->inBank, Traits::target(src))) return Traits::kTargetNotFound;
  SFZone *zone = nullptr;
  if (zoneCopy<Traits>(src, &zone) != SF_OK) return SF_ERR_NOMEM;
  zoneLinkTail<Traits>(dst, zone);
  *outZone = zone;
  return SF_OK;
}

// The counterpart for global zones, linked at the head. Copying a global zone into the owner whose
// list it already heads gives kGlobalExists, since that owner has its one global zone.
template <class Traits>
[[nodiscard]] SFErr zoneCopyGlobalTo(const SFZone *src, typename Traits::Owner *dst,
                                     SFZone **outZone) {
  if (src->target != nullptr) return Traits::kKind;
  if (hasGlobalZone(Traits::zones(dst))) return Traits::kGlobalExists;
  SFZone *zone = nullptr;
  if (zoneCopy<Traits>(src, &zone) != SF_OK) return SF_ERR_NOMEM;
  zoneLinkHead<Traits>(dst, zone);
  *outZone = zone;
  return SF_OK;
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

// The handle is cleared before the work starts, so after a failure the host finds null in it; the
// other calls that return a new zone do the same.
extern "C" SFErr sfLayerNew(SFPresetHandle preset, SFInstrHandle instr, SFLayerHandle *outLayer) {
  *outLayer = nullptr;
  return zoneNew<LayerTraits>(preset, instr, outLayer);
}
extern "C" SFErr sfSplitNew(SFInstrHandle instr, SFSmplHandle sample, SFSplitHandle *outSplit) {
  *outSplit = nullptr;
  return zoneNew<SplitTraits>(instr, sample, outSplit);
}

extern "C" SFErr sfLayerNewGlobal(SFPresetHandle preset, SFLayerHandle *outLayer) {
  *outLayer = nullptr;
  return zoneNewGlobal<LayerTraits>(preset, outLayer);
}
extern "C" SFErr sfSplitNewGlobal(SFInstrHandle instr, SFSplitHandle *outSplit) {
  *outSplit = nullptr;
  return zoneNewGlobal<SplitTraits>(instr, outSplit);
}

extern "C" SFErr sfLayerDelete(SFPresetHandle preset, SFLayerHandle layer) {
  return zoneDelete<LayerTraits>(preset, layer);
}
extern "C" SFErr sfSplitDelete(SFInstrHandle instr, SFSplitHandle split) {
  return zoneDelete<SplitTraits>(instr, split);
}

// No preset is passed because the layer keeps its place in the list; only its target and the use
// counts change.
extern "C" SFErr sfLayerChangeInstrument(SFLayerHandle layer, SFInstrHandle instr) {
  return zoneChangeTarget<LayerTraits>(layer, instr);
}
extern "C" SFErr sfSplitChangeSample(SFSplitHandle split, SFSmplHandle sample) {
  return zoneChangeTarget<SplitTraits>(split, sample);
}

extern "C" SFErr sfLayerCopy(SFLayerHandle src, SFPresetHandle dst, SFLayerHandle *outLayer) {
  *outLayer = nullptr;
  return zoneCopyTo<LayerTraits>(src, dst, outLayer);
}
extern "C" SFErr sfSplitCopy(SFSplitHandle src, SFInstrHandle dst, SFSplitHandle *outSplit) {
  *outSplit = nullptr;
  return zoneCopyTo<SplitTraits>(src, dst, outSplit);
}

extern "C" SFErr sfLayerCopyGlobal(SFLayerHandle src, SFPresetHandle dst, SFLayerHandle *outLayer) {
  *outLayer = nullptr;
  return zoneCopyGlobalTo<LayerTraits>(src, dst, outLayer);
}
extern "C" SFErr sfSplitCopyGlobal(SFSplitHandle src, SFInstrHandle dst, SFSplitHandle *outSplit) {
  *outSplit = nullptr;
  return zoneCopyGlobalTo<SplitTraits>(src, dst, outSplit);
}
