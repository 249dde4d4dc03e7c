// sfGetINFOSize and sfGetINFO: the INFO items of a bank, handed out as stored.
#include "model/info_items.h"
#include "platform/memory.h"
#include "tarvo/queries.h"

using namespace tarvo;

// Both calls split on the item number: the two version items have a fixed size and come from the
// bank's own fields, every other known item from its slot in bank->info.
extern "C" SFErr sfGetINFOSize(SFBankHandle bank, uint32_t item, uint32_t *outSize) {
  *outSize = 0;
  if (item == kItemIfil || item == kItemIver) {
    *outSize = sizeof(SFVersion);
    return SF_OK;
  }
  const int slot = infoSlotOfItem(item);
  if (slot < 0) return SF_ERR_INFO_ID;
  *outSize = bank->info[slot].length;
  return SF_OK;
}

extern "C" SFErr sfGetINFO(SFBankHandle bank, uint32_t item, uint32_t bufferSize, void *buffer) {
  if (item == kItemIfil || item == kItemIver) {
    if (bufferSize < sizeof(SFVersion)) return SF_ERR_BUFFER_SMALL;
    memCopy(buffer, item == kItemIfil ? &bank->ifil : &bank->iver, sizeof(SFVersion));
    return SF_OK;
  }
  const int slot = infoSlotOfItem(item);
  if (slot < 0) return SF_ERR_INFO_ID;
  const SFInfoItem &text = bank->info[slot];
  if (bufferSize < text.length) return SF_ERR_BUFFER_SMALL;
  // A length of 0 returns SF_OK with the buffer untouched, even when bufferSize is 0.
  if (text.length != 0) memCopy(buffer, text.text, text.length);
  return SF_OK;
}
