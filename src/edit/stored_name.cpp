// Storing a preset's, an instrument's or a sample's name exactly as given, without the test
// against the bank's other names that every rename makes. A bank rebuilt record by record from
// a file that holds one name twice needs it; the renames (sfPresetSetName, sfInstrSetName,
// sfSmplSetData item 1) keep names unique.
#include "model/list_holds.h"
#include "model/name_index.h"
#include "model/records.h"
#include "platform/memory.h"
#include "tarvo/extensions.h"

namespace tarvo {
namespace {

// What differs between the three kinds of named record: their list, their name field and the
// code for a record the bank does not hold.
template <class Record>
struct StoredNameKind;

template <>
struct StoredNameKind<SFPreset> {
  static const SFPreset *list(const SFBank *bank) { return bank->presets; }
  static char *name(SFPreset *p) { return p->phdr.name; }
  static constexpr SFErr kNotFound = SF_ERR_PRESET_NOT_FOUND;
};

template <>
struct StoredNameKind<SFInstr> {
  static const SFInstr *list(const SFBank *bank) { return bank->instrs; }
  static char *name(SFInstr *i) { return i->inst.name; }
  static constexpr SFErr kNotFound = SF_ERR_INSTR_NOT_FOUND;
};

template <>
struct StoredNameKind<SFSmpl> {
  static const SFSmpl *list(const SFBank *bank) { return bank->smpls; }
  static char *name(SFSmpl *s) { return s->shdr.name; }
  static constexpr SFErr kNotFound = SF_ERR_SMPL_NOT_FOUND;
};

// The record must be one of the bank's: the list is walked (a record just made is at or near
// its head). Then the 20 bytes are stored and the copy number cleared, with the record taken
// out of the bank's name indexes and put back under its new name (a name two records may now
// share: the tables hold each record under its own key).
template <class Record>
[[nodiscard]] SFErr storeNameAsGiven(SFBank *bank, Record *record, const char name[kNameSize]) {
  using Kind = StoredNameKind<Record>;
  if (bank == nullptr || record == nullptr) return Kind::kNotFound;
  if (!listHolds(Kind::list(bank), record)) return Kind::kNotFound;
  recordKeysChanging(bank, record);
  memCopy(Kind::name(record), name, kNameSize);
  record->copyNum = 0;
  recordKeysChanged(bank, record);
  return SF_OK;
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr tarvoPresetSetStoredName(SFBankHandle bank, SFPresetHandle preset,
                                          const char name[20]) {
  return storeNameAsGiven(bank, preset, name);
}

extern "C" SFErr tarvoInstrSetStoredName(SFBankHandle bank, SFInstrHandle instr,
                                         const char name[20]) {
  return storeNameAsGiven(bank, instr, name);
}

extern "C" SFErr tarvoSmplSetStoredName(SFBankHandle bank, SFSmplHandle sample,
                                        const char name[20]) {
  return storeNameAsGiven(bank, sample, name);
}
