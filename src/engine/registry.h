// The process-wide registry of live banks: 30 slots, so that unloading the library can free
// every bank the host left behind.
#pragma once

#include "model/records.h"

namespace tarvo {

inline constexpr int kRegistrySlots = 30;

// Puts the bank into the lowest empty slot; 11 when all slots are taken.
[[nodiscard]] SFErr registryAdd(SFBank *bank);
// Empties the bank's slot, if it has one.
void registryRemove(SFBank *bank);
// Frees every registered bank, slot 0 first, and empties the registry; `beforeFree`, when
// given, is called with each bank just before it is freed.
void registryReleaseAll(void (*beforeFree)(SFBank *bank) = nullptr);

// What unloading the library does: frees every registered bank (clearing its samples from a
// bound device first) and lets the device layer end the binding and release what it holds,
// through the device calls it filled in (model/device_calls.h).
void registryShutdown();

}  // namespace tarvo
