// The library, genre and morphology fields of a preset's file record, read and set as stored.
// A load keeps them and a save writes them; these calls let a host that rebuilds a bank record
// by record give a preset the values its file held.
#include "model/list_holds.h"
#include "model/records.h"
#include "tarvo/extensions.h"

using namespace tarvo;

extern "C" SFErr tarvoPresetGetHeaderFields(SFBankHandle bank, SFPresetHandle preset,
                                            uint32_t *library, uint32_t *genre,
                                            uint32_t *morphology) {
  if (library != nullptr) *library = 0;
  if (genre != nullptr) *genre = 0;
  if (morphology != nullptr) *morphology = 0;
  if (library == nullptr || genre == nullptr || morphology == nullptr || bank == nullptr ||
      preset == nullptr || !listHolds(bank->presets, preset))
    return SF_ERR_PRESET_NOT_FOUND;
  *library = preset->phdr.library;
  *genre = preset->phdr.genre;
  *morphology = preset->phdr.morphology;
  return SF_OK;
}

extern "C" SFErr tarvoPresetSetHeaderFields(SFBankHandle bank, SFPresetHandle preset,
                                            uint32_t library, uint32_t genre, uint32_t morphology) {
  if (bank == nullptr || preset == nullptr || !listHolds(bank->presets, preset))
    return SF_ERR_PRESET_NOT_FOUND;
  preset->phdr.library = library;
  preset->phdr.genre = genre;
  preset->phdr.morphology = morphology;
  return SF_OK;
}
