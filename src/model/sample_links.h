// Linking samples into and out of a bank's list, keeping each sample's `inBank` and `prev` and
// the bank's sample name tables (model/name_index.h) in step with the list. Every link and
// unlink of an edit goes through here. The loader links a bank's first samples by itself and
// sets their `inBank` and `prev`; a table the bank had then no longer agrees with the list head
// and is not used.
//
// `prev` is a hint checked before use, as the owners' is (model/owner_list.h): it counts only
// when the sample records this bank and `prev` links to it (or, when null, it is the list
// head). Every unlink goes through here, so a hint never points at a freed sample.
#pragma once

#include "model/name_index.h"
#include "model/records.h"

namespace tarvo {

// Links `sample` after `before`, a sample of the bank's list, or at the head when it is null.
inline void sampleLinkAfter(SFBank *bank, SFSmpl *before, SFSmpl *sample) {
  const void *oldHead = bank->smpls;
  SFSmpl *&link = before != nullptr ? before->next : bank->smpls;
  sample->next = link;
  sample->prev = before;
  if (link != nullptr) link->prev = sample;
  link = sample;
  sample->inBank = bank;
  recordListChanged<SFSmpl, true>(bank, sample, oldHead);
}

// The sample before `sample` in the bank's list (null at the head) in *before; false when it is
// not in the list. The hint answers when it holds, else the list is walked.
[[nodiscard]] inline bool sampleFindBefore(const SFBank *bank, const SFSmpl *sample,
                                           SFSmpl **before) {
  SFSmpl *hint = sample->prev;
  if (sample->inBank == bank && (hint == nullptr ? bank->smpls == sample : hint->next == sample)) {
    *before = hint;
    return true;
  }
  *before = nullptr;
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if (s == sample) return true;
    *before = s;
  }
  return false;
}

// Unlinks `sample`, which follows `before` in the bank's list (null: it is the head).
inline void sampleUnlinkAfter(SFBank *bank, SFSmpl *before, SFSmpl *sample) {
  const void *oldHead = bank->smpls;
  (before != nullptr ? before->next : bank->smpls) = sample->next;
  if (sample->next != nullptr) sample->next->prev = before;
  sample->next = nullptr;
  sample->prev = nullptr;
  sample->inBank = nullptr;
  recordListChanged<SFSmpl, false>(bank, sample, oldHead);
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
