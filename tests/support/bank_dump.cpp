// The text dump of a bank's records for snapshot tests.
#include "bank_dump.h"

#include <cstdio>
#include <string>

namespace tarvo::test {

namespace {

// Compares addresses only and never reads through `record`, so it can be asked about a pointer
// that belongs to no list. Positions count from 0, and -1 means not found.
template <class List>
int indexIn(const List *head, const void *record) {
  int i = 0;
  for (const List *r = head; r != nullptr; r = r->next, ++i) {
    if (r == record) return i;
  }
  return -1;
}

// Text beyond 255 characters is cut off, so strings without a short bound, such as names, are
// appended by the callers instead. The arguments go to snprintf unchecked, which is why callers
// cast each field to the exact type its format names.
std::string format(const char *fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// `target` is an untyped pointer, so `layer` alone decides whether it is read as an instrument or
// a sample and must match the list the zone came from.
std::string targetText(const SFBank *bank, const SFZone *zone, bool layer) {
  if (zone->target == nullptr) return "global";
  if (layer) {
    const auto *instr = static_cast<const SFInstr *>(zone->target);
    const int i = indexIn(bank->instrs, instr);
    // An instrument that is not in the bank is shown by its address and not by its name, because a
    // pointer from outside the list may lead nowhere.
    if (i < 0) return format("instr[foreign %p]", zone->target);
    return format("instr[%d] ", i) + quotedName(instr->inst.name);
  }
  const auto *sample = static_cast<const SFSmpl *>(zone->target);
  const int i = indexIn(bank->smpls, sample);
  if (i < 0) return format("sample[foreign %p]", zone->target);
  return format("sample[%d] ", i) + quotedName(sample->shdr.name);
}

// Each amount is printed as a signed 16-bit number whatever its operator, so the bits 0xFFFF
// appear as -1.
std::string gensText(const SFGen *gens) {
  std::string s;
  for (const SFGen *g = gens; g != nullptr; g = g->next) {
    s += format(" %u=%d", unsigned{g->rec.oper}, int{g->rec.amount.shAmount});
  }
  return s;
}

}  // namespace

std::string quotedName(const char name[20]) {
  std::string s = "\"";
  int i = 0;
  for (; i < 20 && name[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Quotes and backslashes are escaped as well, so that a name cannot imitate the dump's own
    // punctuation: a quote comes out as \x22.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      s += static_cast<char>(c);
    } else {
      s += format("\\x%02x", unsigned{c});
    }
  }
  s += "\"";
  // All 20 bytes were used without meeting a zero. The mark stands outside the quotes, so it
  // cannot be taken for part of the name.
  if (i == 20) s += "|";
  return s;
}

// The first line comes without indentation and the others bring their own four spaces, so dumpBank
// only has to put two spaces in front of the zone.
std::string dumpZone(const SFBank *bank, const SFZone *zone, bool layer) {
  std::string s =
      format("%s keys %u-%u vels %u-%u -> ", layer ? "layer" : "split", unsigned{zone->keyLo},
             unsigned{zone->keyHi}, unsigned{zone->velLo}, unsigned{zone->velHi}) +
      targetText(bank, zone, layer) + "\n";
  int n = 0;
  bool currentFound = false;
  // The chain starts with the set embedded in the zone, so there is at least a set0 line, even
  // when it has no generators.
  for (const SFInstance *set = &zone->ownGens; set != nullptr; set = set->next, ++n) {
    const bool current = set == zone->currGens;
    currentFound = currentFound || current;
    s += format("    gens set%d%s:", n, current ? "*" : "") + gensText(set->gens) + "\n";
  }
  if (!currentFound) s += "    current set outside the chain\n";
  if (zone->genCursor == nullptr) {
    s += "    gen cursor null\n";
  } else {
    // The cursor is looked up in the current set alone. One that still points into another set of
    // the zone is reported as outside.
    const int at = indexIn(zone->currGens->gens, zone->genCursor);
    s += at < 0 ? std::string("    gen cursor outside the current set\n")
                : format("    gen cursor at %d\n", at);
  }
  s += "    mods:";
  for (const SFMod *m = zone->ownMods.mods; m != nullptr; m = m->next) {
    s += format(" (%u %u %d %u %u)", unsigned{m->rec.srcOper}, unsigned{m->rec.destOper},
                int{m->rec.amount}, unsigned{m->rec.amtSrcOper}, unsigned{m->rec.transOper});
  }
  s += "\n";
  // This line and the one on a stray cursor appear only when something is off, and a null
  // modulator cursor prints nothing, unlike a null generator cursor.
  if (zone->currMods != &zone->ownMods) s += "    current modulator set is not the own set\n";
  if (zone->modCursor != nullptr && indexIn(zone->ownMods.mods, zone->modCursor) < 0) {
    s += "    mod cursor outside the modulator set\n";
  } else if (zone->modCursor != nullptr) {
    s += format("    mod cursor at %d\n", indexIn(zone->ownMods.mods, zone->modCursor));
  }
  return s;
}

// Follows the bank's three lists in their own order, so the indexes shown for targets and links
// are the positions of the instrument and sample lines further down. A snapshot can only notice
// changes in the fields printed here; a sample's bitSize and dataFile, for example, are not among
// them.
std::string dumpBank(const SFBank *bank) {
  std::string s;
  for (const SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    s += "preset " + quotedName(p->phdr.name) +
         format(" copy %u bank %u preset %u library %u genre %u morphology %u\n",
                unsigned{p->copyNum}, unsigned{p->phdr.bank}, unsigned{p->phdr.preset},
                unsigned{p->phdr.library}, unsigned{p->phdr.genre}, unsigned{p->phdr.morphology});
    for (const SFZone *z = p->layers; z != nullptr; z = z->next) {
      s += "  " + dumpZone(bank, z, true);
    }
  }
  for (const SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
    s += "instrument " + quotedName(i->inst.name) +
         format(" copy %u use %u\n", unsigned{i->copyNum}, unsigned{i->useCount});
    for (const SFZone *z = i->splits; z != nullptr; z = z->next) {
      s += "  " + dumpZone(bank, z, false);
    }
  }
  for (const SFSmpl *sm = bank->smpls; sm != nullptr; sm = sm->next) {
    s += "sample " + quotedName(sm->shdr.name) +
         format(" copy %u use %u type 0x%04x start %u end %u loop %u-%u rate %u",
                unsigned{sm->copyNum}, unsigned{sm->useCount}, unsigned{sm->shdr.sampleType},
                unsigned{sm->shdr.start}, unsigned{sm->shdr.end}, unsigned{sm->shdr.loopStart},
                unsigned{sm->shdr.loopEnd}, unsigned{sm->shdr.sampleRate});
    // For a proper pair at positions 0 and 1, the first line says linked 1 and the second linked
    // 0.
    if (sm->linked != nullptr) {
      const int at = indexIn(bank->smpls, sm->linked);
      s += at < 0 ? std::string(" linked outside the bank") : format(" linked %d", at);
    }
    s += "\n";
  }
  return s;
}

}  // namespace tarvo::test
