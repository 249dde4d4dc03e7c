// sfSmplNewROM, sfSmplDelete, sfSPSmplDelete, sfSmplLink and sfSmplUnLink: list order,
// lastRomSmpl, partners (symmetric and not), use counts and refusals that change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sample_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Collects the samples by following next from the head, so a comparison checks membership and
// order at once.
std::vector<SFSmpl *> list(const HandBank &bank) {
  std::vector<SFSmpl *> out;
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) out.push_back(s);
  return out;
}

// The terminator is at index 9 and the bytes after it are not zero. A copy that stops at the
// terminator or pads with zeros would therefore fail the 20-byte comparison.
const char kRomName[20] = {'R', 'o', 'm', ' ', 'P', 'i', 'a', 'n', 'o', 0,
                           'j', 'u', 'n', 'k', 1,   2,   3,   4,   5,   6};

// ---- sfSmplNewROM

struct PointsCase {
  const char *name;
  // Listed in the order in which they must rise: start < loopStart < loopEnd < end.
  std::uint32_t start, loopStart, loopEnd, end;
  friend void PrintTo(const PointsCase &c, std::ostream *os) { *os << c.name; }
};

class RomPoints : public ::testing::TestWithParam<PointsCase> {};

TEST_P(RomPoints, MustRiseStrictly) {
  const PointsCase &c = GetParam();
  HandBank bank;
  // Starts as a non-null dummy, so the null check below proves that the refused call wrote to the
  // handle.
  SFSmplHandle out = reinterpret_cast<SFSmplHandle>(0x1);
  EXPECT_EQ(sfSmplNewROM(bank.get(), kRomName, c.start, c.loopStart, c.loopEnd, c.end, &out),
            SF_ERR_SMPL_POINTS);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(bank->smpls, nullptr);
  EXPECT_EQ(bank->lastRomSmpl, nullptr);
}

// The first three cases each make one neighbouring pair equal and leave the others rising, so each
// of the three comparisons is tested alone. Equal points are refused just as falling ones are.
INSTANTIATE_TEST_SUITE_P(Cases, RomPoints,
                         ::testing::Values(PointsCase{"LoopStartAtStart", 10, 10, 20, 30},
                                           PointsCase{"LoopEndAtLoopStart", 10, 20, 20, 30},
                                           PointsCase{"EndAtLoopEnd", 10, 20, 30, 30},
                                           PointsCase{"Falling", 30, 20, 10, 5},
                                           PointsCase{"AllZero", 0, 0, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NewRom, MakesAMonoRomRecordAtTheHead) {
  HandBank bank;
  // The RAM sample is there first, which shows that the new record goes in front of existing
  // samples instead of after them.
  SFSmpl *ram = bank.sample("ram", 0, 10);
  SFSmplHandle rom = nullptr;
  ASSERT_EQ(sfSmplNewROM(bank.get(), kRomName, 100, 200, 300, 400, &rom), SF_OK);
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(list(bank), (std::vector<SFSmpl *>{rom, ram}));
  EXPECT_EQ(bank->lastRomSmpl, rom);
  EXPECT_EQ(std::memcmp(rom->shdr.name, kRomName, 20), 0) << "all 20 bytes copied";
  // The unary plus makes a plain value of the header field, so EXPECT_EQ does not bind a reference
  // to the field itself.
  EXPECT_EQ(+rom->shdr.start, 100u);
  EXPECT_EQ(+rom->shdr.loopStart, 200u);
  EXPECT_EQ(+rom->shdr.loopEnd, 300u);
  EXPECT_EQ(+rom->shdr.end, 400u);
  EXPECT_EQ(+rom->shdr.sampleRate, 44100u);
  EXPECT_EQ(+rom->shdr.originalPitch, 60);
  EXPECT_EQ(+rom->shdr.pitchCorrection, 0);
  // The ROM bit 0x8000 together with mono, 1.
  EXPECT_EQ(+rom->shdr.sampleType, 0x8001);
  EXPECT_EQ(rom->linked, nullptr);
  EXPECT_EQ(rom->copyNum, 0u);
  EXPECT_EQ(rom->useCount, 0u);
  EXPECT_EQ(rom->dataFile, nullptr);
  EXPECT_EQ(rom->bitSize, 16u);
  EXPECT_EQ(rom->devHandle, -1);
  // A sample that was never loaded reports sample link 0.
  std::uint16_t link = 0xFFFF;
  // link starts as 0xFFFF, so the 0 must have been written by the call.
  EXPECT_EQ(sfSmplGetData(rom, 9, 2, &link), SF_OK);
  EXPECT_EQ(link, 0);

  SFSmplHandle second = nullptr;
  // New ROM samples go to the head, so lastRomSmpl changes only when the bank had no ROM sample
  // before. Here the list becomes second, rom, ram, and rom is still the ROM sample nearest the
  // end.
  ASSERT_EQ(sfSmplNewROM(bank.get(), kRomName, 500, 600, 700, 800, &second), SF_OK);
  EXPECT_EQ(list(bank), (std::vector<SFSmpl *>{second, rom, ram}));
  EXPECT_EQ(bank->lastRomSmpl, rom) << "the last ROM sample stays the last";
}

TEST(NewRom, SameStartAsAnotherRomSampleGives603WhateverTheOtherPoints) {
  HandBank bank;
  SFSmplHandle first = nullptr;
  ASSERT_EQ(sfSmplNewROM(bank.get(), kRomName, 100, 200, 300, 400, &first), SF_OK);
  SFSmplHandle other = nullptr;
  // Puts another sample at the head, so the clash with start 100 is found only by a search that
  // goes past the first record.
  ASSERT_EQ(sfSmplNewROM(bank.get(), kRomName, 50, 60, 70, 80, &other), SF_OK);
  const auto before = list(bank);
  SFSmplHandle out = reinterpret_cast<SFSmplHandle>(0x1);
  // These points rise correctly and differ from the first sample's in all but the start, so the
  // start alone causes the refusal.
  EXPECT_EQ(sfSmplNewROM(bank.get(), kRomName, 100, 101, 102, 103, &out), SF_ERR_SMPL_SAME);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(list(bank), before);
}

TEST(NewRom, RamSamplesDoNotBlockAStart) {
  HandBank bank;
  // Has the same start as the ROM sample below. RAM and ROM starts are not compared with each
  // other.
  bank.sample("ram", 100, 400);
  SFSmplHandle rom = nullptr;
  EXPECT_EQ(sfSmplNewROM(bank.get(), kRomName, 100, 200, 300, 400, &rom), SF_OK);
}

TEST(NewRom, AllocationFailureGivesElevenAndChangesNothing) {
  HandBank bank;
  SFSmpl *ram = bank.sample("ram", 0, 10);
  // Taken once the bank and its RAM sample exist, so any difference later comes from the call
  // under test.
  const std::size_t blocks = liveBlocks();
  heapFaultLoop(
      [&] {
        SFSmplHandle out = nullptr;
        SFErr err = sfSmplNewROM(bank.get(), kRomName, 1, 2, 3, 4, &out);
        if (err == SF_OK) {
          // Undoes a successful call, so that the checks below hold for failed and successful
          // rounds alike: one RAM sample, no ROM sample and the same number of live blocks.
          EXPECT_EQ(sfSmplDelete(bank.get(), out), SF_OK);
        }
        return err;
      },
      [&](bool failed, SFErr err) {
        EXPECT_EQ(err, failed ? SF_ERR_NOMEM : SF_OK);
        EXPECT_EQ(list(bank), std::vector<SFSmpl *>{ram});
        EXPECT_EQ(bank->lastRomSmpl, nullptr);
        EXPECT_EQ(liveBlocks(), blocks);
      });
}

// ---- sfSmplDelete

TEST(Delete, KeepsTheOrderOfTheRest) {
  HandBank bank;
  // HandBank adds samples at the end, so the list is in the order of creation, unlike with
  // sfSmplNewROM.
  SFSmpl *a = bank.sample("a", 0, 1);
  SFSmpl *b = bank.sample("b", 0, 1);
  SFSmpl *c = bank.sample("c", 0, 1);
  SFSmpl *d = bank.sample("d", 0, 1);
  // The three deletes take a sample from the middle, then the head, then the tail, since each
  // needs a different pointer in the list repaired.
  ASSERT_EQ(sfSmplDelete(bank.get(), b), SF_OK);
  EXPECT_EQ(list(bank), (std::vector<SFSmpl *>{a, c, d}));
  ASSERT_EQ(sfSmplDelete(bank.get(), a), SF_OK);
  EXPECT_EQ(list(bank), (std::vector<SFSmpl *>{c, d}));
  ASSERT_EQ(sfSmplDelete(bank.get(), d), SF_OK);
  EXPECT_EQ(list(bank), std::vector<SFSmpl *>{c});
}

TEST(Delete, LastRomSampleMovesToTheRomSampleBefore) {
  HandBank bank;
  SFSmpl *rom1 = bank.sample("rom1", 0, 1, kSampleRom | kSampleMono);
  SFSmpl *rom2 = bank.sample("rom2", 5, 6, kSampleRom | kSampleMono);
  SFSmpl *ram = bank.sample("ram", 0, 1);
  // Checks the starting state: the bank must already name rom2, or the moves below would prove
  // nothing.
  ASSERT_EQ(bank->lastRomSmpl, rom2);
  ASSERT_EQ(sfSmplDelete(bank.get(), rom2), SF_OK);
  EXPECT_EQ(bank->lastRomSmpl, rom1);
  // rom1 is now the head with only a RAM sample behind it, so there is no ROM sample to fall back
  // on and the pointer must become null.
  ASSERT_EQ(sfSmplDelete(bank.get(), rom1), SF_OK);
  EXPECT_EQ(bank->lastRomSmpl, nullptr) << "the only ROM sample is gone";
  EXPECT_EQ(list(bank), std::vector<SFSmpl *>{ram});
}

TEST(Delete, LoadedOrderWithARamSampleBetweenRomSamples) {
  // A loaded file keeps its own order: the RAM sample between the ROM samples must not become
  // lastRomSmpl when the last ROM sample goes.
  HandBank bank;
  SFSmpl *rom1 = bank.sample("rom1", 0, 1, kSampleRom | kSampleMono);
  bank.sample("ram", 0, 1);
  SFSmpl *rom2 = bank.sample("rom2", 5, 6, kSampleRom | kSampleMono);
  ASSERT_EQ(sfSmplDelete(bank.get(), rom2), SF_OK);
  EXPECT_EQ(bank->lastRomSmpl, rom1);
}

TEST(Delete, RefusalsChangeNothing) {
  HandBank bank, empty, other;
  SFSmpl *used = bank.sample("used", 0, 1);
  // Set by hand. Any count above zero stands for a sample that something still refers to.
  used->useCount = 1;
  SFSmpl *foreign = other.sample("foreign", 0, 1);
  EXPECT_EQ(sfSmplDelete(bank.get(), used), SF_ERR_SMPL_IN_USE);
  // A sample of another bank is looked up in this bank's list and not found. The next call does
  // the same with an empty list.
  EXPECT_EQ(sfSmplDelete(bank.get(), foreign), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfSmplDelete(empty.get(), foreign), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(list(bank), std::vector<SFSmpl *>{used});
  EXPECT_EQ(list(other), std::vector<SFSmpl *>{foreign});
}

TEST(Delete, LinkedSampleLeavesItsPartnerMono) {
  HandBank bank;
  SFSmpl *left = bank.sample("L", 0, 1, kSampleLeft);
  SFSmpl *right = bank.sample("R", 0, 1, kSampleRight);
  left->linked = right;
  right->linked = left;
  // The survivor must lose both its link and its right type, since a stereo type without a partner
  // would be inconsistent.
  ASSERT_EQ(sfSmplDelete(bank.get(), left), SF_OK);
  EXPECT_EQ(right->linked, nullptr);
  EXPECT_EQ(+right->shdr.sampleType, kSampleMono);
}

TEST(Delete, RomPartnerKeepsItsRomBit) {
  HandBank bank;
  SFSmpl *left = bank.sample("L", 0, 1, kSampleRom | kSampleLeft);
  SFSmpl *right = bank.sample("R", 5, 6, kSampleRom | kSampleRight);
  left->linked = right;
  right->linked = left;
  ASSERT_EQ(sfSmplDelete(bank.get(), left), SF_OK);
  // Only the channel part of the type changes from right to mono; the ROM bit stays.
  EXPECT_EQ(+right->shdr.sampleType, kSampleRom | kSampleMono);
}

// Links that are not symmetric, as real banks hold them: two stereo samples whose link names a
// mono sample that links to nothing.
class AsymmetricLinks : public ::testing::Test {
 protected:
  // mono comes first in the list and keeps a null link, so nothing in it leads back to left or
  // right.
  void SetUp() override {
    mono = bank.sample("mono", 0, 1);
    left = bank.sample("left", 0, 1, kSampleLeft);
    right = bank.sample("right", 0, 1, kSampleRight);
    left->linked = mono;
    right->linked = mono;
  }
  HandBank bank;
  SFSmpl *mono, *left, *right;
};

TEST_F(AsymmetricLinks, DeletingTheSharedTargetClearsEveryLinkToIt) {
  // mono has no link of its own to follow, so the delete has to search the whole list for samples
  // that point to it. Both linkers become mono, because a link left behind would point at freed
  // memory.
  ASSERT_EQ(sfSmplDelete(bank.get(), mono), SF_OK);
  EXPECT_EQ(left->linked, nullptr);
  EXPECT_EQ(right->linked, nullptr);
  EXPECT_EQ(+left->shdr.sampleType, kSampleMono);
  EXPECT_EQ(+right->shdr.sampleType, kSampleMono);
  EXPECT_EQ(list(bank), (std::vector<SFSmpl *>{left, right}));
}

TEST_F(AsymmetricLinks, DeletingOneLinkerLeavesTheOtherLink) {
  // The link target does not point back at left, so it has nothing to clear. right also links to
  // mono, which still exists, and that link must survive.
  ASSERT_EQ(sfSmplDelete(bank.get(), left), SF_OK);
  EXPECT_EQ(mono->linked, nullptr);
  EXPECT_EQ(+mono->shdr.sampleType, kSampleMono);
  EXPECT_EQ(right->linked, mono);
}

TEST_F(AsymmetricLinks, PairDeleteTakesTheLinkTargetAndClearsTheOtherLinker) {
  // The partner is whatever left links to, even though mono does not link back. Both go, and
  // right, which was not part of the call, loses its link to the freed mono.
  ASSERT_EQ(sfSPSmplDelete(bank.get(), left), SF_OK);
  EXPECT_EQ(list(bank), std::vector<SFSmpl *>{right});
  EXPECT_EQ(right->linked, nullptr);
}

TEST_F(AsymmetricLinks, UnlinkNeedsBothDirections) {
  // left links to mono but not the reverse, so the call fails in either argument order and the one
  // existing link stays.
  EXPECT_EQ(sfSmplUnLink(left, mono), SF_ERR_SMPL_LINK);
  EXPECT_EQ(sfSmplUnLink(mono, left), SF_ERR_SMPL_LINK);
  EXPECT_EQ(left->linked, mono);
}

TEST_F(AsymmetricLinks, LinkRefusesASampleThatAlreadyLinks) {
  SFSmpl *fresh = bank.sample("fresh", 0, 1);
  // left is refused for having a link at all, whether or not its target links back. The free
  // sample must not be half linked by the failed call.
  EXPECT_EQ(sfSmplLink(bank.get(), left, fresh), SF_ERR_SMPL_LINK);
  EXPECT_EQ(fresh->linked, nullptr);
}

// ---- sfSPSmplDelete

struct Pair {
  SFSmpl *left;
  SFSmpl *right;
};
// Appends a left and a right sample and links them by hand, so the delete tests do not depend on
// sfSmplLink. Several pairs may be made in one bank, as the names are not required to differ.
Pair makePair(HandBank &bank) {
  Pair p{bank.sample("L", 0, 1, kSampleLeft), bank.sample("R", 0, 1, kSampleRight)};
  p.left->linked = p.right;
  p.right->linked = p.left;
  return p;
}

TEST(PairDelete, DeletesBothSamples) {
  HandBank bank;
  SFSmpl *keep = bank.sample("keep", 0, 1);
  const Pair p = makePair(bank);
  // Called with the right sample, while the refusal cases pass the left one: either half can name
  // the pair.
  ASSERT_EQ(sfSPSmplDelete(bank.get(), p.right), SF_OK);
  EXPECT_EQ(list(bank), std::vector<SFSmpl *>{keep});
}

TEST(PairDelete, MonoSampleIsDeletedAlone) {
  HandBank bank;
  SFSmpl *mono = bank.sample("mono", 0, 1);
  const Pair p = makePair(bank);
  // A mono sample without a link is a valid argument. A left sample without one is refused, as the
  // NoPartner case shows.
  ASSERT_EQ(sfSPSmplDelete(bank.get(), mono), SF_OK);
  EXPECT_EQ(list(bank), (std::vector<SFSmpl *>{p.left, p.right}));
}

struct PairRefusal {
  const char *name;
  // unlink clears only the link of the left sample, the one passed to the call; the right one
  // still points to it.
  bool leftUsed, rightUsed, unlink;
  SFErr expected;
  friend void PrintTo(const PairRefusal &c, std::ostream *os) { *os << c.name; }
};

class PairDeleteRefused : public ::testing::TestWithParam<PairRefusal> {};

TEST_P(PairDeleteRefused, DeletesNothing) {
  const PairRefusal &c = GetParam();
  HandBank bank;
  const Pair p = makePair(bank);
  p.left->useCount = c.leftUsed ? 1 : 0;
  p.right->useCount = c.rightUsed ? 1 : 0;
  if (c.unlink) p.left->linked = nullptr;
  EXPECT_EQ(sfSPSmplDelete(bank.get(), p.left), c.expected);
  // Both use counts have to be checked before the first delete. Otherwise a used sample would be
  // refused after its partner was already gone.
  EXPECT_EQ(list(bank), (std::vector<SFSmpl *>{p.left, p.right}));
}

// A use on either side gives the same pair error, not the SF_ERR_SMPL_IN_USE that a single delete
// returns.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairDeleteRefused,
    ::testing::Values(PairRefusal{"PartnerUsed", false, true, false, SF_ERR_SMPL_PAIR_IN_USE},
                      PairRefusal{"SampleUsed", true, false, false, SF_ERR_SMPL_PAIR_IN_USE},
                      PairRefusal{"NoPartner", false, false, true, SF_ERR_SMPL_LINK}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PairDelete, PartnerGoesFirstEvenWhenTheSampleIsNotInTheBank) {
  HandBank bank, other;
  SFSmpl *partner = bank.sample("R", 0, 1, kSampleRight);
  SFSmpl *keep = bank.sample("keep", 0, 1);
  SFSmpl *sample = other.sample("L", 0, 1, kSampleLeft);
  // The link crosses banks: the sample is in other, its partner in bank.
  sample->linked = partner;
  partner->linked = keep;  // not symmetric: the sample's link is the only one to the partner
  // Here the error does not mean that nothing changed. The partner is found and deleted first, and
  // only then does the search for the sample fail. The sample survives in its own bank, so its
  // link must be cleared there.
  EXPECT_EQ(sfSPSmplDelete(bank.get(), sample), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(list(bank), std::vector<SFSmpl *>{keep});
  EXPECT_EQ(sample->linked, nullptr) << "nothing may point at the freed partner";
  EXPECT_EQ(list(other), std::vector<SFSmpl *>{sample});
}

TEST(PairDelete, SampleLinkedToItselfIsDeletedOnce) {
  HandBank bank;
  SFSmpl *self = bank.sample("self", 0, 1, kSampleLeft);
  self->linked = self;
  // The sample is its own partner, so deleting the partner and then the sample would use freed
  // memory the second time.
  EXPECT_EQ(sfSPSmplDelete(bank.get(), self), SF_OK);
  EXPECT_EQ(bank->smpls, nullptr);
}

// ---- sfSmplLink and sfSmplUnLink

TEST(Link, MakesAPairAndUnlinkUndoesIt) {
  HandBank bank;
  SFSmpl *a = bank.sample("a", 0, 1);
  SFSmpl *b = bank.sample("b", 0, 1);
  // The first argument becomes the left sample and the second the right.
  ASSERT_EQ(sfSmplLink(bank.get(), a, b), SF_OK);
  EXPECT_EQ(+a->shdr.sampleType, kSampleLeft);
  EXPECT_EQ(+b->shdr.sampleType, kSampleRight);
  EXPECT_EQ(a->linked, b);
  EXPECT_EQ(b->linked, a);
  // The arguments are in the opposite order to the link call: unlinking does not care which side
  // comes first.
  ASSERT_EQ(sfSmplUnLink(b, a), SF_OK);
  EXPECT_EQ(a->linked, nullptr);
  EXPECT_EQ(b->linked, nullptr);
  EXPECT_EQ(+a->shdr.sampleType, kSampleMono);
  EXPECT_EQ(+b->shdr.sampleType, kSampleMono);
}

TEST(Link, RomSamplesPairAndKeepTheirRomBit) {
  HandBank bank;
  SFSmpl *a = bank.sample("a", 0, 1, kSampleRom | kSampleMono);
  // Starts at 5, because two ROM samples with the same start would not be a valid bank by the rule
  // of sfSmplNewROM.
  SFSmpl *b = bank.sample("b", 5, 6, kSampleRom | kSampleMono);
  ASSERT_EQ(sfSmplLink(bank.get(), a, b), SF_OK);
  EXPECT_EQ(+a->shdr.sampleType, kSampleRom | kSampleLeft);
  EXPECT_EQ(+b->shdr.sampleType, kSampleRom | kSampleRight);
  ASSERT_EQ(sfSmplUnLink(a, b), SF_OK);
  EXPECT_EQ(+a->shdr.sampleType, kSampleRom | kSampleMono);
}

TEST(Link, Refusals) {
  HandBank bank, other, empty;
  SFSmpl *a = bank.sample("a", 0, 1);
  SFSmpl *b = bank.sample("b", 0, 1);
  const Pair p = makePair(bank);
  SFSmpl *foreign = other.sample("f", 0, 1);
  EXPECT_EQ(sfSmplLink(bank.get(), a, a), SF_ERR_SMPL_SAME);
  // The linked sample is the second argument here and the first in the next call, so both
  // arguments are checked for an existing link.
  EXPECT_EQ(sfSmplLink(bank.get(), a, p.left), SF_ERR_SMPL_LINK);
  EXPECT_EQ(sfSmplLink(bank.get(), p.right, b), SF_ERR_SMPL_LINK);
  // The foreign sample takes each position in turn, and then neither sample is in the bank given.
  // Both arguments must be looked up before anything is written.
  EXPECT_EQ(sfSmplLink(bank.get(), a, foreign), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfSmplLink(bank.get(), foreign, a), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfSmplLink(empty.get(), a, b), SF_ERR_SMPL_NOT_FOUND);
  // No refused call may leave one side changed, so links and types are checked on the foreign
  // sample as well.
  for (SFSmpl *s : {a, b, foreign}) {
    EXPECT_EQ(s->linked, nullptr);
    EXPECT_EQ(+s->shdr.sampleType, kSampleMono);
  }
  EXPECT_EQ(p.left->linked, p.right);
}

TEST(Unlink, SamplesLinkedToOthersGive602) {
  HandBank bank;
  const Pair p = makePair(bank);
  const Pair q = makePair(bank);
  // Both samples have partners, but not each other. Having some link is not enough.
  EXPECT_EQ(sfSmplUnLink(p.left, q.right), SF_ERR_SMPL_LINK);
  // p.left does not link to itself, yet the result is the error for equal samples, so that check
  // comes before the one on links.
  EXPECT_EQ(sfSmplUnLink(p.left, p.left), SF_ERR_SMPL_SAME);
  EXPECT_EQ(p.left->linked, p.right);
  EXPECT_EQ(q.right->linked, q.left);
  EXPECT_EQ(+p.left->shdr.sampleType, kSampleLeft);
}

}  // namespace
