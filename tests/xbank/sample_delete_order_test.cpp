// Deleting samples in any order from a bank read from a file and changed by edits: the list keeps
// its order, lastRomSmpl stays the last ROM sample ahead of a deleted one, a later create lands
// where it belongs, and the references each sample keeps to the sample before it agree with the
// list. Links read from a file that do not point back are all cleared when their target goes;
// links that do are cleared on the partner alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/records.h"
#include "wav_builder.h"
#include "xbank_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

std::vector<std::string> names(const SFBank *bank) {
  std::vector<std::string> out;
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next)
    out.push_back(nameText(s->shdr.name));
  return out;
}

// Each sample records the bank and the sample before it (null at the head).
void expectBackLinksAgree(const SFBank *bank) {
  const SFSmpl *before = nullptr;
  for (const SFSmpl *s = bank->smpls; s != nullptr; before = s, s = s->next) {
    EXPECT_EQ(s->inBank, bank) << nameText(s->shdr.name);
    EXPECT_EQ(s->prev, before) << nameText(s->shdr.name);
  }
}

std::string lastRomName(const SFBank *bank) {
  return bank->lastRomSmpl == nullptr ? "-" : nameText(bank->lastRomSmpl->shdr.name);
}

struct DeleteCase {
  const char *name;
  std::vector<std::string> order;  // the samples deleted, one after the other
  friend void PrintTo(const DeleteCase &c, std::ostream *os) { *os << c.name; }
};

class SampleDeleteOrder : public XbankTest, public ::testing::WithParamInterface<DeleteCase> {
 protected:
  // A file that puts a RAM sample between its ROM samples (R0, A, R1, B, C), then a ROM sample
  // made at the head (N) and a WAV import after the last ROM sample (W).
  SFBank *makeBank() {
    Sf2Builder b;
    b.infoChunk("irom", romName("1MGM"));
    b.romSample("R0", 1000, 5000);
    b.sample("A", tone(30, 1));
    b.romSample("R1", 6000, 9000);
    b.sample("B", tone(30, 2));
    b.sample("C", tone(30, 3));
    SFBank *bank = load(b, "bank.sf2");
    SFSmplHandle s = nullptr;
    EXPECT_EQ(sfSmplNewROM(bank, nameField("N").c_str(), 20000, 20010, 20040, 20050, &s), SF_OK);
    EXPECT_EQ(importWav(bank, "W"), SF_OK);
    return bank;
  }

  SFErr importWav(SFBank *bank, const std::string &name) {
    const std::string path = dir.file("in.wav");
    std::vector<std::int32_t> points;
    for (int i = 0; i < 40; ++i) points.push_back(i * 300 - 6000);
    WavBuilder().format(1, 1, 44100, 16).data(pcmBytes(points, 2)).write(path);
    SFSmplHandle s = nullptr;
    return sfImportSmplWave(path.c_str(), bank, nameField(name).c_str(), &s);
  }
};

TEST_P(SampleDeleteOrder, TheListAndLastRomSmplStayAsTheWalkGivesThem) {
  SFBank *bank = makeBank();
  ASSERT_NE(bank, nullptr);
  std::vector<std::string> expected = {"N", "R0", "A", "R1", "W", "B", "C"};
  ASSERT_EQ(names(bank), expected);
  ASSERT_EQ(lastRomName(bank), "R1");
  expectBackLinksAgree(bank);
  for (const std::string &gone : GetParam().order) {
    SCOPED_TRACE("deleting " + gone);
    // What the list gives: the last ROM sample ahead of the deleted one, when it was the last.
    std::string lastRom = lastRomName(bank);
    if (lastRom == gone) {
      lastRom = "-";
      for (const SFSmpl *s = bank->smpls; nameText(s->shdr.name) != gone; s = s->next) {
        if ((s->shdr.sampleType & kSampleRom) != 0) lastRom = nameText(s->shdr.name);
      }
    }
    ASSERT_EQ(sfSmplDelete(bank, sampleNamed(bank, gone)), SF_OK);
    std::erase(expected, gone);
    EXPECT_EQ(names(bank), expected);
    EXPECT_EQ(lastRomName(bank), lastRom);
    expectBackLinksAgree(bank);
  }
  // A new RAM sample goes after the last ROM sample, a new ROM sample to the head.
  ASSERT_EQ(importWav(bank, "Late"), SF_OK);
  const SFSmpl *rom = bank->lastRomSmpl;
  EXPECT_EQ(nameText((rom != nullptr ? rom->next : bank->smpls)->shdr.name), "Late");
  SFSmplHandle s = nullptr;
  ASSERT_EQ(sfSmplNewROM(bank, nameField("Head").c_str(), 30000, 30010, 30040, 30050, &s), SF_OK);
  EXPECT_EQ(bank->smpls, s);
  expectBackLinksAgree(bank);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleDeleteOrder,
    ::testing::Values(DeleteCase{"TailFirst", {"C", "B", "W", "R1", "A", "R0", "N"}},
                      DeleteCase{"HeadFirst", {"N", "R0", "A", "R1", "W", "B", "C"}},
                      DeleteCase{"LastRomFirst", {"R1", "R0", "N", "C"}},
                      DeleteCase{"MiddleOut", {"R1", "A", "W", "R0", "B"}},
                      DeleteCase{"RamBetweenRomKeptAsLast", {"R1", "A", "R0"}}),
    [](const auto &info) { return std::string(info.param.name); });

class SampleDeleteLinks : public XbankTest {};

TEST_F(SampleDeleteLinks, ASampleOfAnotherBankIsNotFound) {
  Sf2Builder b;
  b.sample("A", tone(30, 1));
  b.sample("B", tone(30, 2));
  SFBank *one = load(b, "one.sf2");
  SFBank *two = load(b, "two.sf2");
  ASSERT_NE(two, nullptr);
  const std::string before = bankState(one);
  EXPECT_EQ(sfSmplDelete(one, sampleNamed(two, "B")), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfSmplDelete(one, sampleNamed(two, "A")), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(bankState(one), before);
  EXPECT_EQ(names(two), (std::vector<std::string>{"A", "B"}));
}

// Two stereo samples whose links name one mono sample, as real files hold them: deleting the
// mono sample leaves neither pointing at it.
TEST_F(SampleDeleteLinks, OneSidedLinksOfAFileAreAllCleared) {
  Sf2Builder b;
  const int mono = b.sample("M", tone(30, 1));
  b.sample("L", tone(30, 2)).type(kSampleLeft).link(mono);
  b.sample("R", tone(30, 3)).type(kSampleRight).link(mono);
  SFBank *bank = load(b, "bank.sf2");
  ASSERT_NE(bank, nullptr);
  SFSmpl *l = sampleNamed(bank, "L");
  SFSmpl *r = sampleNamed(bank, "R");
  ASSERT_EQ(l->linked, sampleNamed(bank, "M"));
  ASSERT_EQ(r->linked, sampleNamed(bank, "M"));
  ASSERT_EQ(sfSmplDelete(bank, sampleNamed(bank, "M")), SF_OK);
  EXPECT_EQ(l->linked, nullptr);
  EXPECT_EQ(r->linked, nullptr);
  EXPECT_EQ(+l->shdr.sampleType, kSampleMono);
  EXPECT_EQ(+r->shdr.sampleType, kSampleMono);
}

TEST_F(SampleDeleteLinks, APairOfAFileOrOfAnEditLosesItsPartnerOnly) {
  Sf2Builder b;
  const int l = b.sample("L", tone(30, 2));
  const int r = b.sample("R", tone(30, 3));
  b.stereoPair(l, r);
  b.sample("X", tone(30, 4));
  b.sample("Y", tone(30, 5));
  SFBank *bank = load(b, "bank.sf2");
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(sfSmplDelete(bank, sampleNamed(bank, "L")), SF_OK);
  SFSmpl *right = sampleNamed(bank, "R");
  EXPECT_EQ(right->linked, nullptr);
  EXPECT_EQ(+right->shdr.sampleType, kSampleMono);
  ASSERT_EQ(sfSmplLink(bank, sampleNamed(bank, "X"), sampleNamed(bank, "Y")), SF_OK);
  ASSERT_EQ(sfSmplDelete(bank, sampleNamed(bank, "Y")), SF_OK);
  SFSmpl *x = sampleNamed(bank, "X");
  EXPECT_EQ(x->linked, nullptr);
  EXPECT_EQ(+x->shdr.sampleType, kSampleMono);
  EXPECT_EQ(right->linked, nullptr);
  EXPECT_EQ(names(bank), (std::vector<std::string>{"R", "X"}));
}

}  // namespace
