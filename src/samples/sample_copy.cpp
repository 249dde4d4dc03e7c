// The mono and stereo copy routines.
#include "samples/sample_copy.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"

namespace tarvo {
namespace {

// Bytes per piece: of one channel's points in the mono copy, of each channel in the stereo copy.
constexpr std::uint32_t kMonoPieceBytes = 32766;
constexpr std::uint32_t kStereoPieceBytes = 32766;
// 16-bit points of a sample at least this long are read straight into the output's write buffer
// (fileCopy) rather than in pieces through the piece buffer.
constexpr std::uint32_t kCopyPoints = 4096;

// Heap buffers of one call, released together on every path.
template <int N>
struct Buffers {
  unsigned char *block[N] = {};
  ~Buffers() {
    for (unsigned char *b : block) {
      if (b != nullptr) memFree(b);
    }
  }
  [[nodiscard]] bool get(int i, std::size_t size) {
    block[i] = static_cast<unsigned char *>(memAlloc(size));
    return block[i] != nullptr;
  }
};

// Closes the reader on scope exit.
struct ReaderGuard {
  SampleReader reader{};
  ~ReaderGuard() { sampleReaderClose(&reader); }
};

[[nodiscard]] SFErr writePad(platform::FileHandle out) {
  const unsigned char zero = 0;
  return platform::fileWrite(out, &zero, 1) == 0 ? SF_OK : SF_ERR_WRITE;
}

// Puts `count` points of `fromWidth` bytes into slots of `toWidth` bytes spaced `stride` apart.
void placePoints(const unsigned char *from, std::uint32_t fromWidth, unsigned char *to,
                 std::uint32_t toWidth, std::size_t stride, std::uint32_t count) {
  if (fromWidth == 2 && toWidth == 2) {
    for (std::size_t i = 0; i < count; ++i, from += 2, to += stride) {
      to[0] = from[0];
      to[1] = from[1];
    }
  } else if (fromWidth == 3 && toWidth == 3) {
    for (std::size_t i = 0; i < count; ++i, from += 3, to += stride) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  } else if (toWidth == 3) {  // 16-bit into a 24-bit slot
    for (std::size_t i = 0; i < count; ++i, from += 2, to += stride) {
      to[0] = 0;
      to[1] = from[0];
      to[2] = from[1];
    }
  } else {  // 24-bit into a 16-bit slot: the upper two bytes
    for (std::size_t i = 0; i < count; ++i, from += 3, to += stride) {
      to[0] = from[1];
      to[1] = from[2];
    }
  }
}

}  // namespace

SFErr sampleCopyPoints(SampleReader *reader, platform::FileHandle out) {
  const std::uint32_t width = reader->width;
  const std::uint32_t piecePoints = kMonoPieceBytes / width;
  Buffers<1> buf;
  if (reader->remaining > 0 && !buf.get(0, std::size_t{piecePoints} * width)) return SF_ERR_NOMEM;
  if (width == 2 && sampleReaderWordsInFile(reader) && reader->remaining >= kCopyPoints) {
    // 16-bit points are the little-endian words the file holds: copied file to file through the
    // output's write buffer (the piece buffer serves an output without one).
    return sampleReaderCopyWords(reader, reader->remaining, out, buf.block[0], piecePoints * width);
  }
  while (reader->remaining > 0) {
    const std::uint32_t n = std::min(reader->remaining, piecePoints);
    if (SFErr err = sampleReaderRead(reader, n, buf.block[0]); err != SF_OK) return err;
    const std::uint32_t bytes = n * width;
    if (platform::fileWrite(out, buf.block[0], bytes) != 0) return SF_ERR_WRITE;
    // Only the last piece of 24-bit data with an odd number of points is odd.
    if (bytes % 2 != 0) {
      if (SFErr err = writePad(out); err != SF_OK) return err;
    }
  }
  return SF_OK;
}

SFErr sampleCopyMono(SFBank *bank, const SFSmpl *sample, platform::FileHandle out) {
  ReaderGuard g;
  if (SFErr err = sampleReaderOpen(bank, sample, &g.reader); err != SF_OK) return err;
  return sampleCopyPoints(&g.reader, out);
}

SFErr sampleCopyStereo(SFBank *bank, const SFSmpl *sample, platform::FileHandle out) {
  const SFSmpl *left = nullptr;
  const SFSmpl *right = nullptr;
  if ((sample->shdr.sampleType & kSampleLeft) != 0) {
    left = sample;
    right = sample->linked;
  } else if ((sample->shdr.sampleType & kSampleRight) != 0) {
    left = sample->linked;
    right = sample;
  }
  if (left == nullptr || right == nullptr) return SF_ERR_SMPL_NOT_PAIR;

  ReaderGuard l, r;
  if (SFErr err = sampleReaderOpen(bank, left, &l.reader); err != SF_OK) return err;
  if (SFErr err = sampleReaderOpen(bank, right, &r.reader); err != SF_OK) return err;
  const std::uint32_t width = l.reader.width;
  const std::uint32_t rightWidth = r.reader.width;
  const std::uint32_t piecePoints = kStereoPieceBytes / width;
  const std::size_t frame = std::size_t{2} * width;
  Buffers<3> buf;  // left points, right points, frames
  if (l.reader.remaining > 0 && (!buf.get(0, std::size_t{piecePoints} * width) ||
                                 !buf.get(1, std::size_t{piecePoints} * rightWidth) ||
                                 !buf.get(2, std::size_t{piecePoints} * frame))) {
    return SF_ERR_NOMEM;
  }
  while (l.reader.remaining > 0) {
    const std::uint32_t n = std::min(l.reader.remaining, piecePoints);
    const std::uint32_t nRight = std::min(r.reader.remaining, n);
    if (SFErr err = sampleReaderRead(&l.reader, n, buf.block[0]); err != SF_OK) return err;
    if (SFErr err = sampleReaderRead(&r.reader, nRight, buf.block[1]); err != SF_OK) return err;
    unsigned char *frames = buf.block[2];
    placePoints(buf.block[0], width, frames, width, frame, n);
    placePoints(buf.block[1], rightWidth, frames + width, width, frame, nRight);
    for (std::size_t i = nRight; i < n; ++i) std::memset(frames + i * frame + width, 0, width);
    // Frames are whole 16-bit words, so no piece needs a pad byte.
    if (platform::fileWrite(out, frames, static_cast<std::uint32_t>(n * frame)) != 0) {
      return SF_ERR_WRITE;
    }
  }
  return SF_OK;
}

}  // namespace tarvo
