// Finding and counting the records of a bank, shared by the queries and by the subsystems that
// look records up the way the queries do.
#pragma once

#include <cstdint>

#include "model/display_name.h"
#include "model/records.h"

namespace tarvo {

// Records of a list; a list longer than 65535 is counted modulo 65536, as the 16-bit counts of
// the interface report it.
template <class Node>
[[nodiscard]] std::uint16_t listCount16(const Node *head) {
  std::uint16_t count = 0;
  for (const Node *node = head; node != nullptr; node = node->next) ++count;
  return count;
}

// The stored 20-byte name of a preset, an instrument or a sample.
inline const char *storedName(const SFPreset *p) { return p->phdr.name; }
inline const char *storedName(const SFInstr *i) { return i->inst.name; }
inline const char *storedName(const SFSmpl *s) { return s->shdr.name; }

// True when a preset, instrument or sample of the list clashes with `name` by its display name
// (displayNameClashes): the one name-in-use test of renames and new records.
template <class Record>
[[nodiscard]] bool displayNameTaken(const Record *head, const char name[kNameSize]) {
  for (const Record *r = head; r != nullptr; r = r->next) {
    if (displayNameClashes(storedName(r), r->copyNum, name)) return true;
  }
  return false;
}

// The first preset in list order with both numbers; null when there is none.
[[nodiscard]] SFPreset *presetFind(const SFBank *bank, std::uint16_t bankNum,
                                   std::uint16_t presetNum);

// The first instrument in list order whose display name equals `name`. An instrument whose
// display name cannot be formed (copy number above 999) is compared by its stored name.
[[nodiscard]] SFInstr *instrFindByDisplayName(const SFBank *bank, const char name[kNameSize]);

// The first sample in list order whose stored name equals `name`; copy numbers do not count.
[[nodiscard]] SFSmpl *sampleFindByName(const SFBank *bank, const char name[kNameSize]);

}  // namespace tarvo
