// The sdta list of a written bank: smpl holds the upper 16 bits of every point, sm24 (version
// 2.04 and later) the low 8 bits. Every sample's point count is known from its header before
// anything is written, so the place of the sm24 data is known too: each block of low bytes is
// written straight to its final offset behind the smpl data, and every byte moves once. Low
// bytes that are all zero (those of 16-bit points) are not written but left for the file
// services to place (see fileWriteZeros): a hole in the file where the system makes one.
//
// Samples whose words lie in the source file one after the other, each sample's 46 guard points
// apart from the next as the output has them and zero there too, are copied as one run: the
// output's bytes are the source's bytes, which the file services copy inside the system where
// they can. A bank loaded from a file and saved again is mostly one run.
//
// Other points are collected in staging buffers across samples and go to the files in blocks of
// 1 MiB. A source-file sample's smpl words and sm24 low bytes are read straight into the two
// staging buffers; a data-file sample's 16-bit points go straight into the smpl staging buffer,
// its 24-bit points through a piece buffer that splits them into words and low bytes.
#include <cstdint>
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
constexpr std::uint32_t kGuardBytes = kGuardPoints * 2;
// Points of a data file's 24-bit data split per read: a multiple of both 510 and 340 points,
// the pieces of 1020 bytes in which 16-bit and 24-bit data are cut.
constexpr std::uint32_t kPiecePoints = 1020 * 32;
// A sample of at least this many points whose words go to smpl as its file holds them (and
// whose low bytes, if any are written, are zeros) is copied file to file rather than staged:
// it starts a run of the source file, or is copied alone; shorter ones are staged with their
// neighbours unless they continue a run.
constexpr std::uint32_t kCopyPoints = 8192;
// Staging: smpl words, and as many low bytes as those words hold points.
constexpr std::uint32_t kStageBytes = 1u << 20;
constexpr std::uint32_t kStagePoints = kStageBytes / 2;

bool wants24(const SFBank *bank) {
  return bank->ifil.major > 2 || (bank->ifil.major == 2 && bank->ifil.minor >= 4);
}

bool allZero(const unsigned char *bytes, std::uint32_t count) {
  unsigned char any = 0;
  for (std::uint32_t i = 0; i < count; ++i) any |= bytes[i];
  return any == 0;
}

// Buffers of one sdta write, all from one block.
struct Buffers {
  unsigned char *words;   // staged smpl words, kStageBytes
  unsigned char *low;     // staged low bytes, kStagePoints
  unsigned char *points;  // kPiecePoints 24-bit points as the reader hands them on
};
constexpr std::size_t kBufferBytes =
    std::size_t{kStageBytes} + kStagePoints + std::size_t{kPiecePoints} * 3;

// Where the low bytes of a 24-bit write go: the absolute offset of the sm24 data.
struct LowBytes {
  std::uint32_t dataOffset = 0;
};

// Source-file bytes [start, end) that are the output's next bytes: the words of one or more
// samples with the guard points between them; the guard points after the last one are owed.
struct Run {
  bool active = false;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t points = 0;
};

class SdtaWriter {
 public:
  SdtaWriter(SFBank *bank, Buffers buffers, const LowBytes *low)
      : bank_(bank), buf_(buffers), low_(low) {}

  [[nodiscard]] SFErr writeSample(SFSmpl *sample) {
    SampleReader reader;
    SFErr err = sampleReaderOpen(bank_, sample, &reader);
    if (err == SF_OK) err = writePoints(sample, &reader);
    sampleReaderClose(&reader);
    return err;
  }

  // Writes out everything still held: the run, the staged points and the zero low bytes. The
  // file is left at the end of the smpl data.
  [[nodiscard]] SFErr finish() {
    if (SFErr err = endRun(); err != SF_OK) return err;
    if (SFErr err = flush(); err != SF_OK) return err;
    if (low_ == nullptr || lowZeros_ == 0) return SF_OK;
    std::uint32_t wordsEnd = 0;
    if (platform::fileTell(bank_->dstFile, &wordsEnd) != 0 ||
        platform::fileSeek(bank_->dstFile, low_->dataOffset + lowDone_) != 0 ||
        platform::fileWriteZeros(bank_->dstFile, lowZeros_) != 0 ||
        platform::fileSeek(bank_->dstFile, wordsEnd) != 0) {
      return SF_ERR_WRITE;
    }
    lowDone_ += lowZeros_;
    lowZeros_ = 0;
    return SF_OK;
  }

 private:
  // Writes out what is staged.
  [[nodiscard]] SFErr flush() {
    if (staged_ == 0) return SF_OK;
    if (platform::fileWrite(bank_->dstFile, buf_.words, staged_ * 2) != 0) return SF_ERR_WRITE;
    if (low_ != nullptr) {
      if (lowAny_ && !allZero(buf_.low, staged_)) {
        // The low bytes of these points, after the zeros before them, at their place in sm24;
        // then back to the smpl data.
        std::uint32_t wordsEnd = 0;
        if (platform::fileTell(bank_->dstFile, &wordsEnd) != 0 ||
            platform::fileSeek(bank_->dstFile, low_->dataOffset + lowDone_) != 0 ||
            (lowZeros_ != 0 && platform::fileWriteZeros(bank_->dstFile, lowZeros_) != 0) ||
            platform::fileWrite(bank_->dstFile, buf_.low, staged_) != 0 ||
            platform::fileSeek(bank_->dstFile, wordsEnd) != 0) {
          return SF_ERR_WRITE;
        }
        lowDone_ += lowZeros_ + staged_;
        lowZeros_ = 0;
      } else {
        lowZeros_ += staged_;
      }
    }
    pointsBefore_ += staged_;
    staged_ = 0;
    lowAny_ = false;
    return SF_OK;
  }

  // Makes room for n more points in the staging buffers (n at most kStagePoints).
  [[nodiscard]] SFErr room(std::uint32_t n) {
    return staged_ + n > kStagePoints ? flush() : SFErr{SF_OK};
  }

  // Stages the guard points after a sample: zero words, and zero low bytes for 24-bit output.
  [[nodiscard]] SFErr stageGuard() {
    if (SFErr e = room(kGuardPoints); e != SF_OK) return e;
    std::memset(buf_.words + std::size_t{staged_} * 2, 0, std::size_t{kGuardPoints} * 2);
    if (low_ != nullptr) std::memset(buf_.low + staged_, 0, kGuardPoints);
    staged_ += kGuardPoints;
    return SF_OK;
  }

  // Points copied to smpl after what is staged; their low bytes are zeros.
  void copied(std::uint32_t points) {
    pointsBefore_ += points;
    if (low_ != nullptr) lowZeros_ += points;
  }

  // Whether the reader's words can be part of a run: all of them in the smpl data of the
  // bank's open source file, and no low bytes but zeros to write.
  [[nodiscard]] bool runnable(const SampleReader *reader) const {
    return !reader->fromDataFile && reader->file == bank_->srcFile && reader->remaining > 0 &&
           reader->dataLeft == reader->remaining && (low_ == nullptr || reader->width == 2);
  }

  // Whether the reader's words continue the run: they start one guard's length after it, and
  // the source holds zeros between, as the output does.
  [[nodiscard]] SFErr continuesRun(const SampleReader *reader, bool *joins) {
    *joins = false;
    if (!run_.active || !runnable(reader) ||
        std::uint64_t{run_.end} + kGuardBytes != reader->dataPos) {
      return SF_OK;
    }
    unsigned char gap[kGuardBytes];
    if (platform::fileReadAt(reader->file, run_.end, gap, sizeof gap) != 0) return SF_ERR_READ;
    *joins = allZero(gap, sizeof gap);
    return SF_OK;
  }

  // Copies the run and stages the guard points it owes.
  [[nodiscard]] SFErr endRun() {
    if (!run_.active) return SF_OK;
    run_.active = false;
    if (platform::fileSeek(bank_->srcFile, run_.start) != 0) return SF_ERR_READ;
    const int rc = platform::fileCopy(bank_->srcFile, bank_->dstFile, run_.end - run_.start,
                                      buf_.words, kStageBytes);
    if (rc == platform::kCopyReadFailed) return SF_ERR_READ;
    if (rc != 0) return SF_ERR_WRITE;
    copied(run_.points);
    return stageGuard();
  }

  [[nodiscard]] SFErr writePoints(SFSmpl *sample, SampleReader *reader) {
    bool joins = false;
    if (SFErr err = continuesRun(reader, &joins); err != SF_OK) return err;
    const std::uint32_t n = reader->remaining;
    if (joins) {
      sample->writtenStart = pointsBefore_ + run_.points + kGuardPoints;
      run_.end = reader->dataPos + n * 2;
      run_.points += kGuardPoints + n;
      return SF_OK;
    }
    if (SFErr err = endRun(); err != SF_OK) return err;
    // The output position is counted here rather than asked of the file for every sample.
    sample->writtenStart = pointsBefore_ + staged_;
    if (runnable(reader) && n >= kCopyPoints) {
      if (SFErr err = flush(); err != SF_OK) return err;
      run_ = Run{true, reader->dataPos, reader->dataPos + n * 2, n};
      return SF_OK;
    }
    if ((low_ == nullptr || reader->width == 2) && sampleReaderWordsInFile(reader) &&
        n >= kCopyPoints) {
      // Words only, as the file holds them: the file services read them straight into the
      // output's write buffer, after what is staged.
      if (SFErr err = flush(); err != SF_OK) return err;
      if (SFErr err = sampleReaderCopyWords(reader, n, bank_->dstFile, buf_.words, kStageBytes);
          err != SF_OK) {
        return err;
      }
      copied(n);
    } else if (SFErr err = stagePoints(reader); err != SF_OK) {
      return err;
    }
    return stageGuard();
  }

  [[nodiscard]] SFErr stagePoints(SampleReader *reader) {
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
        if (reader->width == 3) lowAny_ = true;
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
        lowAny_ = true;
      }
      staged_ += n;
    }
    return SF_OK;
  }

  SFBank *bank_;
  Buffers buf_;
  const LowBytes *low_;
  Run run_;
  std::uint32_t staged_ = 0;        // points staged and not yet written
  std::uint32_t pointsBefore_ = 0;  // points written to smpl before the staged ones (or the run)
  bool lowAny_ = false;             // staged low bytes that may not all be zero
  std::uint32_t lowDone_ = 0;       // low bytes written to sm24
  std::uint32_t lowZeros_ = 0;      // zero low bytes after those, not written yet
};

// Points the smpl chunk will hold: every RAM sample's points (as its reader counts them) and
// its guard points.
std::uint64_t smplPoints(const SFBank *bank) {
  std::uint64_t total = 0;
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & kSampleRom) != 0) continue;
    const ShdrRecord &h = s->shdr;
    total += (h.end > h.start ? h.end - h.start : 0) + std::uint64_t{kGuardPoints};
  }
  return total;
}

// The sm24 chunk after smpl: its header, then past the low bytes already written in place (and
// the pad byte of an odd count).
[[nodiscard]] SFErr closeSm24(SFBank *bank, const LowBytes &low, std::uint64_t points) {
  if (SFErr err = chunkOpen(bank, fourcc("sm24"), 0); err != SF_OK) return err;
  const auto end = static_cast<std::uint32_t>(low.dataOffset + points);
  if (platform::fileSeek(bank->dstFile, end) != 0) return SF_ERR_WRITE;
  const unsigned char zero = 0;
  if ((points & 1u) != 0 && platform::fileWrite(bank->dstFile, &zero, 1) != 0) {
    return SF_ERR_WRITE;
  }
  return chunkClose(bank);
}

[[nodiscard]] SFErr writeSamples(SFBank *bank, Buffers buffers, bool deep) {
  if (SFErr err = chunkOpen(bank, fourcc("LIST"), fourcc("sdta")); err != SF_OK) return err;
  if (SFErr err = chunkOpen(bank, fourcc("smpl"), 0); err != SF_OK) return err;
  LowBytes low;
  const std::uint64_t points = smplPoints(bank);
  if (deep) {
    std::uint32_t smplData = 0;
    if (platform::fileTell(bank->dstFile, &smplData) != 0) return SF_ERR_WRITE;
    // smpl words, the sm24 header, then the low bytes: all of it must lie within 32-bit offsets.
    const std::uint64_t lowData = std::uint64_t{smplData} + points * 2 + 8;
    if (lowData + points + 1 > UINT32_MAX) return SF_ERR_WRITE;
    low.dataOffset = static_cast<std::uint32_t>(lowData);
  }
  SdtaWriter writer(bank, buffers, deep ? &low : nullptr);
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & kSampleRom) != 0) continue;
    if (SFErr err = writer.writeSample(s); err != SF_OK) return err;
  }
  if (SFErr err = writer.finish(); err != SF_OK) return err;
  if (SFErr err = chunkClose(bank); err != SF_OK) return err;
  if (deep) {
    if (SFErr err = closeSm24(bank, low, points); err != SF_OK) return err;
  }
  if (SFErr err = copyForeignChunks(bank, bank->sdtaExtra); err != SF_OK) return err;
  return chunkClose(bank);
}

}  // namespace

SFErr writeSdtaList(SFBank *bank) {
  auto *block = static_cast<unsigned char *>(memAlloc(kBufferBytes));
  if (block == nullptr) return SF_ERR_NOMEM;
  const Buffers buffers{block, block + kStageBytes, block + kStageBytes + kStagePoints};
  const SFErr err = writeSamples(bank, buffers, wants24(bank));
  memFree(block);
  return err;
}

}  // namespace tarvo
