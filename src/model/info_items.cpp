#include "model/info_items.h"

#include "platform/memory.h"
#include "platform/byte_order.h"

namespace tarvo {
namespace {
constexpr std::uint32_t kSlotIds[kInfoTextItems] = {
    fourcc("irom"), fourcc("isng"), fourcc("INAM"), fourcc("IPRD"), fourcc("IENG"),
    fourcc("ISFT"), fourcc("ICRD"), fourcc("ICMT"), fourcc("ICOP"),
};
}  // namespace

int infoSlotOfItem(std::uint32_t item) {
  switch (item) {
    case 2: return kInfoIROM;
    case 4: return kInfoISNG;
    case 5: return kInfoINAM;
    case 6: return kInfoIPRD;
    case 7: return kInfoIENG;
    case 8: return kInfoISFT;
    case 9: return kInfoICRD;
    case 10: return kInfoICMT;
    case 11: return kInfoICOP;
    default: return -1;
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

void infoClear(SFBank *bank, int slot) {
  if (bank->info[slot].text != nullptr) memFree(bank->info[slot].text);
  bank->info[slot].text = nullptr;
  bank->info[slot].length = 0;
}

}  // namespace tarvo
