// Round trips through the engine's reader: banks built by the test builder and the real banks
// installed on the system are loaded, saved and loaded again, and compared record by record
// with their sample points.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "samples/sample_reader.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "writer_fixture.h"

namespace {

using namespace tarvo::test;

constexpr const char *kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char *kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// A bank loaded from a file, released on scope exit.
class Loaded {
 public:
  explicit Loaded(const std::string &path) {
    EXPECT_EQ(sfOpen(path.c_str(), &bank_), SF_OK) << path;
    if (bank_ != nullptr) {
      EXPECT_EQ(sfLoadFile(bank_), SF_OK) << path;
    }
  }
  ~Loaded() {
    if (bank_ != nullptr) (void)sfRelease(bank_);
  }
  Loaded(const Loaded &) = delete;
  Loaded &operator=(const Loaded &) = delete;
  SFBank *get() const { return bank_; }

 private:
  SFBankHandle bank_ = nullptr;
};

template <class Node>
int positionOf(const Node *head, const void *node) {
  int i = 0;
  for (const Node *n = head; n != nullptr; n = n->next, ++i) {
    if (n == node) return i;
  }
  return -1;
}

void describeZone(std::ostringstream &out, const SFZone *z, int target) {
  out << "  zone keys " << int{z->keyLo} << "-" << int{z->keyHi} << " vel " << int{z->velLo} << "-"
      << int{z->velHi} << " target " << target << "\n";
  for (const SFGen *g = z->currGens->gens; g != nullptr; g = g->next) {
    out << "   gen " << g->rec.oper << "=" << g->rec.amount.wAmount << "\n";
  }
  for (const SFMod *m = z->currMods->mods; m != nullptr; m = m->next) {
    out << "   mod " << m->rec.srcOper << " " << m->rec.destOper << " " << m->rec.amount << " "
        << m->rec.amtSrcOper << " " << m->rec.transOper << "\n";
  }
}

// Every record of the hydra as text: names, numbers, zones with ranges, targets as list
// positions, generators and modulators in list order, sample headers with their positions
// relative to their start and their partners as list positions.
std::string describe(const SFBank *bank) {
  std::ostringstream out;
  for (const SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    out << "preset " << nameText(p->phdr.name) << " " << p->phdr.preset + 0 << ":"
        << p->phdr.bank + 0 << " " << p->phdr.library + 0 << " " << p->phdr.genre + 0 << " "
        << p->phdr.morphology + 0 << "\n";
    for (const SFZone *z = p->layers; z != nullptr; z = z->next) {
      describeZone(out, z, positionOf(bank->instrs, z->target));
    }
  }
  for (const SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
    out << "instrument " << nameText(i->inst.name) << " used " << i->useCount << "\n";
    for (const SFZone *z = i->splits; z != nullptr; z = z->next) {
      describeZone(out, z, positionOf(bank->smpls, z->target));
    }
  }
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    const bool rom = (s->shdr.sampleType & tarvo::kSampleRom) != 0;
    const std::uint32_t base = rom ? 0 : s->shdr.start;
    out << "sample " << nameText(s->shdr.name) << " " << s->shdr.start - base << " "
        << s->shdr.end - base << " " << s->shdr.loopStart - base << " " << s->shdr.loopEnd - base
        << " " << s->shdr.sampleRate + 0 << " " << int{s->shdr.originalPitch} << " "
        << int{s->shdr.pitchCorrection} << " type " << s->shdr.sampleType + 0 << " link "
        << positionOf(bank->smpls, s->linked) << " used " << s->useCount << "\n";
  }
  return out.str();
}

// The points of every RAM sample in list order, as the engine reads them, in 16-bit form when
// `upper16` (so 24-bit data compares with its 16-bit copy).
std::vector<unsigned char> allPoints(SFBank *bank, bool upper16) {
  std::vector<unsigned char> all;
  std::vector<unsigned char> piece;
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & tarvo::kSampleRom) != 0) continue;
    tarvo::SampleReader reader;
    EXPECT_EQ(tarvo::sampleReaderOpen(bank, s, &reader), SF_OK) << nameText(s->shdr.name);
    while (reader.remaining > 0) {
      const std::uint32_t n = std::min<std::uint32_t>(reader.remaining, 65536);
      piece.resize(std::size_t{n} * reader.width);
      if (tarvo::sampleReaderRead(&reader, n, piece.data()) != SF_OK) {
        ADD_FAILURE() << "reading " << nameText(s->shdr.name);
        break;
      }
      if (reader.width == 3 && upper16) {
        for (std::uint32_t i = 0; i < n; ++i) {
          all.push_back(piece[3 * i + 1]);
          all.push_back(piece[3 * i + 2]);
        }
      } else {
        all.insert(all.end(), piece.begin(), piece.end());
      }
    }
    tarvo::sampleReaderClose(&reader);
  }
  return all;
}

std::string infoText(SFBank *bank, std::uint32_t item) {
  std::uint32_t size = 0;
  EXPECT_EQ(sfGetINFOSize(bank, item, &size), SF_OK);
  std::string text(size, '\0');
  if (size != 0) {
    EXPECT_EQ(sfGetINFO(bank, item, size, text.data()), SF_OK);
  }
  return text;
}

// A bank with what a real bank holds: global zones, ranges, generators, modulators, a stereo
// pair, a ROM sample, 24-bit data, and one foreign chunk in every list.
Sf2Builder richBank(bool deep) {
  Sf2Builder b;
  b.version(2, deep ? 4 : 1).name("Rich");
  b.infoChunk("ICMT", textBytes(std::string("comment\0", 8)));
  // The top-level foreign chunk has an odd size: the writer puts a pad byte after it, which the
  // reload must step over.
  b.infoChunk("ISBJ", textBytes("even"));
  b.riffChunk("JUNK", textBytes("top-level"));
  b.sdtaChunk("xtra", {1, 2, 3, 4});
  b.pdtaChunk("pext", {5, 6, 7, 8, 9, 10});
  std::vector<std::int16_t> wave(500);
  for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<std::int16_t>(i * 131 - 9000);
  const int left = b.sample("Left", wave).loop(10, 400).pitch(62, -5);
  const int right = b.sample("Right", std::vector<std::int16_t>(77, -3)).rate(22050);
  b.stereoPair(left, right);
  std::vector<std::int32_t> deepWave(61);
  for (std::size_t i = 0; i < deepWave.size(); ++i) {
    deepWave[i] = static_cast<std::int32_t>(i * 0x10203 - 0x300000);
  }
  const int d = deep ? int(b.sample24("Deep", deepWave)) : int(b.sample("Flat", {1, 2, 3}));
  const int rom = b.romSample("Rom", 1000, 5000);
  const int i0 = b.instrument("Strings")
                     .globalZone()
                     .gen(34, -1000)
                     .mod({0x0502, 48, 960, 0, 0})
                     .zone()
                     .keyRange(0, 63)
                     .gen(8, 5000)
                     .sampleId(left)
                     .zone()
                     .keyRange(64, 127)
                     .velRange(10, 100)
                     .gen(17, -250)
                     .sampleId(right);
  const int i1 = b.instrument("Other").zone().gen(51, 7).sampleId(d).zone().sampleId(rom);
  b.preset("Ensemble", 0, 48).globalZone().gen(51, -2).zone().keyRange(0, 90).instrumentId(i0);
  b.preset("Mixed", 128, 0).zone().instrumentId(i1).mod({2, 3, 4, 5, 6}).zone().instrumentId(i0);
  return b;
}

class RoundTrip : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(RoundTrip, BuiltBankReloadsTheSame) {
  for (bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "2.04" : "2.01");
    const std::string src = dir_.file(deep ? "rich24.sf2" : "rich.sf2");
    richBank(deep).write(src);
    const std::string a = dir_.file("a.sf2");
    const std::string b = dir_.file("b.sf2");
    Loaded original(src);
    const std::string records = describe(original.get());
    const auto points = allPoints(original.get(), false);
    const std::uint32_t version = deep ? SF_SAVE_VERSION_204 : SF_SAVE_VERSION_201;
    {
      Loaded saving(src);
      ASSERT_EQ(sfSaveAsToOrg(saving.get(), a.c_str(), 1, version), SF_OK);
    }
    Loaded first(a);
    EXPECT_EQ(describe(first.get()), records);
    EXPECT_EQ(allPoints(first.get(), false), points);
    EXPECT_EQ(infoText(first.get(), 5), infoText(original.get(), 5));
    EXPECT_EQ(infoText(first.get(), 10), std::string("comment", 8));
    // The stamp and its zero byte, padded to even.
    EXPECT_EQ(infoText(first.get(), 8), std::string("TARVO v1.36:\0", 14));
    // Saving the saved file again gives the same bytes.
    ASSERT_EQ(sfSaveAsToOrg(first.get(), b.c_str(), 1, version), SF_OK);
    EXPECT_EQ(readFile(b), readFile(a));
    // The bank saved from is bound to its new file and reads the same points from it.
    EXPECT_EQ(allPoints(first.get(), false), points);
  }
}

// An INFO text sub-chunk of size 0 is a present, empty item: it is written back, as empty.
TEST_F(RoundTrip, EmptyInfoTextsAreWrittenBack) {
  Sf2Builder b;
  b.version(2, 1).name("Empty texts");
  b.infoChunk("IENG", {}).infoChunk("ICMT", {}).infoChunk("ICOP", textBytes("c"));
  b.sample("S", std::vector<std::int16_t>(10, 1));
  const std::string src = dir_.file("empty.sf2");
  b.write(src);
  const std::string out = dir_.file("out.sf2");
  {
    Loaded bank(src);
    std::uint32_t size = 7;
    ASSERT_EQ(sfGetINFOSize(bank.get(), 10, &size), SF_OK);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(sfSaveAsToOrg(bank.get(), out.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  }
  const RiffChunk riff = parseRiff(readFile(out));
  const RiffChunk *info = riff.find("INFO");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->ids(),
            (std::vector<std::string>{"ifil", "INAM", "IENG", "ISFT", "ICMT", "ICOP"}));
  for (const char *id : {"IENG", "ICMT"}) {
    ASSERT_NE(info->find(id), nullptr) << id;
    EXPECT_EQ(info->find(id)->size, 0u) << id;
  }
}

// A sample whose end passes the smpl data but passes the load check (its end is compared with
// the size in bytes) loads, and then must save: its points past the data are written as 0.
TEST_F(RoundTrip, SamplePastTheSampleDataSavesWithZeros) {
  Sf2Builder b;
  b.version(2, 1);
  std::vector<std::int16_t> points(10);
  for (int i = 0; i < 10; ++i) points[i] = static_cast<std::int16_t>(1000 + i);
  // smpl holds 10 + 46 points, 112 bytes; the sample claims 100 points.
  const int s = b.sample("Long", points).positions(0, 100, 2, 90);
  b.instrument("I").zone().sampleId(s);
  const std::string src = dir_.file("past.sf2");
  b.write(src);
  const std::string out = dir_.file("out.sf2");
  {
    Loaded bank(src);
    ASSERT_EQ(sfSaveAsToOrg(bank.get(), out.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  }
  Loaded saved(out);
  std::vector<unsigned char> want;
  for (int i = 0; i < 100; ++i) {
    const int v = i < 10 ? 1000 + i : 0;
    want.push_back(static_cast<unsigned char>(v));
    want.push_back(static_cast<unsigned char>(v >> 8));
  }
  EXPECT_EQ(allPoints(saved.get(), false), want);
}

// A 2.04 bank whose sm24 chunk holds fewer low bytes than its samples have points, followed by
// another chunk: the points beyond sm24 get a low byte of 0, never a byte of the next chunk.
TEST_F(RoundTrip, ShortSm24NeverLendsTheNextChunksBytes) {
  Sf2Builder b;
  b.version(2, 4);
  const int s = b.sample24("Deep", {0x100001, 0x200002, 0x300003, 0x400004, 0x500005, 0x600006});
  b.instrument("I").zone().sampleId(s);
  b.replaceChunk("sm24", {0x01, 0x02, 0x03, 0x04});
  b.sdtaChunk("xtra", Bytes(64, 0x77));
  const std::string src = dir_.file("short24.sf2");
  b.write(src);
  const std::string out = dir_.file("out.sf2");
  {
    Loaded bank(src);
    EXPECT_EQ(allPoints(bank.get(), false),
              (Bytes{1, 0, 0x10, 2, 0, 0x20, 3, 0, 0x30, 4, 0, 0x40, 0, 0, 0x50, 0, 0, 0x60}));
    ASSERT_EQ(sfSaveAsToOrg(bank.get(), out.c_str(), 1, SF_SAVE_VERSION_204), SF_OK);
  }
  const Bytes file = readFile(out);
  const RiffChunk riff = parseRiff(file);
  const RiffChunk *sm24 = riff.at("sdta/sm24");
  ASSERT_NE(sm24, nullptr);
  EXPECT_EQ(Bytes(file.begin() + sm24->data, file.begin() + sm24->data + 6),
            (Bytes{1, 2, 3, 4, 0, 0}));
}

TEST_F(RoundTrip, TwentyFourBitDataThroughA201Save) {
  const std::string src = dir_.file("rich24.sf2");
  richBank(true).write(src);
  Loaded original(src);
  const auto upper = allPoints(original.get(), true);
  const std::string a = dir_.file("a.sf2");
  ASSERT_EQ(sfSaveAsToOrg(original.get(), a.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  for (const SFSmpl *s = original.get()->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & tarvo::kSampleRom) == 0) {
      EXPECT_EQ(s->bitSize, 16u);
    }
  }
  EXPECT_EQ(allPoints(original.get(), false), upper);
  Loaded reloaded(a);
  EXPECT_EQ(allPoints(reloaded.get(), false), upper);
}

// The real banks installed on the system.
class RealBank : public RoundTrip, public ::testing::WithParamInterface<const char *> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
  }
};

TEST_P(RealBank, SavedAs201ReloadsTheSame) {
  Loaded original(GetParam());
  const std::string records = describe(original.get());
  const auto points = allPoints(original.get(), false);
  const std::string a = dir_.file("a.sf2");
  {
    Loaded saving(GetParam());
    ASSERT_EQ(sfSaveAsToOrg(saving.get(), a.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  }
  Loaded reloaded(a);
  EXPECT_EQ(describe(reloaded.get()), records);
  EXPECT_EQ(allPoints(reloaded.get(), false), points);
  // A saved file saved again is the same file.
  const std::string b = dir_.file("b.sf2");
  ASSERT_EQ(sfSaveAsToOrg(reloaded.get(), b.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  EXPECT_EQ(readFile(b), readFile(a));
}

TEST_P(RealBank, PointsSurviveA204AndA201Save) {
  Loaded bank(GetParam());
  const auto points = allPoints(bank.get(), false);
  const std::string deep = dir_.file("deep.sf2");
  const std::string flat = dir_.file("flat.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank.get(), deep.c_str(), 1, SF_SAVE_VERSION_204), SF_OK);
  EXPECT_EQ(allPoints(bank.get(), true), points);
  ASSERT_EQ(sfSaveAsToOrg(bank.get(), flat.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  Loaded reloaded(flat);
  EXPECT_EQ(allPoints(reloaded.get(), false), points);
}

INSTANTIATE_TEST_SUITE_P(Installed, RealBank, ::testing::Values(kTimGM, kFluidR3),
                         [](const auto &info) {
                           return std::string(info.index == 0 ? "TimGM6mb" : "FluidR3_GM");
                         });

}  // namespace
