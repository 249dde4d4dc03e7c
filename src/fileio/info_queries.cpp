// sfLoadInfo, sfGetINFOSize and sfGetINFO: the INFO list of a bank, read alone and handed out.
#include "platform/memory.h"
#include "fileio/info_reader.h"
#include "model/info_items.h"
#include "tarvo/fileio.h"

using namespace tarvo;

extern "C" SFErr sfLoadInfo(SFBankHandle bank) { return infoLoad(bank); }

extern "C" SFErr sfGetINFOSize(SFBankHandle bank, uint32_t item, uint32_t *outSize) {
  *outSize = 0;
  if (item == kItemIfil || item == kItemIver) {
    *outSize = sizeof(SFVersion);
    return SF_OK;
  }
  const int slot = infoSlotOfItem(item);
  // *outSize is already 0 here, so an unknown item still leaves a defined size.
  if (slot < 0) return SF_ERR_INFO_ID;
  *outSize = bank->info[slot].length;
  return SF_OK;
}

extern "C" SFErr sfGetINFO(SFBankHandle bank, uint32_t item, uint32_t bufferSize, void *buffer) {
  if (item == kItemIfil || item == kItemIver) {
    if (bufferSize < sizeof(SFVersion)) return SF_ERR_BUFFER_SMALL;
    // Hands out the decoded struct, its numbers in host byte order, not the file's bytes.
    memCopy(buffer, item == kItemIfil ? &bank->ifil : &bank->iver, sizeof(SFVersion));
    return SF_OK;
  }
  const int slot = infoSlotOfItem(item);
  if (slot < 0) return SF_ERR_INFO_ID;
  const SFInfoItem &text = bank->info[slot];
  // All or nothing: a 10-byte buffer for a 12-byte item is refused untouched, and no terminator is
  // added to a copied text.
  if (bufferSize < text.length) return SF_ERR_BUFFER_SMALL;
  // An empty item succeeds without using buffer, which may then be null.
  if (text.length != 0) memCopy(buffer, text.text, text.length);
  return SF_OK;
}
