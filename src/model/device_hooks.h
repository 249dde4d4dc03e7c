// Calls from lower layers into the synthesizer device layer (defined in src/device): the
// sound-engine stamp after a load and before a save, the release of a deleted sample's device
// memory, and the shutdown at library unload.
#pragma once

#include "model/records.h"

namespace tarvo {

// Sets the bank's isng item to the bound device's sound-engine name. Without a bound device, or
// when the device reports no name, isng is left as it was and the query's code is returned;
// otherwise the code of setting the item (0, or 11 when memory runs out). *named (when given)
// tells which of the two the code is.
[[nodiscard]] SFErr deviceStampSoundEngine(SFBank *bank, bool *named = nullptr);

// Frees the sample's device memory when a device is bound and the sample holds some (662 when
// the manager refuses, the handle then kept); devHandle is -1 afterwards otherwise.
SFErr deviceReleaseSample(SFSmpl *sample);

// Called once while the library is unloaded: frees every registered bank (clearing its samples
// from the device first when one is bound), ends the binding, releases every manager library
// and frees the device table.
void deviceShutdown();

}  // namespace tarvo
