// The INFO items of a bank: their numbers across the interface, their slots in SFBank::info and
// their sub-chunk ids.
#pragma once

#include <cstdint>

#include "model/records.h"

namespace tarvo {

// Slots of SFBank::info, in record order.
enum InfoSlot : int {
  kInfoIROM = 0,
  kInfoISNG,
  kInfoINAM,
  kInfoIPRD,
  kInfoIENG,
  kInfoISFT,
  kInfoICRD,
  kInfoICMT,
  kInfoICOP,
};

// Item numbers of sfGetINFO, sfGetINFOSize and sfSetINFO.
inline constexpr std::uint32_t kItemIfil = 1;
inline constexpr std::uint32_t kItemIver = 3;
inline constexpr std::uint32_t kItemISFT = 8;
inline constexpr std::uint32_t kItemICMT = 10;
inline constexpr std::uint32_t kItemLast = 11;

// The slot of a text item number (2, 4..11); -1 for the version items and unknown numbers.
int infoSlotOfItem(std::uint32_t item);
// The sub-chunk id (fourcc) of a slot, and the slot of a sub-chunk id (-1 when not a text item).
std::uint32_t infoSlotId(int slot);
int infoSlotOfId(std::uint32_t id);

// Makes a heap copy of `length` bytes the slot's block, releasing the previous one. On
// allocation failure returns 11 and keeps the previous block.
[[nodiscard]] SFErr infoSetBlock(SFBank *bank, int slot, const void *bytes, std::uint32_t length);
// Sets item `item` as sfSetINFO does: a version item from 4 bytes (major then minor, 16-bit
// words), a text item from a zero-terminated string cut to its longest length. 200 for an
// unknown item; 11 when memory runs out (the old text is kept).
[[nodiscard]] SFErr infoSetItem(SFBank *bank, std::uint32_t item, const void *value);
// Releases the slot's block; the item is then absent.
void infoClear(SFBank *bank, int slot);

}  // namespace tarvo
