// Writing one sample's data to a new sample data file.
#pragma once

#include "model/records.h"

namespace tarvo {

// Writes the sample's points to a new file under a temporary name: the 28-byte header, whose bit
// count is the width the points are written in, then the points as the mono copy writes them.
// On success *outPath is the file's path (malloc'ed; the caller frees it with free and owns the
// file). 600 when the sample is not in the bank's list or is a ROM sample; 3 when no name can be
// made, the file cannot be created or the data cannot be opened; 2 on a failed read; 4 on a
// failed write or close; 11 when memory runs out. On failure no file is left and *outPath is
// untouched.
[[nodiscard]] SFErr sampleExtractToFile(SFBank *bank, const SFSmpl *sample, char **outPath);

}  // namespace tarvo
