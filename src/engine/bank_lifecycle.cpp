// sfNew, sfClose and sfRelease.
#include "engine/registry.h"
#include "model/bank.h"
#include "model/info_items.h"
#include "platform/files.h"
#include "tarvo/engine.h"

using namespace tarvo;

namespace {
constexpr char kNewBankName[] = "User Bank";
}  // namespace

extern "C" SFErr sfNew(SFBankHandle *outBank) {
  *outBank = nullptr;
  SFBank *bank = bankAlloc();
  if (bank == nullptr) return SF_ERR_NOMEM;
  bank->ifil = {2, 1};
  bank->linksMutual = 1;  // no samples, no links
  // Both texts are stored with their terminating zero: lengths 10 and 13.
  SFErr err = infoSetBlock(bank, kInfoINAM, kNewBankName, sizeof kNewBankName);
  if (err == SF_OK) err = infoSetBlock(bank, kInfoISFT, kSoftwareStamp, sizeof kSoftwareStamp);
  // Registering comes last, so a failure at any of these steps is undone by bankFree alone, with
  // no slot to empty.
  if (err == SF_OK) err = registryAdd(bank);
  if (err != SF_OK) {
    bankFree(bank);
    return err;
  }
  *outBank = bank;
  return SF_OK;
}

// Closes only the source file; the bank stays registered and allocated until sfRelease.
extern "C" SFErr sfClose(SFBankHandle bank) {
  return platform::fileClose(&bank->srcFile) == 0 ? SF_OK : SF_ERR_FAILED;
}

extern "C" SFErr sfRelease(SFBankHandle bank) {
  // The slot must be emptied before the bank is freed, or registryReleaseAll would later free the
  // same bank again.
  registryRemove(bank);
  bankFree(bank);
  return SF_OK;
}
