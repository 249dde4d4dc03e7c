// SoundFont 3 to SoundFont 2: every Ogg Vorbis stream decoded into a new smpl chunk.
#include <cstring>

#include "formats/sample_conversion.h"
#include "formats/sf3_convert.h"
#include "formats/vorbis_codec.h"

namespace tarvo::kit {

namespace {

// What a sample becomes in the new smpl chunk.
struct DecodedSample {
  // Stays empty for a ROM sample, which `code` skips; `write` empties it again once the points are
  // in the file.
  std::vector<std::int16_t> points;
};

std::string sampleLabel(const SampleHeader &h, std::size_t index) {
  return "sample #" + std::to_string(index + 1) + " \"" + h.displayName() + "\"";
}

// A loop point of a stored sample, counted from its first point (0 for one before it).
std::uint64_t relativeTo(std::uint32_t point, std::uint32_t start) {
  // With start 1000, point 1200 gives 200 and point 900 gives 0 instead of wrapping round.
  return point >= start ? point - start : 0;
}

}  // namespace

// Reads the whole layout to get the version, so a bank with a broken chunk or a missing pdta
// record chunk throws even when its ifil is readable. The outputs are set only on success.
void soundFontVersion(const std::string &path, std::uint16_t *major, std::uint16_t *minor) {
  std::ifstream in;
  SfbkLayout layout = openSfbk(path, &in);
  *major = layout.major;
  *minor = layout.minor;
}

void convertSf3ToSf2(const std::string &inPath, const std::string &outPath,
                     const ConvertOptions &options) {
  SampleConversion conversion(inPath, outPath, 3, 2, 1);
  const SfbkLayout &layout = conversion.layout();
  std::vector<SampleHeader> &headers = conversion.headers();
  const std::size_t count = conversion.samples();

  std::vector<DecodedSample> slots(count);
  auto code = [&](std::size_t i, std::istream &source) {
    const SampleHeader &h = headers[i];
    if (h.type & kSampleRom) return;
    DecodedSample &d = slots[i];
    bool compressed = (h.type & kSampleOggVorbis) != 0;
    // A stream's bounds are bytes; an uncompressed sample's are 16-bit points.
    std::uint64_t from = compressed ? h.start : std::uint64_t{h.start} * 2;
    std::uint64_t to = compressed ? h.end : std::uint64_t{h.end} * 2;
    // Both bounds are in bytes by now, so one test serves both forms; it must precede the
    // subtraction that sizes the buffer.
    if (from > to || to > layout.smpl.size)
      throw FormatError(sampleLabel(h, i) + " lies past the sample data (bytes " +
                        std::to_string(from) + " to " + std::to_string(to) + " of " +
                        std::to_string(layout.smpl.size) + ")");
    std::vector<std::uint8_t> stream(static_cast<std::size_t>(to - from));
    if (!stream.empty()) readAt(source, layout.smpl.offset + from, stream.data(), stream.size());
    // Adds the sample's label to a decoding error. The read above lies outside the try, so a file
    // error keeps its own text and type.
    try {
      if (compressed) {
        d.points = decodeVorbis(stream.data(), stream.size());
      } else {
        d.points.resize(stream.size() / 2);
        for (std::size_t p = 0; p < d.points.size(); ++p)
          d.points[p] = static_cast<std::int16_t>(getU16(&stream[2 * p]));
      }
    } catch (const FormatError &e) {
      throw FormatError(sampleLabel(h, i) + ": " + e.what());
    }
  };
  auto write = [&](std::size_t i) {
    // 46 points of two bytes each, 92 zero bytes after each sample written.
    static const std::vector<std::uint8_t> kGap(46 * 2, 0);
    SampleHeader &h = headers[i];
    DecodedSample &d = slots[i];
    if (!(h.type & kSampleRom)) {
      // smplWritten counts bytes, while the new header counts 16-bit points.
      std::uint64_t at = conversion.smplWritten() / 2;
      std::uint64_t frames = d.points.size();
      // Loop points of a stream count from its first decoded point; those of a stored sample
      // from the start of smpl.
      bool compressed = (h.type & kSampleOggVorbis) != 0;
      // Both loop points are made relative before h.start changes, because relativeTo needs the
      // old start.
      std::uint64_t loopStart = compressed ? h.loopStart : relativeTo(h.loopStart, h.start);
      std::uint64_t loopEnd = compressed ? h.loopEnd : relativeTo(h.loopEnd, h.start);
      // A stream's length in points is known only after decoding, so its loop can't be checked any
      // earlier. A loop ending exactly at the last point's end passes.
      if (compressed && (loopStart > loopEnd || loopEnd > frames))
        throw FormatError(sampleLabel(h, i) + ": its loop (" + std::to_string(h.loopStart) +
                          " to " + std::to_string(h.loopEnd) + ") lies past the decoded sample (" +
                          std::to_string(frames) + " points)");
      // Counts the 46 zero points as well, since they take up room in smpl too.
      if (at + frames + 46 > 0x7fffffffULL)
        throw FormatError(
            "the decoded samples would not fit in one SoundFont 2 bank (2^31 points)");
      // If a 1000-point sample came first, `at` is 1046. A 500-point sample looping from 100 to
      // 400 then gets start 1046, end 1546 and loop 1146 to 1446, and the next sample begins at
      // 1592.
      h.start = static_cast<std::uint32_t>(at);
      h.end = static_cast<std::uint32_t>(at + frames);
      h.loopStart = static_cast<std::uint32_t>(at + loopStart);
      h.loopEnd = static_cast<std::uint32_t>(at + loopEnd);
      // The points are now stored plainly, so the Ogg Vorbis bit must go or a reader would take
      // the offsets for bytes of a stream.
      h.type = static_cast<std::uint16_t>(h.type & ~kSampleOggVorbis);
      std::vector<std::uint8_t> bytes(frames * 2);
      for (std::size_t p = 0; p < frames; ++p)
        putU16(&bytes[2 * p], static_cast<std::uint16_t>(d.points[p]));
      conversion.out().write(bytes.data(), bytes.size());
      // The gap lies beyond h.end, so it is not part of the sample's length.
      conversion.out().write(kGap.data(), kGap.size());
    }
    // Releases the decoded points, which can be many times larger than the stream they came from.
    d = {};
  };
  conversion.run(options, code, write);
  conversion.finish(true);
}

}  // namespace tarvo::kit
