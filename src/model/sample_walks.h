// The sample walks of instruments and presets: each distinct sample that an instrument's splits
// play, or that a preset's layers reach through their instruments, once, in zone order.
//
// Their positions are process-wide, one of each for the whole engine: the instrument walk's
// cursor is the split it returned last; the preset walk's is the layer whose instrument it is in,
// and that instrument. The preset walk drives the instrument walk, so starting an instrument walk
// disturbs a preset walk in progress. A walk ends when its Next returns a code other than 0,
// which clears its position; a Next with no walk in progress returns the end code. The positions
// are references into the bank: a walk must not be continued after its preset or instrument was
// edited or freed.
#pragma once

#include "model/records.h"

namespace tarvo {

// 0 with the first sample; 450 without splits, 451 with only a global split, 600 when the split
// after the global one is global too.
[[nodiscard]] SFErr instrSampleWalkFirst(SFInstr *instr, SFSmpl **outSample);
// 0 with the next sample not played by an earlier split; 451 at the end, 600 at a second global
// split.
[[nodiscard]] SFErr instrSampleWalkNext(SFInstr *instr, SFSmpl **outSample);

// 0 with the first sample; 300 without layers, 301 with only a global layer, 400 when the layer
// after the global one is global too, or the code of the first instrument's walk.
[[nodiscard]] SFErr presetSampleWalkFirst(SFPreset *preset, SFSmpl **outSample);
// 0 with the next sample that no earlier layer reaches; 301 at the end, 400 at a second global
// layer, or the failing code of a later layer's instrument walk (450 for an instrument without
// splits), which ends the walk even when later layers have samples.
[[nodiscard]] SFErr presetSampleWalkNext(SFPreset *preset, SFSmpl **outSample);

}  // namespace tarvo
