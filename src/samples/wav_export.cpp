// sfSmplExport2Wave and sfSPSmplExport2Wave: a sample, or a stereo pair, as a RIFF WAVE file.
#include <cstdint>

#include "model/records.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "samples/sample_copy.h"
#include "samples/sample_reader.h"
#include "samples/wav_format.h"
#include "tarvo/wav.h"

namespace tarvo {
namespace {

// True when `sample` is one of the bank's samples and not a ROM sample: the ones whose data the
// bank holds. ROM samples normally come first, up to lastRomSmpl, but a loaded file may put one
// after RAM samples, so the list is searched whole and the type decides.
bool exportable(const SFBank *bank, const SFSmpl *sample) {
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if (s == sample) return (s->shdr.sampleType & kSampleRom) == 0;
  }
  return false;
}

// The channel whose width governs the data: the left one of a pair, else the sample itself.
// Null for a pair export of a sample that is neither left nor right or has no partner.
const SFSmpl *governingChannel(const SFSmpl *sample, bool stereo) {
  if (!stereo) return sample;
  if ((sample->shdr.sampleType & kSampleLeft) != 0)
    return sample->linked != nullptr ? sample : nullptr;
  if ((sample->shdr.sampleType & kSampleRight) != 0) return sample->linked;
  return nullptr;
}

// Bytes per point in which the copy writes the channel: what its data holds (a 2.04 header over
// a file without sm24 still holds 16-bit points), so the format chunk always matches the data.
[[nodiscard]] SFErr storedWidth(SFBank *bank, const SFSmpl *channel, std::uint32_t *width) {
  SampleReader reader;
  if (SFErr err = sampleReaderOpen(bank, channel, &reader); err != SF_OK) return err;
  *width = reader.width;
  sampleReaderClose(&reader);
  return SF_OK;
}

[[nodiscard]] SFErr writeBytes(platform::FileHandle out, const unsigned char *bytes,
                               std::uint32_t count) {
  return platform::fileWrite(out, bytes, count) == 0 ? SF_OK : SF_ERR_WRITE;
}

[[nodiscard]] SFErr tell(platform::FileHandle out, std::uint32_t *pos) {
  return platform::fileTell(out, pos) == 0 ? SF_OK : SF_ERR_READ;
}

[[nodiscard]] SFErr seek(platform::FileHandle out, std::uint32_t pos) {
  return platform::fileSeek(out, pos) == 0 ? SF_OK : SF_ERR_READ;
}

// Puts a 32-bit size in place at `at` and returns to `back`.
[[nodiscard]] SFErr patchSize(platform::FileHandle out, std::uint32_t at, std::uint32_t size,
                              std::uint32_t back) {
  unsigned char bytes[4];
  putU32LE(bytes, size);
  if (SFErr err = seek(out, at); err != SF_OK) return err;
  if (SFErr err = writeBytes(out, bytes, 4); err != SF_OK) return err;
  return seek(out, back);
}

// The RIFF header and the format chunk.
[[nodiscard]] SFErr writeHead(platform::FileHandle out, const SFSmpl *sample,
                              std::uint16_t channels, std::uint32_t width) {
  unsigned char head[12 + 8 + kWavFmtSize];
  putU32LE(head, kWavRiff);
  putU32LE(head + 4, 0);  // filled in last
  putU32LE(head + 8, kWavForm);
  putU32LE(head + 12, kWavFmt);
  putU32LE(head + 16, kWavFmtSize);
  const std::uint32_t rate = sample->shdr.sampleRate;
  const WavFormat format{kWavFormatPcm,
                         channels,
                         rate,
                         channels * rate * width,
                         static_cast<std::uint16_t>(width * channels),
                         static_cast<std::uint16_t>(width * 8)};
  wavFormatToBytes(format, head + 20);
  return writeBytes(out, head, sizeof head);
}

// The sampler chunk: unity note and one forward loop, positions counted from the start.
[[nodiscard]] SFErr writeSampler(platform::FileHandle out, const SFSmpl *from) {
  unsigned char chunk[8 + kWavSmplSize] = {};
  putU32LE(chunk, kWavSmpl);
  putU32LE(chunk + 4, kWavSmplSize);
  unsigned char *body = chunk + 8;
  putU32LE(body + 0, kWavManufacturer);
  putU32LE(body + 4, kWavProduct);
  putU32LE(body + kWavSmplUnityAt, from->shdr.originalPitch);
  putU32LE(body + 28, 1);  // one loop
  putU32LE(body + kWavSmplLoopTypeAt, kWavLoopForward);
  putU32LE(body + 44, from->shdr.loopStart - from->shdr.start);
  // The sampler chunk's loop end is the last point played; the header's is the one after it.
  putU32LE(body + 48, from->shdr.loopEnd - from->shdr.start - 1);
  return writeBytes(out, chunk, sizeof chunk);
}

// Everything after the create: on failure the caller closes and removes the file.
[[nodiscard]] SFErr writeWave(SFBank *bank, const SFSmpl *sample, bool stereo,
                              platform::FileHandle out) {
  const SFSmpl *governing = governingChannel(sample, stereo);
  if (governing == nullptr) return SF_ERR_SMPL_NOT_PAIR;
  std::uint32_t width = 2;
  if (SFErr err = storedWidth(bank, governing, &width); err != SF_OK) return err;
  if (SFErr err = writeHead(out, sample, stereo ? 2 : 1, width); err != SF_OK) return err;

  std::uint32_t dataAt = 0;
  if (SFErr err = tell(out, &dataAt); err != SF_OK) return err;
  unsigned char dataHead[8];
  putU32LE(dataHead, kWavData);
  putU32LE(dataHead + 4, 0);  // filled in after the data
  if (SFErr err = writeBytes(out, dataHead, sizeof dataHead); err != SF_OK) return err;
  const SFErr copied =
      stereo ? sampleCopyStereo(bank, sample, out) : sampleCopyMono(bank, sample, out);
  if (copied != SF_OK) return copied;
  std::uint32_t end = 0;
  if (SFErr err = tell(out, &end); err != SF_OK) return err;
  if (SFErr err = patchSize(out, dataAt + 4, end - dataAt - 8, end); err != SF_OK) return err;

  // A pair takes its unity note and loop from the right sample.
  const SFSmpl *pitchFrom =
      stereo && sample->shdr.sampleType == kSampleLeft ? sample->linked : sample;
  if (SFErr err = writeSampler(out, pitchFrom); err != SF_OK) return err;
  if (SFErr err = tell(out, &end); err != SF_OK) return err;
  return patchSize(out, 4, end - 8, end);
}

SFErr exportWave(SFBank *bank, const SFSmpl *sample, const char *path) {
  if (!exportable(bank, sample)) return SF_ERR_SMPL_NOT_FOUND;
  const bool stereo = bank->pairMode != 0 && (sample->shdr.sampleType & kSampleMono) == 0;
  platform::FileHandle out = platform::kNoFile;
  if (const int result = platform::fileCreate(path, &out); result != 0) {
    return result == SF_ERR_NOMEM ? SF_ERR_NOMEM : SF_ERR_CREATE;
  }
  SFErr err = writeWave(bank, sample, stereo, out);
  // A failed close may have lost buffered bytes: the file cannot be trusted then.
  if (platform::fileClose(&out) != 0 && err == SF_OK) err = SF_ERR_WRITE;
  if (err != SF_OK) {
    if (out != platform::kNoFile) (void)platform::fileClose(&out);
    (void)platform::fileRemove(path);
  }
  return err;
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfSmplExport2Wave(SFBankHandle bank, SFSmplHandle sample, const char *path) {
  return exportWave(bank, sample, path);
}

extern "C" SFErr sfSPSmplExport2Wave(SFBankHandle bank, SFSmplHandle sample, const char *path) {
  bank->pairMode = 1;
  const SFErr err = exportWave(bank, sample, path);
  bank->pairMode = 0;
  return err;
}
