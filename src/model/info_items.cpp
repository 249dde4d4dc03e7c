// The INFO item numbers, slots and sub-chunk ids, and setting an item's stored block.
#include "model/info_items.h"

#include <cstring>

#include "platform/byte_order.h"
#include "platform/memory.h"

namespace tarvo {
namespace {
// Stores a bank's INFO items: versions in plain fields, texts as one heap block per slot, owned by
// the bank. Lookups translate an item number or a chunk id into a slot. The order of this table
// has to match the kInfo slot constants, because its index is the slot. Both ways of setting a
// block allocate the new one before clearing the old, so when memory runs out the item keeps its
// value.
constexpr std::uint32_t kSlotIds[kInfoTextItems] = {
    fourcc("irom"), fourcc("isng"), fourcc("INAM"), fourcc("IPRD"), fourcc("IENG"),
    fourcc("ISFT"), fourcc("ICRD"), fourcc("ICMT"), fourcc("ICOP"),
};
// Longest block a text item is given, its terminating zero included.
constexpr std::size_t kLongestText = 256;
constexpr std::size_t kLongestComment = 32766;

void setVersion(SFVersion *field, const void *value) {
  // Going through bytes lets the value have any alignment; the words stay in host order, so {2, 1}
  // gives major 2, minor 1.
  const auto *bytes = static_cast<const unsigned char *>(value);
  memCopy(&field->major, bytes, 2);
  memCopy(&field->minor, bytes + 2, 2);
}

[[nodiscard]] SFErr setText(SFBank *bank, int slot, std::size_t longest, const char *text) {
  // Count no further than the longest block allows: the string need not end within it.
  const std::size_t kept = strnlen(text, longest - 1);
  // With a limit of 256, a 300-character text keeps 255 characters and gets a stored length of
  // 256.
  auto *block = static_cast<unsigned char *>(memAlloc(kept + 1));
  if (block == nullptr) return SF_ERR_NOMEM;
  memCopy(block, text, kept);
  block[kept] = 0;
  // The copy is complete before the old block is freed, so the text may even point into that
  // block.
  infoClear(bank, slot);
  bank->info[slot].text = block;
  bank->info[slot].length = static_cast<std::uint32_t>(kept + 1);
  return SF_OK;
}

}  // namespace

int infoSlotOfItem(std::uint32_t item) {
  switch (item) {
    case 2:
      return kInfoIROM;
    case 4:
      return kInfoISNG;
    case 5:
      return kInfoINAM;
    case 6:
      return kInfoIPRD;
    case 7:
      return kInfoIENG;
    case 8:
      return kInfoISFT;
    case 9:
      return kInfoICRD;
    case 10:
      return kInfoICMT;
    case 11:
      return kInfoICOP;
    default:
      return -1;
  }
}

std::uint32_t infoSlotId(int slot) { return kSlotIds[slot]; }

int infoSlotOfId(std::uint32_t id) {
  for (int slot = 0; slot < static_cast<int>(kInfoTextItems); ++slot) {
    if (kSlotIds[slot] == id) return slot;
  }
  return -1;
}

SFErr infoSetBlock(SFBank *bank, int slot, const void *bytes, std::uint32_t length) {
  unsigned char *block = nullptr;
  // Zero length stores a null block; otherwise the bytes are kept as given, with no zero added.
  if (length != 0) {
    block = static_cast<unsigned char *>(memAlloc(length));
    if (block == nullptr) return SF_ERR_NOMEM;
    memCopy(block, bytes, length);
  }
  infoClear(bank, slot);
  bank->info[slot].text = block;
  bank->info[slot].length = length;
  return SF_OK;
}

SFErr infoSetItem(SFBank *bank, std::uint32_t item, const void *value) {
  if (item == kItemIfil) {
    setVersion(&bank->ifil, value);
    return SF_OK;
  }
  if (item == kItemIver) {
    setVersion(&bank->iver, value);
    return SF_OK;
  }
  const int slot = infoSlotOfItem(item);
  if (slot < 0) return SF_ERR_INFO_ID;
  const std::size_t longest = item == kItemICMT ? kLongestComment : kLongestText;
  return setText(bank, slot, longest, static_cast<const char *>(value));
}

void infoClear(SFBank *bank, int slot) {
  if (bank->info[slot].text != nullptr) memFree(bank->info[slot].text);
  bank->info[slot].text = nullptr;
  bank->info[slot].length = 0;
}

}  // namespace tarvo
