// WavBuilder: makes WAV files for tests by writing the RIFF bytes directly, and WavView, which
// picks the chunks of a WAV file apart to check what the engine wrote. Neither uses engine code.
//
//   Bytes wav = WavBuilder().format(1, 2, 44100, 16).data(frames).sampler(60, 100, 899).build();
//   WavBuilder().chunk("LIST", info).chunk("junk", {1, 2, 3})   // an odd chunk, padded
//
// Chunks are written in call order after "RIFF" size "WAVE". format() writes a 16-byte fmt
// chunk with byte rate and block alignment from its arguments; data() the given bytes; an odd
// chunk is followed by a pad byte unless unpadded() was called before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::test {

using WavBytes = std::vector<unsigned char>;

class WavBuilder {
 public:
  WavBuilder &format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                     std::uint16_t bits);
  WavBuilder &data(const WavBytes &bytes);
  // A sampler chunk with unity note and one loop of the given type (0 forward), start and end
  // (inclusive). `size` over 60 adds zero bytes of sampler data; below 60 it cuts the chunk.
  WavBuilder &sampler(std::uint32_t unity, std::uint32_t loopStart, std::uint32_t loopEnd,
                      std::uint32_t loopType = 0, std::uint32_t size = 60);
  WavBuilder &chunk(const std::string &id, const WavBytes &body);
  // The next chunk gets no pad byte even when its size is odd.
  WavBuilder &unpadded();
  // "RIFF" id and form type other than the usual.
  WavBuilder &riff(const std::string &id, const std::string &form);
  WavBytes build() const;
  void write(const std::string &path) const;

 private:
  std::string riffId_ = "RIFF";
  std::string form_ = "WAVE";
  WavBytes body_;
  bool padNext_ = true;
};

// Interleaved PCM bytes of the given width (1, 2 or 3 bytes, little-endian) from signed values;
// 8-bit values are stored offset by 128 as WAV holds them.
WavBytes pcmBytes(const std::vector<std::int32_t> &values, int width);

// The chunks of a WAV file, as a reader that follows the RIFF rules sees them.
struct WavView {
  bool riffOk = false;  // "RIFF" ... "WAVE"
  std::uint32_t riffSize = 0;
  std::uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
  std::uint32_t rate = 0, byteRate = 0;
  std::size_t dataAt = 0;  // offset of the data bytes
  std::uint32_t dataSize = 0;
  std::optional<WavBytes> sampler;  // the sampler chunk's body
  std::vector<std::string> ids;     // chunk ids in file order

  static WavView parse(const WavBytes &file);
  std::uint32_t samplerField(int n) const;  // the n-th 32-bit field of the sampler body
};

}  // namespace tarvo::test
