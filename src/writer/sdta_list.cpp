// The sdta list of a written bank: smpl holds the upper 16 bits of every point, sm24 (version
// 2.04 and later) the low 8 bits. The low bytes go to a temporary file while smpl is written, so
// the output is written front to back; the file is then copied into sm24.
#include <cstdlib>
#include <cstring>

#include "engine/memory.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "samples/sample_reader.h"
#include "writer/chunk_stack.h"
#include "writer/hydra_writer.h"

namespace tarvo {
namespace {

// Zero points after every sample, as SoundFont 2 asks for interpolation past the end.
constexpr std::uint32_t kGuardPoints = 46;
// Points fetched per read of a sample: a multiple of both 510 and 340 points, the pieces of
// 1020 bytes in which 16-bit and 24-bit data are cut.
constexpr std::uint32_t kPiecePoints = 32640;
constexpr std::uint32_t kLowCopyPiece = kPiecePoints * 3;

bool wants24(const SFBank *bank) {
  return bank->ifil.major > 2 || (bank->ifil.major == 2 && bank->ifil.minor >= 4);
}

// Buffers of one sdta write, all from one block.
struct Buffers {
  unsigned char *block;
  unsigned char *points;  // kPiecePoints points of up to 3 bytes as the reader hands them on
  unsigned char *words;   // their upper 16 bits
  unsigned char *low;     // their low bytes; also the zero points and the sm24 copy piece
};

// The temporary file that collects the low bytes of a 24-bit write.
struct LowByteFile {
  char *path = nullptr;  // malloc'ed by the temporary-name service
  platform::FileHandle file = platform::kNoFile;
  ~LowByteFile() {
    if (file != platform::kNoFile) (void)platform::fileClose(&file);
    if (path != nullptr) {
      (void)platform::fileRemove(path);
      std::free(path);
    }
  }
};

class SdtaWriter {
 public:
  SdtaWriter(SFBank *bank, Buffers buffers, LowByteFile *low)
      : bank_(bank), buf_(buffers), low_(low) {}

  [[nodiscard]] SFErr writeSample(SFSmpl *sample) {
    SampleReader reader;
    SFErr err = sampleReaderOpen(bank_, sample, &reader);
    if (err == SF_OK) err = copyPoints(sample, &reader);
    sampleReaderClose(&reader);
    if (err != SF_OK) return err;
    // The guard points: smpl words, and low bytes for 24-bit output.
    std::memset(buf_.words, 0, kGuardPoints * 2);
    if (platform::fileWrite(bank_->dstFile, buf_.words, kGuardPoints * 2) != 0) {
      return SF_ERR_WRITE;
    }
    return writeLow(buf_.words, kGuardPoints);
  }

  void setDataStart(std::uint32_t at) { dataStart_ = at; }

 private:
  SFErr copyPoints(SFSmpl *sample, SampleReader *reader) {
    std::uint32_t at = 0;
    if (platform::fileTell(bank_->dstFile, &at) != 0) return SF_ERR_WRITE;
    sample->writtenStart = (at - dataStart_) / 2;
    while (reader->remaining > 0) {
      const std::uint32_t n = reader->remaining < kPiecePoints ? reader->remaining : kPiecePoints;
      if (SFErr err = sampleReaderRead(reader, n, buf_.points); err != SF_OK) return err;
      const unsigned char *words = buf_.points;
      if (reader->width == 3) {
        // A 24-bit point is (low byte, then the 16-bit word's two bytes).
        for (std::uint32_t i = 0; i < n; ++i) {
          buf_.low[i] = buf_.points[3 * i];
          buf_.words[2 * i] = buf_.points[3 * i + 1];
          buf_.words[2 * i + 1] = buf_.points[3 * i + 2];
        }
        words = buf_.words;
      } else if (low_ != nullptr) {
        std::memset(buf_.low, 0, n);
      }
      if (platform::fileWrite(bank_->dstFile, words, n * 2) != 0) return SF_ERR_WRITE;
      if (SFErr err = writeLow(buf_.low, n); err != SF_OK) return err;
    }
    return SF_OK;
  }

  SFErr writeLow(const unsigned char *bytes, std::uint32_t n) {
    if (low_ == nullptr) return SF_OK;
    return platform::fileWrite(low_->file, bytes, n) == 0 ? SF_OK : SF_ERR_WRITE;
  }

  SFBank *bank_;
  Buffers buf_;
  LowByteFile *low_;
  std::uint32_t dataStart_ = 0;
};

// Copies the collected low bytes into an sm24 chunk and deletes their file.
SFErr writeSm24(SFBank *bank, LowByteFile *low, unsigned char *piece) {
  if (platform::fileClose(&low->file) != 0) return SF_ERR_WRITE;
  if (platform::fileOpenRead(low->path, &low->file) != 0) return SF_ERR_OPEN;
  std::uint64_t length = 0;
  if (platform::fileLength(low->file, &length) != 0) return SF_ERR_READ;
  if (SFErr err = chunkOpen(bank, fourcc("sm24"), 0); err != SF_OK) return err;
  for (std::uint64_t left = length; left > 0;) {
    const auto n = static_cast<std::uint32_t>(left < kLowCopyPiece ? left : kLowCopyPiece);
    if (platform::fileRead(low->file, piece, n) != 0) return SF_ERR_READ;
    if (platform::fileWrite(bank->dstFile, piece, n) != 0) return SF_ERR_WRITE;
    left -= n;
  }
  const unsigned char zero = 0;
  if ((length & 1u) != 0 && platform::fileWrite(bank->dstFile, &zero, 1) != 0) {
    return SF_ERR_WRITE;
  }
  return chunkClose(bank);
}

SFErr writeSamples(SFBank *bank, Buffers buffers, LowByteFile *low) {
  if (SFErr err = chunkOpen(bank, fourcc("LIST"), fourcc("sdta")); err != SF_OK) return err;
  if (SFErr err = chunkOpen(bank, fourcc("smpl"), 0); err != SF_OK) return err;
  std::uint32_t dataStart = 0;
  if (platform::fileTell(bank->dstFile, &dataStart) != 0) return SF_ERR_WRITE;
  SdtaWriter writer(bank, buffers, low);
  writer.setDataStart(dataStart);
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & kSampleRom) != 0) continue;
    if (SFErr err = writer.writeSample(s); err != SF_OK) return err;
  }
  if (SFErr err = chunkClose(bank); err != SF_OK) return err;
  if (low != nullptr) {
    if (SFErr err = writeSm24(bank, low, buffers.points); err != SF_OK) return err;
  }
  if (SFErr err = copyForeignChunks(bank, bank->sdtaExtra); err != SF_OK) return err;
  return chunkClose(bank);
}

}  // namespace

SFErr writeSdtaList(SFBank *bank) {
  static_assert(kLowCopyPiece <= kPiecePoints * 3);
  auto *block = static_cast<unsigned char *>(memAlloc(std::size_t{kPiecePoints} * (3 + 2 + 1)));
  if (block == nullptr) return SF_ERR_NOMEM;
  const Buffers buffers{block, block, block + kPiecePoints * 3, block + kPiecePoints * 5};
  SFErr err = SF_OK;
  {
    LowByteFile low;
    const bool deep = wants24(bank);
    if (deep && platform::tempName(&low.path) != 0) err = SF_ERR_OPEN;
    if (err == SF_OK && deep && platform::fileCreate(low.path, &low.file) != 0) {
      // Nothing was created: only the name is released.
      std::free(low.path);
      low.path = nullptr;
      err = SF_ERR_CREATE;
    }
    if (err == SF_OK) err = writeSamples(bank, buffers, deep ? &low : nullptr);
  }  // the low-byte file is closed and deleted here on every path
  memFree(block);
  return err;
}

}  // namespace tarvo
