// Making the part of one preset out of a bank loaded from the file being split: everything
// the preset does not play is deleted and what stays gets the order, names, sample types and
// partners of the plan (part_plan.h). The sample data stays in the loaded file, from which the
// save copies it.
#pragma once

#include "part_plan.h"
#include "tarvo.h"

namespace tarvo::cli {

// Shapes `bank` into the part of `preset` (one of its presets) with the name field `name` and
// library, genre and morphology 0. False when the bank's stereo partners cannot be brought to
// the plan's (the bank is then half shaped: the caller releases it and imports instead).
// Throws EngineError when an engine call fails.
bool shapePart(SFBankHandle bank, SFPresetHandle preset, const PartPlan &plan,
               const NameField &name);

}  // namespace tarvo::cli
