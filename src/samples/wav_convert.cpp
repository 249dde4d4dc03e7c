// The WAV data converters: one streaming routine, set up per kind of data from a table.
#include "samples/wav_convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "samples/sample_file.h"

namespace tarvo {
namespace {

// One kind of WAV data and how it is converted.
struct WavKind {
  std::uint32_t inWidth;  // bytes per point in the WAV file
  std::uint32_t channels;
  std::uint32_t outWidth;   // bytes per point in the sample data file
  std::uint32_t readBytes;  // read piece: a whole number of frames
  SFErr createFailed[2];    // code when the left (or mono) and the right file cannot be created
};

// Read pieces of 768 KiB, a whole number of frames of every kind: large enough that the pieces
// of each channel go to the system without another copy through the write buffer, and the same
// few buffers whatever the length of the data.
constexpr std::uint32_t kReadPiece = 786432;

constexpr WavKind kKinds[] = {
    {1, 1, 2, kReadPiece, {SF_ERR_OPEN, SF_ERR_OPEN}},      // 8-bit mono
    {1, 2, 2, kReadPiece, {SF_ERR_CREATE, SF_ERR_CREATE}},  // 8-bit stereo
    {2, 1, 2, kReadPiece, {SF_ERR_CREATE, SF_ERR_CREATE}},  // 16-bit mono
    {2, 2, 2, kReadPiece, {SF_ERR_CREATE, SF_ERR_OPEN}},    // 16-bit stereo
    {3, 1, 3, kReadPiece, {SF_ERR_CREATE, SF_ERR_CREATE}},  // 24-bit mono
    {3, 2, 3, kReadPiece, {SF_ERR_CREATE, SF_ERR_OPEN}},    // 24-bit stereo
};

const WavKind &kindOf(const WavFormat &format) {
  const std::size_t depth = format.bitsPerSample == 8 ? 0 : format.bitsPerSample == 16 ? 1 : 2;
  return kKinds[depth * 2 + (format.channels == 2 ? 1 : 0)];
}

// Everything one conversion holds, released or kept in one place.
struct Conversion {
  unsigned char *readBuf = nullptr;
  unsigned char *outBuf[2] = {};
  char *path[2] = {};
  platform::FileHandle file[2] = {platform::kNoFile, platform::kNoFile};
  SFSmpl *record[2] = {};

  // On failure: files closed and removed, names, records and buffers freed.
  void undo(std::uint32_t channels) {
    for (std::uint32_t c = 0; c < channels; ++c) {
      if (file[c] != platform::kNoFile) {
        (void)platform::fileClose(&file[c]);
        if (file[c] != platform::kNoFile) (void)platform::fileClose(&file[c]);
      }
      if (path[c] != nullptr) {
        (void)platform::fileRemove(path[c]);
        std::free(path[c]);  // made by tempName with malloc
        path[c] = nullptr;
      }
      if (record[c] != nullptr) memFree(record[c]);
      record[c] = nullptr;
    }
  }

  ~Conversion() {
    if (readBuf != nullptr) memFree(readBuf);
    for (unsigned char *b : outBuf) {
      if (b != nullptr) memFree(b);
    }
  }
};

// A new sample data file, created exclusively under a free temporary name. Finding the name and
// creating the file are one step, so a failure of either gives the kind's create code.
[[nodiscard]] SFErr createDataFile(char **path, platform::FileHandle *file, SFErr createFailed) {
  return platform::tempFileCreate(path, file) == 0 ? SFErr{SF_OK} : createFailed;
}

// Converts `frames` frames of `in` into each channel's points in `out[c]`. One pass over the
// frames per kind, with the point width fixed in each loop, so the copy runs at memory speed.
void dealPoints(const WavKind &kind, const unsigned char *__restrict in, std::uint32_t frames,
                unsigned char *const out[2]) {
  // The read buffer and the two channel buffers are separate blocks.
  unsigned char *__restrict l = out[0];
  unsigned char *__restrict r = out[1];
  if (kind.inWidth == 1) {
    // Unsigned 8-bit b becomes the 16-bit value (b * 256) XOR 0x8000.
    if (kind.channels == 1) {
      for (std::size_t i = 0; i < frames; ++i) {
        l[2 * i] = 0;
        l[2 * i + 1] = static_cast<unsigned char>(in[i] ^ 0x80);
      }
    } else {
      for (std::size_t i = 0; i < frames; ++i) {
        l[2 * i] = 0;
        l[2 * i + 1] = static_cast<unsigned char>(in[2 * i] ^ 0x80);
        r[2 * i] = 0;
        r[2 * i + 1] = static_cast<unsigned char>(in[2 * i + 1] ^ 0x80);
      }
    }
  } else if (kind.inWidth == 2) {
    for (std::size_t i = 0; i < frames; ++i) {
      l[2 * i] = in[4 * i];
      l[2 * i + 1] = in[4 * i + 1];
      r[2 * i] = in[4 * i + 2];
      r[2 * i + 1] = in[4 * i + 3];
    }
  } else {
    for (std::size_t i = 0; i < frames; ++i) {
      l[3 * i] = in[6 * i];
      l[3 * i + 1] = in[6 * i + 1];
      l[3 * i + 2] = in[6 * i + 2];
      r[3 * i] = in[6 * i + 3];
      r[3 * i + 1] = in[6 * i + 4];
      r[3 * i + 2] = in[6 * i + 5];
    }
  }
}

[[nodiscard]] SFErr copyData(const WavKind &kind, platform::FileHandle wav, std::uint32_t frames,
                             Conversion *conv) {
  const std::uint32_t frameBytes = kind.inWidth * kind.channels;
  const std::uint32_t pieceFrames = kind.readBytes / frameBytes;
  // Mono data already in the width of the sample data file is written as it is read.
  const bool direct = kind.channels == 1 && kind.inWidth == kind.outWidth;
  while (frames > 0) {
    const std::uint32_t n = std::min(frames, pieceFrames);
    if (platform::fileRead(wav, conv->readBuf, n * frameBytes) != 0) return SF_ERR_READ;
    if (!direct) dealPoints(kind, conv->readBuf, n, conv->outBuf);
    for (std::uint32_t c = 0; c < kind.channels; ++c) {
      const unsigned char *bytes = direct ? conv->readBuf : conv->outBuf[c];
      if (platform::fileWrite(conv->file[c], bytes, n * kind.outWidth) != 0) return SF_ERR_WRITE;
    }
    frames -= n;
  }
  return SF_OK;
}

[[nodiscard]] SFErr convert(platform::FileHandle wav, const WavDescription &desc,
                            const WavKind &kind, Conversion *conv) {
  const std::uint32_t channels = kind.channels;
  const std::uint32_t pieceFrames = kind.readBytes / (kind.inWidth * channels);
  conv->readBuf = static_cast<unsigned char *>(memAlloc(kind.readBytes));
  if (conv->readBuf == nullptr) return SF_ERR_NOMEM;
  if (channels == 2 || kind.inWidth != kind.outWidth) {
    for (std::uint32_t c = 0; c < channels; ++c) {
      conv->outBuf[c] =
          static_cast<unsigned char *>(memAlloc(std::size_t{pieceFrames} * kind.outWidth));
      if (conv->outBuf[c] == nullptr) return SF_ERR_NOMEM;
    }
  }
  for (std::uint32_t c = 0; c < channels; ++c) {
    if (SFErr err = createDataFile(&conv->path[c], &conv->file[c], kind.createFailed[c]);
        err != SF_OK) {
      return err;
    }
  }
  for (std::uint32_t c = 0; c < channels; ++c) {
    conv->record[c] = newRecord<SFSmpl>();
    if (conv->record[c] == nullptr) return SF_ERR_NOMEM;
  }

  WavData data;
  if (SFErr err = wavFindData(wav, &data); err != SF_OK) return err;
  // A data chunk that claims more than the file holds is a cut or damaged file: refused before
  // anything is written, so its claim never sizes a file.
  if (data.held < data.size || data.size != desc.dataSize) return SF_ERR_READ;
  const std::uint32_t frames = data.size / (kind.inWidth * channels);

  const std::uint32_t bits = kind.outWidth * 8;
  const SampleFileHeader header{frames, desc.format.sampleRate, bits, 60, 0};
  for (std::uint32_t c = 0; c < channels; ++c) {
    if (SFErr err = sampleFileWriteHeader(conv->file[c], header); err != SF_OK) return err;
  }
  if (SFErr err = copyData(kind, wav, frames, conv); err != SF_OK) return err;
  for (std::uint32_t c = 0; c < channels; ++c) {
    // A failed close may have lost buffered bytes.
    if (platform::fileClose(&conv->file[c]) != 0) return SF_ERR_WRITE;
  }
  return SF_OK;
}

void fillRecord(SFSmpl *s, const char *name, std::uint32_t points, std::uint32_t rate,
                std::uint16_t type, std::uint32_t bitSize, char *path) {
  std::memcpy(s->shdr.name, name, kNameSize);
  s->shdr.start = 0;
  s->shdr.end = points;
  s->shdr.sampleRate = rate;
  s->shdr.sampleType = type;
  s->dataFile = path;
  s->dataOffset = kSampleFileHeaderSize;
  s->bitSize = bitSize;
  s->devHandle = -1;
}

}  // namespace

SFErr wavConvert(platform::FileHandle wav, const WavDescription &desc, const char *const names[2],
                 WavSamples *out) {
  *out = WavSamples{};
  const WavKind &kind = kindOf(desc.format);
  Conversion conv;
  if (SFErr err = convert(wav, desc, kind, &conv); err != SF_OK) {
    conv.undo(kind.channels);
    return err;
  }
  const std::uint32_t points = desc.dataSize / (kind.inWidth * kind.channels);
  const std::uint32_t bitSize = kind.outWidth * 8;
  const std::uint32_t rate = desc.format.sampleRate;
  if (kind.channels == 1) {
    fillRecord(conv.record[0], names[0], points, rate, kSampleMono, bitSize, conv.path[0]);
  } else {
    fillRecord(conv.record[0], names[0], points, rate, kSampleLeft, bitSize, conv.path[0]);
    fillRecord(conv.record[1], names[1], points, rate, kSampleRight, bitSize, conv.path[1]);
    conv.record[0]->linked = conv.record[1];
    conv.record[1]->linked = conv.record[0];
  }
  *out = WavSamples{conv.record[0], conv.record[1]};
  return SF_OK;
}

void wavSamplesDiscard(WavSamples *samples) {
  for (SFSmpl *s : {samples->first, samples->second}) {
    if (s == nullptr) continue;
    if (s->dataFile != nullptr) {
      (void)platform::fileRemove(s->dataFile);
      std::free(s->dataFile);
    }
    memFree(s);
  }
  *samples = WavSamples{};
}

}  // namespace tarvo
