// The duplicate test between a WAV file's data and a sample of the bank.
#include "samples/wav_duplicate.h"

#include "platform/byte_order.h"
#include "samples/sample_duplicate.h"
#include "samples/sample_reader.h"

namespace tarvo {
namespace {

constexpr std::uint32_t kProbes = 100;

// The WAV's point `index` of its first channel as a 16-bit value: 16-bit words as they stand,
// 8-bit bytes b as (b * 256) XOR 0x8000.
[[nodiscard]] bool wavPointAt(platform::FileHandle wav, const WavData &data,
                              std::uint32_t pointBytes, std::uint32_t frameBytes,
                              std::uint32_t index, std::uint16_t *point) {
  // The product is formed in 64 bits so a large index cannot wrap. `held` counts the data bytes
  // really in the file, so a point past a truncated end fails here and ends as no duplicate.
  const std::uint64_t at = std::uint64_t{index} * frameBytes;
  if (at + pointBytes > data.held) return false;
  unsigned char raw[2] = {};
  if (platform::fileSeek(wav, data.offset + static_cast<std::uint32_t>(at)) != 0 ||
      platform::fileRead(wav, raw, pointBytes) != 0) {
    return false;
  }
  *point = pointBytes == 1 ? static_cast<std::uint16_t>((raw[0] << 8) ^ 0x8000) : getU16LE(raw);
  return true;
}

bool compare(platform::FileHandle wav, const WavData &data, const WavDescription &desc,
             const SampleReader *reader, std::uint32_t n) {
  const std::uint32_t pointBytes = desc.format.bitsPerSample / 8;
  // Stepping by whole frames keeps to the first channel: in 16-bit stereo a frame is 4 bytes, so
  // point 3 is read at byte 12.
  const std::uint32_t frameBytes = pointBytes * (desc.format.channels == 2 ? 2 : 1);
  auto same = [&](std::uint32_t index, std::uint16_t *word) {
    std::uint16_t w = 0;
    if (!sampleReadWordAt(reader, 2 * index, word)) return false;
    return wavPointAt(wav, data, pointBytes, frameBytes, index, &w) && w == *word;
  };
  std::uint16_t word = 0;
  // Short data is compared in full, so a constant signal can still match here, and with n at 0 the
  // result is true.
  if (n <= kProbes) {
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!same(i, &word)) return false;
    }
    return true;
  }
  // For n = 1000 this gives 10, then h = 5, and probes at 0, 5, up to 495; for n = 350 it gives 3,
  // made 4, then h = 2. The last probe, 99 * h, stays below n.
  std::uint32_t h = n / kProbes;
  if (h % 2 != 0) h += 1;
  h /= 2;
  std::uint16_t first = 0;
  bool constant = true;
  for (std::uint32_t k = 0; k < kProbes; ++k) {
    if (!same(k * h, &word)) return false;
    if (k == 0) first = word;
    if (word != first) constant = false;
  }
  // Silence, or any constant signal, says nothing about the two being the same recording.
  return !constant;
}

}  // namespace

bool wavDuplicateOf(platform::FileHandle wav, const WavDescription &desc, SFBank *bank,
                    const SFSmpl *sample, SFErr *refusal) {
  if (desc.format.sampleRate != sample->shdr.sampleRate) return false;
  // An end at or before the start counts as no points, which keeps the unsigned subtraction from
  // wrapping.
  const std::uint32_t n =
      sample->shdr.end > sample->shdr.start ? sample->shdr.end - sample->shdr.start : 0;
  WavData data;
  if (wavFindData(wav, &data) != SF_OK) data = WavData{};
  std::uint32_t points = data.size;
  if (desc.format.bitsPerSample == 16) points /= 2;
  if (desc.format.channels == 2) points /= 2;
  if (points != n) return false;
  // The 24-bit size was not divided by three, and `wavPointAt` buffers two bytes at most, so this
  // width must not reach `compare`.
  if (desc.format.bitsPerSample == 24) return n == 0;
  SampleReader reader;
  if (sampleReaderOpen(bank, sample, &reader) != SF_OK) {
    // `refusal` is written only in this case, so the caller has to set it to SF_OK beforehand.
    if (reader.sourceChanged && refusal != nullptr) *refusal = SF_ERR_OPEN;
    return false;
  }
  const bool duplicate = compare(wav, data, desc, &reader, n);
  sampleReaderClose(&reader);
  return duplicate;
}

}  // namespace tarvo
