// The bank registry: adding, removing and releasing the live banks of the process.
#include "engine/registry.h"

#include "model/bank.h"
#include "model/device_calls.h"

namespace tarvo {
namespace {
SFBank *g_slots[kRegistrySlots];
}

[[nodiscard]] SFErr registryAdd(SFBank *bank) {
  for (auto &slot : g_slots) {
    if (slot == nullptr) {
      slot = bank;
      return SF_OK;
    }
  }
  return SF_ERR_NOMEM;
}

void registryRemove(SFBank *bank) {
  for (auto &slot : g_slots) {
    if (slot == bank) slot = nullptr;
  }
}

void registryReleaseAll(void (*beforeFree)(SFBank *bank)) {
  for (auto &slot : g_slots) {
    if (slot != nullptr) {
      SFBank *bank = slot;
      if (beforeFree != nullptr) beforeFree(bank);
      slot = nullptr;
      bankFree(bank);
    }
  }
}

void registryShutdown() {
  // A copy: the device layer's shutdown empties the table.
  const DeviceCalls calls = deviceCalls();
  registryReleaseAll(calls.clearBank);
  if (calls.shutdown != nullptr) calls.shutdown();
}

}  // namespace tarvo
