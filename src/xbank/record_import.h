// Importing instruments and presets from one bank into another, with everything they use.
#pragma once

#include <cstdint>

#include "model/display_name.h"
#include "model/records.h"

namespace tarvo {

// sfImportInstr (pairMode false) and sfSPImportInstr (true). Codes as the exported operations.
[[nodiscard]] SFErr instrImportChecked(SFBank *srcBank, const SFInstr *src, SFBank *dst,
                                       const char name[kNameSize], bool pairMode,
                                       SFInstr **outInstr);

// sfImportPreset (pairMode false) and sfSPImportPreset (true).
[[nodiscard]] SFErr presetImportChecked(SFBank *srcBank, const SFPreset *src, SFBank *dst,
                                        std::uint16_t bankNum, std::uint16_t presetNum,
                                        const char name[kNameSize], bool pairMode,
                                        SFPreset **outPreset);

}  // namespace tarvo
