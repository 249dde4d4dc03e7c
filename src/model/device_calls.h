// The calls lower layers make into the synthesizer device layer, as a table of function
// pointers that the device layer fills: the loader and the save stamp the bound device's
// sound-engine name, sample deletion frees a sample's device memory, and the library's unload
// clears each bank from the device and lets the device layer release what it holds. The layers
// below never name the device layer; without a device (or in a build without a device layer)
// the entries are null and these calls do what an unbound device does.
#pragma once

#include "model/records.h"

namespace tarvo {

struct DeviceCalls {
  // Filled while a device is bound, null otherwise.
  // Sets the bank's isng item to the device's sound-engine name; *named tells whether the
  // device gave one (the code is then that of setting the item).
  SFErr (*stampSoundEngine)(SFBank *bank, bool *named);
  // Frees the sample's device memory (662 when the manager refuses, the handle then kept).
  SFErr (*releaseSample)(SFSmpl *sample);
  // Clears the bank's samples from the device, just before the bank is freed at unload.
  void (*clearBank)(SFBank *bank);
  // Filled once the device layer holds anything (a device table, a manager library, a
  // binding): ends the binding and releases it all, at library unload.
  void (*shutdown)();
};

// The one table, every entry null until the device layer fills it.
DeviceCalls &deviceCalls();

// The sound-engine stamp: without a bound device isng is left as it was, *named is false and
// the code is 652 (no device started).
[[nodiscard]] inline SFErr deviceStampSoundEngine(SFBank *bank, bool *named = nullptr) {
  if (named != nullptr) *named = false;
  const DeviceCalls &calls = deviceCalls();
  if (calls.stampSoundEngine == nullptr) return SF_ERR_DRV_NOTSTARTED;
  return calls.stampSoundEngine(bank, named);
}

// Frees the sample's device memory when a device is bound; without one the handle is simply
// forgotten (devHandle -1).
inline SFErr deviceReleaseSample(SFSmpl *sample) {
  const DeviceCalls &calls = deviceCalls();
  if (calls.releaseSample != nullptr) return calls.releaseSample(sample);
  sample->devHandle = -1;
  return SF_OK;
}

}  // namespace tarvo
