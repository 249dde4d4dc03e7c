// Zone queries: the range, generator and modulator reads, and the exported layer and split
// twins, each a call of the one implementation with its traits.
#include "model/zone_queries.h"

#include "tarvo/queries.h"

namespace tarvo {

// Reads what a zone holds and gives the C interface its layer and split calls. The range reads
// build a record from the zone's own bounds, while the generator and modulator walks keep their
// position in the zone itself, so a first-call must start each walk and two walks of the same kind
// over one zone disturb each other. The exported functions pass their handles on without a null
// check, so callers must supply valid ones.
SFErr zoneGetKeyRange(const SFZone *zone, SFGenRec *outRange) {
  *outRange = rangeGen(kGenKeyRange, zone->keyLo, zone->keyHi);
  return SF_OK;
}

SFErr zoneGetVelRange(const SFZone *zone, SFGenRec *outRange) {
  *outRange = rangeGen(kGenVelRange, zone->velLo, zone->velHi);
  return SF_OK;
}

SFErr zoneGetFirstGen(SFZone *zone, SFGenRec *outGen) {
  zone->genCursor = zone->currGens->gens;
  // Reading through the next-call leaves the cursor on the second record, so the following
  // zoneGetNextGen does not repeat the first. An end code here can only mean an empty set, hence
  // the different result.
  return zoneGetNextGen(zone, outGen) == SF_OK ? SF_OK : SF_ERR_GEN_NOT_FOUND;
}

SFErr zoneGetNextGen(SFZone *zone, SFGenRec *outGen) {
  const SFGen *gen = zone->genCursor;
  // The cursor stays null at the end, so further calls keep returning the end code and leave
  // outGen untouched.
  if (gen == nullptr) return SF_ERR_GEN_END;
  *outGen = gen->rec;
  // The cursor holds the node to read next, not the one just returned: once the last record is out
  // it is null, and a record appended afterwards is not reached.
  zone->genCursor = gen->next;
  return SF_OK;
}

SFErr zoneGetFirstMod(SFZone *zone, SFModRec *outMod) {
  // The merged views walk through this same cursor, so running one over the zone moves a plain
  // modulator walk in progress.
  zone->modCursor = zone->currMods->mods;
  return zoneGetNextMod(zone, outMod) == SF_OK ? SF_OK : SF_ERR_MOD_NOT_FOUND;
}

SFErr zoneGetNextMod(SFZone *zone, SFModRec *outMod) {
  const SFMod *mod = zone->modCursor;
  if (mod == nullptr) return SF_ERR_MOD_END;
  *outMod = mod->rec;
  zone->modCursor = mod->next;
  return SF_OK;
}

}  // namespace tarvo

using namespace tarvo;

extern "C" {

SFErr sfLayerGet(SFPresetHandle preset, SFInstrHandle instr, SFLayerHandle *outLayer) {
  // A null instr gives the same result as sfLayerGetGlobal. If several layers play the instrument,
  // the first in list order is returned.
  return zoneGet<LayerTraits>(preset, instr, outLayer);
}
SFErr sfLayerGetGlobal(SFPresetHandle preset, SFLayerHandle *outLayer) {
  return zoneGet<LayerTraits>(preset, nullptr, outLayer);
}
SFErr sfLayerGetFirst(SFPresetHandle preset, SFLayerHandle *outLayer) {
  return zoneGetFirst<LayerTraits>(preset, outLayer);
}
SFErr sfLayerGetNext(SFLayerHandle layer, SFLayerHandle *outLayer) {
  // The layer handle is the only position, so separate enumerations can run side by side. At the
  // end outLayer is set to null.
  return zoneGetNext<LayerTraits>(layer, outLayer);
}
SFErr sfLayerGetInstrument(SFLayerHandle layer, SFInstrHandle *outInstr) {
  return zoneGetTarget<LayerTraits>(layer, outInstr);
}
SFErr sfLayerGetKeyRange(SFLayerHandle layer, SFGenRec *outRange) {
  return zoneGetKeyRange(layer, outRange);
}
SFErr sfLayerGetVelRange(SFLayerHandle layer, SFGenRec *outRange) {
  return zoneGetVelRange(layer, outRange);
}
SFErr sfLayerGetFirstGen(SFLayerHandle layer, SFGenRec *outGen) {
  return zoneGetFirstGen(layer, outGen);
}
SFErr sfLayerGetNextGen(SFLayerHandle layer, SFGenRec *outGen) {
  return zoneGetNextGen(layer, outGen);
}
SFErr sfLayerGetFirstMod(SFLayerHandle layer, SFModRec *outMod) {
  return zoneGetFirstMod(layer, outMod);
}
SFErr sfLayerGetNextMod(SFLayerHandle layer, SFModRec *outMod) {
  return zoneGetNextMod(layer, outMod);
}

SFErr sfSplitGet(SFInstrHandle instr, SFSmplHandle sample, SFSplitHandle *outSplit) {
  return zoneGet<SplitTraits>(instr, sample, outSplit);
}
SFErr sfSplitGetGlobal(SFInstrHandle instr, SFSplitHandle *outSplit) {
  return zoneGet<SplitTraits>(instr, nullptr, outSplit);
}
SFErr sfSplitGetFirst(SFInstrHandle instr, SFSplitHandle *outSplit) {
  return zoneGetFirst<SplitTraits>(instr, outSplit);
}
SFErr sfSplitGetNext(SFSplitHandle split, SFSplitHandle *outSplit) {
  return zoneGetNext<SplitTraits>(split, outSplit);
}
SFErr sfSplitGetSample(SFSplitHandle split, SFSmplHandle *outSample) {
  // A global split yields a null sample and the sample-not-found code, which tells it apart from a
  // playing split.
  return zoneGetTarget<SplitTraits>(split, outSample);
}
SFErr sfSplitGetKeyRange(SFSplitHandle split, SFGenRec *outRange) {
  return zoneGetKeyRange(split, outRange);
}
SFErr sfSplitGetVelRange(SFSplitHandle split, SFGenRec *outRange) {
  return zoneGetVelRange(split, outRange);
}
SFErr sfSplitGetFirstGen(SFSplitHandle split, SFGenRec *outGen) {
  return zoneGetFirstGen(split, outGen);
}
SFErr sfSplitGetNextGen(SFSplitHandle split, SFGenRec *outGen) {
  return zoneGetNextGen(split, outGen);
}
SFErr sfSplitGetFirstMod(SFSplitHandle split, SFModRec *outMod) {
  return zoneGetFirstMod(split, outMod);
}
SFErr sfSplitGetNextMod(SFSplitHandle split, SFModRec *outMod) {
  return zoneGetNextMod(split, outMod);
}

}  // extern "C"
