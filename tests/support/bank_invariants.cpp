// Checking the rules between the records of an edited bank.
#include "bank_invariants.h"

#include <set>
#include <utility>

#include "bank_dump.h"
#include "model/display_name.h"

namespace tarvo::test {

namespace {

// Goes by address, so a copy of a record with equal contents does not count as being in the list.
template <class List>
bool inList(const List *head, const void *record) {
  for (const List *r = head; r != nullptr; r = r->next) {
    if (r == record) return true;
  }
  return false;
}

// A zone keeps its ranges and its target in fields of its own. The same fact held again as a
// generator could contradict them.
bool isFixedGen(std::uint16_t oper) {
  return oper == kGenInstrument || oper == kGenKeyRange || oper == kGenVelRange ||
         oper == kGenSampleId;
}

// Adds each broken rule to `faults` and carries on, so one run shows them all. It serves layers
// and splits alike; whether a target belongs to the bank is checked by the caller, who knows its
// type.
void checkZones(const SFZone *head, const std::string &owner, std::string &faults) {
  for (const SFZone *z = head; z != nullptr; z = z->next) {
    const std::string where = owner + ": ";
    // A zone without a target is the global one, and only the head of the list may be that. A
    // second one is therefore reported wherever it stands.
    if (z->target == nullptr && z != head) faults += where + "global zone not first\n";
    // Testing the upper end against 127 is enough, since the lower end may not exceed it.
    if (z->keyLo > z->keyHi || z->keyHi > 127) faults += where + "bad key range\n";
    if (z->velLo > z->velHi || z->velHi > 127) faults += where + "bad velocity range\n";
    bool currentInChain = false;
    for (const SFInstance *set = &z->ownGens; set != nullptr; set = set->next) {
      currentInChain = currentInChain || set == z->currGens;
      // Made anew for each set: an operator may occur in several sets of a zone, but only once
      // within one.
      std::set<std::uint16_t> seen;
      for (const SFGen *g = set->gens; g != nullptr; g = g->next) {
        if (isFixedGen(g->rec.oper)) faults += where + "fixed generator in a set\n";
        if (!seen.insert(g->rec.oper).second) faults += where + "operator repeated in a set\n";
      }
    }
    if (!currentInChain) {
      faults += where + "current set outside the chain\n";
      // With a current set of unknown origin there is no list to look the cursor up in, so the
      // remaining checks of this zone are skipped.
      continue;
    }
    if (z->genCursor != nullptr && !inList(z->currGens->gens, z->genCursor)) {
      faults += where + "generator cursor outside the current set\n";
    }
    if (z->currMods != &z->ownMods) faults += where + "current modulator set not the own set\n";
    if (z->modCursor != nullptr && !inList(z->ownMods.mods, z->modCursor)) {
      faults += where + "modulator cursor outside the modulator set\n";
    }
  }
}

}  // namespace

// Walks presets, instruments and samples in turn, and recounts each use count from the zones
// instead of relying on the stored number.
std::string bankInvariantFaults(const SFBank *bank) {
  std::string faults;
  std::set<std::pair<unsigned, unsigned>> numbers;
  for (const SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    const std::string name = "preset " + quotedName(p->phdr.name);
    const unsigned bankNum = p->phdr.bank;
    const unsigned presetNum = p->phdr.preset;
    if (presetNum > 127) faults += name + ": preset number above 127\n";
    // Allows 0 to 128 and, apart from that range, 255.
    if (bankNum > 128 && bankNum != 255) faults += name + ": bank number out of range\n";
    // The pair has to be unique, not its parts: preset 5 may exist in bank 0 and again in bank 1.
    if (!numbers.insert({bankNum, presetNum}).second) faults += name + ": numbers repeated\n";
    char shown[20];
    if (!formDisplayName(p->phdr.name, p->copyNum, shown)) faults += name + ": no display name\n";
    // Looks only at later presets, so each clashing pair is reported once, under the earlier of
    // the two. The comparison uses the name formed with the copy number, so equal stored names are
    // fine as long as their display names differ.
    for (const SFPreset *q = p->next; q != nullptr; q = q->next) {
      char other[20];
      if (formDisplayName(q->phdr.name, q->copyNum, other) && namesEqual(shown, other)) {
        faults += name + ": display name repeated\n";
      }
    }
    checkZones(p->layers, name, faults);
    for (const SFZone *z = p->layers; z != nullptr; z = z->next) {
      // Global layers have no target and are left out here.
      if (z->target != nullptr && !inList(bank->instrs, z->target)) {
        faults += name + ": layer plays an instrument outside the bank\n";
      }
    }
  }
  for (const SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
    const std::string name = "instrument " + quotedName(i->inst.name);
    std::uint32_t uses = 0;
    for (const SFPreset *p = bank->presets; p != nullptr; p = p->next) {
      // The comparison adds 1 for each layer, so a preset that plays the instrument in two layers
      // counts twice.
      for (const SFZone *z = p->layers; z != nullptr; z = z->next) uses += z->target == i;
    }
    if (uses != i->useCount) faults += name + ": use count differs from its layers\n";
    char shown[20];
    if (!formDisplayName(i->inst.name, i->copyNum, shown)) faults += name + ": no display name\n";
    // Instruments are compared only with one another, so an instrument may share its display name
    // with a preset.
    for (const SFInstr *j = i->next; j != nullptr; j = j->next) {
      char other[20];
      if (formDisplayName(j->inst.name, j->copyNum, other) && namesEqual(shown, other)) {
        faults += name + ": display name repeated\n";
      }
    }
    checkZones(i->splits, name, faults);
    for (const SFZone *z = i->splits; z != nullptr; z = z->next) {
      if (z->target != nullptr && !inList(bank->smpls, z->target)) {
        faults += name + ": split plays a sample outside the bank\n";
      }
    }
  }
  // Samples are checked for their use counts only. Links do not count as uses, so a linked partner
  // that no split plays must stand at 0.
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    std::uint32_t uses = 0;
    for (const SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
      for (const SFZone *z = i->splits; z != nullptr; z = z->next) uses += z->target == s;
    }
    if (uses != s->useCount) {
      faults += "sample " + quotedName(s->shdr.name) + ": use count differs from its splits\n";
    }
  }
  return faults;
}

}  // namespace tarvo::test
