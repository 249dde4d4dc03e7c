// sfSetINFO and sfChangeIntSrcFile: the INFO items and the source path of a bank.
#include <cstring>

#include "platform/memory.h"
#include "model/info_items.h"
#include "platform/files.h"
#include "tarvo/writer.h"

using namespace tarvo;

namespace {

// Longest block a text item is given, its terminating zero included.
constexpr std::size_t kLongestText = 256;
constexpr std::size_t kLongestComment = 32766;
constexpr std::uint32_t kItemComment = 10;

SFErr setVersion(SFVersion *field, const void *value) {
  const auto *bytes = static_cast<const unsigned char *>(value);
  std::memcpy(&field->major, bytes, 2);
  std::memcpy(&field->minor, bytes + 2, 2);
  return SF_OK;
}

SFErr setText(SFBank *bank, int slot, std::size_t longest, const char *text) {
  // Count no further than the longest block allows: the string need not end within it.
  const std::size_t kept = strnlen(text, longest - 1);
  auto *block = static_cast<unsigned char *>(memAlloc(kept + 1));
  if (block == nullptr) return SF_ERR_NOMEM;
  memCopy(block, text, kept);
  block[kept] = 0;
  infoClear(bank, slot);
  bank->info[slot].text = block;
  bank->info[slot].length = static_cast<std::uint32_t>(kept + 1);
  return SF_OK;
}

}  // namespace

extern "C" SFErr sfSetINFO(SFBankHandle bank, std::uint32_t item, const void *value) {
  if (item == kItemIfil) return setVersion(&bank->ifil, value);
  if (item == kItemIver) return setVersion(&bank->iver, value);
  const int slot = infoSlotOfItem(item);
  if (slot < 0) return SF_ERR_INFO_ID;
  const std::size_t longest = item == kItemComment ? kLongestComment : kLongestText;
  return setText(bank, slot, longest, static_cast<const char *>(value));
}

extern "C" SFErr sfChangeIntSrcFile(SFBankHandle bank, const char *path) {
  if (bank->srcFile != platform::kNoFile) return SF_ERR_FAILED;
  char *copy = heapStrDup(path);
  if (copy == nullptr) return SF_ERR_NOMEM;
  if (bank->srcPath != nullptr) memFree(bank->srcPath);
  bank->srcPath = copy;
  return SF_OK;
}
