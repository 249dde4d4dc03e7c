// Operations on all presets that share a bank number (a MIDI bank): counting the bank numbers
// in use, deleting one bank number's presets, copying them to another bank number.
#include "edit/preset_edit.h"
#include "model/bank.h"
#include "model/display_name.h"
#include "model/owner_list.h"
#include "platform/memory.h"
#include "tarvo/edit.h"

namespace tarvo {
namespace {

constexpr int kMaxDigits = 10;  // decimal digits of a 32-bit number

int decimalDigits(std::uint32_t value, char digits[kMaxDigits]) {
  char reversed[kMaxDigits];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
  return n;
}

std::uint32_t presetCount(const SFBank *bank) {
  std::uint32_t count = 0;
  for (const SFPreset *p = bank->presets; p != nullptr; p = p->next) ++count;
  return count;
}

[[nodiscard]] SFErr bankCount(const SFBank *bank, std::uint16_t *outCount) {
  bool used[kMaxBankNum + 1] = {};
  for (const SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    const std::uint16_t bankNum = p->phdr.bank;
    if (bankNum <= kMaxBankNum) used[bankNum] = true;
  }
  std::uint16_t count = 0;
  for (bool flag : used) count = static_cast<std::uint16_t>(count + (flag ? 1 : 0));
  *outCount = count;
  return SF_OK;
}

[[nodiscard]] SFErr bankDelete(SFBank *bank, std::uint16_t bankNum) {
  if (bank->presets == nullptr) return SF_ERR_BANK_EMPTY;
  bool deleted = false;
  for (SFPreset **link = &bank->presets; *link != nullptr;) {
    SFPreset *preset = *link;
    if (preset->phdr.bank != bankNum) {
      link = &preset->next;
      continue;
    }
    *link = preset->next;
    presetFree(preset);
    deleted = true;
  }
  ownerRelink<LayerTraits>(bank);
  return deleted ? SF_OK : SF_ERR_BANK_EMPTY;
}

// Copies one preset to `dstBank` under its display name followed by k = 1, 2, ... (the name's
// first 20 bytes), taking the first k whose name is free.
//
// The retry is bounded twice. Once the digits of k no longer fit whole in the 20 bytes, every
// further candidate is cut back to one that was already refused. And of count + 1 distinct
// candidates at most count can be the display names of the bank's presets, so a refusal past
// that comes from a display name that cannot be formed, which no further k changes. At either
// bound the name is in use: 252.
[[nodiscard]] SFErr presetCopyRenamed(SFBank *bank, const SFPreset *src, std::uint16_t dstBank) {
  char shown[kNameSize];
  if (!formDisplayName(src->phdr.name, src->copyNum, shown)) return SF_ERR_FAILED;
  const int len = nameLength(shown);
  const std::uint32_t lastK = presetCount(bank) + 1;
  for (std::uint32_t k = 1; k <= lastK; ++k) {
    char digits[kMaxDigits];
    const int n = decimalDigits(k, digits);
    if (len + n > kNameSize) break;
    char candidate[kNameSize] = {};
    memCopy(candidate, shown, static_cast<std::size_t>(len));
    memCopy(candidate + len, digits, static_cast<std::size_t>(n));
    SFPreset *copy = nullptr;
    const SFErr err = presetCopy(bank, src, dstBank, src->phdr.preset, candidate, &copy);
    if (err != SF_ERR_PRESET_NAME_USED) return err;
  }
  return SF_ERR_PRESET_NAME_USED;
}

[[nodiscard]] SFErr bankCopy(SFBank *bank, std::uint16_t srcBank, std::uint16_t dstBank) {
  if (srcBank > kMaxBankNum || dstBank > kMaxBankNum) return SF_ERR_BANK_INVALID;
  bool copied = false;
  // The copies go to the head of the list, so the walk never meets them.
  for (const SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    if (p->phdr.bank != srcBank) continue;
    if (const SFErr err = presetCopyRenamed(bank, p, dstBank); err != SF_OK) return err;
    copied = true;
  }
  return copied ? SF_OK : SF_ERR_BANK_EMPTY;
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfBankIDCount(SFBankHandle bank, uint16_t *outCount) {
  *outCount = 0;
  return bankCount(bank, outCount);
}

extern "C" SFErr sfBankDelete(SFBankHandle bank, uint16_t bankNum) {
  return bankDelete(bank, bankNum);
}

extern "C" SFErr sfBankCopy(SFBankHandle bank, uint16_t srcBank, uint16_t dstBank) {
  return bankCopy(bank, srcBank, dstBank);
}

// Importing a bank number from another bank is not provided.
extern "C" SFErr sfImportBankID(void) { return SF_ERR_BANK_INVALID; }
