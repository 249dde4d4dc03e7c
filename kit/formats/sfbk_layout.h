// Where the parts of a SoundFont file (RIFF form "sfbk") lie: the INFO items, the sample data
// chunks and the pdta record chunks, as windows into the file. Used by the format conversions,
// which copy most of a bank as it stands and rewrite only the sample data and sample headers.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvo::kit {

// A malformed or unsupported file, with what is wrong in words.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be opened, read or written.
class FileError : public FormatError {
 public:
  using FormatError::FormatError;
};

struct ChunkWindow {
  std::uint64_t offset = 0;  // first byte of the body
  std::uint64_t size = 0;    // body bytes, without a pad byte
  bool present = false;
};

struct SubChunk {
  std::string id;  // four characters
  ChunkWindow body;
};

struct SfbkLayout {
  std::uint64_t fileSize = 0;
  std::uint16_t major = 0, minor = 0;  // ifil
  std::vector<SubChunk> info;          // INFO items in file order
  ChunkWindow smpl, sm24;
  std::vector<SubChunk> pdta;  // pdta record chunks in file order
  const SubChunk *pdtaChunk(const char *id) const;
};

// Reads the layout of the file `in` of `fileSize` bytes. Every size is checked against the
// window that holds it, so a layout only names bytes the file has. A chunk of odd size is
// followed by a pad byte; some writers leave it out, and the next chunk is then taken where it
// stands. Throws FormatError.
SfbkLayout readSfbkLayout(std::istream &in, std::uint64_t fileSize);

// Opens `path` into `in` and reads its layout; throws FormatError ("cannot open PATH" too).
SfbkLayout openSfbk(const std::string &path, std::ifstream *in);

// Reads `window` whole (the callers read only record chunks and INFO items this way).
std::vector<std::uint8_t> readWindow(std::istream &in, const ChunkWindow &window);
void readAt(std::istream &in, std::uint64_t offset, void *buffer, std::size_t size);

std::uint16_t getU16(const std::uint8_t *p);
std::uint32_t getU32(const std::uint8_t *p);
void putU16(std::uint8_t *p, std::uint16_t v);
void putU32(std::uint8_t *p, std::uint32_t v);

}  // namespace tarvo::kit
