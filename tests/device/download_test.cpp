// Downloads: marking and numbering, the hydra image byte for byte in its sub-chunks, the dummy
// records made only for the call, the codes; every image is also checked by the substitute's
// own reader of the pdta layout, which refuses a malformed one.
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
using Lines = std::vector<std::string>;

// Point i is 5i + 1, so ramp(100) runs 1, 6, 11 and on to 496, well inside 16 bits for the lengths
// used here.
std::vector<int16_t> ramp(std::size_t n) {
  std::vector<int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(i * 5 + 1);
  return v;
}

// Appends the low byte first, as the image has it: -12000 cast to uint16_t is 0xD120 and goes in
// as 20 D1.
void u16(Bytes8 &b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void gen(Bytes8 &b, unsigned oper, unsigned amount) {
  u16(b, oper);
  u16(b, amount);
}
// The low key goes in the low byte and the high key in the high one: range(61, 127) is 0x7F3D,
// stored as 3D 7F.
unsigned range(unsigned lo, unsigned hi) { return lo | hi << 8; }
// The top byte is widened before its shift, since a value of 0x80 or more shifted by 24 would not
// fit a signed int. The caller must make sure that four bytes are there from `at` on.
uint32_t u32at(const Bytes8 &b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class Download : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Sf2Builder b;
    const int s1 = b.sample("S1", ramp(100)).loop(10, 90);
    const int s2 = b.sample("S2", ramp(50));
    const int l = b.sample("L", ramp(40));
    const int r = b.sample("R", ramp(40));
    // L is paired with R, but only L is used by an instrument, so a download of I2 carries half of
    // a pair.
    b.stereoPair(l, r);
    const int rom = b.romSample("Rom", 0, 500);
    // The first zone names no sample and so is I1's global zone; the two after it divide the keys
    // at 60/61. The tests reach the three as splits, splits->next and splits->next->next.
    const int i1 = b.instrument("I1")
                       .zone()
                       .gen(34, -12000)
                       .zone()
                       .keyRange(0, 60)
                       .sampleId(s1)
                       .zone()
                       .keyRange(61, 127)
                       .gen(51, 2)
                       .sampleId(s2);
    const int i2 = b.instrument("I2").zone().sampleId(l);
    const int irom = b.instrument("IRom").zone().sampleId(rom);
    b.preset("P", 0, 5).zone().keyRange(0, 126).instrumentId(i1).zone().instrumentId(i2);
    b.preset("Empty", 0, 6);
    b.preset("GlobalOnly", 0, 7).zone().gen(21, 100);
    b.preset("RomP", 0, 8).zone().instrumentId(irom);
    // The ROM id that a device's rom line has to match: on a Q5530 binding 1MGM lets RomP through
    // and 2GS0 gives SF_ERR_DRV_ROM.
    b.infoChunk("irom", {'1', 'M', 'G', 'M', 0, 0});
    const std::string path = dir.file("bank.sf2");
    b.write(path);
    ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
    ASSERT_EQ(sfLoadFile(bank), SF_OK);
  }
  void TearDown() override {
    EXPECT_EQ(sfRelease(bank), SF_OK);
    DeviceTest::TearDown();
  }
  // The log is cleared after the start, so a test sees only the calls made by its own downloads.
  void bind(unsigned which, const std::string &korva, const std::string &q5530) {
    managers(which, korva, "", q5530);
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
    clearLog();
  }
  SFPreset *preset(const char *name) { return presetNamed(bank, name); }
  SFInstr *instr(const char *name) { return instrNamed(bank, name); }
  SFSmpl *sample(const char *name) { return sampleNamed(bank, name); }
  // The data of one sub-chunk of an image.
  static Bytes8 chunk(const Bytes8 &img, const char *id) {
    // The sub-chunks begin at byte 16: the size at byte 8 counts everything after the first 12
    // bytes, and four more bytes come before the first sub-chunk id.
    for (std::size_t pos = 16; pos + 8 <= img.size();) {
      const uint32_t n = u32at(img, pos + 4);
      if (std::memcmp(&img[pos], id, 4) == 0)
        return Bytes8(img.begin() + pos + 8, img.begin() + pos + 8 + n);
      // Steps over the id, the size and the data. No pad byte is allowed for, as the records have
      // even sizes (38, 22, 46, 10 and 4 bytes).
      pos += 8 + n;
    }
    return {};
  }
  SFBankHandle bank = nullptr;
};

TEST_F(Download, PresetImageSubChunkBySubChunk) {
  bind(kQ5530, "", "device\n");
  const std::string before = dumpBank(bank);
  ASSERT_EQ(sfDrvLoadPreset(bank, preset("P")), SF_OK);
  EXPECT_EQ(dumpBank(bank), before);
  const Bytes8 img = lastImage("q5530man.so");
  ASSERT_GE(img.size(), 16u);
  EXPECT_EQ(u32at(img, 8), img.size() - 12);
  const Bytes8 phdr = chunk(img, "phdr");
  ASSERT_EQ(phdr.size(), 76u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(phdr.data())), "P");
  EXPECT_EQ(phdr[20] | phdr[21] << 8, 5);  // its own preset number
  EXPECT_EQ(phdr[24] | phdr[25] << 8, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&phdr[38])), "EOP");
  // The closing record's bag index equals the number of layers, which is how a reader finds where
  // the layers of P end.
  EXPECT_EQ(phdr[38 + 24], 2);
  // Each entry is a generator index and a modulator index, with a closing entry at the end. P's
  // layers hold 2 and 1 generators, so the generator indexes run 0, 2, 3.
  EXPECT_EQ(chunk(img, "pbag"), (Bytes8{0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
  Bytes8 pgen;
  gen(pgen, 43, range(0, 126));
  gen(pgen, 41, 0);
  gen(pgen, 41, 1);
  gen(pgen, 0, 0);
  EXPECT_EQ(chunk(img, "pgen"), pgen);
  EXPECT_EQ(chunk(img, "pmod"), Bytes8(10, 0));
  const Bytes8 inst = chunk(img, "inst");
  ASSERT_EQ(inst.size(), 66u);
  EXPECT_EQ(inst[20], 0);
  EXPECT_EQ(inst[22 + 20], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&inst[44])), "EOI");
  EXPECT_EQ(inst[44 + 20], 4);
  // I1's zones hold 1, 2 and 3 generators and I2's only zone holds 1, which gives the indexes 0,
  // 1, 3, 6 and 7. The bag indexes 0, 3 and 4 checked in inst point into this list.
  EXPECT_EQ(chunk(img, "ibag"),
            (Bytes8{0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0}));
  Bytes8 igen;
  gen(igen, 34, static_cast<uint16_t>(-12000));
  gen(igen, 43, range(0, 60));
  gen(igen, 53, 0);
  gen(igen, 43, range(61, 127));
  gen(igen, 51, 2);
  gen(igen, 53, 1);
  gen(igen, 53, 2);
  gen(igen, 0, 0);
  EXPECT_EQ(chunk(img, "igen"), igen);
  const Bytes8 shdr = chunk(img, "shdr");
  // S1, S2, L and the closing EOS. R and Rom are reached by no instrument of P, so they are left
  // out.
  ASSERT_EQ(shdr.size(), 4u * 46);
  // S1: start is its device handle, the rest offsets from its first point.
  EXPECT_EQ(u32at(shdr, 20), static_cast<uint32_t>(sample("S1")->devHandle));
  EXPECT_EQ(u32at(shdr, 24), 100u);
  EXPECT_EQ(u32at(shdr, 28), 10u);
  EXPECT_EQ(u32at(shdr, 32), 90u);
  // L's partner is not part of the download: mono, link 0.
  EXPECT_EQ(shdr[2 * 46 + 42] | shdr[2 * 46 + 43] << 8, 0);
  EXPECT_EQ(shdr[2 * 46 + 44] | shdr[2 * 46 + 45] << 8, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&shdr[3 * 46])), "EOS");
  EXPECT_EQ(log().back(), "Q5530 LOAD_HYDRA(20480) = 0");
}

TEST_F(Download, NothingToDownloadSendsNothing) {
  bind(kQ5530, "", "device\n");
  EXPECT_EQ(sfDrvLoadPreset(bank, preset("Empty")), SF_ERR_INSTR_NOT_FOUND);
  EXPECT_EQ(sfDrvLoadPreset(bank, preset("GlobalOnly")), SF_ERR_INSTR_NOT_FOUND);
  EXPECT_TRUE(log().empty());
}

TEST_F(Download, RomSamplesNeedTheDevicesRom) {
  bind(kQ5530, "", "device\nrom 1MGM 1\n");
  ASSERT_EQ(sfDrvLoadPreset(bank, preset("RomP")), SF_OK);
  const Bytes8 shdr = chunk(lastImage("q5530man.so"), "shdr");
  ASSERT_EQ(shdr.size(), 2u * 46);
  EXPECT_EQ(u32at(shdr, 20), 0u);  // ROM addresses as stored
  EXPECT_EQ(u32at(shdr, 24), 500u);
}

TEST_F(Download, RomSamplesOfAnotherRomAre52) {
  bind(kQ5530, "", "device\nrom 2GS0 1\n");
  EXPECT_EQ(sfDrvLoadPreset(bank, preset("RomP")), SF_ERR_DRV_ROM);
}

TEST_F(Download, RomSamplesInAKorvaBindingAre52) {
  // The device has the matching ROM here, so the refusal comes from the kind of binding and not
  // from the id.
  bind(kKorva, "device\nrom 1MGM 1\n", "");
  EXPECT_EQ(sfDrvLoadPreset(bank, preset("RomP")), SF_ERR_DRV_ROM);
}

TEST_F(Download, KorvaBindingLoadsTheImageThroughTheDeviceTable) {
  bind(kKorva, "device\n", "");
  ASSERT_EQ(sfDrvLoadInstr(bank, instr("I2")), SF_OK);
  const Lines calls = log();
  // The clear has to come directly before the load and carry the same two arguments.
  EXPECT_EQ(calls[calls.size() - 2], "KORVA dev.clear(256,40960) = 0");
  EXPECT_EQ(calls.back(), "KORVA dev.loadHydra(256,40960) = 0");
  const Bytes8 img = lastImage("KORVA32.so");
  const Bytes8 phdr = chunk(img, "phdr");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(phdr.data())), "DummyPhdr");
  // The dummy layer has full ranges and no generators but the instrument.
  Bytes8 pgen;
  gen(pgen, 41, 0);
  gen(pgen, 0, 0);
  EXPECT_EQ(chunk(img, "pgen"), pgen);
}

TEST_F(Download, ZonesGoInDummyRecordsAndTheBankStaysAsItWas) {
  bind(kQ5530, "", "device\n");
  const std::string before = dumpBank(bank);
  SFInstr *i1 = instr("I1");
  SFSplit *splits[2] = {i1->splits->next->next, i1->splits->next};  // reversed order
  ASSERT_EQ(sfDrvLoadInstrZones(bank, splits, 2), SF_OK);
  EXPECT_EQ(dumpBank(bank), before);
  const Bytes8 inst = chunk(lastImage("q5530man.so"), "inst");
  ASSERT_EQ(inst.size(), 44u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(inst.data())), "DummyInst");
  Bytes8 igen;
  // I1's global zone is not carried along: generator 34 is absent, and only the zones handed over
  // are written, in the order of the array.
  gen(igen, 43, range(61, 127));
  gen(igen, 51, 2);
  gen(igen, 53, 1);  // S2 is numbered after S1 in the bank's list
  gen(igen, 43, range(0, 60));
  gen(igen, 53, 0);
  gen(igen, 0, 0);
  EXPECT_EQ(chunk(lastImage("q5530man.so"), "igen"), igen);

  SFPreset *p = preset("P");
  SFLayer *layers[1] = {p->layers->next};
  ASSERT_EQ(sfDrvLoadPresetZones(bank, layers, 1), SF_OK);
  ASSERT_EQ(sfDrvLoadPresetZone(bank, p->layers), SF_OK);
  ASSERT_EQ(sfDrvLoadInstrZone(bank, i1->splits->next), SF_OK);
  EXPECT_EQ(dumpBank(bank), before);
  EXPECT_EQ(sfDrvLoadPresetZones(bank, layers, 0), SF_ERR_LAYER_NOT_FOUND);
}

TEST_F(Download, ASplitWithoutASampleIs600) {
  bind(kQ5530, "", "device\n");
  // The first split is I1's global zone, the one without a sample.
  EXPECT_EQ(sfDrvLoadInstrZone(bank, instr("I1")->splits), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfDrvLoadInstr(bank, nullptr), SF_ERR_INSTR_NOT_FOUND);
}

TEST_F(Download, NothingBoundIs652) {
  managers(kQ5530);
  EXPECT_EQ(sfDrvLoadPreset(bank, preset("P")), SF_ERR_DRV_NOTSTARTED);
  EXPECT_EQ(sfDrvLoadInstr(bank, instr("I1")), SF_ERR_DRV_NOTSTARTED);
}

TEST_F(Download, ARefusedImageIs657) {
  // The opening inside bind still succeeds; it is the image call that is refused.
  bind(kQ5530, "", "fail LOAD_HYDRA 1\ndevice\n");
  EXPECT_EQ(sfDrvLoadPreset(bank, preset("P")), SF_ERR_DRV_LOAD);
}

TEST_F(Download, AnImageThatWouldReachTheLimitIs672AndLoadsNothing) {
  bind(kQ5530, "", "device\n");
  // 15360 generators of 4 bytes are more than the image holds.
  SFInstr *i2 = instr("I2");
  // 15400 generators take 61600 bytes, against the 61440 that 15360 of them would fill.
  std::vector<SFGen> gens(15400);
  for (std::size_t k = 0; k < gens.size(); ++k) {
    gens[k].rec.oper = 8;
    gens[k].rec.amount.shAmount = 100;
    // The list runs through the vector's own elements, so the vector must not grow once they are
    // linked.
    gens[k].next = k + 1 < gens.size() ? &gens[k + 1] : nullptr;
  }
  SFGen *saved = i2->splits->currGens->gens;
  i2->splits->currGens->gens = gens.data();
  // EXPECT and not ASSERT: the test must go on to put the saved list back, or the bank would keep
  // pointers into a vector that is gone by the time TearDown releases it.
  EXPECT_EQ(sfDrvLoadInstr(bank, i2), SF_ERR_DRV_IMAGE_FULL);
  i2->splits->currGens->gens = saved;
  for (const std::string &line : log())
    EXPECT_EQ(line.find("LOAD_HYDRA"), std::string::npos) << line;
}

TEST_F(Download, HeapFaultsGiveElevenAndLeaveTheBankAsItWas) {
  bind(kQ5530, "", "device\n");
  const std::string before = dumpBank(bank);
  SFInstr *i1 = instr("I1");
  SFSplit *splits[2] = {i1->splits->next, i1->splits->next->next};
  heapFaultLoop([&] { return sfDrvLoadInstrZones(bank, splits, 2); },
                [&](bool failed, SFErr err) {
                  EXPECT_EQ(err, failed ? SF_ERR_NOMEM : SF_OK);
                  // Checked on the failing runs as well as the good one, so a download cut short
                  // must also have undone whatever it changed in the bank.
                  EXPECT_EQ(dumpBank(bank), before);
                });
}

}  // namespace
