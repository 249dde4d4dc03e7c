// Whether a preset, instrument or sample is a record of a bank's list, in constant time: every
// link into a list records the bank in `inBank` and keeps `prev` (model/owner_list.h,
// model/sample_links.h). Calls that take a record and the bank it must be in, and calls that
// link a zone to a record (which must be of the zone's own bank), check with it before they
// change anything: a record of another open bank is refused as not found.
#pragma once

#include "model/list_holds.h"
#include "model/records.h"

namespace tarvo {

inline const SFPreset *bankList(const SFBank *bank, const SFPreset * /*kind*/) {
  return bank->presets;
}
inline const SFInstr *bankList(const SFBank *bank, const SFInstr * /*kind*/) {
  return bank->instrs;
}
inline const SFSmpl *bankList(const SFBank *bank, const SFSmpl * /*kind*/) { return bank->smpls; }

// True when `record` is in the bank's list. A record that names another bank (or none) is not;
// one that names this bank is confirmed by its `prev` hint, or, when the hint does not hold (a
// list changed by a pass of its own), by walking the list.
template <class Record>
[[nodiscard]] bool bankHolds(const SFBank *bank, const Record *record) {
  if (bank == nullptr || record == nullptr || record->inBank != bank) return false;
  const Record *head = bankList(bank, record);
  const Record *before = record->prev;
  if (before == nullptr ? head == record : before->next == record) return true;
  return listHolds(head, record);
}

}  // namespace tarvo
