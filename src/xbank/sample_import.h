// Importing samples from one bank into another: one sample, or a stereo pair.
#pragma once

#include "model/display_name.h"
#include "model/records.h"

namespace tarvo {

// sfImportSmplSF2: a mono copy of `src` in `dst` under `name` (ROM samples keep their name and
// are shared by start). When `outCreated` is not null it tells whether a new record was made
// (false for a shared ROM sample). Codes as the exported operation.
[[nodiscard]] SFErr sampleImport(SFBank *srcBank, const SFSmpl *src, SFBank *dst,
                                 const char name[kNameSize], SFSmpl **outSample,
                                 bool *outCreated = nullptr);

// Which records a pair import made: a ROM half may be shared with a sample already there.
struct PairCreated {
  bool left = false;
  bool right = false;
};

// sfSPImportSmplSF2: the pair of `src` as a new linked pair; the new left sample in *outLeft.
// A mono `src` is imported as by sampleImport with `name` (its record counts as the left one).
[[nodiscard]] SFErr samplePairImport(SFBank *srcBank, const SFSmpl *src, SFBank *dst,
                                     const char name[kNameSize], SFSmpl **outLeft,
                                     PairCreated *created = nullptr);

}  // namespace tarvo
