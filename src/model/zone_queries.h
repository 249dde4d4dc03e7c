// Finding and reading the zones of a preset (layers) or an instrument (splits). The lookups are
// written once over LayerTraits and SplitTraits; the range, generator and modulator reads are
// the same for both twins.
#pragma once

#include "model/records.h"
#include "model/zone_traits.h"

namespace tarvo {

// The first zone of the list whose target is `target`; a null target finds the first global
// zone. Null when there is none.
[[nodiscard]] inline SFZone *zoneWithTarget(SFZone *head, const void *target) {
  for (SFZone *zone = head; zone != nullptr; zone = zone->next) {
    if (zone->target == target) return zone;
  }
  return nullptr;
}

template <class Traits>
[[nodiscard]] SFErr zoneGet(typename Traits::Owner *owner, const typename Traits::Target *target,
                            SFZone **outZone) {
  *outZone = zoneWithTarget(Traits::zones(owner), target);
  return *outZone != nullptr ? SFErr{SF_OK} : Traits::kNotFound;
}

template <class Traits>
[[nodiscard]] SFErr zoneGetFirst(typename Traits::Owner *owner, SFZone **outZone) {
  *outZone = Traits::zones(owner);
  return *outZone != nullptr ? SFErr{SF_OK} : Traits::kNotFound;
}

template <class Traits>
[[nodiscard]] SFErr zoneGetNext(const SFZone *zone, SFZone **outZone) {
  *outZone = zone->next;
  return *outZone != nullptr ? SFErr{SF_OK} : Traits::kEnd;
}

// The instrument of a layer or the sample of a split; a global zone has none.
template <class Traits>
[[nodiscard]] SFErr zoneGetTarget(const SFZone *zone, typename Traits::Target **outTarget) {
  *outTarget = Traits::target(zone);
  return *outTarget != nullptr ? SFErr{SF_OK} : Traits::kTargetNotFound;
}

// A range as the gen record the file would hold: operator, then low and high byte.
[[nodiscard]] SFErr zoneGetKeyRange(const SFZone *zone, SFGenRec *outRange);
[[nodiscard]] SFErr zoneGetVelRange(const SFZone *zone, SFGenRec *outRange);

// The generator walk over the zone's current set, with its position in genCursor. The record is
// written only when the result is 0: 552 for an empty set, 553 past the end.
[[nodiscard]] SFErr zoneGetFirstGen(SFZone *zone, SFGenRec *outGen);
[[nodiscard]] SFErr zoneGetNextGen(SFZone *zone, SFGenRec *outGen);

// The modulator walk over the zone's modulator set, with its position in modCursor: 702 for an
// empty set, 703 past the end.
[[nodiscard]] SFErr zoneGetFirstMod(SFZone *zone, SFModRec *outMod);
[[nodiscard]] SFErr zoneGetNextMod(SFZone *zone, SFModRec *outMod);

}  // namespace tarvo
