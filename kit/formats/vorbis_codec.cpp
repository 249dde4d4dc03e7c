// Ogg Vorbis streams in memory through libsndfile's virtual I/O.
#include "formats/vorbis_codec.h"

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "formats/sfbk_layout.h"

namespace tarvo::kit {

namespace {

// A growable byte buffer that libsndfile reads or writes as a file.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  const std::uint8_t *readData = nullptr;  // set for reading: bytes stays empty
  sf_count_t size = 0;
  sf_count_t pos = 0;
};

sf_count_t memLength(void *user) { return static_cast<MemoryFile *>(user)->size; }

sf_count_t memSeek(sf_count_t offset, int whence, void *user) {
  auto *f = static_cast<MemoryFile *>(user);
  sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  sf_count_t to = base + offset;
  if (to < 0) return -1;
  f->pos = to;
  return f->pos;
}

sf_count_t memRead(void *ptr, sf_count_t count, void *user) {
  auto *f = static_cast<MemoryFile *>(user);
  if (count <= 0 || f->pos >= f->size) return 0;
  sf_count_t n = std::min(count, f->size - f->pos);
  const std::uint8_t *from = f->readData ? f->readData : f->bytes.data();
  std::memcpy(ptr, from + f->pos, static_cast<std::size_t>(n));
  f->pos += n;
  return n;
}

sf_count_t memWrite(const void *ptr, sf_count_t count, void *user) {
  auto *f = static_cast<MemoryFile *>(user);
  if (count <= 0) return 0;
  std::size_t end = static_cast<std::size_t>(f->pos + count);
  if (end > f->bytes.size()) f->bytes.resize(end);
  std::memcpy(f->bytes.data() + f->pos, ptr, static_cast<std::size_t>(count));
  f->pos += count;
  f->size = std::max<sf_count_t>(f->size, f->pos);
  return count;
}

sf_count_t memTell(void *user) { return static_cast<MemoryFile *>(user)->pos; }

// The same memory file for libvorbisfile.
std::size_t oggRead(void *ptr, std::size_t size, std::size_t count, void *user) {
  if (size == 0) return 0;
  return static_cast<std::size_t>(memRead(ptr, static_cast<sf_count_t>(size * count), user)) / size;
}
int oggSeek(void *user, ogg_int64_t offset, int whence) {
  return memSeek(offset, whence, user) < 0 ? -1 : 0;
}
long oggTell(void *user) { return static_cast<long>(memTell(user)); }

SF_VIRTUAL_IO memoryIo() { return {memLength, memSeek, memRead, memWrite, memTell}; }

struct SndfileCloser {
  void operator()(SNDFILE *f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// The most points one decoded stream may give: a SoundFont 2 smpl chunk holds at most 2^31
// points, so a stream claiming more cannot become one.
constexpr std::size_t kMaxDecodedPoints = std::size_t{1} << 31;

// Checks the Ogg framing of one stream: whole pages from the first byte, the last of them
// marked as the end of the stream. A header range that cuts the stream, or ends before the
// stream does, fails here rather than decoding to a silently shorter sample. Bytes after the
// final page are allowed (some writers pad).
void checkOggPages(const std::uint8_t *data, std::size_t size) {
  std::size_t at = 0;
  bool ended = false;
  while (at < size && !ended) {
    if (size - at < 27 || std::memcmp(data + at, "OggS", 4) != 0)
      throw FormatError("the Ogg stream is cut short or broken at byte " + std::to_string(at));
    const std::uint8_t flags = data[at + 5];
    const std::size_t segments = data[at + 26];
    if (size - at - 27 < segments)
      throw FormatError("the Ogg stream is cut short at byte " + std::to_string(at));
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += data[at + 27 + i];
    if (size - at - 27 - segments < body)
      throw FormatError("the Ogg stream is cut short at byte " + std::to_string(at));
    ended = (flags & 0x04) != 0;
    at += 27 + segments + body;
  }
  if (!ended) throw FormatError("the Ogg stream goes on past the end the sample header gives");
}

}  // namespace

std::vector<std::uint8_t> encodeVorbis(const std::int32_t *points, std::size_t frames,
                                       unsigned bits, std::uint32_t rate, double quality) {
  MemoryFile file;
  SF_VIRTUAL_IO io = memoryIo();
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  if (rate == 0 || rate > 200000 || !sf_format_check(&info))
    throw FormatError("a sample rate of " + std::to_string(rate) +
                      " Hz cannot be stored as Ogg Vorbis");
  SndfilePtr out(sf_open_virtual(&io, SFM_WRITE, &info, &file));
  if (!out)
    throw FormatError(std::string("the Ogg Vorbis encoder refused the sample: ") +
                      sf_strerror(nullptr));
  // libsndfile's compression level is 1 - the Vorbis quality (0 to 1); oggenc's -q is ten times
  // that.
  double level = 1.0 - std::clamp(quality, 0.0, 10.0) / 10.0;
  sf_command(out.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  constexpr std::size_t kBlock = 65536;
  std::vector<int> block(std::min(frames, kBlock));
  for (std::size_t done = 0; done < frames;) {
    std::size_t n = std::min(kBlock, frames - done);
    for (std::size_t i = 0; i < n; ++i) {
      std::int32_t v = points[done + i];
      block[i] = static_cast<int>(static_cast<std::uint32_t>(v) << (bits == 24 ? 8 : 16));
    }
    if (sf_writef_int(out.get(), block.data(), static_cast<sf_count_t>(n)) !=
        static_cast<sf_count_t>(n))
      throw FormatError(std::string("the Ogg Vorbis encoder failed: ") + sf_strerror(out.get()));
    done += n;
  }
  if (sf_close(out.release()) != 0)
    throw FormatError("the Ogg Vorbis encoder could not finish the stream");
  file.bytes.resize(static_cast<std::size_t>(file.size));
  return std::move(file.bytes);
}

std::vector<std::int16_t> decodeVorbis(const std::uint8_t *data, std::size_t size) {
  if (size < 4 || std::memcmp(data, "OggS", 4) != 0)
    throw FormatError("the sample data is not an Ogg stream");
  checkOggPages(data, size);
  // libvorbisfile reads the stream (it frees what it made when a stream fails to open, and
  // knows no format but Vorbis); each point is converted as libsndfile converts it for
  // FluidSynth, so the points are the ones FluidSynth plays from the SoundFont 3 bank.
  MemoryFile file;
  file.readData = data;
  file.size = static_cast<sf_count_t>(size);
  const ov_callbacks io = {oggRead, oggSeek, nullptr, oggTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&file, &vf, nullptr, 0, io) != 0)
    throw FormatError("the sample data is not a readable Ogg Vorbis stream");
  struct Clear {
    OggVorbis_File *vf;
    ~Clear() { ov_clear(vf); }
  } clear{&vf};
  if (ov_streams(&vf) != 1)
    throw FormatError("the sample data holds more than one Ogg Vorbis stream");
  const vorbis_info *info = ov_info(&vf, 0);
  if (!info || info->channels != 1)
    throw FormatError("the sample's Ogg Vorbis stream has " +
                      std::to_string(info ? info->channels : 0) + " channels, not 1");
  const ogg_int64_t total = ov_pcm_total(&vf, 0);
  if (total < 0) throw FormatError("the sample's Ogg Vorbis stream has no length");
  if (static_cast<std::uint64_t>(total) > kMaxDecodedPoints)
    throw FormatError("the sample's Ogg Vorbis stream claims more points than a bank can hold");
  // Read in blocks rather than trusting the length for one allocation: it comes from the
  // stream's last page, which may lie.
  std::vector<std::int16_t> points;
  for (;;) {
    float **pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n == 0) break;
    if (n < 0)
      throw FormatError("the sample's Ogg Vorbis stream is damaged (a hole or a bad packet)");
    if (points.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(total))
      throw FormatError("the sample's Ogg Vorbis stream decodes to more points than it states");
    for (long i = 0; i < n; ++i)
      points.push_back(static_cast<std::int16_t>(std::lrintf(pcm[0][i] * 32767.0f)));
  }
  if (points.size() < static_cast<std::size_t>(total))
    throw FormatError("the sample's Ogg Vorbis stream is cut short (" +
                      std::to_string(points.size()) + " of " + std::to_string(total) + " points)");
  return points;
}

}  // namespace tarvo::kit
