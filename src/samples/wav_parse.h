// Reading a WAV file's description: the format chunk, the data chunk's place and size, and the
// first loop and unity note of a sampler chunk. Every number comes from an untrusted file and
// is checked against what the file holds before it is used.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "samples/wav_format.h"
#include "tarvo/sferr.h"

namespace tarvo {

// What the import takes from a WAV file. A description whose loop start, loop end and unity
// note are all 0 has no loop.
struct WavDescription {
  WavFormat format;         // the first 16 bytes of the format chunk, as read
  std::uint32_t dataSize;   // bytes of the first data chunk; 0 when there is none
  std::uint32_t loopStart;  // first point of the loop
  std::uint32_t loopEnd;    // the point after the loop's last one
  std::uint8_t unityNote;   // MIDI key of the recorded pitch
};

// Result of wavParse for 8-bit data, which imports as well as 16 and 24-bit data does.
inline constexpr SFErr kWavEightBit = 101;

// Parses the file from its start: "RIFF" and the form type "WAVE" (or "wave"), then the chunks
// from offset 12 until no further header can be read. 4096 when it is not a RIFF WAVE file,
// when there is no format chunk or a second one, when one is shorter than 16 bytes, or its data
// is not PCM (format tag 1), has more than two channels, or bits other than 8, 16 or 24. 2 when
// the first 12 bytes or a format chunk cannot be read, or a chunk cannot be reached. The loop
// is kept only from the first sampler chunk of at least 60 bytes whose first loop is forward,
// with an end beyond its start and inside the data chunk's byte count; otherwise (a second
// sampler chunk included) the description has no loop. 0 on success, kWavEightBit for 8-bit
// data.
[[nodiscard]] SFErr wavParse(platform::FileHandle file, WavDescription *out);

// Where the first data chunk's bytes lie.
struct WavData {
  std::uint32_t offset;  // of the first data byte
  std::uint32_t size;    // as the chunk header gives it
  std::uint32_t held;    // bytes of it that the file really holds (fewer in a cut file)
};

// Positions the file at the first byte of its first data chunk and describes the chunk. 2 when
// a chunk header cannot be read before a data chunk is found, or a seek fails.
[[nodiscard]] SFErr wavFindData(platform::FileHandle file, WavData *data);

}  // namespace tarvo
