// Counting, finding, walking and naming the presets of a bank.
#include "model/display_name.h"
#include "model/lookup.h"
#include "model/records.h"
#include "tarvo/queries.h"

using namespace tarvo;

namespace tarvo {

// Answers questions about presets straight from the bank's linked list and each preset's own
// fields, changing neither. The walk stores no position: the handle the caller passes in is the
// position. A lookup scans from the head, so when two presets share both numbers the one nearer
// the head is returned.
SFPreset *presetFind(const SFBank *bank, std::uint16_t bankNum, std::uint16_t presetNum) {
  for (SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    if (p->phdr.bank == bankNum && p->phdr.preset == presetNum) return p;
  }
  return nullptr;
}

}  // namespace tarvo

extern "C" SFErr sfPresetCount(SFBankHandle bank, uint16_t *outCount) {
  *outCount = listCount16(bank->presets);
  return SF_OK;
}

extern "C" SFErr sfPresetGet(SFBankHandle bank, uint16_t bankNum, uint16_t presetNum,
                             SFPresetHandle *outPreset) {
  *outPreset = presetFind(bank, bankNum, presetNum);
  return *outPreset != nullptr ? SF_OK : SF_ERR_PRESET_NOT_FOUND;
}

extern "C" SFErr sfPresetGetFirst(SFBankHandle bank, SFPresetHandle *outPreset) {
  *outPreset = bank->presets;
  return *outPreset != nullptr ? SF_OK : SF_ERR_PRESET_NOT_FOUND;
}

// Stepping past the last preset stores null and gives SF_ERR_PRESET_END, whereas an empty bank
// already gives SF_ERR_PRESET_NOT_FOUND at sfPresetGetFirst. ownerUnlink clears `next`, so a
// caller that removes presets while walking must fetch the successor first.
extern "C" SFErr sfPresetGetNext(SFPresetHandle preset, SFPresetHandle *outPreset) {
  *outPreset = preset->next;
  return *outPreset != nullptr ? SF_OK : SF_ERR_PRESET_END;
}

extern "C" SFErr sfPresetLayerCount(SFPresetHandle preset, uint16_t *outCount) {
  *outCount = listCount16(preset->layers);
  return SF_OK;
}

extern "C" SFErr sfPresetGetName(SFPresetHandle preset, char name[20]) {
  return formDisplayName(preset->phdr.name, preset->copyNum, name) ? SF_OK : SF_ERR_FAILED;
}

extern "C" SFErr sfPresetGetBankID(SFPresetHandle preset, uint16_t *outBankNum) {
  *outBankNum = preset->phdr.bank;
  return SF_OK;
}

extern "C" SFErr sfPresetGetPresetID(SFPresetHandle preset, uint16_t *outPresetNum) {
  *outPresetNum = preset->phdr.preset;
  return SF_OK;
}
