// The sample data file: a 28-byte header followed by the raw points of one sample, the form in
// which imported and extracted sample data is kept outside any SoundFont file.
//
//   offset  0  u32  0
//   offset  4  u32  number of sample points
//   offset  8  u32  sample rate in Hz
//   offset 12  u32  bits per point: 16 or 24
//   offset 16  u32  original pitch (MIDI key)
//   offset 20  i32  pitch correction in cents, sign-extended from the 8-bit value
//   offset 24  u32  0
//   offset 28  the points, little-endian, 24-bit points packed in 3 bytes
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "tarvo/sferr.h"

namespace tarvo {

inline constexpr std::uint32_t kSampleFileHeaderSize = 28;

struct SampleFileHeader {
  std::uint32_t points;
  std::uint32_t sampleRate;
  std::uint32_t bitsPerPoint;
  std::uint32_t originalPitch;
  std::int32_t pitchCorrection;
};

// Writes the 28-byte header at the file's current position; 4 when the write fails.
[[nodiscard]] SFErr sampleFileWriteHeader(platform::FileHandle file,
                                          const SampleFileHeader &header);

// Reads the 28-byte header from the start of the file; 2 when it cannot be read whole.
[[nodiscard]] SFErr sampleFileReadHeader(platform::FileHandle file, SampleFileHeader *header);

// Bytes per point that a header's bit count stands for: 2 for 16 bits, else 3.
inline std::uint32_t sampleFilePointWidth(std::uint32_t bitsPerPoint) {
  return bitsPerPoint == 16 ? 2 : 3;
}

}  // namespace tarvo
