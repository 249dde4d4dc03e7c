// sfLayerInstanceGet... and sfSplitInstanceGet...: the generator sets of a zone, and which one is
// current. The zone's own set lives inside it (ownGens); further sets form a chain from
// ownGens.next, and the current set is always one of the chain.
#include "model/records.h"
#include "model/zone_traits.h"
#include "tarvo/instances.h"

namespace tarvo {
namespace {

template <class Traits>
[[nodiscard]] SFErr instanceNext(const SFInstance *set, SFInstance **outSet) {
  if (set->next == nullptr) return Traits::kInstEnd;
  *outSet = set->next;
  return SF_OK;
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfLayerInstanceGetCurr(SFLayerHandle layer, SFInstanceHandle *outInstance) {
  *outInstance = layer->currGens;
  return SF_OK;
}
extern "C" SFErr sfSplitInstanceGetCurr(SFSplitHandle split, SFInstanceHandle *outInstance) {
  *outInstance = split->currGens;
  return SF_OK;
}

extern "C" SFErr sfLayerInstanceGetFirst(SFLayerHandle layer, SFInstanceHandle *outInstance) {
  *outInstance = &layer->ownGens;
  return SF_OK;
}
extern "C" SFErr sfSplitInstanceGetFirst(SFSplitHandle split, SFInstanceHandle *outInstance) {
  *outInstance = &split->ownGens;
  return SF_OK;
}

extern "C" SFErr sfLayerInstanceGetNext(SFInstanceHandle instance, SFInstanceHandle *outInstance) {
  *outInstance = nullptr;
  return instanceNext<LayerTraits>(instance, outInstance);
}
extern "C" SFErr sfSplitInstanceGetNext(SFInstanceHandle instance, SFInstanceHandle *outInstance) {
  *outInstance = nullptr;
  return instanceNext<SplitTraits>(instance, outInstance);
}
