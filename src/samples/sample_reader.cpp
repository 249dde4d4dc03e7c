// Opening and reading a sample's points from the source file's smpl (and sm24) data or from a
// sample data file.
#include "samples/sample_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "samples/sample_file.h"

namespace tarvo {
namespace {

// Points fetched per system read: one low-byte stream piece.
constexpr std::uint32_t kPiecePoints = 32766;

std::uint32_t pointCount(const SFSmpl *sample) {
  // A header whose end lies before its start holds no points.
  return sample->shdr.end > sample->shdr.start ? sample->shdr.end - sample->shdr.start : 0;
}

[[nodiscard]] SFErr openDataFile(SampleReader *reader, std::uint32_t points) {
  const SFSmpl *sample = reader->sample;
  if (platform::fileOpenRead(sample->dataFile, &reader->file) != 0) return SF_ERR_OPEN;
  reader->ownsFile = true;
  reader->fromDataFile = true;
  SampleFileHeader header;
  if (SFErr err = sampleFileReadHeader(reader->file, &header); err != SF_OK) return err;
  reader->width = sampleFilePointWidth(header.bitsPerPoint);
  // The file must hold every point the sample claims; a shorter file is a short read now rather
  // than after part of the data has been handed on.
  std::uint64_t length = 0;
  if (platform::fileLength(reader->file, &length) != 0) return SF_ERR_READ;
  const std::uint64_t dataEnd =
      std::uint64_t{sample->dataOffset} + std::uint64_t{points} * reader->width;
  if (dataEnd > length || dataEnd > UINT32_MAX) return SF_ERR_READ;
  reader->dataPos = sample->dataOffset;
  reader->remaining = points;
  return SF_OK;
}

[[nodiscard]] SFErr openSourceFile(SampleReader *reader, std::uint32_t points) {
  SFBank *bank = reader->bank;
  const SFSmpl *sample = reader->sample;
  if (bank->srcFile != platform::kNoFile) {
    reader->file = bank->srcFile;
  } else {
    if (bank->srcPath == nullptr) return SF_ERR_OPEN;
    if (platform::fileOpenRead(bank->srcPath, &reader->file) != 0) return SF_ERR_OPEN;
    reader->ownsFile = true;
  }
  // Judged by the handle the reads go through: a path taken over by another file after the bank
  // opened its source still leaves the handle on the loaded file.
  if (!bankSourceIsLoadedFile(bank, reader->file)) {
    reader->sourceChanged = true;
    return SF_ERR_OPEN;
  }
  const bool has24 = bank->sm24Offset != 0;
  reader->width = has24 ? 3 : 2;
  // Header positions come from the file: only the points that lie inside the smpl data (and
  // the low bytes inside sm24) are read, the rest are 0.
  const std::uint64_t start = sample->shdr.start;
  const std::uint64_t inSmpl = bank->smplSize / 2;
  const std::uint64_t inSm24 = has24 ? bank->sm24Size : 0;
  reader->dataLeft =
      start < inSmpl ? static_cast<std::uint32_t>(std::min<std::uint64_t>(points, inSmpl - start))
                     : 0;
  reader->lowLeft =
      start < inSm24 ? static_cast<std::uint32_t>(std::min<std::uint64_t>(points, inSm24 - start))
                     : 0;
  const std::uint64_t dataPos = bank->smplOffset + start * 2;
  const std::uint64_t lowPos = bank->sm24Offset + start;
  if ((reader->dataLeft != 0 && dataPos + std::uint64_t{reader->dataLeft} * 2 > UINT32_MAX) ||
      (reader->lowLeft != 0 && lowPos + reader->lowLeft > UINT32_MAX)) {
    return SF_ERR_READ;
  }
  reader->dataPos = reader->dataLeft != 0 ? static_cast<std::uint32_t>(dataPos) : 0;
  reader->lowPos = reader->lowLeft != 0 ? static_cast<std::uint32_t>(lowPos) : 0;
  reader->remaining = points;
  return SF_OK;
}

// Reads `count` smpl words of a source-file sample into `out`: those still inside smpl from the
// file, the rest 0.
[[nodiscard]] SFErr readWords(SampleReader *reader, std::uint32_t count, unsigned char *out) {
  const std::uint32_t inFile = std::min(count, reader->dataLeft);
  if (inFile != 0) {
    if (platform::fileSeek(reader->file, reader->dataPos) != 0) return SF_ERR_READ;
    if (platform::fileReadWords(reader->file, out, inFile) != 0) return SF_ERR_READ;
    reader->dataPos += inFile * 2;
    reader->dataLeft -= inFile;
  }
  std::memset(out + std::size_t{inFile} * 2, 0, std::size_t{count - inFile} * 2);
  return SF_OK;
}

// The same for sm24 low bytes; with `out` null they are passed over unread.
[[nodiscard]] SFErr readLows(SampleReader *reader, std::uint32_t count, unsigned char *out) {
  const std::uint32_t inFile = std::min(count, reader->lowLeft);
  if (inFile != 0 && out != nullptr) {
    if (platform::fileSeek(reader->file, reader->lowPos) != 0) return SF_ERR_READ;
    if (platform::fileRead(reader->file, out, inFile) != 0) return SF_ERR_READ;
  }
  reader->lowPos += inFile;
  reader->lowLeft -= inFile;
  if (out != nullptr) std::memset(out + inFile, 0, count - inFile);
  return SF_OK;
}

[[nodiscard]] SFErr readPlain(SampleReader *reader, std::uint32_t points, unsigned char *out) {
  if (!reader->fromDataFile) return readWords(reader, points, out);
  const std::uint32_t bytes = points * reader->width;
  if (platform::fileSeek(reader->file, reader->dataPos) != 0) return SF_ERR_READ;
  if (platform::fileRead(reader->file, out, bytes) != 0) return SF_ERR_READ;
  reader->dataPos += bytes;
  return SF_OK;
}

// 24-bit points from smpl words and sm24 low bytes. The words are read into the upper two
// thirds of `out`, then each point is built in place from the front: point i ends at byte
// 3i + 2, before word i + 1 begins at n + 2i + 2, so no word is overwritten before it is used.
[[nodiscard]] SFErr readAssembled(SampleReader *reader, std::uint32_t points, unsigned char *out) {
  if (reader->scratch == nullptr) {
    reader->scratch = static_cast<unsigned char *>(memAlloc(kPiecePoints));
    if (reader->scratch == nullptr) return SF_ERR_NOMEM;
  }
  unsigned char *words = out + points;
  if (SFErr err = readWords(reader, points, words); err != SF_OK) return err;
  if (SFErr err = readLows(reader, points, reader->scratch); err != SF_OK) return err;
  for (std::size_t i = 0; i < points; ++i) {
    const unsigned char lo = reader->scratch[i];
    const unsigned char mid = words[2 * i];
    const unsigned char hi = words[2 * i + 1];
    out[3 * i] = lo;
    out[3 * i + 1] = mid;
    out[3 * i + 2] = hi;
  }
  return SF_OK;
}

}  // namespace

bool bankSourceIsLoadedFile(const SFBank *bank, platform::FileHandle file) {
  if (bank->srcPath == nullptr || bank->srcStamp.known == 0) return true;
  platform::FileStamp now{};
  return platform::fileStampOf(file, &now) == 0 && platform::fileStampsEqual(now, bank->srcStamp);
}

SFErr sampleReaderOpen(SFBank *bank, const SFSmpl *sample, SampleReader *reader) {
  *reader =
      SampleReader{bank, sample, platform::kNoFile, false, false, 2, 0, 0, 0, 0, 0, nullptr, false};
  // A ROM sample's points are in the synthesizer's ROM; the bank holds none of them.
  if ((sample->shdr.sampleType & kSampleRom) != 0) return SF_ERR_SMPL_NOT_FOUND;
  const std::uint32_t points = pointCount(sample);
  const SFErr err =
      sample->dataFile != nullptr ? openDataFile(reader, points) : openSourceFile(reader, points);
  if (err != SF_OK) sampleReaderClose(reader);
  return err;
}

SFErr sampleReaderRead(SampleReader *reader, std::uint32_t points, unsigned char *out) {
  if (points > reader->remaining) return SF_ERR_READ;
  const bool assembled = !reader->fromDataFile && reader->width == 3;
  while (points > 0) {
    const std::uint32_t n = std::min(points, kPiecePoints);
    const SFErr err = assembled ? readAssembled(reader, n, out) : readPlain(reader, n, out);
    if (err != SF_OK) return err;
    reader->remaining -= n;
    points -= n;
    out += std::size_t{n} * reader->width;
  }
  return SF_OK;
}

SFErr sampleReaderReadSplit(SampleReader *reader, std::uint32_t points, unsigned char *words,
                            unsigned char *lows) {
  if (reader->fromDataFile || points > reader->remaining) return SF_ERR_READ;
  if (points == 0) return SF_OK;
  if (SFErr err = readWords(reader, points, words); err != SF_OK) return err;
  if (reader->width == 3) {
    if (SFErr err = readLows(reader, points, lows); err != SF_OK) return err;
  } else if (lows != nullptr) {
    std::memset(lows, 0, points);
  }
  reader->remaining -= points;
  return SF_OK;
}

namespace {

// Copies `bytes` bytes from the reader's file at `at` to `out`.
[[nodiscard]] SFErr copyFrom(SampleReader *reader, std::uint32_t at, std::uint32_t bytes,
                             platform::FileHandle out, unsigned char *buffer,
                             std::uint32_t bufferSize) {
  if (bytes == 0) return SF_OK;
  if (platform::fileSeek(reader->file, at) != 0) return SF_ERR_READ;
  const int rc = platform::fileCopy(reader->file, out, bytes, buffer, bufferSize);
  if (rc == platform::kCopyReadFailed) return SF_ERR_READ;
  return rc == 0 ? SF_OK : SF_ERR_WRITE;
}

}  // namespace

SFErr sampleReaderCopyWords(SampleReader *reader, std::uint32_t points, platform::FileHandle out,
                            unsigned char *buffer, std::uint32_t bufferSize) {
  if (!sampleReaderWordsInFile(reader) || points > reader->remaining || bufferSize < 2) {
    return SF_ERR_READ;
  }
  if (reader->fromDataFile) {
    if (SFErr err = copyFrom(reader, reader->dataPos, points * 2, out, buffer, bufferSize);
        err != SF_OK) {
      return err;
    }
    reader->dataPos += points * 2;
  } else {
    const std::uint32_t inFile = std::min(points, reader->dataLeft);
    if (SFErr err = copyFrom(reader, reader->dataPos, inFile * 2, out, buffer, bufferSize);
        err != SF_OK) {
      return err;
    }
    reader->dataPos += inFile * 2;
    reader->dataLeft -= inFile;
    // The words past the smpl data are zeros, and the low bytes are not written.
    std::uint32_t zeros = points - inFile;
    if (zeros != 0) std::memset(buffer, 0, std::min(bufferSize, zeros * 2));
    while (zeros != 0) {
      const std::uint32_t n = std::min(zeros, bufferSize / 2);
      if (platform::fileWrite(out, buffer, n * 2) != 0) return SF_ERR_WRITE;
      zeros -= n;
    }
    if (SFErr err = readLows(reader, points, nullptr); err != SF_OK) return err;
  }
  reader->remaining -= points;
  return SF_OK;
}

void sampleReaderClose(SampleReader *reader) {
  if (reader->ownsFile && reader->file != platform::kNoFile) {
    (void)platform::fileClose(&reader->file);
  }
  reader->file = platform::kNoFile;
  reader->ownsFile = false;
  if (reader->scratch != nullptr) memFree(reader->scratch);
  reader->scratch = nullptr;
}

}  // namespace tarvo
