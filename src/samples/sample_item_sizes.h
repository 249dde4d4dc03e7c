// Where each sample header item lies in the shdr record and how many bytes it has. Items are
// numbered 1 to 10 as the header item operations number them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/records.h"

namespace tarvo {

struct SampleItemField {
  std::uint32_t offset;  // inside ShdrRecord
  std::uint32_t size;    // bytes
};

inline constexpr std::uint32_t kSampleItemFirst = 1;
inline constexpr std::uint32_t kSampleItemLast = 10;
inline constexpr std::uint32_t kSampleItemName = 1;

// The field of an item; {0, 0} for a number outside 1..10.
[[nodiscard]] inline SampleItemField sampleItemField(std::uint32_t item) {
  static constexpr SampleItemField kFields[] = {
      {0, 0},
      {offsetof(ShdrRecord, name), 20},
      {offsetof(ShdrRecord, start), 4},
      {offsetof(ShdrRecord, end), 4},
      {offsetof(ShdrRecord, loopStart), 4},
      {offsetof(ShdrRecord, loopEnd), 4},
      {offsetof(ShdrRecord, sampleRate), 4},
      {offsetof(ShdrRecord, originalPitch), 1},
      {offsetof(ShdrRecord, pitchCorrection), 1},
      {offsetof(ShdrRecord, sampleLink), 2},
      {offsetof(ShdrRecord, sampleType), 2},
  };
  return item >= kSampleItemFirst && item <= kSampleItemLast ? kFields[item] : kFields[0];
}

}  // namespace tarvo
