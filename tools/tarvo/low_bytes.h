// Whether a 24-bit sample's low bytes hold anything: a 2.04 file stores a low byte for every
// point, so 16-bit data saved as 2.04 reads as 24-bit with low bytes that are all zero.
#pragma once

#include <vector>

#include "bank.h"

namespace tarvo::cli {

// Sets lowBytesZero of each 24-bit RAM sample of `rows` whose low bytes are all zero; reads
// the points of those samples through the engine (16-bit and ROM samples are not read).
void markZeroLowBytes(const Bank &bank, std::vector<SampleRow> &rows);
void markZeroLowBytes(const Bank &bank, SampleRow &row);

// "24-bit", "24-bit (low bytes 0)" or "16-bit": the depth as ls and show print it.
std::string depthText(const SampleRow &s);

}  // namespace tarvo::cli
