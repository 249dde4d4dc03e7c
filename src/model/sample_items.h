// The sample header items: the numbering shared by sfSmplGetDataSize, sfSmplGetData and
// sfSmplSetData. Items 1 to 10 are the fields of the shdr record in file order, so each item is
// a run of bytes of ShdrRecord at the offset given here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/records.h"

namespace tarvo {

enum SampleItem : std::uint32_t {
  kItemName = 1,  // read as the display name
  kItemStart = 2,
  kItemEnd = 3,
  kItemLoopStart = 4,
  kItemLoopEnd = 5,
  kItemSampleRate = 6,
  kItemOriginalPitch = 7,
  kItemPitchCorrection = 8,
  kItemSampleLink = 9,
  kItemSampleType = 10,
};
inline constexpr std::uint32_t kFirstSampleItem = kItemName;
inline constexpr std::uint32_t kLastSampleItem = kItemSampleType;

struct SampleItemField {
  std::uint32_t offset;  // inside ShdrRecord
  std::uint32_t size;    // bytes
};

// Where an item lies in the shdr record; {0, 0} for a number that names no item.
constexpr SampleItemField sampleItemField(std::uint32_t item) {
  switch (item) {
    case kItemName:
      return {offsetof(ShdrRecord, name), 20};
    case kItemStart:
      return {offsetof(ShdrRecord, start), 4};
    case kItemEnd:
      return {offsetof(ShdrRecord, end), 4};
    case kItemLoopStart:
      return {offsetof(ShdrRecord, loopStart), 4};
    case kItemLoopEnd:
      return {offsetof(ShdrRecord, loopEnd), 4};
    case kItemSampleRate:
      return {offsetof(ShdrRecord, sampleRate), 4};
    case kItemOriginalPitch:
      return {offsetof(ShdrRecord, originalPitch), 1};
    case kItemPitchCorrection:
      return {offsetof(ShdrRecord, pitchCorrection), 1};
    case kItemSampleLink:
      return {offsetof(ShdrRecord, sampleLink), 2};
    case kItemSampleType:
      return {offsetof(ShdrRecord, sampleType), 2};
    default:
      return {0, 0};
  }
}

// The item's size in bytes; 0 for a number that names no item.
constexpr std::uint32_t sampleItemSize(std::uint32_t item) { return sampleItemField(item).size; }

// The items tile the record: each starts where the one before it ends.
static_assert(sampleItemField(kItemSampleType).offset + sampleItemSize(kItemSampleType) ==
              sizeof(ShdrRecord));
static_assert(sampleItemField(kItemPitchCorrection).offset == 41);

}  // namespace tarvo
