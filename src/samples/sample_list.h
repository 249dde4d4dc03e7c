// Finding a sample in its bank's list and the type changes that linking and unlinking make.
#pragma once

#include <cstdint>

#include "model/bank_holds.h"
#include "model/records.h"

namespace tarvo {

// True when `sample` is one of the bank's samples (ROM samples included).
[[nodiscard]] inline bool sampleInBank(const SFBank *bank, const SFSmpl *sample) {
  return bankHolds(bank, sample);
}

// Gives a sample a new channel type (mono, left or right). A ROM sample keeps its ROM bit: its
// positions are ROM positions, and losing the bit would make the writer and the exports read
// them as positions in the bank's own sample data.
inline void sampleSetChannel(SFSmpl *sample, std::uint16_t channel) {
  sample->shdr.sampleType =
      static_cast<std::uint16_t>((sample->shdr.sampleType & kSampleRom) | channel);
}

}  // namespace tarvo
