// Finding a modulator in a zone the way the merged modulator views and the multi-zone setters
// do: by the zone's own modulator walk, so the zone's modCursor is left where the search ended.
#pragma once

#include <cstdint>

#include "model/records.h"
#include "model/zone_queries.h"
#include "model/zone_traits.h"

namespace tarvo {

// The amount of the first modulator of `zone` that matches `m` by the rule of the zone's level
// (Traits::modMatches). A null zone holds nothing.
template <class Traits>
[[nodiscard]] bool zoneModFind(SFZone *zone, const SFModRec &m, std::int16_t *outAmount) {
  if (zone == nullptr) return false;
  SFModRec rec;
  for (SFErr err = zoneGetFirstMod(zone, &rec); err == SF_OK; err = zoneGetNextMod(zone, &rec)) {
    if (Traits::modMatches(rec, m)) {
      *outAmount = rec.amount;
      return true;
    }
  }
  return false;
}

}  // namespace tarvo
