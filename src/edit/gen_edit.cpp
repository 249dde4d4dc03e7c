// Key and velocity ranges and the generators of a zone's current generator set. Layers and
// splits share every rule here, codes included, so one implementation serves both twins.
#include "model/node_list.h"
#include "model/records.h"
#include "platform/memory.h"
#include "tarvo/edit.h"

namespace tarvo {
namespace {

constexpr std::uint8_t kMaxRangeValue = 127;

// The ranges live in the zone's range fields and the instrument or sample is its target, so
// these four never stand in a generator set.
bool isFixedGen(std::uint16_t oper) {
  return oper == kGenInstrument || oper == kGenKeyRange || oper == kGenVelRange ||
         oper == kGenSampleId;
}

[[nodiscard]] SFErr setRange(const SFGenRec *range, std::uint8_t *lo, std::uint8_t *hi) {
  const std::uint8_t newLo = range->amount.range.lo;
  const std::uint8_t newHi = range->amount.range.hi;
  if (newLo > newHi || newHi > kMaxRangeValue) return SF_ERR_GEN_RANGE;
  *lo = newLo;
  *hi = newHi;
  return SF_OK;
}

[[nodiscard]] SFErr genSet(SFZone *zone, const SFGenRec *gen) {
  if (isFixedGen(gen->oper)) return SF_ERR_GEN_FIXED;
  SFInstance *set = zone->currGens;
  for (SFGen *node = set->gens; node != nullptr; node = node->next) {
    if (node->rec.oper == gen->oper) {
      node->rec.amount = gen->amount;
      return SF_OK;
    }
  }
  SFGen *node = newRecord<SFGen>();
  if (node == nullptr) return SF_ERR_NOMEM;
  node->rec = *gen;
  node->next = set->gens;
  set->gens = node;
  return SF_OK;
}

[[nodiscard]] SFErr genDel(SFZone *zone, std::uint16_t oper) {
  if (isFixedGen(oper)) return SF_ERR_GEN_FIXED;
  SFGen *node =
      listUnlinkIf(&zone->currGens->gens, [oper](const SFGen *g) { return g->rec.oper == oper; });
  if (node == nullptr) return SF_ERR_GEN_NOT_FOUND;
  // A generator walk in progress goes on with the node that followed the removed one.
  if (zone->genCursor == node) zone->genCursor = node->next;
  memFree(node);
  return SF_OK;
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfLayerSetKeyRange(SFLayerHandle layer, const SFGenRec *range) {
  return setRange(range, &layer->keyLo, &layer->keyHi);
}
extern "C" SFErr sfSplitSetKeyRange(SFSplitHandle split, const SFGenRec *range) {
  return setRange(range, &split->keyLo, &split->keyHi);
}

extern "C" SFErr sfLayerSetVelRange(SFLayerHandle layer, const SFGenRec *range) {
  return setRange(range, &layer->velLo, &layer->velHi);
}
extern "C" SFErr sfSplitSetVelRange(SFSplitHandle split, const SFGenRec *range) {
  return setRange(range, &split->velLo, &split->velHi);
}

extern "C" SFErr sfLayerSetGen(SFLayerHandle layer, const SFGenRec *gen) {
  return genSet(layer, gen);
}
extern "C" SFErr sfSplitSetGen(SFSplitHandle split, const SFGenRec *gen) {
  return genSet(split, gen);
}

extern "C" SFErr sfLayerDelGen(SFLayerHandle layer, const uint16_t *oper) {
  return genDel(layer, *oper);
}
extern "C" SFErr sfSplitDelGen(SFSplitHandle split, const uint16_t *oper) {
  return genDel(split, *oper);
}
