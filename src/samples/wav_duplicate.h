// Whether a WAV file holds the same data as a sample of the bank: the test that stops a WAV
// import when the bank's duplicate check is on.
#pragma once

#include "model/records.h"
#include "platform/files.h"
#include "samples/wav_parse.h"

namespace tarvo {

// True when the WAV data (of the open file `wav`, described by `desc`) and `sample` are
// duplicates: the same sample rate, as many points per channel as the sample has (16-bit and
// 8-bit data; 24-bit data never matches a sample with points), and the same points. Above 100
// points 100 points are probed, at k * h for k = 0..99 with h = (n / 100, made even) / 2, the
// sample's 16-bit words against the WAV's first channel (8-bit bytes converted as the import
// converts them), and a sample whose 100 probed points are all equal matches nothing; up to 100
// points every point is compared. Data that cannot be found, opened or read is no duplicate;
// when the bank's source is no longer the loaded file *refusal (when given) is also set to 3,
// for the caller to refuse the import. The sample's data is closed again; the bank's own file
// stays open.
[[nodiscard]] bool wavDuplicateOf(platform::FileHandle wav, const WavDescription &desc,
                                  SFBank *bank, const SFSmpl *sample, SFErr *refusal = nullptr);

}  // namespace tarvo
