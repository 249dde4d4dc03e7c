// The explicit modulators of zones: setting and removing one modulator of one zone, changing a
// modulator across a selection of zones while keeping their offsets, and setting a sample-offset
// modulator given as one 32-bit amount split into its fine and coarse parts. Written once over
// the zone traits; the exported layer and split twins only choose them.
#include <cstdint>

#include "model/mod_find.h"
#include "model/mod_set.h"
#include "model/node_list.h"
#include "model/records.h"
#include "model/zone_traits.h"
#include "platform/memory.h"
#include "tarvo/edit.h"

namespace tarvo {
namespace {

// A SoundFont 2 sample offset is a fine generator in points and a coarse one in 32768 points.
constexpr std::int32_t kCoarseUnit = 32768;
constexpr std::uint16_t kPairCount = 4;
// The fine destination of pair i is generator i; the coarse ones are these.
constexpr std::uint16_t kCoarseDest[kPairCount] = {4, 12, 45, 50};

// Nodes taken from the heap before a change starts, so that the change itself cannot run out
// of memory half way. Whatever is not used is given back.
class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool &) = delete;
  NodePool &operator=(const NodePool &) = delete;
  ~NodePool() {
    listFree(head_, [](SFMod *node) { memFree(node); });
  }
  [[nodiscard]] bool reserve(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      SFMod *node = newRecord<SFMod>();
      if (node == nullptr) return false;
      node->next = head_;
      head_ = node;
    }
    return true;
  }
  SFMod *take() {
    SFMod *node = head_;
    if (node != nullptr) head_ = node->next;
    return node;
  }

 private:
  SFMod *head_ = nullptr;
};

// Sets `m` on the zone (model/mod_set.h), a new node coming from the pool.
[[nodiscard]] SFErr modPut(SFZone *zone, const SFModRec &m, NodePool *pool) {
  if (zoneModFindExact(zone, m) != nullptr) return zoneModSet(zone, m);
  SFMod *node = pool->take();
  if (node == nullptr) return SF_ERR_NOMEM;
  return zoneModSet(zone, m, node);
}

// Every operator value of every field is accepted and stored, undefined ones and destination 42
// included; only a missing record is refused.
template <class Traits>
[[nodiscard]] SFErr modSet(SFZone *zone, const SFModRec *m) {
  if (m == nullptr) return SF_ERR_MOD_INVALID;
  if (zone == nullptr) return Traits::kNotFound;
  return zoneModSet(zone, *m);
}

template <class Traits>
[[nodiscard]] SFErr modDel(SFZone *zone, const SFModRec *m) {
  if (m == nullptr) return SF_ERR_MOD_INVALID;
  if (zone == nullptr) return Traits::kNotFound;
  SFMod *node = listUnlinkIf(&zone->currMods->mods,
                             [m](const SFMod *n) { return modSameIdentity(n->rec, *m); });
  if (node == nullptr) return SF_ERR_MOD_NOT_FOUND;
  // A modulator walk in progress goes on with the node that followed the removed one.
  if (zone->modCursor == node) zone->modCursor = node->next;
  memFree(node);
  return SF_OK;
}

// One modulator changed across a selection of zones: what the change needs, worked out before
// anything is changed.
struct ModExPlan {
  std::int32_t average = 0;    // the selection's present average; 0 for a single zone
  bool single = false;         // one zone: the amount is set as given
  std::uint32_t newNodes = 0;  // at most this many zones lack the exact identity
};

// The amount a zone ends with: the wanted amount moved by the zone's offset from the average.
std::int32_t shiftedAmount(std::int16_t wanted, std::int32_t average, std::int16_t present) {
  return std::int32_t{wanted} - average + present;
}

bool fits16(std::int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Refuses (1) a null array, a selection where a zone lacks the modulator (found by the level's
// matching rule), one where every zone holds it with amount 0, and one where a zone's new
// amount would not fit in 16 bits. One zone takes the record as given. Nothing is changed here
// but the zones' modCursors.
template <class Traits>
[[nodiscard]] SFErr modExPlan(SFZone *const *zones, std::uint16_t count, const SFModRec &m,
                              ModExPlan *plan) {
  if (zones == nullptr) return SF_ERR_FAILED;
  if (count == 1) {
    if (zones[0] == nullptr) return Traits::kNotFound;
    plan->single = true;
    plan->newNodes = zoneModFindExact(zones[0], m) == nullptr ? 1 : 0;
    return SF_OK;
  }
  std::int32_t sum = 0;
  bool anyNonZero = false;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::int16_t amount;
    if (!zoneModFind<Traits>(zones[i], m, &amount)) return SF_ERR_FAILED;
    sum += amount;
    if (amount != 0) anyNonZero = true;
  }
  if (sum == 0 && !anyNonZero) return SF_ERR_FAILED;
  plan->average = sum / count;  // C++ division truncates towards zero
  for (std::uint16_t i = 0; i < count; ++i) {
    std::int16_t present = 0;
    (void)zoneModFind<Traits>(zones[i], m, &present);
    if (!fits16(shiftedAmount(m.amount, plan->average, present))) return SF_ERR_FAILED;
    if (zoneModFindExact(zones[i], m) == nullptr) ++plan->newNodes;
  }
  return SF_OK;
}

// Carries out a plan; the pool holds enough nodes for it.
template <class Traits>
void modExApply(SFZone *const *zones, std::uint16_t count, const SFModRec &m, const ModExPlan &plan,
                NodePool *pool) {
  for (std::uint16_t i = 0; i < count; ++i) {
    SFModRec rec = m;
    if (!plan.single) {
      std::int16_t present = 0;
      (void)zoneModFind<Traits>(zones[i], m, &present);
      // A zone given twice sees its first change; the sum stays in 16 bits as a set stores it.
      rec.amount = static_cast<std::int16_t>(shiftedAmount(m.amount, plan.average, present));
    }
    // A zone whose modulator matched only loosely gets the record as a further modulator.
    (void)modPut(zones[i], rec, pool);
  }
}

// The zones a multi-zone call acts on: a count of 0 stands for the one zone the array holds at
// least, as 1 does.
std::uint16_t selectedZones(std::uint16_t count) { return count == 0 ? 1 : count; }

template <class Traits>
[[nodiscard]] SFErr modSetEx(SFZone *const *zones, std::uint16_t givenCount, const SFModRec *m) {
  if (m == nullptr) return SF_ERR_MOD_INVALID;
  const std::uint16_t count = selectedZones(givenCount);
  ModExPlan plan;
  if (SFErr err = modExPlan<Traits>(zones, count, *m, &plan); err != SF_OK) return err;
  NodePool pool;
  if (!pool.reserve(plan.newNodes)) return SF_ERR_NOMEM;
  modExApply<Traits>(zones, count, *m, plan, &pool);
  return SF_OK;
}

// The fine and coarse parts of a combined sample offset: coarse x 32768 + fine, both parts
// towards zero, so the fine part has the sign of the amount. False when the coarse part does
// not fit in a 16-bit modulator amount.
bool pairSplit(std::int32_t combined, std::int16_t *fine, std::int16_t *coarse) {
  const std::int32_t high = combined / kCoarseUnit;
  if (!fits16(high)) return false;
  *coarse = static_cast<std::int16_t>(high);
  *fine = static_cast<std::int16_t>(combined - high * kCoarseUnit);
  return true;
}

// The fine modulator goes to the pair's fine destination, the coarse one to its coarse
// destination, each by the multi-zone set. A refused coarse step leaves the fine step done;
// running out of memory changes nothing. The caller's record ends with amount 0 and its pair
// index as destination, whatever the result.
[[nodiscard]] SFErr pairSet(SFZone *const *zones, std::uint16_t givenCount, SFModRec *m,
                            std::int32_t combined) {
  if (m == nullptr) return SF_ERR_MOD_INVALID;
  const std::uint16_t count = selectedZones(givenCount);
  const std::uint16_t pair = m->destOper;
  m->amount = 0;
  std::int16_t fine = 0;
  std::int16_t coarse = 0;
  if (pair >= kPairCount || !pairSplit(combined, &fine, &coarse)) return SF_ERR_MOD_INVALID;
  SFModRec fineRec = *m;
  fineRec.amount = fine;
  SFModRec coarseRec = *m;
  coarseRec.destOper = kCoarseDest[pair];
  coarseRec.amount = coarse;

  ModExPlan finePlan;
  if (SFErr err = modExPlan<SplitTraits>(zones, count, fineRec, &finePlan); err != SF_OK) {
    return err;
  }
  ModExPlan coarsePlan;
  const SFErr coarseErr = modExPlan<SplitTraits>(zones, count, coarseRec, &coarsePlan);
  NodePool pool;
  if (!pool.reserve(finePlan.newNodes + (coarseErr == SF_OK ? coarsePlan.newNodes : 0))) {
    return SF_ERR_NOMEM;
  }
  modExApply<SplitTraits>(zones, count, fineRec, finePlan, &pool);
  if (coarseErr != SF_OK) return coarseErr;
  modExApply<SplitTraits>(zones, count, coarseRec, coarsePlan, &pool);
  return SF_OK;
}

}  // namespace

}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfLayerSetMod(SFLayerHandle layer, const SFModRec *mod) {
  return modSet<LayerTraits>(layer, mod);
}
extern "C" SFErr sfSplitSetMod(SFSplitHandle split, const SFModRec *mod) {
  return modSet<SplitTraits>(split, mod);
}

extern "C" SFErr sfLayerDelMod(SFLayerHandle layer, const SFModRec *mod) {
  return modDel<LayerTraits>(layer, mod);
}
extern "C" SFErr sfSplitDelMod(SFSplitHandle split, const SFModRec *mod) {
  return modDel<SplitTraits>(split, mod);
}

extern "C" SFErr sfLayerSetModEx(const SFLayerHandle *layers, uint16_t count, const SFModRec *mod) {
  return modSetEx<LayerTraits>(layers, count, mod);
}
extern "C" SFErr sfSplitSetModEx(const SFSplitHandle *splits, uint16_t count, const SFModRec *mod) {
  return modSetEx<SplitTraits>(splits, count, mod);
}

extern "C" SFErr sfSplitSetPairModEx(const SFSplitHandle *splits, uint16_t count, SFModRec *mod,
                                     int32_t combined) {
  return pairSet(splits, count, mod, combined);
}
