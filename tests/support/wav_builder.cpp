// WavBuilder and WavView: WAV files written and read byte by byte for the tests.
#include "wav_builder.h"

#include <fstream>
#include <stdexcept>

namespace tarvo::test {
namespace {

// Appends the low `bytes` bytes of v, lowest first: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
// Higher bytes are dropped.
void put(WavBytes &out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Always writes four bytes: a shorter id is filled with spaces and a longer one is cut, so later
// offsets hold.
void putId(WavBytes &out, const std::string &id) {
  for (int i = 0; i < 4; ++i) out.push_back(i < static_cast<int>(id.size()) ? id[i] : ' ');
}

// The inverse of put(). It does not check bounds: the caller must know that at + bytes lies within
// b.
std::uint32_t get(const WavBytes &b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t{b[at + i]} << (8 * i);
  return v;
}

}  // namespace

WavBuilder &WavBuilder::format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                               std::uint16_t bits) {
  WavBytes f;
  // Bits are rounded up to whole bytes per sample: 2 channels of 12 bits give 2 * 2 = 4, and at
  // 44100 Hz a byte rate of 176400.
  const std::uint32_t align = channels * ((bits + 7u) / 8u);
  put(f, tag, 2);
  put(f, channels, 2);
  put(f, rate, 4);
  put(f, rate * align, 4);
  put(f, align, 2);
  put(f, bits, 2);
  return chunk("fmt ", f);
}

WavBuilder &WavBuilder::data(const WavBytes &bytes) { return chunk("data", bytes); }

WavBuilder &WavBuilder::sampler(std::uint32_t unity, std::uint32_t loopStart, std::uint32_t loopEnd,
                                std::uint32_t loopType, std::uint32_t size) {
  WavBytes s;
  put(s, 0, 4);      // manufacturer
  put(s, 0, 4);      // product
  // Fixed, whatever rate format() was given.
  put(s, 22675, 4);  // sample period
  put(s, unity, 4);
  put(s, 0, 4);  // pitch fraction
  put(s, 0, 4);
  put(s, 0, 4);
  put(s, 1, 4);  // loops
  put(s, 0, 4);  // sampler data
  put(s, 0, 4);  // loop id
  put(s, loopType, 4);
  put(s, loopStart, 4);
  put(s, loopEnd, 4);
  put(s, 0, 4);
  put(s, 0, 4);
  // The fields above make 15 * 4 = 60 bytes. Resizing does not touch them, so a chunk cut to 36
  // bytes still announces one loop.
  s.resize(size, 0);
  return chunk("smpl", s);
}

WavBuilder &WavBuilder::chunk(const std::string &id, const WavBytes &bodyBytes) {
  putId(body_, id);
  // The size field leaves out the pad byte: a 3-byte body is stored as 3 but takes 8 + 3 + 1 = 12
  // bytes.
  put(body_, static_cast<std::uint32_t>(bodyBytes.size()), 4);
  body_.insert(body_.end(), bodyBytes.begin(), bodyBytes.end());
  if (bodyBytes.size() % 2 != 0 && padNext_) body_.push_back(0);
  // Reset after every chunk, even or odd, so unpadded() affects just the one that follows it.
  padNext_ = true;
  return *this;
}

WavBuilder &WavBuilder::unpadded() {
  padNext_ = false;
  return *this;
}

WavBuilder &WavBuilder::riff(const std::string &id, const std::string &form) {
  riffId_ = id;
  form_ = form;
  return *this;
}

WavBytes WavBuilder::build() const {
  WavBytes out;
  putId(out, riffId_);
  // Counts the form type and the chunks but not the 8 bytes before them; with no chunks it is 4 in
  // a 12-byte file.
  put(out, static_cast<std::uint32_t>(body_.size() + 4), 4);
  putId(out, form_);
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

void WavBuilder::write(const std::string &path) const {
  const WavBytes bytes = build();
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open is reported here too.
  if (!f) throw std::runtime_error("cannot write " + path);
}

WavBytes pcmBytes(const std::vector<std::int32_t> &values, int width) {
  WavBytes out;
  for (std::int32_t v : values) {
    if (width == 1) {
      // Maps -128 to 0, 0 to 128 and 127 to 255.
      out.push_back(static_cast<unsigned char>(v + 128));
    } else {
      put(out, static_cast<std::uint32_t>(v), width);
    }
  }
  return out;
}

WavView WavView::parse(const WavBytes &file) {
  WavView v;
  // Too short for the RIFF header: the view keeps its defaults, with riffOk false.
  if (file.size() < 12) return v;
  v.riffOk = std::string(file.begin(), file.begin() + 4) == "RIFF" &&
             std::string(file.begin() + 8, file.begin() + 12) == "WAVE";
  v.riffSize = get(file, 4, 4);
  std::size_t at = 12;
  // The walk goes on even when riffOk is false, and stops when fewer than 8 bytes are left for a
  // chunk header.
  while (at + 8 <= file.size()) {
    const std::string id(file.begin() + at, file.begin() + at + 4);
    const std::uint32_t size = get(file, at + 4, 4);
    v.ids.push_back(id);
    const std::size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= file.size()) {
      v.formatTag = static_cast<std::uint16_t>(get(file, body, 2));
      v.channels = static_cast<std::uint16_t>(get(file, body + 2, 2));
      v.rate = get(file, body + 4, 4);
      v.byteRate = get(file, body + 8, 4);
      v.blockAlign = static_cast<std::uint16_t>(get(file, body + 12, 2));
      v.bits = static_cast<std::uint16_t>(get(file, body + 14, 2));
    } else if (id == "data") {
      // dataSize is the size the header declares, not checked against the file's end.
      v.dataAt = body;
      v.dataSize = size;
    } else if (id == "smpl" && body + size <= file.size()) {
      v.sampler = WavBytes(file.begin() + body, file.begin() + body + size);
    }
    // Skips the pad byte: a 3-byte body at 20 puts the next header at 24. After an odd unpadded()
    // chunk the walk therefore lands one byte late.
    at = body + size + (size % 2);
  }
  return v;
}

std::uint32_t WavView::samplerField(int n) const {
  // n counts from 0, so the loop start is field 11 and needs 48 bytes. A missing or shorter body
  // gives this marker instead.
  if (!sampler || sampler->size() < static_cast<std::size_t>(n + 1) * 4) return 0xDEADBEEF;
  return get(*sampler, static_cast<std::size_t>(n) * 4, 4);
}

}  // namespace tarvo::test
