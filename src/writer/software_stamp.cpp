// Merging the software stamp into ISFT.
#include "writer/software_stamp.h"

#include <cstring>

#include "model/info_items.h"

namespace tarvo {
namespace {

constexpr std::size_t kStampLength = sizeof kSoftwareStamp - 1;  // 12
constexpr std::size_t kTextLimit = 256;

}  // namespace

SFErr stampSoftware(SFBank *bank) {
  // T: the current text, at most 256 characters of it.
  char text[kTextLimit + 1] = {};
  const SFInfoItem &item = bank->info[kInfoISFT];
  if (item.text != nullptr) {
    const std::size_t n = item.length < kTextLimit ? item.length : kTextLimit;
    std::memcpy(text, item.text, n);
  }
  const std::size_t length = std::strlen(text);
  if (length + kStampLength >= kTextLimit) return infoSetItem(bank, kItemISFT, kSoftwareStamp);
  if (std::strcmp(text, kSoftwareStamp) == 0) return SF_OK;

  // W: T without a trailing ':'.
  char work[kTextLimit + kStampLength + 2] = {};
  std::memcpy(work, text, length);
  std::size_t workLength = length;
  if (workLength > 0 && work[workLength - 1] == ':') work[--workLength] = '\0';

  // The tool's name ends at the first ':' (a leading ':' does not count).
  char *from = work[0] == ':' ? work + 1 : work;
  char *colon = std::strchr(from, ':');
  if (colon == nullptr) {
    if (length + kStampLength + 1 >= kTextLimit)
      return infoSetItem(bank, kItemISFT, kSoftwareStamp);
    if (length == 0) return infoSetItem(bank, kItemISFT, kSoftwareStamp);
    work[workLength] = ':';
    std::memcpy(work + workLength + 1, kSoftwareStamp, kStampLength + 1);
    return infoSetItem(bank, kItemISFT, work);
  }
  // Already stamped by this version: the 11 characters after the ':' are the stamp's name.
  if (std::strncmp(colon + 1, kSoftwareStamp, kStampLength - 1) == 0) return SF_OK;
  std::memcpy(colon + 1, kSoftwareStamp, kStampLength + 1);
  return infoSetItem(bank, kItemISFT, work);
}

}  // namespace tarvo
