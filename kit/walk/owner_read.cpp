// The exported record reads: a preset's or an instrument's fields and its zone handles in one
// call, written once for both through the engine's Preset/Instr and Layer/Split calls.
#include <cstring>

#include "tarvo.h"
#include "tarvo/kit.h"

namespace {

template <class Owner, class Zone>
struct OwnerCalls {
  SFErr (*getName)(Owner, char[20]);
  SFErr (*firstZone)(Owner, Zone *);
  SFErr (*nextZone)(Zone, Zone *);
  SFErr noZone;    // the first-zone code of a record without zones
  SFErr zonesEnd;  // the next-zone code after the last zone
};

template <class Owner, class Zone>
TKErr readOwner(Owner owner, TKOwnerRead *read, Zone *zones, uint32_t capacity,
                const OwnerCalls<Owner, Zone> &calls) {
  if (read == nullptr) return TK_ERR_ARGUMENT;
  std::memset(read, 0, sizeof *read);
  if (owner == nullptr || (zones == nullptr && capacity != 0)) return TK_ERR_ARGUMENT;
  TKOwnerRead out{};
  const SFErr named = calls.getName(owner, out.name);
  if (named != SF_OK && named != SF_ERR_FAILED) return named;  // 1: stored name of a big copy
  out.name[20] = '\0';
  Zone zone = nullptr;
  SFErr err = calls.firstZone(owner, &zone);
  if (err == calls.noZone) err = calls.zonesEnd;
  while (err == SF_OK) {
    if (out.zoneCount < capacity) zones[out.zoneCount] = zone;
    ++out.zoneCount;
    err = calls.nextZone(zone, &zone);
  }
  if (err != calls.zonesEnd) return err;
  *read = out;
  return TK_OK;
}

}  // namespace

extern "C" {

TK_API TKErr tkPresetRead(SFPresetHandle preset, TKOwnerRead *read, SFLayerHandle *zones,
                          uint32_t capacity) {
  static const OwnerCalls<SFPresetHandle, SFLayerHandle> calls{
      sfPresetGetName, sfLayerGetFirst, sfLayerGetNext, SF_ERR_LAYER_NOT_FOUND, SF_ERR_LAYER_END};
  const TKErr err = readOwner(preset, read, zones, capacity, calls);
  if (err != TK_OK) return err;
  uint16_t bankNumber = 0;
  uint16_t presetNumber = 0;
  SFErr q = sfPresetGetBankID(preset, &bankNumber);
  if (q == SF_OK) q = sfPresetGetPresetID(preset, &presetNumber);
  if (q != SF_OK) {
    std::memset(read, 0, sizeof *read);
    return q;
  }
  read->bankNumber = bankNumber;
  read->presetNumber = presetNumber;
  return TK_OK;
}

TK_API TKErr tkInstrRead(SFInstrHandle instr, TKOwnerRead *read, SFSplitHandle *zones,
                         uint32_t capacity) {
  static const OwnerCalls<SFInstrHandle, SFSplitHandle> calls{
      sfInstrGetName, sfSplitGetFirst, sfSplitGetNext, SF_ERR_SPLIT_NOT_FOUND, SF_ERR_SPLIT_END};
  return readOwner(instr, read, zones, capacity, calls);
}

}  // extern "C"
