// Converting a WAV file's PCM data into sample data files: one file per channel, 16-bit points
// for 8 and 16-bit data (8-bit bytes b become (b * 256) XOR 0x8000), 24-bit points for 24-bit
// data, the channels of stereo frames dealt alternately to the left and the right file.
#pragma once

#include "model/display_name.h"
#include "model/records.h"
#include "platform/files.h"
#include "samples/wav_parse.h"

namespace tarvo {

// The records made from one WAV file. They belong to no bank yet: the import places them.
struct WavSamples {
  SFSmpl *first;   // the mono sample, or the left one of a pair
  SFSmpl *second;  // the right one of a pair; null for mono data
};

// Converts the data chunk of `wav` (described by `desc`, as wavParse gave it) into new sample
// data files under temporary names, and makes a record per channel: named `names[0]` (and
// `names[1]` for the right channel), start 0, end the number of whole points (frames) the data
// chunk holds, the WAV's sample rate, type mono or left and right linked to each other, the
// file as dataFile at offset 28, bitSize 16 or 24, not in a device. Loop and pitch are left 0.
// Failures: 11 when memory runs out; the code of the create table when a file cannot be made
// under a temporary name (3 or 5 by kind and channel); 2 when the data
// cannot be found or read, or the data chunk claims more bytes than the file holds; 4 when a
// file cannot be written or closed. On failure nothing is left: no record, no file, no name.
[[nodiscard]] SFErr wavConvert(platform::FileHandle wav, const WavDescription &desc,
                               const char *const names[2], WavSamples *out);

// Undoes a successful wavConvert: removes the files and frees the records and their paths.
void wavSamplesDiscard(WavSamples *samples);

}  // namespace tarvo
