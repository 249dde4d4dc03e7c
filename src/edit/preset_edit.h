// Preset editing used by the bank-number operations.
#pragma once

#include <cstdint>

#include "model/display_name.h"
#include "model/records.h"

namespace tarvo {

inline constexpr std::uint16_t kMaxPresetNum = 127;
inline constexpr std::uint16_t kMaxBankNum = 128;
// Accepted by preset creation and copy besides 0 to 128, never by renumbering.
inline constexpr std::uint16_t kExtraBankNum = 255;

// The tests a new preset must pass, in sfPresetNew's order: the numbers' ranges (254, 201),
// then, preset by preset in list order, the number pair (253) before the display name (252).
[[nodiscard]] SFErr presetNewCheck(const SFBank *bank, const char name[kNameSize],
                                   std::uint16_t bankNum, std::uint16_t presetNum);

// The preset copy: a new preset at the head of the bank's list with the given numbers and name
// and copies of the layers of `src` (a preset of the same bank). Codes and their order as for
// sfPresetCopy; nothing is changed when it fails.
[[nodiscard]] SFErr presetCopy(SFBank *bank, const SFPreset *src, std::uint16_t bankNum,
                               std::uint16_t presetNum, const char name[kNameSize],
                               SFPreset **outPreset);

}  // namespace tarvo
