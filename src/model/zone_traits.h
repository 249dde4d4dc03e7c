// Layers and splits are twins: the same zone record, differing only in the record that owns
// the zone, the record it plays, and the family of result codes. Zone logic is written once
// over these traits.
#pragma once

#include "model/mod_match.h"
#include "model/records.h"

namespace tarvo {

// Supplies the compile-time differences that let one template serve both zone levels, with no
// object or virtual call involved. Templates such as zoneGet take the owner's list head, the
// target type and the result codes from here, and the merged views take the matching rule.
// Accessors that return references let shared code change the lists and counters in place.
struct LayerTraits {
  using Owner = SFPreset;
  using Target = SFInstr;
  // A reference to the head pointer itself, so shared code can replace the first owner without a
  // special case per level.
  static Owner *&owners(SFBank *bank) { return bank->presets; }
  static char *name(Owner *owner) { return owner->phdr.name; }
  static const char *name(const Owner *owner) { return owner->phdr.name; }
  static std::uint32_t copyNum(const Owner *owner) { return owner->copyNum; }
  static std::uint16_t bagIndex(const Owner *owner) { return owner->phdr.bagIndex; }
  static void setBagIndex(Owner *owner, std::uint16_t bag) { owner->phdr.bagIndex = bag; }
  static SFZone *&zones(Owner *owner) { return owner->layers; }
  // Must be kept in step with zones() when the last layer changes, since the two are separate
  // fields of the preset.
  static SFZone *&zoneTail(Owner *owner) { return owner->zoneTail; }
  // The zone stores its target untyped, so the cast is right only for a preset's zones. Both
  // levels use SFZone, so the compiler does not catch the wrong traits.
  static Target *target(const SFZone *zone) { return static_cast<Target *>(zone->target); }
  static std::uint32_t &useCount(Target *t) { return t->useCount; }
  // kNotFound answers a lookup or first-call that finds nothing; kEnd answers a next-call after
  // the last layer.
  static constexpr SFErr kNotFound = SF_ERR_LAYER_NOT_FOUND;
  static constexpr SFErr kEnd = SF_ERR_LAYER_END;
  static constexpr SFErr kGlobalExists = SF_ERR_LAYER_GLOBAL_EXISTS;
  static constexpr SFErr kKind = SF_ERR_LAYER_KIND;
  static constexpr SFErr kInstEnd = SF_ERR_LAYER_INST_END;
  static constexpr SFErr kInstCurr = SF_ERR_LAYER_INST_CURR;
  static constexpr SFErr kInstNotFound = SF_ERR_LAYER_INST_NOT_FOUND;
  static constexpr SFErr kTargetNotFound = SF_ERR_INSTR_NOT_FOUND;
  static constexpr SFErr kNameUsed = SF_ERR_PRESET_NAME_USED;
  static constexpr std::uint16_t kTargetGen = kGenInstrument;
  // Preset level: modulators match by exact identity.
  static bool modMatches(const SFModRec &a, const SFModRec &b) { return modSameIdentity(a, b); }
};

// Must offer the same member names as LayerTraits, because the shared templates reach them by
// name; a member that such a template starts to use is needed in both.
struct SplitTraits {
  using Owner = SFInstr;
  using Target = SFSmpl;
  static Owner *&owners(SFBank *bank) { return bank->instrs; }
  static char *name(Owner *owner) { return owner->inst.name; }
  static const char *name(const Owner *owner) { return owner->inst.name; }
  static std::uint32_t copyNum(const Owner *owner) { return owner->copyNum; }
  static std::uint16_t bagIndex(const Owner *owner) { return owner->inst.bagIndex; }
  static void setBagIndex(Owner *owner, std::uint16_t bag) { owner->inst.bagIndex = bag; }
  static SFZone *&zones(Owner *owner) { return owner->splits; }
  static SFZone *&zoneTail(Owner *owner) { return owner->zoneTail; }
  // Null for a global split, which is how zoneGetTarget comes to return kTargetNotFound.
  static Target *target(const SFZone *zone) { return static_cast<Target *>(zone->target); }
  static std::uint32_t &useCount(Target *t) { return t->useCount; }
  static constexpr SFErr kNotFound = SF_ERR_SPLIT_NOT_FOUND;
  static constexpr SFErr kEnd = SF_ERR_SPLIT_END;
  static constexpr SFErr kGlobalExists = SF_ERR_SPLIT_GLOBAL_EXISTS;
  static constexpr SFErr kKind = SF_ERR_SPLIT_KIND;
  static constexpr SFErr kInstEnd = SF_ERR_SPLIT_INST_END;
  static constexpr SFErr kInstCurr = SF_ERR_SPLIT_INST_CURR;
  static constexpr SFErr kInstNotFound = SF_ERR_SPLIT_INST_NOT_FOUND;
  static constexpr SFErr kTargetNotFound = SF_ERR_SMPL_NOT_FOUND;
  static constexpr SFErr kNameUsed = SF_ERR_INSTR_NAME_USED;
  // The generator operator that links a split to its sample, where a layer uses the one for its
  // instrument.
  static constexpr std::uint16_t kTargetGen = kGenSampleId;
  // Instrument level: sources without a controller match loosely.
  static bool modMatches(const SFModRec &a, const SFModRec &b) { return modInstrumentMatch(a, b); }
};

}  // namespace tarvo
