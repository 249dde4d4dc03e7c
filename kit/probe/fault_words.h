// The words of a fault note of TARVO32's loader (tarvoLoadFault): what it concerns and what is
// wrong, as the tool's check lines and error lines give them.
#pragma once

#include <string>

#include "tarvo/extensions.h"

namespace tarvo::kit {

struct FaultWords {
  std::string record;  // "file", "sample \"Far\"", "pbag chunk"; empty: nothing to say
  std::string text;
};

// Empty words for a note without a fault, and for a failed read, open or allocation (the
// code's own sentence says all that is known).
FaultWords faultWords(const TarvoLoadFault &fault);

// A stored name as text: up to `size` bytes, to the first zero. Its bytes are given as they
// stand; a host that prints them to a terminal makes control bytes visible (the tool does).
std::string storedName(const char *name, std::size_t size);

// Words of the notes of a loaded bank: a sample past the data counted in points, a compressed
// sample.
FaultWords samplePastData(const char *name, std::uint32_t point, std::uint32_t dataPoints);
FaultWords compressedSample(const char *name);

}  // namespace tarvo::kit
