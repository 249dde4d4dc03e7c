// Making and freeing the records of a bank.
#include "model/bank.h"

#include <cstdlib>

#include "model/info_items.h"
#include "model/name_index.h"
#include "model/node_list.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace tarvo {

// Allocates banks and takes records apart from the outside in: freeing a bank frees its presets
// and instruments, these free their zones, and a zone frees its generators and modulators. Freeing
// a zone also writes to its target, whose use count it lowers, so a target has to outlive the
// zones that point at it. That is why bankFree releases presets before instruments and instruments
// before samples.
SFBank *bankAlloc() {
  SFBank *bank = newRecord<SFBank>();
  if (bank == nullptr) return nullptr;
  bank->srcFile = platform::kNoFile;
  bank->dstFile = platform::kNoFile;
  return bank;
}

void zoneInit(SFZone *zone, void *target) {
  *zone = SFZone{};
  zone->keyLo = 0;
  zone->keyHi = 127;
  zone->velLo = 0;
  zone->velHi = 127;
  zone->target = target;
  // The current sets point into the zone itself, so a zone copied byte for byte would still refer
  // to the original's sets.
  zone->currGens = &zone->ownGens;
  zone->currMods = &zone->ownMods;
}

void genListFree(SFGen *head) { memFreeList(head); }

void modListFree(SFMod *head) { memFreeList(head); }

void instanceChainFree(SFInstance *head) {
  listFree(head, [](SFInstance *set) {
    genListFree(set->gens);
    memFree(set);
  });
}

namespace {

// Frees the zone's generator sets and modulators, leaving its fields as they are.
void zoneFreeRecords(SFZone *zone) {
  // The first set is a member of the zone, so only its generators are freed; the sets chained
  // after it are heap records and go whole.
  genListFree(zone->ownGens.gens);
  instanceChainFree(zone->ownGens.next);
  modListFree(zone->ownMods.mods);
}

}  // namespace

void zoneFreeContents(SFZone *zone) {
  zoneFreeRecords(zone);
  zone->ownGens = SFInstance{};
  // The current set may have been a chained one that is now freed, so the pointer goes back to the
  // zone's own set.
  zone->currGens = &zone->ownGens;
  zone->genCursor = nullptr;
  zone->ownMods = SFModSet{};
  zone->currMods = &zone->ownMods;
  zone->modCursor = nullptr;
}

namespace {

// What a zone owns, and its count in its target; the zone goes with them: nothing to reset.
template <class Traits>
void zoneFreeOwned(SFZone *zone) {
  zoneFreeRecords(zone);
  if (auto *target = Traits::target(zone)) --Traits::useCount(target);
}

void sampleFreeOwned(SFSmpl *sample) {
  std::free(sample->dataFile);  // made by the temporary-name service with malloc
}

}  // namespace

template <class Traits>
void zoneFree(SFZone *zone) {
  zoneFreeOwned<Traits>(zone);
  memFree(zone);
}
template void zoneFree<LayerTraits>(SFZone *);
template void zoneFree<SplitTraits>(SFZone *);

template <class Traits>
void zoneListFree(SFZone *head) {
  memFreeList(head, zoneFreeOwned<Traits>);
}
template void zoneListFree<LayerTraits>(SFZone *);
template void zoneListFree<SplitTraits>(SFZone *);

void presetFree(SFPreset *preset) {
  zoneListFree<LayerTraits>(preset->layers);
  memFree(preset);
}

void instrFree(SFInstr *instr) {
  zoneListFree<SplitTraits>(instr->splits);
  memFree(instr);
}

void sampleFree(SFSmpl *sample) {
  sampleFreeOwned(sample);
  memFree(sample);
}

void chunkRefListFree(SFChunkRef *head) {
  listFree(head, [](SFChunkRef *ref) { memFree(ref); });
}

void bankFree(SFBank *bank) {
  searchesForgetBank(bank);
  if (bank->srcFile != platform::kNoFile) (void)platform::fileClose(&bank->srcFile);
  if (bank->srcPath != nullptr) memFree(bank->srcPath);
  for (int slot = 0; slot < static_cast<int>(kInfoTextItems); ++slot) infoClear(bank, slot);
  chunkRefListFree(bank->infoExtra);
  chunkRefListFree(bank->sdtaExtra);
  chunkRefListFree(bank->pdtaExtra);
  chunkRefListFree(bank->riffExtra);
  indexFreeAll(bank);
  listFree(bank->presets, presetFree);
  listFree(bank->instrs, instrFree);
  memFreeList(bank->smpls, sampleFreeOwned);
  // The file is deleted while its path is still allocated; a failed deletion is ignored and the
  // record freed all the same.
  listFree(bank->tempFiles, [](SFTempFile *t) {
    (void)platform::fileRemove(t->path);
    memFree(t->path);
    memFree(t);
  });
  memFree(bank);
}

}  // namespace tarvo
