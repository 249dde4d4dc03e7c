// Sf2Builder: SoundFont 2 files written byte by byte for the tests.
#include "sf2_builder.h"

#include <cstdio>
#include <stdexcept>

namespace tarvo::test {

namespace {

// Low byte first, as RIFF stores numbers: 0x0502 becomes the bytes 02 05. The writer works by
// shifts, so the host's byte order has no effect on the file.
void putU16(Bytes &b, std::uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void putU32(Bytes &b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// A chunk id takes exactly four bytes in the file. An id of another length would shift everything
// after it, so it throws instead.
void putId(Bytes &b, const std::string &id) {
  if (id.size() != 4) throw std::invalid_argument("chunk id must have 4 characters: " + id);
  b.insert(b.end(), id.begin(), id.end());
}
// Fills a fixed 20-byte field: longer names are cut, shorter ones are filled with zeros, and a
// name of 20 bytes or more gets no terminator.
void putName(Bytes &b, const std::string &name) {
  for (std::size_t i = 0; i < 20; ++i) {
    b.push_back(i < name.size() ? static_cast<unsigned char>(name[i]) : 0);
  }
}

bool contains(const std::vector<std::string> &v, const std::string &s) {
  for (const auto &x : v) {
    if (x == s) return true;
  }
  return false;
}

}  // namespace

// The file being emitted: bytes before the hole of extra sample bytes, the hole, bytes after.
struct Sf2Builder::Output {
  // Without extra sample bytes the whole file ends up here and `after` stays empty.
  Bytes before;
  std::uint64_t hole = 0;
  bool holeSet = false;
  Bytes after;
  // Writers fetch this anew for each append, because the target changes from `before` to `after`
  // once the hole is set.
  Bytes &cur() { return holeSet ? after : before; }
  // Position in the finished file, with the hole counted although no bytes are held for it.
  std::uint64_t pos() const { return before.size() + hole + after.size(); }
  // Overwrites four bytes already written, given their file offset. An offset past `before` is
  // moved back by the hole: with 100 bytes before and a hole of 1000, offset 1104 is index 4 of
  // `after`. The offset must not lie inside the hole.
  void patch(std::uint64_t at, std::uint32_t v) {
    Bytes &b = at < before.size() ? before : after;
    std::uint64_t i = at < before.size() ? at : at - before.size() - hole;
    for (int k = 0; k < 4; ++k) b.at(i + k) = static_cast<unsigned char>(v >> (8 * k));
  }
};

Sf2Builder &Sf2Builder::version(std::uint16_t major, std::uint16_t minor) {
  hasVersion_ = true;
  major_ = major;
  minor_ = minor;
  return *this;
}
Sf2Builder &Sf2Builder::noVersion() {
  hasVersion_ = false;
  return *this;
}
Sf2Builder &Sf2Builder::name(const std::string &text) {
  hasName_ = true;
  name_ = text;
  return *this;
}
Sf2Builder &Sf2Builder::infoChunk(const std::string &id, const Bytes &data) {
  info_.push_back({id, data});
  return *this;
}
Sf2Builder &Sf2Builder::riffChunk(const std::string &id, const Bytes &data) {
  riffExtra_.push_back({id, data});
  return *this;
}
Sf2Builder &Sf2Builder::sdtaChunk(const std::string &id, const Bytes &data) {
  sdtaExtra_.push_back({id, data});
  return *this;
}
Sf2Builder &Sf2Builder::pdtaChunk(const std::string &id, const Bytes &data) {
  pdtaExtra_.push_back({id, data});
  return *this;
}
// The names are not checked here; an unknown one throws when the file is emitted.
Sf2Builder &Sf2Builder::listOrder(const std::vector<std::string> &parts) {
  order_ = parts;
  return *this;
}
Sf2Builder &Sf2Builder::formType(const std::string &type) {
  formType_ = type;
  return *this;
}
Sf2Builder &Sf2Builder::omitChunk(const std::string &id) {
  omitted_.push_back(id);
  return *this;
}
// A second call for the same id overwrites the first, while appendToChunk gathers the bytes of all
// its calls.
Sf2Builder &Sf2Builder::replaceChunk(const std::string &id, const Bytes &data) {
  replaced_[id] = data;
  return *this;
}
Sf2Builder &Sf2Builder::appendToChunk(const std::string &id, const Bytes &data) {
  Bytes &a = appended_[id];
  a.insert(a.end(), data.begin(), data.end());
  return *this;
}
Sf2Builder &Sf2Builder::padOddChunks() {
  padOdd_ = true;
  return *this;
}

Sf2Builder &Sf2Builder::sm24(bool on) {
  // Either value ends the automatic choice (-1), so false leaves sm24 out even when 24-bit samples
  // exist.
  sm24Mode_ = on ? 1 : 0;
  return *this;
}
Sf2Builder &Sf2Builder::extraSampleBytes(std::uint64_t count) {
  extraSampleBytes_ = count;
  return *this;
}

SampleBuilder Sf2Builder::sample(const std::string &name, const std::vector<std::int16_t> &points) {
  SampleSpec s;
  s.name = name;
  s.points.assign(points.begin(), points.end());
  samples_.push_back(s);
  // The returned builder holds an index, not a reference to the record, so it stays usable when
  // later samples make the vector move its elements. It also points to this Sf2Builder, which must
  // outlive it.
  return SampleBuilder(this, static_cast<int>(samples_.size() - 1));
}

SampleBuilder Sf2Builder::sample24(const std::string &name,
                                   const std::vector<std::int32_t> &points) {
  SampleSpec s;
  s.name = name;
  s.points = points;
  s.is24 = true;
  samples_.push_back(s);
  return SampleBuilder(this, static_cast<int>(samples_.size() - 1));
}

SampleBuilder Sf2Builder::romSample(const std::string &name, std::uint32_t start,
                                    std::uint32_t end) {
  SampleSpec s;
  s.name = name;
  s.rom = true;
  s.type = 0x8001;
  // Explicit positions keep sampleHeaders from placing the sample at the running data offset,
  // since it has no data in the file. The loop covers the whole range until it is changed.
  s.explicitPositions = true;
  s.start = s.loopStart = start;
  s.end = s.loopEnd = end;
  samples_.push_back(s);
  return SampleBuilder(this, static_cast<int>(samples_.size() - 1));
}

// Takes sample indices, which SampleBuilder converts to. Both samples must exist already: at()
// throws on an index that is out of range.
Sf2Builder &Sf2Builder::stereoPair(int left, int right) {
  samples_.at(left).type = 4;
  samples_.at(left).link = static_cast<std::uint16_t>(right);
  samples_.at(right).type = 2;
  samples_.at(right).link = static_cast<std::uint16_t>(left);
  return *this;
}

InstrumentBuilder Sf2Builder::instrument(const std::string &name) {
  instruments_.push_back({name, {}});
  return InstrumentBuilder(this, static_cast<int>(instruments_.size() - 1));
}

PresetBuilder Sf2Builder::preset(const std::string &name, std::uint16_t bank,
                                 std::uint16_t preset) {
  PresetSpec p;
  p.name = name;
  p.bank = bank;
  p.preset = preset;
  presets_.push_back(p);
  return PresetBuilder(this, static_cast<int>(presets_.size() - 1));
}

PresetBuilder &PresetBuilder::library(std::uint32_t v) {
  b_->presets_.at(index_).library = v;
  return *this;
}
PresetBuilder &PresetBuilder::genre(std::uint32_t v) {
  b_->presets_.at(index_).genre = v;
  return *this;
}
PresetBuilder &PresetBuilder::morphology(std::uint32_t v) {
  b_->presets_.at(index_).morphology = v;
  return *this;
}

// Looks the sample up on each call instead of keeping a reference, which would dangle once another
// sample is added.
SampleSpec &SampleBuilder::record() { return b_->samples_.at(index_); }
SampleBuilder &SampleBuilder::rate(std::uint32_t hz) {
  record().rate = hz;
  return *this;
}
SampleBuilder &SampleBuilder::loop(std::uint32_t start, std::uint32_t end) {
  // Shares the loop fields with positions(). Once explicit positions are set, these values are
  // written as absolute points and no longer shifted by the sample's start.
  record().hasLoop = true;
  record().loopStart = start;
  record().loopEnd = end;
  return *this;
}
SampleBuilder &SampleBuilder::pitch(std::uint8_t original, std::int8_t correction) {
  record().pitch = original;
  record().correction = correction;
  return *this;
}
SampleBuilder &SampleBuilder::type(std::uint16_t t) {
  record().type = t;
  return *this;
}
SampleBuilder &SampleBuilder::link(int sample) {
  record().link = static_cast<std::uint16_t>(sample);
  return *this;
}
SampleBuilder &SampleBuilder::positions(std::uint32_t start, std::uint32_t end,
                                        std::uint32_t loopStart, std::uint32_t loopEnd) {
  SampleSpec &s = record();
  s.explicitPositions = true;
  s.start = start;
  s.end = end;
  s.loopStart = loopStart;
  s.loopEnd = loopEnd;
  return *this;
}

// Walks the samples in the order smplData writes them, so the computed positions match the data.
// With samples of 100 and 50 points, the first spans 0 to 100; the second starts at 100 + 46 = 146
// and ends at 196, and loop(8, 40) on it gives 154 and 186.
std::vector<ShdrValues> Sf2Builder::sampleHeaders() const {
  std::vector<ShdrValues> out;
  std::uint32_t cursor = 0;  // in points
  for (const SampleSpec &s : samples_) {
    ShdrValues v{s.name, 0, 0, 0, 0, s.rate, s.pitch, s.correction, s.link, s.type};
    const std::uint32_t n = static_cast<std::uint32_t>(s.points.size());
    const std::uint32_t laid = cursor;
    // Advances for samples with explicit positions too, because their points are still written.
    // Only ROM samples take no room.
    if (!s.rom) cursor += n + kSampleGuardPoints;
    if (s.explicitPositions) {
      v.start = s.start;
      v.end = s.end;
      v.loopStart = s.loopStart;
      v.loopEnd = s.loopEnd;
    } else {
      v.start = laid;
      v.end = laid + n;
      v.loopStart = laid + (s.hasLoop ? s.loopStart : 0);
      v.loopEnd = laid + (s.hasLoop ? s.loopEnd : n);
    }
    out.push_back(v);
  }
  return out;
}

// Generates the smpl data without the extra bytes, and tells through `any24` whether a 24-bit data
// sample was met, which decides the automatic sm24 chunk.
Bytes Sf2Builder::smplData(bool *any24) const {
  Bytes data;
  *any24 = false;
  for (const SampleSpec &s : samples_) {
    if (s.rom) continue;
    for (std::int32_t p : s.points) {
      // A 24-bit point gives its upper 16 bits here and its low byte to sm24: 0x123456 is split
      // into 0x1234 and 0x56.
      putU16(data, static_cast<std::uint16_t>(s.is24 ? (p >> 8) : p));
    }
    // The guard is counted in points and a point has two bytes, so this adds 92 zero bytes.
    data.insert(data.end(), 2 * kSampleGuardPoints, 0);
    if (s.is24) *any24 = true;
  }
  return data;
}

// Counts the generated data, so replaceChunk and omitChunk on smpl do not change the result.
std::uint64_t Sf2Builder::smplBytes() const {
  bool any24;
  return smplData(&any24).size() + extraSampleBytes_;
}

// The header, bag, mod and gen chunks refer to each other by index, so all four are generated
// together and the one asked for is returned. An id other than the nine record chunks throws.
Bytes Sf2Builder::chunkData(const std::string &id) const {
  Bytes b;
  // Appends the zones of one preset or instrument. The three counters run on across all owners,
  // since the indices count from the start of the chunk and not from the owner.
  auto zoneChunks = [&](const std::vector<ZoneSpec> &zones, std::uint32_t *bag, std::uint32_t *gen,
                        std::uint32_t *mod, Bytes *bags, Bytes *gens, Bytes *mods) {
    for (const ZoneSpec &z : zones) {
      // A bag stores where its gens and mods start, so it is written before the counters advance.
      // Zones with 3 and 2 gens store 0 and 3, and the terminal bag stores 5; a zone's end is the
      // start of the next bag.
      putU16(*bags, static_cast<std::uint16_t>(*gen));
      putU16(*bags, static_cast<std::uint16_t>(*mod));
      for (const GenSpec &g : z.gens) {
        putU16(*gens, g.oper);
        putU16(*gens, g.amount);
      }
      for (const ModSpec &m : z.mods) {
        putU16(*mods, m.src);
        putU16(*mods, m.dest);
        putU16(*mods, static_cast<std::uint16_t>(m.amount));
        putU16(*mods, m.amtSrc);
        putU16(*mods, m.trans);
      }
      *gen += static_cast<std::uint32_t>(z.gens.size());
      *mod += static_cast<std::uint32_t>(z.mods.size());
      ++*bag;
    }
  };
  auto zoneLists = [&](bool presets, Bytes *hdr, Bytes *bags, Bytes *gens, Bytes *mods) {
    std::uint32_t bag = 0, gen = 0, mod = 0;
    if (presets) {
      for (const PresetSpec &p : presets_) {
        putName(*hdr, p.name);
        // The record has the preset number before the bank, the reverse of the argument order of
        // preset().
        putU16(*hdr, p.preset);
        putU16(*hdr, p.bank);
        // Index of the first bag of this preset, taken before its zones are added. A preset
        // without zones thus has the same index as the record after it.
        putU16(*hdr, static_cast<std::uint16_t>(bag));
        putU32(*hdr, p.library);
        putU32(*hdr, p.genre);
        putU32(*hdr, p.morphology);
        zoneChunks(p.zones, &bag, &gen, &mod, bags, gens, mods);
      }
      putName(*hdr, "EOP");
      putU16(*hdr, 0);
      putU16(*hdr, 0);
      // The terminal record carries the total number of zones, which closes the zone range of the
      // last preset.
      putU16(*hdr, static_cast<std::uint16_t>(bag));
      hdr->insert(hdr->end(), 12, 0);
    } else {
      for (const InstrumentSpec &i : instruments_) {
        putName(*hdr, i.name);
        putU16(*hdr, static_cast<std::uint16_t>(bag));
        zoneChunks(i.zones, &bag, &gen, &mod, bags, gens, mods);
      }
      putName(*hdr, "EOI");
      putU16(*hdr, static_cast<std::uint16_t>(bag));
    }
    // Terminal bag, terminal mod and gen records.
    putU16(*bags, static_cast<std::uint16_t>(gen));
    putU16(*bags, static_cast<std::uint16_t>(mod));
    // A zero record of full size: 10 bytes for a mod, and 4 for a gen below.
    mods->insert(mods->end(), 10, 0);
    gens->insert(gens->end(), 4, 0);
  };
  Bytes hdr, bags, gens, mods;
  if (id == "phdr" || id == "pbag" || id == "pmod" || id == "pgen") {
    zoneLists(true, &hdr, &bags, &gens, &mods);
  } else if (id == "inst" || id == "ibag" || id == "imod" || id == "igen") {
    zoneLists(false, &hdr, &bags, &gens, &mods);
  } else if (id == "shdr") {
    for (const ShdrValues &v : sampleHeaders()) {
      putName(b, v.name);
      putU32(b, v.start);
      putU32(b, v.end);
      putU32(b, v.loopStart);
      putU32(b, v.loopEnd);
      putU32(b, v.rate);
      b.push_back(v.pitch);
      b.push_back(static_cast<unsigned char>(v.correction));
      putU16(b, v.link);
      putU16(b, v.type);
    }
    putName(b, "EOS");
    // Fills the terminal record to the 46 bytes of the others: 20 of name and 26 of zeros.
    b.insert(b.end(), 26, 0);
    return b;
  } else {
    throw std::invalid_argument("not a pdta record chunk: " + id);
  }
  // The second letter tells the kinds apart for presets and instruments alike; "inst" is the
  // exception and is tested by its full id. shdr has already returned above.
  if (id[1] == 'h' || id == "inst") return hdr;
  if (id[1] == 'b') return bags;
  if (id[1] == 'm') return mods;
  return gens;
}

// Writes the file in one pass. Chunk sizes are not known at the start, so each chunk or list is
// opened with size 0 and patched when closed, inner ones before the ones that hold them.
void Sf2Builder::emit(Output &out) {
  offsets_.clear();
  auto mark = [&](const std::string &key) {
    // emplace keeps an existing entry, so a repeated id stays at the offset of its first chunk.
    offsets_.emplace(key, static_cast<std::size_t>(out.pos()));
  };
  // Opens a chunk: writes the id and a size to be patched; returns the size field's offset.
  auto open = [&](const std::string &id, const std::string &key) {
    mark(key);
    putId(out.cur(), id);
    const std::uint64_t at = out.pos();
    putU32(out.cur(), 0);
    return at;
  };
  auto close = [&](std::uint64_t sizeAt) {
    // Counts the bytes after the four-byte size field: a field at 16 closed at position 30 gives
    // 30 - 16 - 4 = 10. A hole in between is included through pos().
    out.patch(sizeAt, static_cast<std::uint32_t>(out.pos() - sizeAt - 4));
  };
  auto chunk = [&](const std::string &id, const Bytes &data) {
    const std::uint64_t at = open(id, id);
    out.cur().insert(out.cur().end(), data.begin(), data.end());
    close(at);
    // Added after close, so the chunk's own size leaves the pad byte out, while the enclosing
    // list, closed later, counts it.
    if (padOdd_ && data.size() % 2 != 0) out.cur().push_back(0);
  };
  // Recorded under its type, as the id "LIST" is the same for all three. The type is written after
  // the size field and so counts as part of the list's data.
  auto list = [&](const std::string &type) {
    const std::uint64_t at = open("LIST", type);
    putId(out.cur(), type);
    return at;
  };
  // A sub-chunk of sdta or pdta, with the omit, replace and append overrides.
  auto subChunk = [&](const std::string &id, const Bytes &generated) {
    if (contains(omitted_, id)) return;
    auto r = replaced_.find(id);
    // Appended bytes follow the replacement when there is one, otherwise the generated data.
    Bytes data = r != replaced_.end() ? r->second : generated;
    auto a = appended_.find(id);
    if (a != appended_.end()) data.insert(data.end(), a->second.begin(), a->second.end());
    chunk(id, data);
  };

  const std::uint64_t riffAt = open("RIFF", "RIFF");
  putId(out.cur(), formType_);
  for (const std::string &part : order_) {
    if (part == "INFO") {
      const std::uint64_t at = list("INFO");
      if (hasVersion_) {
        Bytes v;
        putU16(v, major_);
        putU16(v, minor_);
        chunk("ifil", v);
      }
      if (hasName_) {
        Bytes n = textBytes(name_);
        n.push_back(0);
        // This padding belongs to the text and is counted in the chunk's size: "Test" with its
        // terminator has 5 bytes and is written as 6.
        if (n.size() % 2 != 0) n.push_back(0);
        chunk("INAM", n);
      }
      for (const RawChunk &c : info_) chunk(c.id, c.data);
      close(at);
    } else if (part == "sdta") {
      const std::uint64_t at = list("sdta");
      bool any24 = false;
      Bytes data = smplData(&any24);
      if (!contains(omitted_, "smpl")) {
        auto r = replaced_.find("smpl");
        // Only the bytes are swapped. `any24` and the sample headers still follow the described
        // samples.
        if (r != replaced_.end()) data = r->second;
        // Written without the chunk helper because the hole must be set before the size is
        // patched, so that the size includes the extra bytes.
        const std::uint64_t smplAt = open("smpl", "smpl");
        out.cur().insert(out.cur().end(), data.begin(), data.end());
        if (extraSampleBytes_ != 0) {
          out.hole = extraSampleBytes_;
          // From here on all output goes to `after`, including the rest of sdta and the lists that
          // follow.
          out.holeSet = true;
        }
        close(smplAt);
      }
      const bool with24 = sm24Mode_ == 1 || (sm24Mode_ == -1 && any24);
      if (with24) {
        Bytes low;
        // Must skip and pad the same samples as smplData, one byte for each 16-bit point there, so
        // that low bytes line up with their high parts. 16-bit samples contribute zeros.
        for (const SampleSpec &s : samples_) {
          if (s.rom) continue;
          for (std::int32_t p : s.points) low.push_back(s.is24 ? static_cast<unsigned char>(p) : 0);
          low.insert(low.end(), kSampleGuardPoints, 0);
        }
        // With padOddChunks the odd size is kept and the chunk helper adds the pad byte outside
        // it.
        if (!padOdd_ && low.size() % 2 != 0) low.push_back(0);
        subChunk("sm24", low);
      }
      for (const RawChunk &c : sdtaExtra_) chunk(c.id, c.data);
      close(at);
    } else if (part == "pdta") {
      const std::uint64_t at = list("pdta");
      for (const char *id :
           {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"}) {
        subChunk(id, chunkData(id));
      }
      for (const RawChunk &c : pdtaExtra_) chunk(c.id, c.data);
      close(at);
    } else if (part == "extra") {
      for (const RawChunk &c : riffExtra_) chunk(c.id, c.data);
    } else {
      throw std::invalid_argument("unknown part: " + part);
    }
  }
  close(riffAt);
}

Bytes Sf2Builder::build() {
  Output out;
  emit(out);
  Bytes all = std::move(out.before);
  // The hole becomes real zero bytes in memory here, so a very large one is better left to
  // write().
  all.insert(all.end(), out.hole, 0);
  all.insert(all.end(), out.after.begin(), out.after.end());
  return all;
}

void Sf2Builder::write(const std::string &path) {
  Output out;
  // Runs before the file is opened, so a description that throws does not create or truncate a
  // file.
  emit(out);
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot create " + path);
  bool ok = std::fwrite(out.before.data(), 1, out.before.size(), f) == out.before.size();
  // Seeking past the end and writing after it leaves a hole: a sparse file.
  if (ok && out.hole != 0) ok = fseeko(f, static_cast<off_t>(out.hole), SEEK_CUR) == 0;
  if (ok && !out.after.empty()) {
    ok = std::fwrite(out.after.data(), 1, out.after.size(), f) == out.after.size();
  } else if (ok && out.hole != 0) {
    // Nothing after the hole: write its last byte so the file has its full length.
    ok = fseeko(f, -1, SEEK_CUR) == 0 && std::fputc(0, f) == 0;
  }
  // Buffered bytes may reach the disk only at close, so a failure here counts as a failed write.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) throw std::runtime_error("cannot write " + path);
}

// Gives the position of the chunk's id; its size field is at +4 and its data at +8. The offsets
// come from the latest build() or write(), so before either of them every key throws.
std::size_t Sf2Builder::offsetOf(const std::string &key) const {
  auto it = offsets_.find(key);
  if (it == offsets_.end()) throw std::out_of_range("no chunk written for " + key);
  return it->second;
}

// Overwrites in place, low byte first, without changing the length. at() throws past the end, but
// the bytes before that point are then already changed.
void patchU32(Bytes &bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * i));
}

void patchU16(Bytes &bytes, std::size_t offset, std::uint16_t value) {
  bytes.at(offset) = static_cast<unsigned char>(value);
  bytes.at(offset + 1) = static_cast<unsigned char>(value >> 8);
}

Bytes textBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

}  // namespace tarvo::test
