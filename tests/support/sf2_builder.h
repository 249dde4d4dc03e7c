// Sf2Builder: makes SoundFont 2 files for tests by writing the RIFF bytes directly, without any
// engine code, so a fault of the engine's reader or writer cannot hide behind the same mistake
// here.
//
//   Sf2Builder b;
//   b.version(2, 1).name("Test");
//   int s = b.sample("Piano C4", std::vector<int16_t>(100, 7)).rate(44100).loop(8, 90);
//   int i = b.instrument("Piano")
//               .globalZone().gen(34, -1000)
//               .zone().keyRange(36, 60).gen(8, 5000).mod({0x0502, 48, 960, 0, 0}).sampleId(s);
//   b.preset("Grand", /*bank*/ 0, /*preset*/ 0).zone().instrumentId(i);
//   Bytes bytes = b.build();       // or b.write(path)
//   patchU32(bytes, b.offsetOf("shdr") + 4, 47);  // corrupt what a test needs
//
// What is written:
// - RIFF "sfbk" holding, by default in this order, LIST INFO, LIST sdta, LIST pdta and then the
//   foreign top-level chunks (listOrder() changes the order or leaves lists out).
// - INFO: ifil (when version() is set, the default 2.01), INAM (when name() is set, zero
//   terminated, padded to even), then every infoChunk() in call order with its raw bytes as given
//   (odd sizes unpadded, repeated ids kept).
// - sdta: smpl (every data sample's points followed by 46 zero points, then extraSampleBytes()),
//   sm24 when a 24-bit sample exists (or forced by sm24()), then the foreign sdta chunks.
// - pdta: phdr pbag pmod pgen inst ibag imod igen shdr, each with its terminal record (EOP, EOI,
//   EOS, the terminal bags, a zero mod and a zero gen), then the foreign pdta chunks. Generators
//   are written exactly in the order they were given: nothing is sorted, nothing added.
// - Samples with data are laid out one after the other; their start, end and loop points are
//   computed unless positions() sets them. ROM samples (romSample) have no data and type 0x8001.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace tarvo::test {

using Bytes = std::vector<unsigned char>;

struct GenSpec {
  std::uint16_t oper;
  std::uint16_t amount;  // for ranges: lo | hi << 8
};

struct ModSpec {
  std::uint16_t src = 0;
  std::uint16_t dest = 0;
  std::int16_t amount = 0;
  std::uint16_t amtSrc = 0;
  std::uint16_t trans = 0;
};

struct ZoneSpec {
  std::vector<GenSpec> gens;  // in file order
  std::vector<ModSpec> mods;
};

struct PresetSpec {
  std::string name;  // up to 20 bytes; a 20-byte name is written without terminator
  std::uint16_t preset = 0;
  std::uint16_t bank = 0;
  std::uint32_t library = 0;
  std::uint32_t genre = 0;
  std::uint32_t morphology = 0;
  std::vector<ZoneSpec> zones;
};

struct InstrumentSpec {
  std::string name;
  std::vector<ZoneSpec> zones;
};

struct SampleSpec {
  std::string name;
  std::vector<std::int32_t> points;  // 16-bit values, or 24-bit values when is24
  bool is24 = false;
  bool rom = false;
  bool explicitPositions = false;  // start/end/loop fields below are absolute as given
  std::uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
  bool hasLoop = false;  // loopStart/loopEnd relative to the sample's start
  std::uint32_t rate = 44100;
  std::uint8_t pitch = 60;
  std::int8_t correction = 0;
  std::uint16_t link = 0;
  std::uint16_t type = 1;
};

// The shdr record of a sample as the builder writes it.
struct ShdrValues {
  std::string name;
  std::uint32_t start, end, loopStart, loopEnd, rate;
  std::uint8_t pitch;
  std::int8_t correction;
  std::uint16_t link, type;
};

// Number of zero points written after each sample's data.
inline constexpr std::uint32_t kSampleGuardPoints = 46;

class Sf2Builder;

// Fluent access to one preset or instrument: zone() starts a zone, the calls after it add to
// that zone. Converts to the record's index (its position in the file).
template <class Self>
class ZoneListBuilder {
 public:
  Self &zone();
  // The same as zone(): a zone is global when no instrument/sampleID generator is added to it.
  Self &globalZone() { return zone(); }
  Self &gen(std::uint16_t oper, std::int32_t amount);
  Self &keyRange(std::uint8_t lo, std::uint8_t hi) { return gen(43, lo | (hi << 8)); }
  Self &velRange(std::uint8_t lo, std::uint8_t hi) { return gen(44, lo | (hi << 8)); }
  Self &mod(const ModSpec &m);
  operator int() const { return index_; }
  int index() const { return index_; }

 protected:
  ZoneListBuilder(Sf2Builder *b, int index) : b_(b), index_(index) {}
  std::vector<ZoneSpec> &zones();
  Sf2Builder *b_;
  int index_;
};

class InstrumentBuilder : public ZoneListBuilder<InstrumentBuilder> {
 public:
  InstrumentBuilder(Sf2Builder *b, int index) : ZoneListBuilder(b, index) {}
  InstrumentBuilder &sampleId(int sample) { return gen(53, sample); }
};

class PresetBuilder : public ZoneListBuilder<PresetBuilder> {
 public:
  PresetBuilder(Sf2Builder *b, int index) : ZoneListBuilder(b, index) {}
  PresetBuilder &instrumentId(int instrument) { return gen(41, instrument); }
  PresetBuilder &library(std::uint32_t v);
  PresetBuilder &genre(std::uint32_t v);
  PresetBuilder &morphology(std::uint32_t v);
};

class SampleBuilder {
 public:
  SampleBuilder(Sf2Builder *b, int index) : b_(b), index_(index) {}
  SampleBuilder &rate(std::uint32_t hz);
  // Loop points relative to the sample's first point (default: the whole sample).
  SampleBuilder &loop(std::uint32_t start, std::uint32_t end);
  SampleBuilder &pitch(std::uint8_t original, std::int8_t correction = 0);
  SampleBuilder &type(std::uint16_t t);
  SampleBuilder &link(int sample);
  // Absolute start, end and loop points, written as given; the data stays where it was laid.
  SampleBuilder &positions(std::uint32_t start, std::uint32_t end, std::uint32_t loopStart,
                           std::uint32_t loopEnd);
  operator int() const { return index_; }

 private:
  SampleSpec &record();
  Sf2Builder *b_;
  int index_;
};

class Sf2Builder {
 public:
  // ifil; version() without a call is 2.01. noVersion() writes no ifil sub-chunk.
  Sf2Builder &version(std::uint16_t major, std::uint16_t minor);
  Sf2Builder &noVersion();
  // INAM with a terminating zero, padded to even length.
  Sf2Builder &name(const std::string &text);
  // Any INFO sub-chunk with exactly these bytes (no padding added).
  Sf2Builder &infoChunk(const std::string &id, const Bytes &data);
  // Foreign chunks: at the top level of the form, in sdta, in pdta (after the known chunks).
  Sf2Builder &riffChunk(const std::string &id, const Bytes &data);
  Sf2Builder &sdtaChunk(const std::string &id, const Bytes &data);
  Sf2Builder &pdtaChunk(const std::string &id, const Bytes &data);
  // Which top-level parts are written, in order: "INFO", "sdta", "pdta", "extra" (the foreign
  // top-level chunks). Default {"INFO", "sdta", "pdta", "extra"}.
  Sf2Builder &listOrder(const std::vector<std::string> &parts);
  Sf2Builder &formType(const std::string &type);  // default "sfbk"
  // sdta and pdta sub-chunks: leave one out, replace its generated data, or append raw bytes
  // after its generated records (after the terminal record).
  Sf2Builder &omitChunk(const std::string &id);
  Sf2Builder &replaceChunk(const std::string &id, const Bytes &data);
  Sf2Builder &appendToChunk(const std::string &id, const Bytes &data);
  // Forces the sm24 chunk on or off (default: written when a 24-bit sample exists).
  Sf2Builder &sm24(bool on);
  // RIFF padding: every chunk of odd size (foreign chunks, INFO texts, and sm24, which then keeps
  // its odd size) is followed by a zero byte that its container counts and the chunk does not.
  // Without it odd chunks are written unpadded (and sm24 is rounded up to even).
  Sf2Builder &padOddChunks();
  // Zero bytes added at the end of the smpl data. write() leaves them as a hole in a sparse
  // file, so a bank of a gigabyte costs no disk space. Not combined with sm24.
  Sf2Builder &extraSampleBytes(std::uint64_t count);

  SampleBuilder sample(const std::string &name, const std::vector<std::int16_t> &points);
  // 24-bit points: the high 16 bits go to smpl, the low 8 bits to sm24.
  SampleBuilder sample24(const std::string &name, const std::vector<std::int32_t> &points);
  // A ROM sample: type 0x8001, no data, positions as given.
  SampleBuilder romSample(const std::string &name, std::uint32_t start, std::uint32_t end);
  // Sets both samples' types (left 4, right 2) and links them to each other.
  Sf2Builder &stereoPair(int left, int right);
  InstrumentBuilder instrument(const std::string &name);
  PresetBuilder preset(const std::string &name, std::uint16_t bank, std::uint16_t preset);

  // What was described.
  const std::vector<PresetSpec> &presets() const { return presets_; }
  const std::vector<InstrumentSpec> &instruments() const { return instruments_; }
  const std::vector<SampleSpec> &samples() const { return samples_; }
  std::vector<PresetSpec> &presets() { return presets_; }
  std::vector<InstrumentSpec> &instruments() { return instruments_; }
  std::vector<SampleSpec> &samples() { return samples_; }
  // The shdr records as written (real samples only, no EOS).
  std::vector<ShdrValues> sampleHeaders() const;
  // Generated data of a pdta record chunk (with its terminal record), before replace/append.
  Bytes chunkData(const std::string &id) const;
  // Number of bytes of smpl data (points, guard points and extra bytes).
  std::uint64_t smplBytes() const;

  // The whole file. With extraSampleBytes() the zeros are in the result.
  Bytes build();
  // Writes the file; extra sample bytes become a hole.
  void write(const std::string &path);
  // Offset of the header of a chunk written by the last build()/write(): "RIFF", "INFO",
  // "sdta", "pdta" for the lists, else the sub-chunk id (first one written). Throws when absent.
  std::size_t offsetOf(const std::string &key) const;

 private:
  struct RawChunk {
    std::string id;
    Bytes data;
  };
  struct Output;
  void emit(Output &out);
  Bytes smplData(bool *any24) const;

  bool hasVersion_ = true;
  std::uint16_t major_ = 2, minor_ = 1;
  bool hasName_ = false;
  std::string name_;
  std::string formType_ = "sfbk";
  std::vector<RawChunk> info_, riffExtra_, sdtaExtra_, pdtaExtra_;
  std::vector<std::string> order_ = {"INFO", "sdta", "pdta", "extra"};
  std::map<std::string, Bytes> replaced_, appended_;
  std::vector<std::string> omitted_;
  int sm24Mode_ = -1;  // -1 auto, 0 never, 1 always
  bool padOdd_ = false;
  std::uint64_t extraSampleBytes_ = 0;
  std::vector<PresetSpec> presets_;
  std::vector<InstrumentSpec> instruments_;
  std::vector<SampleSpec> samples_;
  std::map<std::string, std::size_t> offsets_;

  template <class>
  friend class ZoneListBuilder;
  friend class SampleBuilder;
  friend class PresetBuilder;
  friend class InstrumentBuilder;
};

// Small helpers to corrupt built bytes.
void patchU32(Bytes &bytes, std::size_t offset, std::uint32_t value);
void patchU16(Bytes &bytes, std::size_t offset, std::uint16_t value);
// Bytes of a string, without terminator.
Bytes textBytes(const std::string &s);

template <class Self>
std::vector<ZoneSpec> &ZoneListBuilder<Self>::zones() {
  if constexpr (std::is_same_v<Self, PresetBuilder>) {
    return b_->presets_.at(index_).zones;
  } else {
    return b_->instruments_.at(index_).zones;
  }
}

template <class Self>
Self &ZoneListBuilder<Self>::zone() {
  zones().emplace_back();
  return static_cast<Self &>(*this);
}

template <class Self>
Self &ZoneListBuilder<Self>::gen(std::uint16_t oper, std::int32_t amount) {
  if (zones().empty()) zones().emplace_back();
  zones().back().gens.push_back({oper, static_cast<std::uint16_t>(amount)});
  return static_cast<Self &>(*this);
}

template <class Self>
Self &ZoneListBuilder<Self>::mod(const ModSpec &m) {
  if (zones().empty()) zones().emplace_back();
  zones().back().mods.push_back(m);
  return static_cast<Self &>(*this);
}

}  // namespace tarvo::test
