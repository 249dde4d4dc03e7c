// The parts of the RIFF WAVE format that the WAV export writes and the WAV import reads.
//
//   "RIFF" size "WAVE"
//   "fmt " 16: format tag (1 = PCM), channels, sample rate, byte rate, block align, bits
//   "data" size: interleaved frames, left channel first
//   "smpl" 60: manufacturer, product, sample period, MIDI unity note, pitch fraction, SMPTE
//              format, SMPTE offset, loop count, sampler data, then the first loop: id, type
//              (0 = forward), start, end (the last point played, inclusive), fraction, play
//              count; all 32-bit little-endian
#pragma once

#include <cstdint>

#include "platform/byte_order.h"

namespace tarvo {

inline constexpr std::uint32_t kWavRiff = fourcc("RIFF");
inline constexpr std::uint32_t kWavForm = fourcc("WAVE");
inline constexpr std::uint32_t kWavFmt = fourcc("fmt ");
inline constexpr std::uint32_t kWavData = fourcc("data");
inline constexpr std::uint32_t kWavSmpl = fourcc("smpl");

inline constexpr std::uint16_t kWavFormatPcm = 1;
inline constexpr std::uint32_t kWavFmtSize = 16;
inline constexpr std::uint32_t kWavSmplSize = 60;     // one loop, no sampler data
inline constexpr std::uint32_t kWavSmplUnityAt = 12;  // offsets inside the sampler chunk
inline constexpr std::uint32_t kWavSmplLoopTypeAt = 40;
inline constexpr std::uint32_t kWavLoopForward = 0;

// The manufacturer field of the sampler chunks we write: 0x03 in the top byte says that a
// three-byte MIDI manufacturer ID follows; ours is 00 7D 00 (7D: the ID reserved for
// non-commercial use, in the extended form).
inline constexpr std::uint32_t kWavManufacturer = 0x03007D00u;
// The product field: the four characters "QT40" in file order.
inline constexpr std::uint32_t kWavProduct = fourcc("QT40");

// The first 16 bytes of a format chunk.
struct WavFormat {
  std::uint16_t formatTag;
  std::uint16_t channels;
  std::uint32_t sampleRate;
  std::uint32_t byteRate;
  std::uint16_t blockAlign;
  std::uint16_t bitsPerSample;
};

inline WavFormat wavFormatFromBytes(const unsigned char *p) {
  return WavFormat{getU16LE(p),     getU16LE(p + 2),  getU32LE(p + 4),
                   getU32LE(p + 8), getU16LE(p + 12), getU16LE(p + 14)};
}

inline void wavFormatToBytes(const WavFormat &f, unsigned char *p) {
  putU16LE(p, f.formatTag);
  putU16LE(p + 2, f.channels);
  putU32LE(p + 4, f.sampleRate);
  putU32LE(p + 8, f.byteRate);
  putU16LE(p + 12, f.blockAlign);
  putU16LE(p + 14, f.bitsPerSample);
}

}  // namespace tarvo
