// Linking samples into and out of a bank's list, keeping each sample's `inBank` and the bank's
// sample name tables (model/name_index.h) in step with the list. Every link and unlink of an
// edit goes through here. The loader links a bank's first samples by itself and sets their
// `inBank`; a table the bank had then no longer agrees with the list head and is not used.
#pragma once

#include "model/name_index.h"
#include "model/records.h"

namespace tarvo {

// Links `sample` at *link, which is the bank's list head or the `next` of one of its samples.
inline void sampleLinkAt(SFBank *bank, SFSmpl **link, SFSmpl *sample) {
  const void *oldHead = bank->smpls;
  sample->next = *link;
  *link = sample;
  sample->inBank = bank;
  recordListChanged<SFSmpl, true>(bank, sample, oldHead);
}

// Unlinks the sample at *link, a link of the bank's list, and returns it.
inline SFSmpl *sampleUnlinkAt(SFBank *bank, SFSmpl **link) {
  const void *oldHead = bank->smpls;
  SFSmpl *sample = *link;
  *link = sample->next;
  sample->next = nullptr;
  sample->inBank = nullptr;
  recordListChanged<SFSmpl, false>(bank, sample, oldHead);
  return sample;
}

// Before and after the stored name or the copy number of a sample of a bank's list changes. The
// tables are those of the bank the sample records; `bank` stands in for a sample that records
// none.
inline SFBank *sampleTablesBank(SFBank *bank, const SFSmpl *sample) {
  return sample->inBank != nullptr ? const_cast<SFBank *>(sample->inBank) : bank;
}

inline void sampleKeysChanging(SFBank *bank, const SFSmpl *sample) {
  recordKeysChanging(sampleTablesBank(bank, sample), sample);
}

inline void sampleKeysChanged(SFBank *bank, const SFSmpl *sample) {
  recordKeysChanged(sampleTablesBank(bank, sample), sample);
}

}  // namespace tarvo
