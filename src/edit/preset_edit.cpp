// Creating, copying, renaming, renumbering and deleting presets. A bank and preset number pair
// names at most one preset, and a display name at most one preset.
#include "edit/preset_edit.h"

#include "edit/zone_edit.h"
#include "model/bank.h"
#include "model/bank_holds.h"
#include "model/display_name.h"
#include "model/list_copy.h"
#include "model/name_index.h"
#include "model/owner_list.h"
#include "platform/memory.h"
#include "tarvo/edit.h"

namespace tarvo {
namespace {

// The first preset in list order that conflicts decides the code. A preset conflicts by its
// numbers (253) before its name (252); a display name that cannot be formed counts as a name in
// use. The bank's indexes answer when only one kind of conflict exists, or none; when both do,
// the list is walked to find the first.
[[nodiscard]] SFErr presetIdentityFree(const SFBank *bank, const char name[kNameSize],
                                       std::uint16_t bankNum, std::uint16_t presetNum) {
  if (indexUsable<PresetNameKey>(bank) && indexUsable<PresetNumbersKey>(bank)) {
    const bool nameUsed = displayNameInUse<PresetNameKey>(bank, name);
    const bool numbersUsed = indexFind<PresetNumbersKey>(bank, {bankNum, presetNum}) != nullptr;
    if (!nameUsed && !numbersUsed) return SF_OK;
    if (!nameUsed) return SF_ERR_PRESET_ID_USED;
    if (!numbersUsed) return SF_ERR_PRESET_NAME_USED;
  }
  for (const SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    if (p->phdr.preset == presetNum && p->phdr.bank == bankNum) return SF_ERR_PRESET_ID_USED;
    if (displayNameClashes(p->phdr.name, p->copyNum, name)) return SF_ERR_PRESET_NAME_USED;
  }
  return SF_OK;
}

// For the renumbering, which cannot fail for want of memory: a long list gets its tables first
// (indexMakeIfAbsent).
[[nodiscard]] bool numbersUsed(SFBank *bank, std::uint16_t bankNum, std::uint16_t presetNum) {
  indexMakeIfAbsent<SFPreset>(bank);
  if (indexUsable<PresetNumbersKey>(bank)) {
    return indexFind<PresetNumbersKey>(bank, {bankNum, presetNum}) != nullptr;
  }
  for (const SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    if (p->phdr.preset == presetNum && p->phdr.bank == bankNum) return true;
  }
  return false;
}

[[nodiscard]] SFErr checkNewNumbers(std::uint16_t bankNum, std::uint16_t presetNum) {
  if (presetNum > kMaxPresetNum) return SF_ERR_PRESET_ID_RANGE;
  if (bankNum > kMaxBankNum && bankNum != kExtraBankNum) return SF_ERR_BANK_ID_RANGE;
  return SF_OK;
}

// A cleared preset with the given numbers and name; library, genre, morphology, bag index and
// copy number 0, no layers.
[[nodiscard]] SFPreset *presetMake(std::uint16_t bankNum, std::uint16_t presetNum,
                                   const char name[kNameSize]) {
  SFPreset *preset = newRecord<SFPreset>();
  if (preset == nullptr) return nullptr;
  memCopy(preset->phdr.name, name, kNameSize);
  preset->phdr.preset = presetNum;
  preset->phdr.bank = bankNum;
  return preset;
}

[[nodiscard]] SFErr presetNew(SFBank *bank, const char name[kNameSize], std::uint16_t bankNum,
                              std::uint16_t presetNum, SFInstr *instr, SFPreset **outPreset) {
  SFErr err = checkNewNumbers(bankNum, presetNum);
  if (err == SF_OK) err = presetIdentityFree(bank, name, bankNum, presetNum);
  if (err != SF_OK) return err;
  // The layer may only play an instrument of this bank.
  if (instr != nullptr && !bankHolds(bank, instr)) return SF_ERR_INSTR_NOT_FOUND;
  SFPreset *preset = presetMake(bankNum, presetNum, name);
  if (preset == nullptr) return SF_ERR_NOMEM;
  if (instr != nullptr) {
    preset->layers = zoneMake<LayerTraits>(instr);
    if (preset->layers == nullptr) {
      presetFree(preset);
      return SF_ERR_NOMEM;
    }
  }
  if (!ownerIndexReserve<LayerTraits>(bank)) {
    presetFree(preset);
    return SF_ERR_NOMEM;
  }
  ownerLinkHead<LayerTraits>(bank, preset);
  *outPreset = preset;
  return SF_OK;
}

[[nodiscard]] SFErr presetDelete(SFBank *bank, SFPreset *preset) {
  if (!ownerUnlink<LayerTraits>(bank, preset)) return SF_ERR_PRESET_NOT_FOUND;
  presetFree(preset);
  return SF_OK;
}

[[nodiscard]] SFErr presetSetName(SFBank *bank, SFPreset *preset, const char name[kNameSize]) {
  // The renamed preset is tested too: renaming to its own display name is refused.
  if (renameNameInUse<PresetNameKey>(bank, name)) return SF_ERR_PRESET_NAME_USED;
  indexKeysChanging<LayerTraits>(preset);
  memCopy(preset->phdr.name, name, kNameSize);
  preset->copyNum = 0;
  indexKeysChanged<LayerTraits>(preset);
  return SF_OK;
}

[[nodiscard]] SFErr presetSetBankNum(SFBank *bank, SFPreset *preset, std::uint16_t bankNum) {
  if (bankNum > kMaxBankNum) return SF_ERR_BANK_ID_RANGE;
  if (numbersUsed(bank, bankNum, preset->phdr.preset)) return SF_ERR_PRESET_ID_USED;
  indexKeysChanging<LayerTraits>(preset);
  preset->phdr.bank = bankNum;
  indexKeysChanged<LayerTraits>(preset);
  return SF_OK;
}

[[nodiscard]] SFErr presetSetPresetNum(SFBank *bank, SFPreset *preset, std::uint16_t presetNum) {
  if (presetNum > kMaxPresetNum) return SF_ERR_PRESET_ID_RANGE;
  if (numbersUsed(bank, preset->phdr.bank, presetNum)) return SF_ERR_PRESET_ID_USED;
  indexKeysChanging<LayerTraits>(preset);
  preset->phdr.preset = presetNum;
  indexKeysChanged<LayerTraits>(preset);
  return SF_OK;
}

}  // namespace

SFErr presetNewCheck(const SFBank *bank, const char name[kNameSize], std::uint16_t bankNum,
                     std::uint16_t presetNum) {
  const SFErr err = checkNewNumbers(bankNum, presetNum);
  return err != SF_OK ? err : presetIdentityFree(bank, name, bankNum, presetNum);
}

SFErr presetCopy(SFBank *bank, const SFPreset *src, std::uint16_t bankNum, std::uint16_t presetNum,
                 const char name[kNameSize], SFPreset **outPreset) {
  *outPreset = nullptr;
  SFErr err = checkNewNumbers(bankNum, presetNum);
  if (err == SF_OK) err = presetIdentityFree(bank, name, bankNum, presetNum);
  if (err != SF_OK) return err;
  // The copy's layers play the source's instruments, which must be this bank's.
  if (!bankHolds(bank, src)) return SF_ERR_PRESET_NOT_FOUND;
  SFPreset *preset = presetMake(bankNum, presetNum, name);
  if (preset == nullptr) return SF_ERR_NOMEM;
  if (zoneListCopy<LayerTraits>(src->layers, &preset->layers) != SF_OK ||
      !ownerIndexReserve<LayerTraits>(bank)) {
    presetFree(preset);
    return SF_ERR_NOMEM;
  }
  ownerLinkHead<LayerTraits>(bank, preset);
  *outPreset = preset;
  return SF_OK;
}

}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfPresetNew(SFBankHandle bank, const char name[20], uint16_t bankNum,
                             uint16_t presetNum, SFInstrHandle instr, SFPresetHandle *outPreset) {
  *outPreset = nullptr;
  return presetNew(bank, name, bankNum, presetNum, instr, outPreset);
}

extern "C" SFErr sfPresetCopy(SFBankHandle bank, SFPresetHandle src, uint16_t bankNum,
                              uint16_t presetNum, const char name[20], SFPresetHandle *outPreset) {
  *outPreset = nullptr;
  return presetCopy(bank, src, bankNum, presetNum, name, outPreset);
}

extern "C" SFErr sfPresetDelete(SFBankHandle bank, SFPresetHandle preset) {
  return presetDelete(bank, preset);
}

extern "C" SFErr sfPresetSetName(SFBankHandle bank, SFPresetHandle preset, const char name[20]) {
  return presetSetName(bank, preset, name);
}

extern "C" SFErr sfPresetSetBankID(SFBankHandle bank, SFPresetHandle preset, uint16_t bankNum) {
  return presetSetBankNum(bank, preset, bankNum);
}

extern "C" SFErr sfPresetSetPresetID(SFBankHandle bank, SFPresetHandle preset, uint16_t presetNum) {
  return presetSetPresetNum(bank, preset, presetNum);
}
