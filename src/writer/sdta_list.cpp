// The sdta list of a written bank: smpl holds the upper 16 bits of every point, sm24 (version
// 2.04 and later) the low 8 bits. The low bytes go to a temporary file while smpl is written, so
// the output is written front to back; the file is then copied into sm24.
//
// Points are collected in staging buffers across samples and go to the files in blocks of
// 1 MiB. A source-file sample's smpl words and sm24 low bytes are read straight into the two
// staging buffers; a data-file sample's 16-bit points go straight into the smpl staging buffer,
// its 24-bit points through a piece buffer that splits them into words and low bytes.
#include <cstdlib>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "samples/sample_reader.h"
#include "writer/chunk_stack.h"
#include "writer/hydra_writer.h"

namespace tarvo {
namespace {

// Zero points after every sample, as SoundFont 2 asks for interpolation past the end.
constexpr std::uint32_t kGuardPoints = 46;
// Points of a data file's 24-bit data split per read: a multiple of both 510 and 340 points,
// the pieces of 1020 bytes in which 16-bit and 24-bit data are cut.
constexpr std::uint32_t kPiecePoints = 1020 * 32;
// Staging: smpl words, and as many low bytes as those words hold points.
constexpr std::uint32_t kStageBytes = 1u << 20;
constexpr std::uint32_t kStagePoints = kStageBytes / 2;
// The sm24 copy goes through both staging buffers, which lie one after the other.
constexpr std::uint32_t kLowCopyPiece = kStageBytes + kStagePoints;

bool wants24(const SFBank *bank) {
  return bank->ifil.major > 2 || (bank->ifil.major == 2 && bank->ifil.minor >= 4);
}

// Buffers of one sdta write, all from one block.
struct Buffers {
  unsigned char *block;   // words and low together are the sm24 copy piece
  unsigned char *words;   // staged smpl words, kStageBytes
  unsigned char *low;     // staged low bytes, kStagePoints
  unsigned char *points;  // kPiecePoints 24-bit points as the reader hands them on
};
constexpr std::size_t kBufferBytes =
    std::size_t{kStageBytes} + kStagePoints + std::size_t{kPiecePoints} * 3;

// The temporary file that collects the low bytes of a 24-bit write.
struct LowByteFile {
  char *path = nullptr;  // malloc'ed by the temporary-file service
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
    // The guard points: zero words, and zero low bytes for 24-bit output.
    if (SFErr e = room(kGuardPoints); e != SF_OK) return e;
    std::memset(buf_.words + std::size_t{staged_} * 2, 0, std::size_t{kGuardPoints} * 2);
    if (low_ != nullptr) std::memset(buf_.low + staged_, 0, kGuardPoints);
    staged_ += kGuardPoints;
    return SF_OK;
  }

  // Writes out what is staged.
  [[nodiscard]] SFErr flush() {
    if (staged_ == 0) return SF_OK;
    if (platform::fileWrite(bank_->dstFile, buf_.words, staged_ * 2) != 0) return SF_ERR_WRITE;
    if (low_ != nullptr && platform::fileWrite(low_->file, buf_.low, staged_) != 0) {
      return SF_ERR_WRITE;
    }
    pointsBefore_ += staged_;
    staged_ = 0;
    return SF_OK;
  }

 private:
  // Makes room for n more points in the staging buffers (n at most kStagePoints).
  SFErr room(std::uint32_t n) { return staged_ + n > kStagePoints ? flush() : SFErr{SF_OK}; }

  SFErr copyPoints(SFSmpl *sample, SampleReader *reader) {
    // The output position is counted here rather than asked of the file for every sample.
    sample->writtenStart = pointsBefore_ + staged_;
    while (reader->remaining > 0) {
      if (SFErr err = room(1); err != SF_OK) return err;
      const std::uint32_t space = kStagePoints - staged_;
      std::uint32_t n = reader->remaining < space ? reader->remaining : space;
      unsigned char *words = buf_.words + std::size_t{staged_} * 2;
      unsigned char *low = buf_.low + staged_;
      if (!reader->fromDataFile) {
        // Words and low bytes lie apart in the source file as they lie apart in the output:
        // they are read straight into their staging buffers, the low bytes only when they are
        // written.
        if (SFErr err = sampleReaderReadSplit(reader, n, words, low_ != nullptr ? low : nullptr);
            err != SF_OK) {
          return err;
        }
      } else if (reader->width == 2) {
        if (SFErr err = sampleReaderRead(reader, n, words); err != SF_OK) return err;
        if (low_ != nullptr) std::memset(low, 0, n);
      } else {
        if (n > kPiecePoints) n = kPiecePoints;
        if (SFErr err = sampleReaderRead(reader, n, buf_.points); err != SF_OK) return err;
        // A 24-bit point is (low byte, then the 16-bit word's two bytes). The restrict
        // pointers let the loop be vectorised: byte stores could otherwise alias anything.
        const unsigned char *__restrict in = buf_.points;
        unsigned char *__restrict lo = low;
        unsigned char *__restrict upper = words;
        for (std::size_t i = 0; i < n; ++i) {
          lo[i] = in[3 * i];
          upper[2 * i] = in[3 * i + 1];
          upper[2 * i + 1] = in[3 * i + 2];
        }
      }
      staged_ += n;
    }
    return SF_OK;
  }

  SFBank *bank_;
  Buffers buf_;
  LowByteFile *low_;
  std::uint32_t staged_ = 0;        // points staged and not yet written
  std::uint32_t pointsBefore_ = 0;  // points written to smpl before the staged ones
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

[[nodiscard]] SFErr writeSamples(SFBank *bank, Buffers buffers, LowByteFile *low) {
  if (SFErr err = chunkOpen(bank, fourcc("LIST"), fourcc("sdta")); err != SF_OK) return err;
  if (SFErr err = chunkOpen(bank, fourcc("smpl"), 0); err != SF_OK) return err;
  SdtaWriter writer(bank, buffers, low);
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & kSampleRom) != 0) continue;
    if (SFErr err = writer.writeSample(s); err != SF_OK) return err;
  }
  if (SFErr err = writer.flush(); err != SF_OK) return err;
  if (SFErr err = chunkClose(bank); err != SF_OK) return err;
  if (low != nullptr) {
    if (SFErr err = writeSm24(bank, low, buffers.block); err != SF_OK) return err;
  }
  if (SFErr err = copyForeignChunks(bank, bank->sdtaExtra); err != SF_OK) return err;
  return chunkClose(bank);
}

}  // namespace

SFErr writeSdtaList(SFBank *bank) {
  auto *block = static_cast<unsigned char *>(memAlloc(kBufferBytes));
  if (block == nullptr) return SF_ERR_NOMEM;
  const Buffers buffers{block, block, block + kStageBytes, block + kStageBytes + kStagePoints};
  SFErr err = SF_OK;
  {
    LowByteFile low;
    const bool deep = wants24(bank);
    // The low-byte file is this save's own: made exclusively under a free temporary name, so
    // a save running at the same time in another process never writes into it.
    if (deep && platform::tempFileCreate(&low.path, &low.file) != 0) err = SF_ERR_CREATE;
    if (err == SF_OK) err = writeSamples(bank, buffers, deep ? &low : nullptr);
  }  // the low-byte file is closed and deleted here on every path
  memFree(block);
  return err;
}

}  // namespace tarvo
