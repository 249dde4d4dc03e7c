// The 46-byte sample header record (shdr) and the writer of a RIFF form, shared by the format
// conversions.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "formats/sfbk_layout.h"

namespace tarvo::kit {

// Sample type bits.
constexpr std::uint16_t kSampleRom = 0x8000;
constexpr std::uint16_t kSampleOggVorbis =
    0x0010;  // SoundFont 3: the sample is an Ogg Vorbis stream
constexpr std::size_t kShdrSize = 46;

struct SampleHeader {
  std::uint8_t name[20];
  std::uint32_t start, end, loopStart, loopEnd, rate;
  std::uint8_t pitch;
  std::int8_t correction;
  std::uint16_t link, type;

  static SampleHeader parse(const std::uint8_t *record);
  void store(std::uint8_t *record) const;
  std::string displayName() const;  // up to the first zero byte
  bool nameEmpty() const;
};

// The sample headers of a shdr chunk, the terminal record included. Throws FormatError for a
// chunk that is not a whole number of records or has no terminal record.
std::vector<SampleHeader> parseSampleHeaders(const std::vector<std::uint8_t> &shdr);

// A terminal record (the last phdr, inst or shdr record) whose name is empty gets the name
// SoundFont 2 readers expect there: "EOP", "EOI", "EOS".
void nameTerminalRecord(std::vector<std::uint8_t> *chunk, std::size_t recordSize, const char *name);

// Writes a RIFF file front to back, patching each chunk's size when it is closed. A writer
// destroyed before finish() removes its file, so a failed conversion leaves nothing behind.
class RiffWriter {
 public:
  explicit RiffWriter(const std::string &path);
  ~RiffWriter();
  RiffWriter(const RiffWriter &) = delete;
  RiffWriter &operator=(const RiffWriter &) = delete;
  void write(const void *data, std::size_t size);
  // Opens a chunk (id, size patched by close()); a LIST or RIFF chunk is given its type.
  void open(const char *id, const char *type = nullptr);
  void close();
  // A whole chunk with its pad byte.
  void chunk(const char *id, const std::vector<std::uint8_t> &body);
  std::uint64_t position() const { return pos_; }
  void finish();  // closes every open chunk and the file; throws FormatError on a write error

 private:
  std::string path_;
  std::ofstream out_;
  bool finished_ = false;
  std::uint64_t pos_ = 0;
  std::vector<std::uint64_t> open_;  // offsets of the size fields of open chunks
};

// The INFO list of `layout` with its ifil item set to major.minor, written as a LIST chunk.
void writeInfoList(std::istream &in, const SfbkLayout &layout, std::uint16_t major,
                   std::uint16_t minor, RiffWriter *out);

}  // namespace tarvo::kit
