// The bits of a SoundFont 2 modulator source operator, and the curve words both forms share.
#pragma once

#include <cstdint>

namespace tarvo::kit {

inline constexpr std::uint16_t kModIndexMask = 0x7F;
inline constexpr std::uint16_t kModControllerFlag = 0x80;  // a MIDI controller (CC)
inline constexpr std::uint16_t kModNegative = 0x100;       // runs from its maximum down
inline constexpr std::uint16_t kModBipolar = 0x200;
inline constexpr unsigned kModTypeShift = 10;            // the curve type above
inline constexpr std::uint16_t kModLinkedDest = 0x8000;  // a destination that is a modulator
inline constexpr const char *kModCurves[] = {"linear", "concave", "convex", "switch"};

}  // namespace tarvo::kit
