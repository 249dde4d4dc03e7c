// Creating, copying, renaming and deleting instruments. A display name names at most one
// instrument; an instrument that layers still use cannot be deleted.
#include "edit/instr_edit.h"

#include "edit/zone_edit.h"
#include "model/bank.h"
#include "model/bank_holds.h"
#include "model/display_name.h"
#include "model/list_copy.h"
#include "model/lookup.h"
#include "model/name_index.h"
#include "model/owner_list.h"
#include "platform/memory.h"
#include "tarvo/edit.h"

namespace tarvo {
namespace {

// A cleared instrument with the given name: bag index, copy number and use count 0, no splits.
[[nodiscard]] SFInstr *instrMake(const char name[kNameSize]) {
  SFInstr *instr = newRecord<SFInstr>();
  // Exactly kNameSize bytes are read from `name`, whatever its length, so the caller must supply a
  // buffer of that full size.
  if (instr != nullptr) memCopy(instr->inst.name, name, kNameSize);
  return instr;
}

[[nodiscard]] SFErr instrNew(SFBank *bank, const char name[kNameSize], SFSmpl *sample,
                             SFInstr **outInstr) {
  if (const SFErr err = instrNameFree(bank, name); err != SF_OK) return err;
  // The split may only play a sample of this bank.
  if (sample != nullptr && !bankHolds(bank, sample)) return SF_ERR_SMPL_NOT_FOUND;
  SFInstr *instr = instrMake(name);
  if (instr == nullptr) return SF_ERR_NOMEM;
  if (sample != nullptr) {
    instr->splits = zoneMake<SplitTraits>(sample);
    if (instr->splits == nullptr) {
      instrFree(instr);
      return SF_ERR_NOMEM;
    }
  }
  if (!ownerIndexReserve<SplitTraits>(bank)) {
    instrFree(instr);
    return SF_ERR_NOMEM;
  }
  ownerLinkHead<SplitTraits>(bank, instr);
  *outInstr = instr;
  return SF_OK;
}

[[nodiscard]] SFErr instrCopy(SFBank *bank, const SFInstr *src, const char name[kNameSize],
                              SFInstr **outInstr) {
  if (const SFErr err = instrNameFree(bank, name); err != SF_OK) return err;
  // The copy's splits play the source's samples, which must be this bank's.
  if (!bankHolds(bank, src)) return SF_ERR_INSTR_NOT_FOUND;
  SFInstr *instr = instrMake(name);
  if (instr == nullptr) return SF_ERR_NOMEM;
  if (zoneListCopy<SplitTraits>(src->splits, &instr->splits) != SF_OK ||
      !ownerIndexReserve<SplitTraits>(bank)) {
    instrFree(instr);
    return SF_ERR_NOMEM;
  }
  ownerLinkHead<SplitTraits>(bank, instr);
  *outInstr = instr;
  return SF_OK;
}

// The use count is tested first, so a refused instrument stays linked. Unlinking precedes the free
// so that the list never holds a freed instrument.
[[nodiscard]] SFErr instrDelete(SFBank *bank, SFInstr *instr) {
  if (instr->useCount != 0) return SF_ERR_INSTR_IN_USE;
  if (!ownerUnlink<SplitTraits>(bank, instr)) return SF_ERR_INSTR_NOT_FOUND;
  instrFree(instr);
  return SF_OK;
}

[[nodiscard]] SFErr instrSetName(SFBank *bank, SFInstr *instr, const char name[kNameSize]) {
  // The renamed instrument is tested too: renaming to its own display name is refused.
  if (renameNameInUse<InstrNameKey>(bank, name)) return SF_ERR_INSTR_NAME_USED;
  // Name and copy number together form the display name, so both change between these two index
  // calls, after the last possible refusal.
  indexKeysChanging<SplitTraits>(instr);
  memCopy(instr->inst.name, name, kNameSize);
  instr->copyNum = 0;
  indexKeysChanged<SplitTraits>(instr);
  return SF_OK;
}

}  // namespace

SFErr instrNameFree(const SFBank *bank, const char name[kNameSize]) {
  return displayNameInUse<InstrNameKey>(bank, name) ? SF_ERR_INSTR_NAME_USED : SF_OK;
}

}  // namespace tarvo

using namespace tarvo;

// The handle is cleared first, so the caller gets null on any error.
extern "C" SFErr sfInstrNew(SFBankHandle bank, const char name[20], SFSmplHandle sample,
                            SFInstrHandle *outInstr) {
  *outInstr = nullptr;
  return instrNew(bank, name, sample, outInstr);
}

extern "C" SFErr sfInstrCopy(SFBankHandle bank, SFInstrHandle src, const char name[20],
                             SFInstrHandle *outInstr) {
  *outInstr = nullptr;
  return instrCopy(bank, src, name, outInstr);
}

// After success the handle is dangling and must not be used again.
extern "C" SFErr sfInstrDelete(SFBankHandle bank, SFInstrHandle instr) {
  return instrDelete(bank, instr);
}

extern "C" SFErr sfInstrSetName(SFBankHandle bank, SFInstrHandle instr, const char name[20]) {
  return instrSetName(bank, instr, name);
}
