// The merged views of the modulators acting on a selection of zones: the defaults that no zone
// overrides (instrument level only), the global zone's modulators that no selected zone
// overrides, and the modulators the selected zones share, with their average amount. Written
// once over the zone traits, which give the matching rule of the level.
#include "modview/mod_view.h"

#include "model/mod_find.h"
#include "model/zone_queries.h"
#include "model/zone_traits.h"
#include "modview/default_mods.h"

namespace tarvo {
namespace {

constexpr std::int32_t kPhaseDefaults = 0;
constexpr std::int32_t kPhaseGlobal = 1;
constexpr std::int32_t kPhaseShared = 2;
constexpr std::uint16_t kRestart = 1;
constexpr std::uint16_t kContinue = 0;

SFModViewState gLayerView{kPhaseGlobal, kRestart};
SFModViewState gSplitView{kPhaseDefaults, 0};

template <class Traits>
SFModViewState &viewState();
template <>
SFModViewState &viewState<LayerTraits>() {
  return gLayerView;
}
template <>
SFModViewState &viewState<SplitTraits>() {
  return gSplitView;
}

// Only instrument zones have default modulators.
template <class Traits>
constexpr bool kHasDefaults = false;
template <>
constexpr bool kHasDefaults<SplitTraits> = true;

struct Selection {
  SFZone *global;
  SFZone *const *zones;
  std::uint16_t count;
};

template <class Traits>
bool anySelectedHolds(const Selection &sel, const SFModRec &m, std::uint16_t from = 0) {
  std::int16_t amount;
  for (std::uint16_t i = from; i < sel.count; ++i) {
    if (zoneModFind<Traits>(sel.zones[i], m, &amount)) return true;
  }
  return false;
}

// Walks the zone's modulators from the first (restart) or from its cursor and stops at the first
// one `accept` takes (it may change the record). The searches `accept` makes may walk the same
// zone (a zone given twice, or the global zone among the selected ones): the walk's position is
// put back after each of them, so the walk always moves on. A null zone holds nothing.
template <class Accept>
[[nodiscard]] SFErr walkUntil(SFZone *zone, bool restart, SFModRec *out, Accept accept) {
  if (zone == nullptr) return restart ? SF_ERR_MOD_NOT_FOUND : SF_ERR_MOD_END;
  SFModRec rec;
  SFErr err = restart ? zoneGetFirstMod(zone, &rec) : zoneGetNextMod(zone, &rec);
  while (err == SF_OK) {
    SFMod *resume = zone->modCursor;
    const bool taken = accept(rec);
    zone->modCursor = resume;
    if (taken) {
      *out = rec;
      return SF_OK;
    }
    err = zoneGetNextMod(zone, &rec);
  }
  return err;
}

// A modulator of the first zone is shared when every other zone holds it; its amount becomes
// the average over all zones.
template <class Traits>
bool sharedEntry(const Selection &sel, SFModRec &m) {
  if (!modShown(m)) return false;
  if (sel.count == 1) return true;
  std::int32_t sum = m.amount;
  bool otherZone = false;
  for (std::uint16_t i = 1; i < sel.count; ++i) {
    std::int16_t amount;
    if (!zoneModFind<Traits>(sel.zones[i], m, &amount)) return false;
    if (amount != 0) {
      sum += amount;
      otherZone = true;
    } else if (modPlaceholder(m)) {
      otherZone = true;
    }
  }
  if (sum == 0 && !otherZone) return false;
  // An average of 16-bit amounts fits in 16 bits; the division truncates towards zero.
  m.amount = static_cast<std::int16_t>(sum / sel.count);
  return true;
}

// Goes on from the state. `first` marks a first-call, which reports an empty last phase as 702
// where a next-call reports the end.
template <class Traits>
[[nodiscard]] SFErr viewStep(const Selection &sel, SFModViewState &st, SFModRec *out,
                             std::uint32_t *kind, bool first) {
  const std::int32_t afterDefaults = sel.global != nullptr ? kPhaseGlobal : kPhaseShared;
  if constexpr (kHasDefaults<Traits>) {
    if (st.phase == kPhaseDefaults) {
      for (std::uint16_t e = st.field; e < kDefaultModCount; ++e) {
        const SFModRec &entry = defaultMod(e);
        std::int16_t amount;
        if (zoneModFind<Traits>(sel.global, entry, &amount) ||
            anySelectedHolds<Traits>(sel, entry)) {
          continue;
        }
        *out = entry;
        *kind = SF_MODKIND_DEFAULT;
        st.field = static_cast<std::uint16_t>(e + 1);
        if (st.field == kDefaultModCount) {
          st.phase = afterDefaults;
          st.field = kRestart;
        }
        return SF_OK;
      }
      st.phase = afterDefaults;
      st.field = kRestart;
    }
  }
  if (st.phase == kPhaseGlobal) {
    if (sel.global != nullptr) {
      const SFErr err = walkUntil(sel.global, st.field == kRestart, out, [&](const SFModRec &m) {
        return modShown(m) && !anySelectedHolds<Traits>(sel, m);
      });
      if (err == SF_OK) {
        *kind = SF_MODKIND_GLOBAL;
        st.field = kContinue;
        return SF_OK;
      }
    }
    st.phase = kPhaseShared;
    st.field = kRestart;
  }
  if (st.phase != kPhaseShared) return SF_ERR_MOD_END;
  if (sel.count == 0) return first ? SF_ERR_MOD_NOT_FOUND : SF_ERR_MOD_END;
  const SFErr err = walkUntil(sel.zones[0], st.field == kRestart, out,
                              [&](SFModRec &m) { return sharedEntry<Traits>(sel, m); });
  if (err == SF_OK) {
    *kind = SF_MODKIND_SHARED;
    st.field = kContinue;
    return SF_OK;
  }
  return first ? SFErr{SF_ERR_MOD_NOT_FOUND} : err;
}

[[nodiscard]] SFErr checkArgs(SFZone *global, SFZone *const *zones, std::uint16_t count,
                              const SFModRec *out, const std::uint32_t *kind) {
  if (out == nullptr || kind == nullptr) return SF_ERR_FAILED;
  if (count == 0 && global == nullptr) return SF_ERR_FAILED;
  if (count != 0 && zones == nullptr) return SF_ERR_FAILED;
  return SF_OK;
}

template <class Traits>
[[nodiscard]] SFErr viewFirst(SFZone *global, SFZone *const *zones, std::uint16_t count,
                              SFModRec *out, std::uint32_t *kind, SFModViewState **outState) {
  if (SFErr err = checkArgs(global, zones, count, out, kind); err != SF_OK) return err;
  SFModViewState &st = viewState<Traits>();
  *outState = &st;
  st = kHasDefaults<Traits> ? SFModViewState{kPhaseDefaults, 0}
                            : SFModViewState{kPhaseGlobal, kRestart};
  return viewStep<Traits>({global, zones, count}, st, out, kind, true);
}

template <class Traits>
[[nodiscard]] SFErr viewNext(SFZone *global, SFZone *const *zones, std::uint16_t count,
                             SFModRec *out, std::uint32_t *kind, SFModViewState *state) {
  if (SFErr err = checkArgs(global, zones, count, out, kind); err != SF_OK) return err;
  // Only the view's own state goes on; any other handle is refused.
  if (state != &viewState<Traits>()) return SF_ERR_FAILED;
  return viewStep<Traits>({global, zones, count}, *state, out, kind, false);
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfLayerGetFirstModEx(SFLayerHandle global, const SFLayerHandle *zones,
                                      uint16_t count, SFModRec *outMod, uint32_t *outKind,
                                      SFModViewHandle *outState) {
  if (outState == nullptr) return SF_ERR_FAILED;
  *outState = nullptr;
  return viewFirst<LayerTraits>(global, zones, count, outMod, outKind, outState);
}
extern "C" SFErr sfLayerGetNextModEx(SFLayerHandle global, const SFLayerHandle *zones,
                                     uint16_t count, SFModRec *outMod, uint32_t *outKind,
                                     SFModViewHandle state) {
  return viewNext<LayerTraits>(global, zones, count, outMod, outKind, state);
}
extern "C" SFErr sfSplitGetFirstModEx(SFSplitHandle global, const SFSplitHandle *zones,
                                      uint16_t count, SFModRec *outMod, uint32_t *outKind,
                                      SFModViewHandle *outState) {
  if (outState == nullptr) return SF_ERR_FAILED;
  *outState = nullptr;
  return viewFirst<SplitTraits>(global, zones, count, outMod, outKind, outState);
}
extern "C" SFErr sfSplitGetNextModEx(SFSplitHandle global, const SFSplitHandle *zones,
                                     uint16_t count, SFModRec *outMod, uint32_t *outKind,
                                     SFModViewHandle state) {
  return viewNext<SplitTraits>(global, zones, count, outMod, outKind, state);
}
