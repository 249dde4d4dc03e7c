#include "model/bank.h"

#include <cstdlib>

#include "platform/memory.h"
#include "model/info_items.h"
#include "platform/files.h"

namespace tarvo {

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
  zone->currGens = &zone->ownGens;
  zone->currMods = &zone->ownMods;
}

void genListFree(SFGen *head) {
  while (head != nullptr) {
    SFGen *next = head->next;
    memFree(head);
    head = next;
  }
}

void modListFree(SFMod *head) {
  while (head != nullptr) {
    SFMod *next = head->next;
    memFree(head);
    head = next;
  }
}

void zoneFreeContents(SFZone *zone) {
  genListFree(zone->ownGens.gens);
  for (SFInstance *set = zone->ownGens.next; set != nullptr;) {
    SFInstance *next = set->next;
    genListFree(set->gens);
    memFree(set);
    set = next;
  }
  zone->ownGens = SFInstance{};
  zone->currGens = &zone->ownGens;
  zone->genCursor = nullptr;
  modListFree(zone->ownMods.mods);
  zone->ownMods = SFModSet{};
  zone->currMods = &zone->ownMods;
  zone->modCursor = nullptr;
}

template <class Traits>
void zoneFree(SFZone *zone) {
  zoneFreeContents(zone);
  if (auto *target = Traits::target(zone)) --Traits::useCount(target);
  memFree(zone);
}
template void zoneFree<LayerTraits>(SFZone *);
template void zoneFree<SplitTraits>(SFZone *);

void presetFree(SFPreset *preset) {
  zoneListFree<LayerTraits>(preset->layers);
  memFree(preset);
}

void instrFree(SFInstr *instr) {
  zoneListFree<SplitTraits>(instr->splits);
  memFree(instr);
}

void sampleFree(SFSmpl *sample) {
  std::free(sample->dataFile);  // made by the temporary-name service with malloc
  memFree(sample);
}

void chunkRefListFree(SFChunkRef *head) {
  while (head != nullptr) {
    SFChunkRef *next = head->next;
    memFree(head);
    head = next;
  }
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
  for (SFPreset *p = bank->presets; p != nullptr;) {
    SFPreset *next = p->next;
    presetFree(p);
    p = next;
  }
  for (SFInstr *i = bank->instrs; i != nullptr;) {
    SFInstr *next = i->next;
    instrFree(i);
    i = next;
  }
  for (SFSmpl *s = bank->smpls; s != nullptr;) {
    SFSmpl *next = s->next;
    sampleFree(s);
    s = next;
  }
  for (SFTempFile *t = bank->tempFiles; t != nullptr;) {
    SFTempFile *next = t->next;
    (void)platform::fileRemove(t->path);
    memFree(t->path);
    memFree(t);
    t = next;
  }
  memFree(bank);
}

}  // namespace tarvo
