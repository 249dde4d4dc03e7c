// SoundFont 2 modulators described in words: sources, destinations and transforms.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::cli {

// A modulator source word (index, CC flag, direction, polarity, curve type), e.g. 0x0502 gives
// "Note-On Velocity, concave, unipolar, negative"; 0 gives "none".
std::string describeModSource(std::uint16_t src);

// A destination: a generator's name, or "modulator N" when bit 15 links it to the amount of
// the N-th modulator of the same zone.
std::string describeModDest(std::uint16_t dest);

// A transform: "linear", "absolute value", or "transform N" for a value SoundFont 2 does not
// define.
std::string describeModTransform(std::uint16_t trans);

}  // namespace tarvo::cli
