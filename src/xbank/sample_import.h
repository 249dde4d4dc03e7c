// Importing samples from one bank into another: one sample, or a stereo pair.
#pragma once

#include "model/display_name.h"
#include "model/records.h"

namespace tarvo {

// sfImportSmplSF2: a mono copy of `src` in `dst` under `name` (ROM samples keep their name and
// are shared by start). *outCreated tells whether a new record was made (false for a shared ROM
// sample). Codes as the exported operation.
[[nodiscard]] SFErr sampleImport(SFBank *srcBank, const SFSmpl *src, SFBank *dst,
                                 const char name[kNameSize], SFSmpl **outSample);

// sfSPImportSmplSF2: the pair of `src` as a new linked pair; the new left sample in *outLeft.
// A mono `src` is imported as by sampleImport with `name`.
[[nodiscard]] SFErr samplePairImport(SFBank *srcBank, const SFSmpl *src, SFBank *dst,
                                     const char name[kNameSize], SFSmpl **outLeft);

}  // namespace tarvo
