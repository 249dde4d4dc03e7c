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

// The channel's data as the copy writes it: the bytes per point its data holds (a 2.04 header
// over a file without sm24 still holds 16-bit points, so the format chunk always matches the
// data) and its number of points.
struct ChannelShape {
  std::uint32_t width = 2;
  std::uint32_t points = 0;
};
[[nodiscard]] SFErr channelShape(SFBank *bank, const SFSmpl *channel, ChannelShape *shape) {
  SampleReader reader;
  if (SFErr err = sampleReaderOpen(bank, channel, &reader); err != SF_OK) return err;
  shape->width = reader.width;
  shape->points = reader.remaining;
  sampleReaderClose(&reader);
  return SF_OK;
}

[[nodiscard]] SFErr writeBytes(platform::FileHandle out, const unsigned char *bytes,
                               std::uint32_t count) {
  return platform::fileWrite(out, bytes, count) == 0 ? SF_OK : SF_ERR_WRITE;
}

constexpr std::uint32_t kHeadBytes = 12 + 8 + kWavFmtSize + 8;
constexpr std::uint32_t kSamplerBytes = 8 + kWavSmplSize;

// The RIFF header, the format chunk and the data chunk's header, all with their final sizes:
// the data's size is known before it is copied, so nothing is patched afterwards and the whole
// file goes out in as few writes as its size allows.
[[nodiscard]] SFErr writeHead(platform::FileHandle out, const SFSmpl *sample,
                              std::uint16_t channels, std::uint32_t width,
                              std::uint32_t dataBytes) {
  unsigned char head[kHeadBytes];
  putU32LE(head, kWavRiff);
  putU32LE(head + 4, kHeadBytes - 8 + dataBytes + kSamplerBytes);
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
  putU32LE(head + 20 + kWavFmtSize, kWavData);
  putU32LE(head + 24 + kWavFmtSize, dataBytes);
  return writeBytes(out, head, sizeof head);
}

// The sampler chunk: unity note and one forward loop, positions counted from the start.
[[nodiscard]] SFErr writeSampler(platform::FileHandle out, const SFSmpl *from) {
  unsigned char chunk[kSamplerBytes] = {};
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
  // The governing channel is the left one of a pair: its points are the frames, the right
  // channel's are cut or filled with zeros to match. Mono data of an odd byte count (24-bit)
  // is followed by a pad byte, which the data chunk's size counts.
  ChannelShape shape;
  if (SFErr err = channelShape(bank, governing, &shape); err != SF_OK) return err;
  const std::uint32_t channels = stereo ? 2 : 1;
  const std::uint64_t copied = std::uint64_t{shape.points} * shape.width * channels;
  const std::uint64_t dataBytes = copied + (copied & 1u);
  if (dataBytes > UINT32_MAX - kHeadBytes - kSamplerBytes) return SF_ERR_WRITE;
  const auto data = static_cast<std::uint32_t>(dataBytes);
  if (SFErr err = writeHead(out, sample, static_cast<std::uint16_t>(channels), shape.width, data);
      err != SF_OK) {
    return err;
  }
  const SFErr err =
      stereo ? sampleCopyStereo(bank, sample, out) : sampleCopyMono(bank, sample, out);
  if (err != SF_OK) return err;
  // A pair takes its unity note and loop from the right sample.
  const SFSmpl *pitchFrom =
      stereo && sample->shdr.sampleType == kSampleLeft ? sample->linked : sample;
  if (SFErr e = writeSampler(out, pitchFrom); e != SF_OK) return e;
  // The sizes in the header must be those of what was written.
  std::uint32_t end = 0;
  if (platform::fileTell(out, &end) != 0) return SF_ERR_READ;
  return end == kHeadBytes + data + kSamplerBytes ? SF_OK : SF_ERR_WRITE;
}

// Writes the file through `path` itself: a target that is not a plain file (a device, a pipe)
// cannot be replaced by a rename, and is never removed.
[[nodiscard]] SFErr exportThrough(SFBank *bank, const SFSmpl *sample, bool stereo,
                                  const char *path) {
  platform::FileHandle out = platform::kNoFile;
  if (const int result = platform::fileCreate(path, &out); result != 0) {
    return result == SF_ERR_NOMEM ? SF_ERR_NOMEM : SF_ERR_CREATE;
  }
  SFErr err = writeWave(bank, sample, stereo, out);
  if (platform::fileClose(&out) != 0 && err == SF_OK) err = SF_ERR_WRITE;
  if (out != platform::kNoFile) (void)platform::fileClose(&out);
  return err;
}

// Names tried for the temporary file beside the target before the export gives up.
constexpr unsigned kTempAttempts = 1000;

// Creates the temporary file beside `target`, exclusively: a name that is taken (a file of the
// user's, or another export's file beside the same target) is passed over for the next one,
// unless it holds the leftover of an export or save killed while writing, which gives its name
// back. The file is marked as in use by `guard` until the caller releases it.
[[nodiscard]] SFErr createBeside(const char *target, char temp[platform::kPathSize],
                                 platform::FileHandle *out, platform::FileHandle *guard) {
  for (unsigned attempt = 0; attempt < kTempAttempts; ++attempt) {
    if (!platform::besideName(target, "tmp", true, attempt, temp)) return SF_ERR_CREATE;
    int created = platform::fileCreateNew(temp, out, false);
    if (created == platform::kFileTaken && platform::fileRemoveLeftover(temp)) {
      created = platform::fileCreateNew(temp, out, false);
    }
    if (created == 0) {
      if (platform::fileGuardTake(temp, guard) != platform::kFileTaken) return SF_OK;
      (void)platform::fileClose(out);  // being removed as a leftover: passed over
      continue;
    }
    if (created != platform::kFileTaken) return SF_ERR_CREATE;
  }
  return SF_ERR_CREATE;
}

// Releases the mark of the temporary file on every path.
struct Guard {
  platform::FileHandle handle = platform::kNoFile;
  Guard() = default;
  Guard(const Guard &) = delete;
  Guard &operator=(const Guard &) = delete;
  ~Guard() { platform::fileGuardRelease(&handle); }
};

// The file is written under a temporary name beside the file it makes or replaces and renamed
// onto it once complete, so a failed export leaves an existing file whole and no temporary file.
// A path that is a symbolic link replaces the file the link leads to (the link stays a link).
// A replaced file keeps its permissions and, where the process may, its owner; its new content
// reaches stable storage before the rename, unless it was empty (nothing of it can be lost).
[[nodiscard]] SFErr exportWave(SFBank *bank, const SFSmpl *sample, const char *path) {
  if (!exportable(bank, sample)) return SF_ERR_SMPL_NOT_FOUND;
  const bool stereo = bank->pairMode != 0 && (sample->shdr.sampleType & kSampleMono) == 0;
  char target[platform::kPathSize];
  if (platform::fileFinalTarget(path, target) != 0) return SF_ERR_CREATE;
  const bool replacing = platform::fileExists(target);
  if (replacing && !platform::isRegularFile(target)) {
    return exportThrough(bank, sample, stereo, target);
  }
  platform::FileStamp old{};
  const bool holdsData = replacing && platform::fileStampAt(target, &old) == 0 && old.size != 0;
  char temp[platform::kPathSize];
  platform::FileHandle out = platform::kNoFile;
  Guard guard;
  if (SFErr err = createBeside(target, temp, &out, &guard.handle); err != SF_OK) return err;
  SFErr err = writeWave(bank, sample, stereo, out);
  if (err == SF_OK && replacing && platform::fileCopyMode(out, target) != 0) err = SF_ERR_CREATE;
  if (err == SF_OK && holdsData && platform::fileSync(out) != 0) err = SF_ERR_WRITE;
  // A failed close may have lost buffered bytes: the file cannot be trusted then.
  if (platform::fileClose(&out) != 0 && err == SF_OK) err = SF_ERR_WRITE;
  if (out != platform::kNoFile) (void)platform::fileClose(&out);
  if (err == SF_OK && platform::fileRenameReplace(temp, target) != 0) err = SF_ERR_CREATE;
  if (err != SF_OK) {
    (void)platform::fileRemove(temp);
    return err;
  }
  if (replacing) (void)platform::fileSyncDirectoryOf(target);
  return SF_OK;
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
