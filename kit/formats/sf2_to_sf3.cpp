// SoundFont 2 to SoundFont 3: every RAM sample encoded as one mono Ogg Vorbis stream.
#include <algorithm>

#include "formats/sample_conversion.h"
#include "formats/sf3_convert.h"
#include "formats/vorbis_codec.h"

namespace tarvo::kit {

namespace {

// Turns the samples of a SoundFont 2 bank into Ogg Vorbis streams and moves their headers to byte
// offsets. SampleConversion takes two lambdas: `code` reads a sample's points and leaves the
// encoded stream in its slot of `streams`, and `write` appends that stream to the output and
// rewrites the header. Writing sample i therefore needs its coding to be done, and `code` must see
// the header before `write` changes it. ROM samples pass through both steps untouched.
std::string sampleLabel(const SampleHeader &h, std::size_t index) {
  return "sample #" + std::to_string(index + 1) + " \"" + h.displayName() + "\"";
}

// A loop point counted from the sample's first point, kept inside the sample.
std::uint32_t relativePoint(std::uint32_t point, std::uint32_t start, std::uint32_t frames) {
  // With start 1000 and 500 frames, point 1200 becomes 200, 900 becomes 0 and 1600 becomes 500.
  // The early return also keeps the unsigned subtraction from wrapping.
  if (point <= start) return 0;
  return std::min(point - start, frames);
}

}  // namespace

void convertSf2ToSf3(const std::string &inPath, const std::string &outPath,
                     const ConvertOptions &options) {
  SampleConversion conversion(inPath, outPath, 2, 3, 1);
  const SfbkLayout &layout = conversion.layout();
  std::vector<SampleHeader> &headers = conversion.headers();
  const std::size_t count = conversion.samples();
  const std::uint64_t smplPoints = layout.smpl.size / 2;
  // The low bytes count when the bank is 2.04 and sm24 covers smpl, as SoundFont 2 readers take
  // them.
  const bool lowBytes =
      layout.sm24.present && (layout.minor >= 4) && layout.sm24.size >= smplPoints;

  std::vector<std::vector<std::uint8_t>> streams(count);
  auto code = [&](std::size_t i, std::istream &source) {
    const SampleHeader &h = headers[i];
    if (h.type & kSampleRom) return;
    if (h.type & kSampleOggVorbis) throw FormatError(sampleLabel(h, i) + " is already compressed");
    // Testing start against end first keeps the subtraction for `frames` from wrapping; an empty
    // sample (start equal to end) passes.
    if (h.start > h.end || h.end > smplPoints)
      throw FormatError(sampleLabel(h, i) + " lies past the sample data (points " +
                        std::to_string(h.start) + " to " + std::to_string(h.end) + " of " +
                        std::to_string(smplPoints) + ")");
    std::size_t frames = h.end - h.start;
    std::vector<std::uint8_t> hi(frames * 2), lo;
    if (frames)
      readAt(source, layout.smpl.offset + std::uint64_t{h.start} * 2, hi.data(), hi.size());
    // sm24 holds one byte per point, so its offset is h.start itself, where smpl needs twice that.
    if (lowBytes && frames) {
      lo.resize(frames);
      readAt(source, layout.sm24.offset + h.start, lo.data(), lo.size());
    }
    std::vector<std::int32_t> points(frames);
    for (std::size_t p = 0; p < frames; ++p) {
      auto v = static_cast<std::int16_t>(getU16(&hi[2 * p]));
      // Multiplying by 256 leaves the low eight bits zero for the sm24 byte: -2 with a low byte of
      // 0x80 gives -512 | 128 = -384.
      points[p] = lowBytes ? (std::int32_t{v} * 256) | lo[p] : v;
    }
    try {
      streams[i] =
          encodeVorbis(points.data(), points.size(), lowBytes ? 24 : 16, h.rate, options.quality);
    } catch (const FormatError &err) {
      throw FormatError(sampleLabel(h, i) + ": " + err.what());
    }
  };
  auto write = [&](std::size_t i) {
    SampleHeader &h = headers[i];
    std::vector<std::uint8_t> &stream = streams[i];
    if (!(h.type & kSampleRom)) {
      std::uint64_t at = conversion.smplWritten();
      // Header offsets are 32-bit, so the end of the stream must still fit in one.
      if (at + stream.size() > 0xffffffffULL)
        throw FormatError("the compressed samples would not fit in one smpl chunk (4 GiB)");
      // The length and the loop points are taken from the old start and end, so these lines must
      // come before the two are overwritten with byte offsets.
      auto frames = static_cast<std::uint32_t>(h.end - h.start);
      h.loopStart = relativePoint(h.loopStart, h.start, frames);
      h.loopEnd = relativePoint(h.loopEnd, h.start, frames);
      h.start = static_cast<std::uint32_t>(at);
      h.end = static_cast<std::uint32_t>(at + stream.size());
      h.type = static_cast<std::uint16_t>(h.type | kSampleOggVorbis);
      conversion.out().write(stream.data(), stream.size());
    }
    // Frees the encoded bytes once they are written, so finished samples don't pile up in memory.
    stream = {};
  };
  conversion.run(options, code, write);
  conversion.finish(false);
}

}  // namespace tarvo::kit
