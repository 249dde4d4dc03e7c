// Streaming a sample's points, or a stereo pair's interleaved frames, into an open output file.
// Data is never held whole: it passes through heap buffers of a few tens of kilobytes that are
// released before return.
#pragma once

#include "model/records.h"
#include "platform/files.h"
#include "samples/sample_reader.h"

namespace tarvo {

// Writes every point still to be read from `reader` to `out`, `reader->width` bytes each, in
// pieces of at most 32766 bytes; an odd byte count is followed by one zero pad byte. 2 on a
// failed read, 4 on a failed write, 11 when a buffer cannot be had. The reader stays open.
[[nodiscard]] SFErr sampleCopyPoints(SampleReader *reader, platform::FileHandle out);

// Opens the sample's data and writes its points to `out` as sampleCopyPoints does.
[[nodiscard]] SFErr sampleCopyMono(SFBank *bank, const SFSmpl *sample, platform::FileHandle out);

// Writes a stereo pair as interleaved frames: each left point, then the right point of the same
// index, both in the left channel's width (4-byte frames for 16-bit, 6-byte frames for 24-bit).
// `sample` with the left bit (4) is the left channel and its `linked` the right; with the right
// bit (2) it is the right channel and its `linked` the left; 610 otherwise or when there is no
// partner. The left channel's length governs: a shorter right channel is padded with zero points
// (it is never read past its own end); a right channel of the other width is converted (16-bit
// points gain a zero low byte, 24-bit points lose theirs). Both channels may lie in the bank's
// one srcFile. Failures as for sampleCopyPoints, plus the open codes of either channel.
[[nodiscard]] SFErr sampleCopyStereo(SFBank *bank, const SFSmpl *sample, platform::FileHandle out);

}  // namespace tarvo
