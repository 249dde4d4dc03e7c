// The download table: small banks for the edge cases of the hydra image (the size limit,
// layers sharing an instrument, stereo pairs with one or both partners in the download and the
// link values of each binding, ROM samples of the device's ROM and of another, global zones).
// Each row checks the code, the image byte for byte against one assembled here from SoundFont
// 2.01 records, the device's sample memory afterwards, and that the bank's lists and records
// are as they were.
#include <cstring>
#include <string>
#include <vector>

#include "bank_dump.h"
#include "device_fixture.h"
#include "model/records.h"
#include "sf2_builder.h"

using namespace tarvo::test;

namespace {

using Bytes8 = std::vector<unsigned char>;

// With the seeds used here the samples start at 300, 1300, 2300 and 3300 and climb by 3, and their
// ranges do not overlap (60 points of seed 1 end at 477). A transfer that stored one sample under
// another's handle therefore fails the data comparison.
std::vector<int16_t> points(std::size_t n, int seed) {
  std::vector<int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(seed * 1000 + i * 3 - 700);
  return v;
}

// ---- the expected image ----

void put16(Bytes8 &b, unsigned v) {
  // The first cast keeps the low byte and drops anything above 16 bits, so the byte order is
  // little-endian whatever the host's is. put32 relies on this by passing the low half first.
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(Bytes8 &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void name20(Bytes8 &b, const std::string &name) {
  // A shorter name is padded with zeros to the fixed field; one of 20 characters or more fills it
  // with no terminator.
  for (std::size_t i = 0; i < 20; ++i) b.push_back(i < name.size() ? name[i] : 0);
}
// 38 bytes. The bag argument is the index of the preset's first pbag record; its layers run up to
// the bag index of the next phdr record, which is why the rows must add the EOP record.
void phdr(Bytes8 &b, const std::string &name, unsigned preset, unsigned bank, unsigned bag) {
  name20(b, name);
  put16(b, preset);
  put16(b, bank);
  put16(b, bag);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
}
void inst(Bytes8 &b, const std::string &name, unsigned bag) {
  name20(b, name);
  put16(b, bag);
}
// Both arguments are start indexes into the generator and modulator lists, not counts. A zone's
// length is the difference from the next bag, so a list of n zones needs n + 1 bags.
void bag(Bytes8 &b, unsigned gens, unsigned mods) {
  put16(b, gens);
  put16(b, mods);
}
// Signed amounts go out as two's complement: -1200 becomes 0xFB50, stored as the bytes 50 FB.
void gen(Bytes8 &b, unsigned oper, int amount) {
  put16(b, oper);
  put16(b, static_cast<uint16_t>(amount));
}
void bags(Bytes8 &b, std::initializer_list<std::pair<unsigned, unsigned>> list) {
  for (const auto &[gens, mods] : list) bag(b, gens, mods);
}
// The low bound lands in the first byte once gen writes the amount: range(64, 127) is 0x7F40,
// stored as 40 7F.
unsigned range(unsigned lo, unsigned hi) { return lo | hi << 8; }
void mod(Bytes8 &b, const ModSpec &m) {
  put16(b, m.src);
  put16(b, m.dest);
  put16(b, static_cast<uint16_t>(m.amount));
  put16(b, m.amtSrc);
  put16(b, m.trans);
}
// 46 bytes. The correction is signed in the header and is stored as its raw byte.
void shdr(Bytes8 &b, const ShdrValues &v) {
  name20(b, v.name);
  for (uint32_t x : {v.start, v.end, v.loopStart, v.loopEnd, v.rate}) put32(b, x);
  b.push_back(v.pitch);
  b.push_back(static_cast<unsigned char>(v.correction));
  put16(b, v.link);
  put16(b, v.type);
}

// The nine sub-chunks; the terminal records are added by the rows, as a part of what is tested.
struct Hydra {
  // Inside the struct these members hide the free functions of the same names; the row code
  // outside can still call phdr(h.phdr, ...) and its like.
  Bytes8 phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
  Bytes8 bytes() const {
    Bytes8 out;
    // The image starts with four zero bytes ahead of the LIST header. That puts LIST at offset 4,
    // its size at 8, pdta at 12 and the first sub-chunk at 16, the offset where chunk() starts its
    // walk.
    put32(out, 0);
    out.insert(out.end(), {'L', 'I', 'S', 'T'});
    put32(out, 0);
    out.insert(out.end(), {'p', 'd', 't', 'a'});
    const std::pair<const char *, const Bytes8 *> parts[] = {
        {"phdr", &phdr}, {"pbag", &pbag}, {"pmod", &pmod}, {"pgen", &pgen}, {"inst", &inst},
        {"ibag", &ibag}, {"imod", &imod}, {"igen", &igen}, {"shdr", &shdr}};
    for (const auto &[id, data] : parts) {
      // The four id characters are copied without the string's terminating zero. No pad byte is
      // needed after the data, because the records put into these chunks have even sizes.
      out.insert(out.end(), id, id + 4);
      put32(out, static_cast<uint32_t>(data->size()));
      out.insert(out.end(), data->begin(), data->end());
    }
    // The list size is known only now, so the zero written at offset 8 is patched. It counts from
    // pdta on and leaves out the 12 bytes before it: an image of 344 bytes stores 332.
    const auto size = static_cast<uint32_t>(out.size() - 12);
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<unsigned char>(size >> (8 * i));
    return out;
  }
};

uint32_t u32at(const Bytes8 &b, std::size_t at) {
  // The top byte is widened to unsigned before the shift; as a plain int, a value of 0x80 or more
  // would be shifted into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The data of one sub-chunk of an image.
Bytes8 chunk(const Bytes8 &img, const char *id) {
  for (std::size_t pos = 16; pos + 8 <= img.size();) {
    const uint32_t n = u32at(img, pos + 4);
    // A size that runs past the end of the image stops the walk before any data is read, and the
    // chunk then counts as absent. An absent chunk comes back empty, which differs from the
    // expected one because the rows put at least a terminal record in each.
    if (pos + 8 + n > img.size()) break;
    if (std::memcmp(&img[pos], id, 4) == 0)
      return Bytes8(img.begin() + pos + 8, img.begin() + pos + 8 + n);
    pos += 8 + n;
  }
  return {};
}

// What a row works on: the bank and what the builder wrote into it.
struct Ctx {
  // The handle stays null until sfOpen has succeeded in SetUp. The two lists are copied from the
  // builder, so the expected values do not come from the loader or the download under test.
  SFBankHandle bank = nullptr;
  std::vector<ShdrValues> headers;
  std::vector<SampleSpec> specs;

  SFPreset *preset(const char *name) const { return presetNamed(bank, name); }
  SFInstr *instr(const char *name) const { return instrNamed(bank, name); }
  SFSmpl *sample(const char *name) const { return sampleNamed(bank, name); }
  // The header as the builder wrote it.
  ShdrValues stored(const char *name) const {
    for (const ShdrValues &h : headers) {
      if (h.name == name) return h;
    }
    // ADD_FAILURE does not stop the test; the caller goes on with a zeroed header, and the image
    // comparison will most likely fail as well.
    ADD_FAILURE() << "no sample " << name;
    return {};
  }
  // The header of a RAM sample in an image: its device handle as start, the rest offsets.
  ShdrValues inDevice(const char *name) const {
    ShdrValues h = stored(name);
    // The three offsets must be formed before start is overwritten, since they are relative to the
    // stored start. The handle exists only after the download, so a row's expect function has to
    // run after its call; before that devHandle is -1 and start would become 0xFFFFFFFF.
    h.end -= h.start;
    h.loopStart -= h.start;
    h.loopEnd -= h.start;
    h.start = static_cast<uint32_t>(sample(name)->devHandle);
    return h;
  }
  ShdrValues mono(ShdrValues h) const {
    // Only the ROM bit survives and the channel part becomes 1 for mono: 0x8004 gives 0x8001, and
    // a left sample of type 4 gives 1. The link is cleared too, since the partner has no record in
    // the image to point at.
    h.type = static_cast<uint16_t>((h.type & 0x8000) | 1);
    h.link = 0;
    return h;
  }
  uint16_t handle16(const char *name) const {
    // The link field of a sample header is 16 bits wide, so only the low half of the handle can be
    // expected there.
    return static_cast<uint16_t>(static_cast<uint32_t>(sample(name)->devHandle));
  }
};

void eos(Bytes8 &b) {
  // The terminal record is zero apart from its name, so it has the same 46 bytes as a real header.
  ShdrValues v{};
  v.name = "EOS";
  shdr(b, v);
}

const ModSpec kMod{0x0502, 48, 960, 0, 0};

// ROM samples RomA and the pair RomL/RomR, RAM samples Mono and the pair Left/Right;
// instruments and presets for every row but the size limit.
void edgeBank(Sf2Builder &b) {
  // The order in which samples are added here fixes their numbers in the expected images: those
  // follow the bank's list, not the order in which splits use them.
  const int mono = b.sample("Mono", points(60, 1)).loop(5, 50);
  const int left = b.sample("Left", points(30, 2));
  const int right = b.sample("Right", points(30, 3));
  b.stereoPair(left, right);
  const int romA = b.romSample("RomA", 100, 400);
  const int romL = b.romSample("RomL", 500, 600);
  const int romR = b.romSample("RomR", 600, 700);
  b.stereoPair(romL, romR);
  // The types are set after stereoPair so that these values are the ones written: the ROM bit
  // 0x8000 together with 4 for left and 2 for right.
  b.samples()[romL].type = 0x8004;
  b.samples()[romR].type = 0x8002;
  const int solo = b.instrument("Solo").zone().sampleId(mono);
  // The global zone comes first, so splits is the global split and splits->next is the one on
  // Left. The single-split row depends on that order.
  const int pair = b.instrument("Pair")
                       .globalZone()
                       .gen(34, -1200)
                       .zone()
                       .keyRange(0, 63)
                       .sampleId(left)
                       .zone()
                       .keyRange(64, 127)
                       .sampleId(right);
  b.instrument("HalfPair").zone().sampleId(left);
  const int mix = b.instrument("RomMix")
                      .globalZone()
                      .gen(8, 9000)
                      .zone()
                      .sampleId(romA)
                      .zone()
                      .keyRange(0, 60)
                      .sampleId(mono);
  const int romHalf = b.instrument("RomHalf").zone().sampleId(romL);
  // The first two layers share Solo but differ in their ranges, so a download must write two
  // layers and one instrument. This preset has no global zone, so layers and layers->next are
  // exactly those two.
  b.preset("Shared", 0, 10)
      .zone()
      .keyRange(0, 60)
      .instrumentId(solo)
      .zone()
      .velRange(0, 100)
      .instrumentId(solo)
      .zone()
      .instrumentId(pair);
  b.preset("Global", 1, 11).globalZone().gen(21, 100).mod(kMod).zone().instrumentId(pair);
  b.preset("RomMixP", 0, 12).zone().instrumentId(mix);
  b.preset("RomHalfP", 0, 13).zone().instrumentId(romHalf);
  // This is the ROM the bank asks for. Rows configured with "rom 1MGM" match it and those with
  // "rom 2GS0" do not. The second zero keeps the chunk length even.
  b.infoChunk("irom", {'1', 'M', 'G', 'M', 0, 0});
}

// The instrument side of "Pair" (numbered first), with the given sample links.
void pairSide(const Ctx &c, Hydra &h, uint16_t leftLink, uint16_t rightLink) {
  inst(h.inst, "Pair", 0);
  // The terminal record's bag index 3 gives Pair three splits: the global one, Left and Right.
  inst(h.inst, "EOI", 3);
  // The start indexes 0, 1, 3 and 5 follow from one generator in the global split and two in each
  // of the others, a key range and a sample number. Index 5 is the terminal generator.
  bag(h.ibag, 0, 0);
  bag(h.ibag, 1, 0);
  bag(h.ibag, 3, 0);
  bag(h.ibag, 5, 0);
  h.imod.assign(10, 0);
  gen(h.igen, 34, -1200);
  gen(h.igen, 43, range(0, 63));
  // Generator 53 carries the sample's position in this image's shdr list, so Left must be written
  // first and Right second below.
  gen(h.igen, 53, 0);
  gen(h.igen, 43, range(64, 127));
  gen(h.igen, 53, 1);
  gen(h.igen, 0, 0);
  // inDevice keeps the stored link, which is then replaced by the value the row expects from its
  // binding. The rest of the header is the same for every binding.
  ShdrValues l = c.inDevice("Left"), r = c.inDevice("Right");
  l.link = leftLink;
  r.link = rightLink;
  shdr(h.shdr, l);
  shdr(h.shdr, r);
  eos(h.shdr);
}

// The preset side of a preset with one full-range layer on instrument 0.
void onePresetSide(Hydra &h, const std::string &name, unsigned preset, unsigned bank) {
  phdr(h.phdr, name, preset, bank, 0);
  phdr(h.phdr, "EOP", 0, 0, 1);
  bag(h.pbag, 0, 0);
  bag(h.pbag, 1, 0);
  // A modulator list without entries still has its terminal record, ten zero bytes.
  h.pmod.assign(10, 0);
  // A full-range layer has no range generators at all, just generator 41 with the instrument's
  // number. Its pbag therefore spans one generator, from 0 to 1.
  gen(h.pgen, 41, 0);
  gen(h.pgen, 0, 0);
}

// The preset side of an instrument download: the dummy preset with one full-range layer.
void dummyPresetSide(Hydra &h) { onePresetSide(h, "DummyPhdr", 0, 0); }

// The instrument side of one instrument with one full-range split on sample 0; its header.
void oneSplitSide(Hydra &h, const std::string &name, const ShdrValues &sample) {
  inst(h.inst, name, 0);
  inst(h.inst, "EOI", 1);
  bag(h.ibag, 0, 0);
  bag(h.ibag, 1, 0);
  h.imod.assign(10, 0);
  // As with layers, a full range is expressed by leaving the range out, so the split is this one
  // generator.
  gen(h.igen, 53, 0);
  gen(h.igen, 0, 0);
  shdr(h.shdr, sample);
  eos(h.shdr);
}

// The size limit: sfDrvLoadInstr of "Big", one 8-point sample, an image of
// 344 + 8 per split + 4 per extra generator + 10 per modulator bytes.
struct LimitShape {
  // gens counts the extra generators of the first split and mods its modulators. The sample
  // generator that each split has is part of the 8 bytes per split.
  unsigned splits, gens, mods;
};
constexpr LimitShape limitShape(uint32_t size) {
  // The fixed 344 bytes are 16 of list header, 72 of sub-chunk headers, 168 of preset side (76 + 8
  // + 10 + 8 bytes of records, less what follows), and the remainder in instrument and sample
  // records; a split adds one 4-byte bag and one 4-byte generator.
  uint32_t rest = size - 344;
  // Splits and generators alone reach only multiples of 4, so a remainder of 2 takes one 10-byte
  // modulator. 61438 leaves 61094 and gives 7635 splits, 1 generator, 1 modulator; 61440 gives
  // 7637, 0, 0; 61442 gives 7636, 0, 1. The sizes must be even and at least 344.
  const unsigned mods = rest % 4 == 0 ? 0 : 1;
  rest -= 10 * mods;
  return {rest / 8, rest % 8 / 4, mods};
}

// The size is a template parameter so that the bank and its image derive from one shape and still
// fit the plain function pointers of Row.
template <uint32_t kSize>
void limitBank(Sf2Builder &b) {
  constexpr LimitShape s = limitShape(kSize);
  const int tiny = b.sample("Tiny", points(8, 4));
  auto big = b.instrument("Big");
  for (unsigned n = 0; n < s.splits; ++n) {
    big.zone();
    // The extras go into the first split alone, and the sample generator is added last because
    // SoundFont requires it to end the zone. limitImage lists the generators in that same order.
    for (unsigned g = 0; n == 0 && g < s.gens; ++g) big.gen(8, 5000);
    for (unsigned m = 0; n == 0 && m < s.mods; ++m) big.mod(kMod);
    big.sampleId(tiny);
  }
}

template <uint32_t kSize>
void limitImage(const Ctx &c, Hydra &h) {
  constexpr LimitShape s = limitShape(kSize);
  dummyPresetSide(h);
  inst(h.inst, "Big", 0);
  inst(h.inst, "EOI", s.splits);
  // The loop runs one past the last split to write the terminal bag. For 61438 the second bag
  // starts at generator 2 and modulator 1, and the terminal one at generator 7636, which is 1
  // extra plus 7635 sample generators.
  for (unsigned n = 0; n <= s.splits; ++n)
    bag(h.ibag, n == 0 ? 0 : s.gens + n, n == 0 ? 0 : s.mods);
  for (unsigned m = 0; m < s.mods; ++m) mod(h.imod, kMod);
  // Appending zeros adds the terminal modulator behind a real one, where assign would have
  // replaced it.
  h.imod.resize(h.imod.size() + 10, 0);
  for (unsigned g = 0; g < s.gens; ++g) gen(h.igen, 8, 5000);
  for (unsigned n = 0; n < s.splits; ++n) gen(h.igen, 53, 0);
  gen(h.igen, 0, 0);
  shdr(h.shdr, c.inDevice("Tiny"));
  eos(h.shdr);
}

struct Row {
  const char *name;
  unsigned managers;  // kKorva or kQ5530
  // The text goes to whichever manager the row selects; SetUp passes an empty configuration for
  // the other.
  const char *config;
  void (*bank)(Sf2Builder &);
  SFErr (*call)(const Ctx &);
  SFErr code;
  void (*expect)(const Ctx &, Hydra &);  // null: no image is loaded
  std::vector<const char *> held;        // the bank's samples in device memory afterwards
  uint32_t preloaded = 0;                // words of the configured preload
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const Row &r, std::ostream *os) { *os << r.name; }

// The two grant lists differ in 0x80002 alone, which is where the expected links change from
// device handles to zero. The preload of 10 words is in use before the download, so rows using
// these texts set preloaded to 10.
constexpr const char *kBelowV2 = "grant 0x10001 0x80000 0x80001\ndevice\npreload 10\n";
constexpr const char *kFromV2 = "grant 0x10001 0x80000 0x80001 0x80002\ndevice\npreload 10\n";

class DownloadTable : public DeviceTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Sf2Builder b;
    GetParam().bank(b);
    const std::string path = dir.file("bank.sf2");
    b.write(path);
    c.headers = b.sampleHeaders();
    c.specs = b.samples();
    ASSERT_EQ(sfOpen(path.c_str(), &c.bank), SF_OK);
    ASSERT_EQ(sfLoadFile(c.bank), SF_OK);
    const bool korva = GetParam().managers == kKorva;
    ports({"Tarvo Synth"});  // below interface 0x80002 the binding opens the device's port
    managers(GetParam().managers, korva ? GetParam().config : "", "",
             korva ? "" : GetParam().config);
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
    // Start-up lines are dropped, so the log searched after a refused download holds just what the
    // row's call caused.
    clearLog();
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, and a failed sfOpen can leave the handle
    // null.
    if (c.bank != nullptr) {
      EXPECT_EQ(sfRelease(c.bank), SF_OK);
    }
    DeviceTest::TearDown();
  }
  const char *file() const { return GetParam().managers == kKorva ? "KORVA32.so" : "q5530man.so"; }
  Ctx c;
};

TEST_P(DownloadTable, CodeImageDeviceMemoryAndTheBankAsBefore) {
  const Row &row = GetParam();
  // The snapshot is taken after loading and before the call, so it shows a dummy record left in
  // the lists or a record changed while the image was built.
  const std::string before = dumpBank(c.bank);
  EXPECT_EQ(row.call(c), row.code);
  EXPECT_EQ(dumpBank(c.bank), before);

  const Bytes8 img = lastImage(file());
  if (row.expect != nullptr) {
    Hydra h;
    // This must follow the call, since the expected headers contain handles assigned during the
    // transfer.
    row.expect(c, h);
    const Bytes8 expected = h.bytes();
    // The parts are compared first so that a failure names the sub-chunk. The whole-image
    // comparison below adds the list header and sub-chunk sizes.
    for (const char *id : {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"})
      EXPECT_TRUE(chunk(img, id) == chunk(expected, id)) << id;
    EXPECT_EQ(img.size(), expected.size());
    EXPECT_TRUE(img == expected);
  } else {
    EXPECT_TRUE(img.empty());
    // An image handed over and then refused would still leave a load call in the log, so both
    // bindings' call names are looked for.
    for (const std::string &line : log()) {
      EXPECT_EQ(line.find("LOAD_HYDRA"), std::string::npos) << line;
      EXPECT_EQ(line.find("loadHydra"), std::string::npos) << line;
    }
  }

  // Device memory: exactly the held samples, each with the points of the bank.
  uint32_t used = row.preloaded;
  for (const SampleSpec &built : c.specs) {
    const SFSmpl *s = c.sample(built.name.c_str());
    ASSERT_NE(s, nullptr);
    bool wanted = false;
    for (const char *n : row.held) wanted = wanted || built.name == n;
    if (!wanted) {
      // A sample outside the row's list must have no handle. This also covers ROM samples, which
      // are used from the device's ROM and take no sample memory.
      EXPECT_EQ(s->devHandle, -1) << built.name;
      continue;
    }
    Bytes8 expected;
    for (int32_t p : built.points) put16(expected, static_cast<uint16_t>(p));
    const auto held = heldData(file(), static_cast<uint32_t>(s->devHandle));
    ASSERT_TRUE(held.has_value()) << built.name;
    // Length and content must both match, two bytes per point, so padding or a cut-off transfer
    // fails here.
    EXPECT_TRUE(*held == expected) << built.name;
    used += static_cast<uint32_t>(built.points.size());
  }
  uint32_t total = 0, freeWords = 0;
  ASSERT_TRUE(memory(file(), 0, &total, &freeWords));
  // Memory held without a handle in the bank shows up as a surplus. For the Korva pair rows used
  // is 10 + 30 + 30 = 70 words.
  EXPECT_EQ(total - freeWords, used);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DownloadTable,
    ::testing::Values(
        Row{"LayersSharingAnInstrument",
            kQ5530,
            "device\n",
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadPreset(c.bank, c.preset("Shared")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              phdr(h.phdr, "Shared", 10, 0, 0);
              phdr(h.phdr, "EOP", 0, 0, 3);
              // Layer starts 0, 2 and 4: the first two layers have a range and an instrument
              // generator, the third just the instrument, which puts the terminal generator at 5.
              bag(h.pbag, 0, 0);
              bag(h.pbag, 2, 0);
              bag(h.pbag, 4, 0);
              bag(h.pbag, 5, 0);
              h.pmod.assign(10, 0);
              gen(h.pgen, 43, range(0, 60));
              gen(h.pgen, 41, 0);
              gen(h.pgen, 44, range(0, 100));
              gen(h.pgen, 41, 0);
              gen(h.pgen, 41, 1);
              gen(h.pgen, 0, 0);
              // Solo once, then Pair; Mono, Left, Right numbered 0, 1, 2.
              inst(h.inst, "Solo", 0);
              inst(h.inst, "Pair", 1);
              inst(h.inst, "EOI", 4);
              // Solo owns the first bag with one generator. Pair's three follow with 1, 2 and 2
              // generators, so the terminal bag points at 6.
              bags(h.ibag, {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {6, 0}});
              h.imod.assign(10, 0);
              gen(h.igen, 53, 0);
              gen(h.igen, 34, -1200);
              gen(h.igen, 43, range(0, 63));
              gen(h.igen, 53, 1);
              gen(h.igen, 43, range(64, 127));
              gen(h.igen, 53, 2);
              gen(h.igen, 0, 0);
              shdr(h.shdr, c.inDevice("Mono"));
              // Both partners marked, dispatch binding: the links as stored.
              shdr(h.shdr, c.inDevice("Left"));
              shdr(h.shdr, c.inDevice("Right"));
              eos(h.shdr);
            },
            {"Mono", "Left", "Right"}},
        Row{"LayerSetSharingAnInstrument",
            kQ5530,
            "device\n",
            edgeBank,
            [](const Ctx &c) {
              SFLayer *layers[2] = {c.preset("Shared")->layers, c.preset("Shared")->layers->next};
              return sfDrvLoadPresetZones(c.bank, layers, 2);
            },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              // A set of layers has no preset of its own in the image and is wrapped in the dummy
              // one. Both layers name instrument 0, and Pair, used by the third layer, stays out.
              phdr(h.phdr, "DummyPhdr", 0, 0, 0);
              phdr(h.phdr, "EOP", 0, 0, 2);
              bag(h.pbag, 0, 0);
              bag(h.pbag, 2, 0);
              bag(h.pbag, 4, 0);
              h.pmod.assign(10, 0);
              gen(h.pgen, 43, range(0, 60));
              gen(h.pgen, 41, 0);
              gen(h.pgen, 44, range(0, 100));
              gen(h.pgen, 41, 0);
              gen(h.pgen, 0, 0);
              oneSplitSide(h, "Solo", c.inDevice("Mono"));
            },
            {"Mono"}},
        Row{"PairBothMarkedDispatchKeepsTheLinks",
            kQ5530,
            "device\n",
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadInstr(c.bank, c.instr("Pair")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              dummyPresetSide(h);
              pairSide(c, h, c.stored("Left").link, c.stored("Right").link);
            },
            {"Left", "Right"}},
        Row{"PairBothMarkedKorvaBelow80002LinksDeviceHandles",
            kKorva,
            kBelowV2,
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadInstr(c.bank, c.instr("Pair")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              dummyPresetSide(h);
              // The links cross over: Left carries the low 16 bits of Right's handle and Right
              // those of Left's.
              pairSide(c, h, c.handle16("Right"), c.handle16("Left"));
            },
            {"Left", "Right"},
            10},
        Row{"PairBothMarkedKorvaFrom80002LinksZero",
            kKorva,
            kFromV2,
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadInstr(c.bank, c.instr("Pair")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              dummyPresetSide(h);
              pairSide(c, h, 0, 0);
            },
            {"Left", "Right"},
            10},
        Row{"PairBothMarkedKorva80003LinksZero",
            kKorva,
            "device\npreload 10\n",
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadInstr(c.bank, c.instr("Pair")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              dummyPresetSide(h);
              pairSide(c, h, 0, 0);
            },
            {"Left", "Right"},
            10},
        Row{"PairOneMarkedIsMonoWithLinkZero",
            kKorva,
            kBelowV2,
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadInstr(c.bank, c.instr("HalfPair")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              dummyPresetSide(h);
              // Left's partner is not in this download, so its header is expected as mono although
              // the bank stores it as half of a pair.
              oneSplitSide(h, "HalfPair", c.mono(c.inDevice("Left")));
            },
            {"Left"},
            10},
        Row{"PairOneMarkedThroughOneSplit",
            kQ5530,
            "device\n",
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadInstrZone(c.bank, c.instr("Pair")->splits->next); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              dummyPresetSide(h);
              // A split downloaded alone sits in a dummy instrument. The global split's generator
              // 34 is not carried along, so the zone spans just its key range and sample number.
              inst(h.inst, "DummyInst", 0);
              inst(h.inst, "EOI", 1);
              bag(h.ibag, 0, 0);
              bag(h.ibag, 2, 0);
              h.imod.assign(10, 0);
              gen(h.igen, 43, range(0, 63));
              gen(h.igen, 53, 0);
              gen(h.igen, 0, 0);
              shdr(h.shdr, c.mono(c.inDevice("Left")));
              eos(h.shdr);
            },
            {"Left"}},
        Row{"RomPairOneMarkedKeepsTheRomBit",
            kQ5530,
            "device\nrom 1MGM 1\n",
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadPreset(c.bank, c.preset("RomHalfP")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              onePresetSide(h, "RomHalfP", 13, 0);
              // Type 0x8001, the ROM addresses as stored.
              oneSplitSide(h, "RomHalf", c.mono(c.stored("RomL")));
            },
            {}},
        Row{"RomSamplesOfTheDevicesRom",
            kQ5530,
            "device\nrom 1MGM 1\n",
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadPreset(c.bank, c.preset("RomMixP")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              onePresetSide(h, "RomMixP", 12, 0);
              inst(h.inst, "RomMix", 0);
              inst(h.inst, "EOI", 3);
              // The ROM split has one generator and the Mono split two, giving the starts 1 and 2
              // after the global split and the terminal 4.
              bags(h.ibag, {{0, 0}, {1, 0}, {2, 0}, {4, 0}});
              h.imod.assign(10, 0);
              gen(h.igen, 8, 9000);
              gen(h.igen, 53, 1);  // RomA comes after Mono in the bank's list
              gen(h.igen, 43, range(0, 60));
              gen(h.igen, 53, 0);
              gen(h.igen, 0, 0);
              shdr(h.shdr, c.inDevice("Mono"));
              shdr(h.shdr, c.stored("RomA"));
              eos(h.shdr);
            },
            {"Mono"}},
        Row{"RomSamplesOfAnotherRomAreLeftOut",
            kQ5530,
            "device\nrom 2GS0 1\n",
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadPreset(c.bank, c.preset("RomMixP")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              onePresetSide(h, "RomMixP", 12, 0);
              // The global split stays; the ROM split is left out.
              inst(h.inst, "RomMix", 0);
              inst(h.inst, "EOI", 2);
              // Compared with the matching ROM, one bag and one generator are gone, and Mono is
              // still sample 0.
              bags(h.ibag, {{0, 0}, {1, 0}, {3, 0}});
              h.imod.assign(10, 0);
              gen(h.igen, 8, 9000);
              gen(h.igen, 43, range(0, 60));
              gen(h.igen, 53, 0);
              gen(h.igen, 0, 0);
              shdr(h.shdr, c.inDevice("Mono"));
              eos(h.shdr);
            },
            {"Mono"}},
        Row{"OnlyRomSamplesOfAnotherRomAre52",
            kQ5530,
            "device\nrom 2GS0 1\n",
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadPreset(c.bank, c.preset("RomHalfP")); },
            SF_ERR_DRV_ROM,
            nullptr,
            {}},
        Row{"GlobalZonesOnBothSides",
            kQ5530,
            "device\n",
            edgeBank,
            [](const Ctx &c) { return sfDrvLoadPreset(c.bank, c.preset("Global")); },
            SF_OK,
            [](const Ctx &c, Hydra &h) {
              phdr(h.phdr, "Global", 11, 1, 0);
              phdr(h.phdr, "EOP", 0, 0, 2);
              // The global layer owns generator 0 and modulator 0. The second layer starts at 1
              // and 1 and adds one generator but no modulator, so the terminal bag is 2 and 1.
              bag(h.pbag, 0, 0);
              bag(h.pbag, 1, 1);
              bag(h.pbag, 2, 1);
              mod(h.pmod, kMod);
              // Twenty bytes are the one real modulator plus the terminal record.
              h.pmod.resize(20, 0);
              gen(h.pgen, 21, 100);
              gen(h.pgen, 41, 0);
              gen(h.pgen, 0, 0);
              pairSide(c, h, c.stored("Left").link, c.stored("Right").link);
            },
            {"Left", "Right"}},
        Row{"ImageOneStepBelowTheLimitLoads",
            kQ5530,
            "device\n",
            limitBank<61438>,
            [](const Ctx &c) { return sfDrvLoadInstr(c.bank, c.instr("Big")); },
            SF_OK,
            limitImage<61438>,
            {"Tiny"}},
        Row{"ImageReachingTheLimitIs672",
            kQ5530,
            "device\n",
            limitBank<61440>,
            [](const Ctx &c) { return sfDrvLoadInstr(c.bank, c.instr("Big")); },
            SF_ERR_DRV_IMAGE_FULL,
            nullptr,
            {"Tiny"}},
        Row{"ImagePassingTheLimitIs672",
            kQ5530,
            "device\n",
            limitBank<61442>,
            [](const Ctx &c) { return sfDrvLoadInstr(c.bank, c.instr("Big")); },
            SF_ERR_DRV_IMAGE_FULL,
            nullptr,
            {"Tiny"}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
