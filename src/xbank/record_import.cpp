// sfImportInstr, sfImportPreset, sfSPImportInstr and sfSPImportPreset: an instrument with its
// splits and samples, or a preset with its layers, instruments and samples, copied from one bank
// into another. Within one import every source instrument and sample is copied once; maps from
// source to destination records share the copies among the zones that use them. A failed import
// takes back every record it made, and the sample data files of the samples it made.
#include "xbank/record_import.h"

#include <cstring>

#include "edit/instr_edit.h"
#include "edit/preset_edit.h"
#include "edit/zone_edit.h"
#include "model/bank.h"
#include "model/bank_holds.h"
#include "model/list_copy.h"
#include "model/list_holds.h"
#include "model/name_index.h"
#include "model/owner_list.h"
#include "model/sample_links.h"
#include "platform/memory.h"
#include "samples/sample_create.h"
#include "samples/sample_delete.h"
#include "samples/sample_duplicate.h"
#include "samples/sample_names.h"
#include "tarvo/xbank.h"
#include "xbank/rom_names.h"
#include "xbank/sample_import.h"

namespace tarvo {
namespace {

bool isRom(const SFSmpl *s) { return (s->shdr.sampleType & kSampleRom) != 0; }
bool isMono(const SFSmpl *s) { return (s->shdr.sampleType & kSampleMono) != 0; }

// Source records and the destination records they became, in the order they were copied.
template <class T>
struct MapEntry {
  const T *src;
  T *dst;
  bool created;  // made by this import (not a sample that was there before)
};

template <class T>
struct RecordMap {
  MapEntry<T> *entries = nullptr;
  std::uint32_t count = 0;
};

template <class T>
[[nodiscard]] bool mapAlloc(RecordMap<T> *map, std::uint32_t capacity) {
  map->entries = static_cast<MapEntry<T> *>(memAlloc(sizeof(MapEntry<T>) * capacity));
  map->count = 0;
  return map->entries != nullptr;
}

template <class T>
void mapFree(RecordMap<T> *map) {
  if (map->entries != nullptr) memFree(map->entries);
  map->entries = nullptr;
  map->count = 0;
}

// Room for every entry is taken when the map is made, so adding cannot fail.
template <class T>
void mapAdd(RecordMap<T> *map, const T *src, T *dst, bool created) {
  map->entries[map->count++] = MapEntry<T>{src, dst, created};
}

template <class T>
T *mapFind(const RecordMap<T> &map, const T *src) {
  for (std::uint32_t i = 0; i < map.count; ++i) {
    if (map.entries[i].src == src) return map.entries[i].dst;
  }
  return nullptr;
}

template <class Node>
std::uint32_t listLength(const Node *head) {
  std::uint32_t n = 0;
  for (; head != nullptr; head = head->next) ++n;
  return n;
}

// One exported import call.
struct ImportRun {
  SFBank *srcBank;
  SFBank *dst;
  bool pairMode;
  // During a preset import: the sample maps of the instruments imported so far, earliest first.
  RecordMap<SFSmpl> *instrSampleMaps = nullptr;
  std::uint32_t instrSampleMapCount = 0;
};

// Takes back the samples an import made that nothing uses any more: off the list (lastRomSmpl
// kept right), their data files removed from the disk and from tempFiles.
void discardCreatedSamples(SFBank *dst, const RecordMap<SFSmpl> &map) {
  for (std::uint32_t i = 0; i < map.count; ++i) {
    SFSmpl *s = map.entries[i].dst;
    if (!map.entries[i].created || s->useCount != 0 || !listHolds(dst->smpls, s)) continue;
    if (s->dataFile != nullptr) bankTempFileDiscard(dst, s->dataFile);
    (void)sampleDelete(dst, s);
  }
}

void zoneDiscard(SFZone *zone) {
  zoneFreeContents(zone);
  memFree(zone);
}

// What the sample step of a split import gave.
struct SampleStep {
  SFSmpl *sample = nullptr;     // the sample the new split plays
  bool created = false;         // made by this step
  bool partnerCreated = false;  // a pair import also made sample->linked
};

[[nodiscard]] SFErr splitSample(ImportRun &run, SFSmpl *src, SampleStep *step) {
  SFBank *dst = run.dst;
  if (dst->checkDupSmpl != 0) {
    SFSmpl *dup = nullptr;
    const SFErr found = sampleFindDuplicate(run.srcBank, src, dst, &dup);
    if (found == SF_ERR_SMPL_DUPLICATE) {
      step->sample = dup;
      return SF_OK;
    }
    // The duplicate test could not read a changed source: the import is refused.
    if (found == SF_ERR_OPEN) return SF_ERR_OPEN;
  }
  if (!run.pairMode || isMono(src)) {
    // A RAM copy keeps its source's name with a free copy number, found before the copy joins
    // the bank so that it does not meet itself. Past 999 the number stays where the search
    // stopped. A ROM sample keeps its name.
    std::uint32_t copyNum = 0;
    if (!isRom(src)) (void)sampleUniqueCopyNum(dst, src->shdr.name, &copyNum);
    bool created = false;
    SFSmpl *copy = nullptr;
    if (const SFErr err =
            sampleCreate(run.srcBank, src, dst, src->shdr.name, &copy, &created, copyNum);
        err != SF_OK) {
      return err;
    }
    step->sample = copy;
    step->created = created;
    return SF_OK;
  }
  SFSmpl *left = nullptr;
  PairCreated made;
  if (const SFErr err = samplePairImport(run.srcBank, src, dst, src->shdr.name, &left, &made);
      err != SF_OK) {
    return err;
  }
  const bool srcIsLeft = (src->shdr.sampleType & kSampleLeft) != 0;
  step->sample = srcIsLeft ? left : left->linked;
  step->created = srcIsLeft ? made.left : made.right;
  step->partnerCreated = srcIsLeft ? made.right : made.left;
  return SF_OK;
}

// The sample the split of an earlier instrument of this preset import, or an earlier split of
// this instrument, already brought in for `src`.
SFSmpl *mappedSample(const ImportRun &run, const RecordMap<SFSmpl> &own, const SFSmpl *src) {
  for (std::uint32_t i = 0; i < run.instrSampleMapCount; ++i) {
    if (SFSmpl *s = mapFind(run.instrSampleMaps[i], src); s != nullptr) return s;
  }
  return mapFind(own, src);
}

// The counterpart's stored name of a stereo half: the character before the last (of the name up
// to its first zero byte) swapped between L and R. False when it is neither.
bool counterpartName(const char name[kNameSize], char out[kNameSize]) {
  std::memcpy(out, name, kNameSize);
  const int len = nameLength(name);
  if (len < 2) return false;
  char &c = out[len - 2];
  if (c == 'L') {
    c = 'R';
  } else if (c == 'R') {
    c = 'L';
  } else {
    return false;
  }
  return true;
}

bool createdHere(const RecordMap<SFSmpl> &map, const SFSmpl *s) {
  for (std::uint32_t i = 0; i < map.count; ++i) {
    if (map.entries[i].dst == s) return map.entries[i].created;
  }
  return false;
}

// After a plain import the stereo halves that both came along are linked again, found by their
// names among the samples of the new instrument's splits. Only samples this instrument import
// made take part: samples the destination held before keep their type and link, so that no
// partner is left pointing at a sample that no longer points back. A made half whose partner
// did not come along becomes mono.
void relinkStereo(SFInstr *instr, const RecordMap<SFSmpl> &map) {
  for (SFZone *z = instr->splits; z != nullptr; z = z->next) {
    auto *s = static_cast<SFSmpl *>(z->target);
    if (s != nullptr && createdHere(map, s)) s->linked = nullptr;
  }
  for (SFZone *z = instr->splits; z != nullptr; z = z->next) {
    auto *s = static_cast<SFSmpl *>(z->target);
    if (s == nullptr || !createdHere(map, s) || isMono(s) || s->linked != nullptr) continue;
    char wanted[kNameSize];
    if (!counterpartName(s->shdr.name, wanted)) continue;
    for (SFZone *w = instr->splits; w != nullptr; w = w->next) {
      auto *p = static_cast<SFSmpl *>(w->target);
      if (p == nullptr || p == s || !createdHere(map, p) || isMono(p) || p->linked != nullptr) {
        continue;
      }
      if (namesEqual(p->shdr.name, wanted)) {
        s->linked = p;
        p->linked = s;
        break;
      }
    }
  }
  for (SFZone *z = instr->splits; z != nullptr; z = z->next) {
    auto *s = static_cast<SFSmpl *>(z->target);
    if (s != nullptr && createdHere(map, s) && s->linked == nullptr) {
      s->shdr.sampleType = isRom(s) ? (kSampleRom | kSampleMono) : kSampleMono;
    }
  }
}

// Frees an unlinked instrument made by this import, then the samples its import made that are
// no longer used.
void instrUndo(SFBank *dst, SFInstr *instr, RecordMap<SFSmpl> *map) {
  instrFree(instr);
  discardCreatedSamples(dst, *map);
  mapFree(map);
}

// What the target step of a zone import gave.
template <class Target>
struct TargetStep {
  Target *target = nullptr;
  bool created = false;
  bool partnerCreated = false;  // a pair import also made target->linked (samples only)
};

// The zone import of a preset's layers and of an instrument's splits differ only in how a
// zone's target comes into the destination and what the map records of it.
struct SplitImport {
  using Traits = SplitTraits;
  using Target = SFSmpl;
  static Target *mapped(const ImportRun &run, const RecordMap<SFSmpl> &own, const Target *src) {
    return mappedSample(run, own, src);
  }
  [[nodiscard]] static SFErr importTarget(ImportRun &run, Target *src, TargetStep<Target> *step) {
    SampleStep s;
    const SFErr err = splitSample(run, src, &s);
    *step = TargetStep<Target>{s.sample, s.created, s.partnerCreated};
    return err;
  }
  static void record(const ImportRun &run, RecordMap<SFSmpl> *map, const Target *src,
                     const TargetStep<Target> &step) {
    mapAdd(map, src, step.target, step.created);
    // A pair import brought the partner too: a later split on it plays the new partner.
    if (run.pairMode && !isMono(step.target) && src->linked != nullptr &&
        step.target->linked != nullptr) {
      mapAdd(map, static_cast<const SFSmpl *>(src->linked), step.target->linked,
             step.partnerCreated);
    }
  }
};

// `numbered`: the instrument keeps `name` with a free copy number (instrFreeCopyNum), as the
// instruments a preset import brings do; otherwise the caller has checked the name.
[[nodiscard]] SFErr instrImport(ImportRun &run, const SFInstr *src, const char name[kNameSize],
                                bool numbered, SFInstr **outInstr);

// The copy number under which an instrument named `name`, not yet in the bank, shows a name no
// instrument of the bank shows: 0 when `name` itself is free, else the first free one from 1 up,
// or 1000 past 999, where no display name can be formed any more. The search starts from the
// copy-number hint of the bank's instrument name table and notes where it ends.
std::uint32_t instrFreeCopyNum(SFBank *bank, const char name[kNameSize]) {
  if (!shownNameInUse<InstrNameKey>(bank, name)) return 0;
  std::uint32_t copyNum = copyHintFind<InstrNameKey>(bank, name);
  if (copyNum == 0) copyNum = 1;
  for (;; ++copyNum) {
    char shown[kNameSize];
    if (!formDisplayName(name, copyNum, shown) || !shownNameInUse<InstrNameKey>(bank, shown)) break;
  }
  copyHintNote<InstrNameKey>(bank, name, copyNum);
  return copyNum;
}

struct LayerImport {
  using Traits = LayerTraits;
  using Target = SFInstr;
  static Target *mapped(const ImportRun &, const RecordMap<SFInstr> &own, const Target *src) {
    return mapFind(own, src);
  }
  [[nodiscard]] static SFErr importTarget(ImportRun &run, Target *src, TargetStep<Target> *step) {
    SFInstr *copy = nullptr;
    if (const SFErr err = instrImport(run, src, src->inst.name, true, &copy); err != SF_OK) {
      return err;
    }
    *step = TargetStep<Target>{copy, true, false};
    return SF_OK;
  }
  static void record(const ImportRun &, RecordMap<SFInstr> *map, const Target *src,
                     const TargetStep<Target> &step) {
    mapAdd(map, src, step.target, true);
  }
};

// Copies the zones of a source owner, in order, to the tail of `dst`: each zone's lists and
// ranges, and its target, either the copy an earlier zone of this import made or a new one.
// On failure the zones made so far stay on `dst` (with the targets they hold counted), so the
// caller's undo frees them with the owner.
template <class Import>
[[nodiscard]] SFErr zonesImport(ImportRun &run, const SFZone *src,
                                typename Import::Traits::Owner *dst,
                                RecordMap<typename Import::Target> *map) {
  using Target = typename Import::Target;
  for (const SFZone *z = src; z != nullptr; z = z->next) {
    Target *srcTarget = Import::Traits::target(z);
    Target *mapped = srcTarget != nullptr ? Import::mapped(run, *map, srcTarget) : nullptr;
    SFZone *zone = nullptr;
    if (const SFErr err = zoneCopyLists(z, &zone); err != SF_OK) return err;
    if (mapped != nullptr) {
      zone->target = mapped;
      ++Import::Traits::useCount(mapped);
    } else if (srcTarget != nullptr) {
      TargetStep<Target> step;
      SFErr err = Import::importTarget(run, srcTarget, &step);
      // A target step that succeeds names its target; anything else is a failure of the step.
      if (err == SF_OK && step.target == nullptr) err = SF_ERR_FAILED;
      if (err != SF_OK) {
        zoneDiscard(zone);
        return err;
      }
      zone->target = step.target;
      ++Import::Traits::useCount(step.target);
      Import::record(run, map, srcTarget, step);
    }
    zoneLinkTail<typename Import::Traits>(dst, zone);
  }
  return SF_OK;
}

[[nodiscard]] SFErr instrImport(ImportRun &run, const SFInstr *src, const char name[kNameSize],
                                bool numbered, SFInstr **outInstr) {
  if (!bankHolds(run.srcBank, src)) return SF_ERR_INSTR_NOT_FOUND;
  SFInstr *instr = newRecord<SFInstr>();
  if (instr == nullptr) return SF_ERR_NOMEM;
  RecordMap<SFSmpl> map;
  // Each split adds at most two entries: its sample and, for a pair, the partner.
  if (!mapAlloc(&map, 2 * listLength(src->splits) + 1)) {
    memFree(instr);
    return SF_ERR_NOMEM;
  }
  if (const SFErr err = zonesImport<SplitImport>(run, src->splits, instr, &map); err != SF_OK) {
    instrUndo(run.dst, instr, &map);
    return err;
  }
  if (!run.pairMode) relinkStereo(instr, map);
  if (!ownerIndexReserve<SplitTraits>(run.dst)) {
    instrUndo(run.dst, instr, &map);
    return SF_ERR_NOMEM;
  }
  std::memcpy(instr->inst.name, name, kNameSize);
  if (numbered) instr->copyNum = instrFreeCopyNum(run.dst, name);
  ownerLinkHead<SplitTraits>(run.dst, instr);
  if (run.instrSampleMaps != nullptr) {
    run.instrSampleMaps[run.instrSampleMapCount++] = map;
  } else {
    mapFree(&map);
  }
  *outInstr = instr;
  return SF_OK;
}

void presetUndo(ImportRun &run, SFPreset *preset, const RecordMap<SFInstr> &instrMap) {
  presetFree(preset);
  for (std::uint32_t i = 0; i < instrMap.count; ++i) {
    SFInstr *instr = instrMap.entries[i].dst;
    if (instr->useCount != 0) continue;
    (void)ownerUnlink<SplitTraits>(run.dst, instr);
    instrFree(instr);
  }
  // Every instrument of the import is gone: the samples they made are unused now.
  for (std::uint32_t i = 0; i < run.instrSampleMapCount; ++i) {
    discardCreatedSamples(run.dst, run.instrSampleMaps[i]);
  }
}

[[nodiscard]] SFErr presetImport(ImportRun &run, const SFPreset *src, std::uint16_t bankNum,
                                 std::uint16_t presetNum, const char name[kNameSize],
                                 SFPreset **outPreset) {
  if (!bankHolds(run.srcBank, src)) return SF_ERR_PRESET_NOT_FOUND;
  // One map slot per layer at most: a layer brings in at most one instrument.
  const std::uint32_t slots = listLength(src->layers) + 1;
  SFPreset *preset = newRecord<SFPreset>();
  RecordMap<SFInstr> instrMap;
  run.instrSampleMaps =
      static_cast<RecordMap<SFSmpl> *>(memAlloc(sizeof(RecordMap<SFSmpl>) * slots));
  run.instrSampleMapCount = 0;
  SFErr err = SF_OK;
  if (preset == nullptr || run.instrSampleMaps == nullptr || !mapAlloc(&instrMap, slots)) {
    err = SF_ERR_NOMEM;
    if (preset != nullptr) memFree(preset);
  } else if (err = zonesImport<LayerImport>(run, src->layers, preset, &instrMap); err != SF_OK) {
    presetUndo(run, preset, instrMap);
  } else if (!ownerIndexReserve<LayerTraits>(run.dst)) {
    err = SF_ERR_NOMEM;
    presetUndo(run, preset, instrMap);
  } else {
    std::memcpy(preset->phdr.name, name, kNameSize);
    preset->phdr.preset = presetNum;
    preset->phdr.bank = bankNum;
    ownerLinkHead<LayerTraits>(run.dst, preset);
    *outPreset = preset;
  }
  mapFree(&instrMap);
  if (run.instrSampleMaps != nullptr) {
    for (std::uint32_t i = 0; i < run.instrSampleMapCount; ++i) mapFree(&run.instrSampleMaps[i]);
    memFree(run.instrSampleMaps);
  }
  run.instrSampleMaps = nullptr;
  run.instrSampleMapCount = 0;
  return err;
}

// ROM samples may only come along between banks that name the same ROM.
[[nodiscard]] SFErr romAdmitInstr(const SFInstr *instr) {
  for (const SFZone *z = instr->splits; z != nullptr; z = z->next) {
    const auto *s = static_cast<const SFSmpl *>(z->target);
    if (s != nullptr && isRom(s)) return SF_ERR_ROM_MISMATCH;
  }
  return SF_OK;
}

[[nodiscard]] SFErr romAdmitPreset(const SFPreset *preset) {
  for (const SFZone *l = preset->layers; l != nullptr; l = l->next) {
    const auto *instr = static_cast<const SFInstr *>(l->target);
    if (instr != nullptr) {
      if (const SFErr err = romAdmitInstr(instr); err != SF_OK) return err;
    }
  }
  return SF_OK;
}

// Sets the destination's pairMode for the length of one import and clears it again.
class PairModeScope {
 public:
  PairModeScope(SFBank *bank, bool on) : bank_(bank) { bank_->pairMode = on ? 1 : 0; }
  ~PairModeScope() { bank_->pairMode = 0; }
  PairModeScope(const PairModeScope &) = delete;
  PairModeScope &operator=(const PairModeScope &) = delete;

 private:
  SFBank *bank_;
};

}  // namespace

SFErr instrImportChecked(SFBank *srcBank, const SFInstr *src, SFBank *dst,
                         const char name[kNameSize], bool pairMode, SFInstr **outInstr) {
  if (name == nullptr) return SF_ERR_FAILED;
  if (const SFErr err = instrNameFree(dst, name); err != SF_OK) return err;
  if (!romNamesMatch(srcBank, dst)) {
    if (const SFErr err = romAdmitInstr(src); err != SF_OK) return err;
  }
  PairModeScope scope(dst, pairMode);
  ImportRun run{srcBank, dst, pairMode};
  const BankIndexesPresent tables = bankIndexesPresent(dst);
  const SFErr err = instrImport(run, src, name, false, outInstr);
  // The name tables its copies made go too: the heap is as it was.
  if (err != SF_OK) bankIndexesDropMade(dst, tables);
  return err;
}

SFErr presetImportChecked(SFBank *srcBank, const SFPreset *src, SFBank *dst, std::uint16_t bankNum,
                          std::uint16_t presetNum, const char name[kNameSize], bool pairMode,
                          SFPreset **outPreset) {
  if (name == nullptr) return SF_ERR_FAILED;
  if (const SFErr err = presetNewCheck(dst, name, bankNum, presetNum); err != SF_OK) return err;
  if (!romNamesMatch(srcBank, dst)) {
    if (const SFErr err = romAdmitPreset(src); err != SF_OK) return err;
  }
  PairModeScope scope(dst, pairMode);
  ImportRun run{srcBank, dst, pairMode};
  const BankIndexesPresent tables = bankIndexesPresent(dst);
  const SFErr err = presetImport(run, src, bankNum, presetNum, name, outPreset);
  if (err != SF_OK) bankIndexesDropMade(dst, tables);
  return err;
}

}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfImportInstr(SFBankHandle srcBank, SFInstrHandle src, SFBankHandle dstBank,
                               const char name[20], SFInstrHandle *outInstr) {
  *outInstr = nullptr;
  return instrImportChecked(srcBank, src, dstBank, name, false, outInstr);
}

extern "C" SFErr sfSPImportInstr(SFBankHandle srcBank, SFInstrHandle src, SFBankHandle dstBank,
                                 const char name[20], SFInstrHandle *outInstr) {
  *outInstr = nullptr;
  return instrImportChecked(srcBank, src, dstBank, name, true, outInstr);
}

extern "C" SFErr sfImportPreset(SFBankHandle srcBank, SFPresetHandle src, SFBankHandle dstBank,
                                uint16_t bankNum, uint16_t presetNum, const char name[20],
                                SFPresetHandle *outPreset) {
  *outPreset = nullptr;
  return presetImportChecked(srcBank, src, dstBank, bankNum, presetNum, name, false, outPreset);
}

extern "C" SFErr sfSPImportPreset(SFBankHandle srcBank, SFPresetHandle src, SFBankHandle dstBank,
                                  uint16_t bankNum, uint16_t presetNum, const char name[20],
                                  SFPresetHandle *outPreset) {
  *outPreset = nullptr;
  return presetImportChecked(srcBank, src, dstBank, bankNum, presetNum, name, true, outPreset);
}
