// Storing a preset's, an instrument's or a sample's name exactly as given, without the test
// against the bank's other names that every rename makes. A bank rebuilt record by record from
// a file that holds one name twice needs it; the renames (sfPresetSetName, sfInstrSetName,
// sfSmplSetData item 1) keep names unique.
#include "model/name_index.h"
#include "model/records.h"
#include "platform/memory.h"
#include "tarvo/extensions.h"

namespace tarvo {
namespace {

// What differs between the three kinds of named record: their list, their name field, the code
// for a record the bank does not hold, and the bank's name index (presets and instruments keep
// one, samples none).
template <class Record>
struct StoredNameKind;

template <>
struct StoredNameKind<SFPreset> {
  static const SFPreset *list(const SFBank *bank) { return bank->presets; }
  static char *name(SFPreset *p) { return p->phdr.name; }
  static void keysChanging(SFPreset *p) { indexKeysChanging<LayerTraits>(p); }
  static void keysChanged(SFPreset *p) { indexKeysChanged<LayerTraits>(p); }
  static constexpr SFErr kNotFound = SF_ERR_PRESET_NOT_FOUND;
};

template <>
struct StoredNameKind<SFInstr> {
  static const SFInstr *list(const SFBank *bank) { return bank->instrs; }
  static char *name(SFInstr *i) { return i->inst.name; }
  static void keysChanging(SFInstr *i) { indexKeysChanging<SplitTraits>(i); }
  static void keysChanged(SFInstr *i) { indexKeysChanged<SplitTraits>(i); }
  static constexpr SFErr kNotFound = SF_ERR_INSTR_NOT_FOUND;
};

template <>
struct StoredNameKind<SFSmpl> {
  static const SFSmpl *list(const SFBank *bank) { return bank->smpls; }
  static char *name(SFSmpl *s) { return s->shdr.name; }
  static void keysChanging(SFSmpl * /*s*/) {}
  static void keysChanged(SFSmpl * /*s*/) {}
  static constexpr SFErr kNotFound = SF_ERR_SMPL_NOT_FOUND;
};

// The record must be one of the bank's: the list is walked (a record just made is at or near
// its head). Then the 20 bytes are stored and the copy number cleared, with the record taken
// out of the name index and put back under its new name.
template <class Record>
[[nodiscard]] SFErr storeNameAsGiven(SFBank *bank, Record *record, const char name[kNameSize]) {
  using Kind = StoredNameKind<Record>;
  if (bank == nullptr || record == nullptr) return Kind::kNotFound;
  const Record *at = Kind::list(bank);
  while (at != nullptr && at != record) at = at->next;
  if (at == nullptr) return Kind::kNotFound;
  Kind::keysChanging(record);
  memCopy(Kind::name(record), name, kNameSize);
  record->copyNum = 0;
  Kind::keysChanged(record);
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
