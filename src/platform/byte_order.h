// Little-endian fields of the file formats, read and written byte by byte so that neither the
// host's byte order nor a buffer's alignment matters.
#pragma once

#include <cstdint>

#include "tarvo/le_bytes.h"

namespace tarvo {

// The one reader and writer of little-endian fields (tarvo/le_bytes.h), shared with the
// substitute managers, the tool and the companion library.
inline std::uint16_t getU16LE(const unsigned char *p) { return tarvoGetU16LE(p); }
inline std::uint32_t getU32LE(const unsigned char *p) { return tarvoGetU32LE(p); }
inline void putU16LE(unsigned char *p, std::uint16_t v) { tarvoPutU16LE(p, v); }
inline void putU32LE(unsigned char *p, std::uint32_t v) { tarvoPutU32LE(p, v); }

// A four-character chunk id as fileReadId and ChunkHeader hold it.
constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24);
}

}  // namespace tarvo
