// The WAV chunk walk: the description the import needs, and finding the data chunk.
#include "samples/wav_parse.h"

#include "platform/byte_order.h"

namespace tarvo {
namespace {

constexpr std::uint32_t kWavFmtUpper = fourcc("FMT ");
constexpr std::uint32_t kWavDataUpper = fourcc("DATA");
constexpr std::uint32_t kWavSmplUpper = fourcc("SMPL");
constexpr std::uint32_t kWavFormLower = fourcc("wave");
constexpr std::uint64_t kFirstChunk = 12;

// A walk over the chunks that follow the RIFF header.
struct ChunkWalk {
  platform::FileHandle file;
  std::uint64_t length;  // of the file
  std::uint64_t at;      // offset of the next header
};

// Reads the header at walk->at. False when none can be read there (the walk is over); 2 in
// *err when the file cannot be positioned.
[[nodiscard]] bool readHeader(ChunkWalk *walk, platform::ChunkHeader *header, SFErr *err) {
  *err = SF_OK;
  if (walk->at + 8 > walk->length || walk->at + 8 > UINT32_MAX) return false;
  if (platform::fileSeek(walk->file, static_cast<std::uint32_t>(walk->at)) != 0) {
    *err = SF_ERR_READ;
    return false;
  }
  return platform::fileReadChunkHeader(walk->file, header) == 0;
}

// Moves the walk past the chunk whose header was just read. RIFF follows a chunk of odd size
// with a pad byte that the size does not count, and writers set it to zero; some writers leave
// it out. The byte after an odd chunk decides: a zero is the pad byte (a chunk id never starts
// with one), anything else begins the next header.
[[nodiscard]] SFErr stepOver(ChunkWalk *walk, const platform::ChunkHeader &header) {
  walk->at += 8 + std::uint64_t{header.size};
  if (header.size % 2 == 0 || walk->at >= walk->length || walk->at > UINT32_MAX) return SF_OK;
  unsigned char next = 0;
  if (platform::fileSeek(walk->file, static_cast<std::uint32_t>(walk->at)) != 0 ||
      platform::fileRead(walk->file, &next, 1) != 0) {
    return SF_ERR_READ;
  }
  if (next == 0) walk->at += 1;
  return SF_OK;
}

[[nodiscard]] SFErr startWalk(platform::FileHandle file, ChunkWalk *walk) {
  std::uint64_t length = 0;
  if (platform::fileLength(file, &length) != 0) return SF_ERR_READ;
  *walk = ChunkWalk{file, length, kFirstChunk};
  return SF_OK;
}

// The format chunk's first 16 bytes; 4096 unless they describe PCM data that we take.
[[nodiscard]] SFErr readFormat(platform::FileHandle file, WavFormat *format) {
  unsigned char bytes[kWavFmtSize];
  if (platform::fileRead(file, bytes, sizeof bytes) != 0) return SF_ERR_READ;
  *format = wavFormatFromBytes(bytes);
  if (format->formatTag != kWavFormatPcm || format->channels > 2) return SF_ERR_FORMAT;
  const std::uint16_t bits = format->bitsPerSample;
  if (bits != 8 && bits != 16 && bits != 24) return SF_ERR_FORMAT;
  return SF_OK;
}

// The first loop of a sampler chunk of at least 60 bytes whose header was just read (the file
// stands at its first body byte, `body`). False when it cannot be read or is not forward.
[[nodiscard]] bool readLoop(platform::FileHandle file, std::uint64_t body, WavDescription *out) {
  unsigned char unity[4];
  unsigned char loop[12];
  if (platform::fileSeek(file, static_cast<std::uint32_t>(body + kWavSmplUnityAt)) != 0 ||
      platform::fileRead(file, unity, sizeof unity) != 0 ||
      platform::fileSeek(file, static_cast<std::uint32_t>(body + kWavSmplLoopTypeAt)) != 0 ||
      platform::fileRead(file, loop, sizeof loop) != 0) {
    return false;
  }
  if (getU32LE(loop) != kWavLoopForward) return false;
  out->unityNote = unity[0];
  out->loopStart = getU32LE(loop + 4);
  out->loopEnd = getU32LE(loop + 8) + 1;  // the sampler chunk names the last point played
  return true;
}

}  // namespace

SFErr wavParse(platform::FileHandle file, WavDescription *out) {
  *out = WavDescription{};
  unsigned char head[12];
  if (platform::fileSeek(file, 0) != 0 || platform::fileRead(file, head, 8) != 0) {
    return SF_ERR_READ;
  }
  if (getU32LE(head) != kWavRiff) return SF_ERR_FORMAT;
  if (platform::fileRead(file, head + 8, 4) != 0) return SF_ERR_READ;
  const std::uint32_t form = getU32LE(head + 8);
  if (form != kWavForm && form != kWavFormLower) return SF_ERR_FORMAT;

  ChunkWalk walk;
  if (SFErr err = startWalk(file, &walk); err != SF_OK) return err;
  bool haveFormat = false;
  bool haveData = false;
  bool loopTaken = false;
  bool loopDiscarded = false;
  platform::ChunkHeader header;
  SFErr err = SF_OK;
  while (readHeader(&walk, &header, &err)) {
    if (header.id == kWavFmt || header.id == kWavFmtUpper) {
      if (haveFormat || header.size < kWavFmtSize) return SF_ERR_FORMAT;
      if (SFErr f = readFormat(file, &out->format); f != SF_OK) return f;
      haveFormat = true;
    } else if (header.id == kWavData || header.id == kWavDataUpper) {
      if (!haveData) out->dataSize = header.size;
      haveData = true;
    } else if (header.id == kWavSmpl || header.id == kWavSmplUpper) {
      if (!loopTaken && header.size >= kWavSmplSize && readLoop(file, walk.at + 8, out)) {
        loopTaken = true;
      } else {
        loopDiscarded = true;
      }
    }
    if (SFErr s = stepOver(&walk, header); s != SF_OK) return s;
  }
  if (err != SF_OK) return err;
  if (!haveFormat) return SF_ERR_FORMAT;

  const bool loopKept =
      loopTaken && !loopDiscarded && out->loopEnd > out->loopStart && out->dataSize > out->loopEnd;
  if (!loopKept) {
    out->loopStart = 0;
    out->loopEnd = 0;
    out->unityNote = 0;
  }
  return out->format.bitsPerSample == 8 ? kWavEightBit : SFErr{SF_OK};
}

SFErr wavFindData(platform::FileHandle file, WavData *data) {
  *data = WavData{};
  ChunkWalk walk;
  if (startWalk(file, &walk) != SF_OK) return SF_ERR_READ;
  platform::ChunkHeader header;
  SFErr err = SF_OK;
  while (readHeader(&walk, &header, &err)) {
    if (header.id == kWavData || header.id == kWavDataUpper) {
      const std::uint64_t body = walk.at + 8;
      const std::uint64_t inFile = walk.length - body;
      *data = WavData{static_cast<std::uint32_t>(body), header.size,
                      static_cast<std::uint32_t>(inFile < header.size ? inFile : header.size)};
      // readHeader left the file at the first data byte.
      return SF_OK;
    }
    if (stepOver(&walk, header) != SF_OK) return SF_ERR_READ;
  }
  return SF_ERR_READ;
}

}  // namespace tarvo
