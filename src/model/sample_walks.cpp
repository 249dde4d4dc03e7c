// The instrument and preset sample walks and their process-wide positions.
#include "model/sample_walks.h"

#include "model/zone_traits.h"
#include "tarvo/queries.h"

namespace tarvo {

namespace {

// The split whose sample the instrument walk returned last; null when no walk is in progress.
SFZone *g_instrCursor = nullptr;
// The layer whose instrument the preset walk is in, and that instrument; null when no walk is in
// progress.
SFZone *g_presetLayer = nullptr;
SFInstr *g_presetInstr = nullptr;

void presetWalkClear() {
  g_presetLayer = nullptr;
  g_presetInstr = nullptr;
}

// True when a split of the instrument before `stop` plays `sample`. The scan also ends at the
// end of the list, so a cursor that is not one of this instrument's splits cannot run it off.
bool playedBefore(const SFInstr *instr, const SFZone *stop, const SFSmpl *sample) {
  for (const SFZone *split = instr->splits; split != nullptr && split != stop;
       split = split->next) {
    if (split->target == sample) return true;
  }
  return false;
}

// True when the instrument's sample walk, run from its start, would yield `sample` (not null):
// when a split in the stretch the walk covers plays it. The walk skips a global split and stops
// at the end of the list or at a split without a sample that follows a skipped global one (or
// that comes right after a first global split). Reads the splits only; no walk cursor moves.
bool walkYields(const SFInstr *instr, const SFSmpl *sample) {
  const SFZone *split = instr->splits;
  for (;;) {
    if (split == nullptr) return false;
    if (split->target == nullptr) {
      split = split->next;
      if (split == nullptr || split->target == nullptr) return false;
    }
    if (split->target == sample) return true;
    split = split->next;
  }
}

// True when a layer before the walk layer reaches `sample` through its instrument.
bool reachedByEarlierLayer(const SFPreset *preset, const SFSmpl *sample) {
  for (const SFZone *layer = preset->layers; layer != nullptr && layer != g_presetLayer;
       layer = layer->next) {
    const SFInstr *instr = LayerTraits::target(layer);
    if (instr != nullptr && walkYields(instr, sample)) return true;
  }
  return false;
}

}  // namespace

SFErr instrSampleWalkFirst(SFInstr *instr, SFSmpl **outSample) {
  g_instrCursor = nullptr;
  *outSample = nullptr;
  SFZone *split = instr->splits;
  if (split == nullptr) return SF_ERR_SPLIT_NOT_FOUND;
  if (split->target == nullptr) {  // the global split plays nothing: start after it
    g_instrCursor = split;
    split = split->next;
    if (split == nullptr) return SF_ERR_SPLIT_END;
  }
  SFSmpl *sample = SplitTraits::target(split);
  if (sample == nullptr) return SF_ERR_SMPL_NOT_FOUND;
  g_instrCursor = split;
  *outSample = sample;
  return SF_OK;
}

SFErr instrSampleWalkNext(SFInstr *instr, SFSmpl **outSample) {
  *outSample = nullptr;
  for (;;) {
    // No walk in progress (none started, or the last one ended): nothing follows.
    SFZone *split = g_instrCursor != nullptr ? g_instrCursor->next : nullptr;
    if (split == nullptr) {
      g_instrCursor = nullptr;
      return SF_ERR_SPLIT_END;
    }
    if (split->target == nullptr) {
      g_instrCursor = split;
      split = split->next;
      if (split == nullptr) {
        g_instrCursor = nullptr;
        return SF_ERR_SPLIT_END;
      }
    }
    SFSmpl *sample = SplitTraits::target(split);
    if (sample == nullptr) {
      g_instrCursor = nullptr;
      return SF_ERR_SMPL_NOT_FOUND;
    }
    g_instrCursor = split;
    if (!playedBefore(instr, split, sample)) {
      *outSample = sample;
      return SF_OK;
    }
  }
}

SFErr presetSampleWalkFirst(SFPreset *preset, SFSmpl **outSample) {
  presetWalkClear();
  *outSample = nullptr;
  SFZone *layer = preset->layers;
  if (layer == nullptr) return SF_ERR_LAYER_NOT_FOUND;
  if (layer->target == nullptr) {  // the global layer reaches nothing: start after it
    layer = layer->next;
    if (layer == nullptr) return SF_ERR_LAYER_END;
  }
  SFInstr *instr = LayerTraits::target(layer);
  if (instr == nullptr) return SF_ERR_INSTR_NOT_FOUND;
  const SFErr err = instrSampleWalkFirst(instr, outSample);
  if (err != SF_OK) return err;
  g_presetLayer = layer;
  g_presetInstr = instr;
  return SF_OK;
}

SFErr presetSampleWalkNext(SFPreset *preset, SFSmpl **outSample) {
  *outSample = nullptr;
  // No walk in progress (none started, the last one ended, or its First failed).
  if (g_presetInstr == nullptr) {
    presetWalkClear();
    return SF_ERR_LAYER_END;
  }
  for (;;) {
    SFSmpl *sample = nullptr;
    if (instrSampleWalkNext(g_presetInstr, &sample) != SF_OK) {
      // The walk instrument is exhausted: go on with the next layer's instrument.
      SFZone *layer = g_presetLayer->next;
      if (layer != nullptr && layer->target == nullptr) layer = layer->next;
      if (layer == nullptr) {
        presetWalkClear();
        return SF_ERR_LAYER_END;
      }
      SFInstr *instr = LayerTraits::target(layer);
      if (instr == nullptr) {
        presetWalkClear();
        return SF_ERR_INSTR_NOT_FOUND;
      }
      const SFErr err = instrSampleWalkFirst(instr, &sample);
      if (err != SF_OK) {
        presetWalkClear();
        return err;
      }
      g_presetLayer = layer;
      g_presetInstr = instr;
    }
    // Looking through the earlier layers reads their splits only: the instrument walk cursor
    // stays at the split that holds this sample.
    if (!reachedByEarlierLayer(preset, sample)) {
      *outSample = sample;
      return SF_OK;
    }
  }
}

}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfInstrGetSmplFirst(SFBankHandle /*bank*/, SFInstrHandle instr,
                                     SFSmplHandle *outSample) {
  return instrSampleWalkFirst(instr, outSample);
}

extern "C" SFErr sfInstrGetSmplNext(SFBankHandle /*bank*/, SFInstrHandle instr,
                                    SFSmplHandle *outSample) {
  return instrSampleWalkNext(instr, outSample);
}

extern "C" SFErr sfPresetGetSmplFirst(SFBankHandle /*bank*/, SFPresetHandle preset,
                                      SFSmplHandle *outSample) {
  return presetSampleWalkFirst(preset, outSample);
}

extern "C" SFErr sfPresetGetSmplNext(SFBankHandle /*bank*/, SFPresetHandle preset,
                                     SFSmplHandle *outSample) {
  return presetSampleWalkNext(preset, outSample);
}
