// Samples copied between banks and within one: sfImportSmplSF2, sfSPImportSmplSF2,
// sfSampleCopy and the duplicate check, with the faults that must leave the destination and the
// disk as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "xbank_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Runs the sample imports and copies on two small banks: src holds a mono sample, a stereo pair
// and a ROM sample, dst holds one RAM sample, and both name the same ROM. SetUp loads the pair
// through build(), and each test then picks source samples by name and calls one import. Success
// is judged by the record handed out and its points. A refusal is judged by the error code, a null
// handle and an unchanged bankState, often with the count of temp files as well. The fault tests
// at the end reuse the fixture and repeat whole operations while allocations or file operations
// fail.
class SampleImport : public XbankTest {
 protected:
  void SetUp() override {
    XbankTest::SetUp();
    build();
  }
  // Loads both banks afresh; the banks loaded before are released.
  void build() {
    // Pointers into the old banks end here, so samples must be looked up again after every
    // build().
    releaseAll();
    Sf2Builder b;
    b.infoChunk("irom", romName("1MGM"));
    // The rate, pitch and correction differ from the defaults a plain sample gets, so
    // KeepsRateAndPitch can tell a copied header from a fresh one.
    b.sample("Flute", tone(300, 1)).rate(32000).pitch(72, -3).loop(10, 290);
    // The two halves get different points, so a test notices when left and right are swapped.
    const int l = b.sample("Strings(L)", tone(400, 2)).loop(20, 380);
    const int r = b.sample("Strings(R)", tone(400, 3)).loop(20, 380);
    b.stereoPair(l, r);
    b.romSample("RomPiano", 1000, 5000);
    src = load(b, "src.sf2");
    Sf2Builder d;
    // The same ROM name as src, without which RomPiano would be refused with SF_ERR_ROM_MISMATCH.
    d.infoChunk("irom", romName("1MGM"));
    d.sample("Existing", tone(200, 9));
    dst = load(d, "dst.sf2");
  }
  // Searches src only; samples of dst are fetched with sampleNamed(dst, ...).
  SFSmpl *s(const char *name) const { return sampleNamed(src, name); }

  SFBank *src = nullptr;
  SFBank *dst = nullptr;
};

// The source is the left half of a pair, so this also shows that the plain import drops the link
// and the stereo type.
TEST_F(SampleImport, CopiesPointsAndHeaderAsAMonoSample) {
  SFSmplHandle out = nullptr;
  ASSERT_EQ(sfImportSmplSF2(src, s("Strings(L)"), dst, nameField("Violin").c_str(), &out), SF_OK);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(dst->smpls, out);  // no ROM samples: at the head
  EXPECT_EQ(nameText(out->shdr.name), "Violin");
  EXPECT_EQ(out->shdr.sampleType, kSampleMono);
  EXPECT_EQ(out->linked, nullptr);
  // Header positions are compared as distances from start, because the sample may begin elsewhere
  // in the destination: 400 points, with the loop 20 points in.
  EXPECT_EQ(out->shdr.end - out->shdr.start, 400u);
  EXPECT_EQ(out->shdr.loopStart - out->shdr.start, 20u);
  EXPECT_EQ(samplePoints(dst, out), tone(400, 2));
  // Until the bank is saved, the points of one imported sample live in one temp file, which the
  // bank lists and the disk holds.
  EXPECT_EQ(countOf(dst->tempFiles), 1);
  EXPECT_EQ(tempCount(), 1u);

  // Saved and loaded again, the bank holds the same points.
  const std::string saved = dir.file("saved.sf2");
  ASSERT_EQ(sfSaveAsToOrg(dst, saved.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  EXPECT_EQ(tempCount(), 0u);  // the save bound the sample to the new file
  Bank again;
  SFBankHandle h = nullptr;
  ASSERT_EQ(sfOpen(saved.c_str(), &h), SF_OK);
  again.reset(h);
  ASSERT_EQ(sfLoadFile(h), SF_OK);
  SFSmpl *reloaded = sampleNamed(h, "Violin");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->shdr.sampleRate, 44100u);
  EXPECT_EQ(samplePoints(h, reloaded), tone(400, 2));
}

TEST_F(SampleImport, KeepsRateAndPitch) {
  SFSmplHandle out = nullptr;
  ASSERT_EQ(sfImportSmplSF2(src, s("Flute"), dst, nameField("Flute").c_str(), &out), SF_OK);
  EXPECT_EQ(out->shdr.sampleRate, 32000u);
  EXPECT_EQ(out->shdr.originalPitch, 72);
  EXPECT_EQ(out->shdr.pitchCorrection, -3);
}

// The name is compared with what each sample shows, its stored name plus its copy number, and not
// with the stored name alone.
TEST_F(SampleImport, NameShownByADestinationSampleGives606) {
  const std::string before = bankState(dst);
  SFSmplHandle out = nullptr;
  EXPECT_EQ(sfImportSmplSF2(src, s("Flute"), dst, nameField("Existing").c_str(), &out),
            SF_ERR_SMPL_NAME_USED);
  // The stored name stays Existing; only the number changes, so Existing2 can clash through the
  // shown name alone.
  sampleNamed(dst, "Existing")->copyNum = 2;  // now shows as Existing2
  EXPECT_EQ(sfImportSmplSF2(src, s("Flute"), dst, nameField("Existing2").c_str(), &out),
            SF_ERR_SMPL_NAME_USED);
  // Put back before the comparison, because the snapshot was taken with copy number 0.
  sampleNamed(dst, "Existing")->copyNum = 0;
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(bankState(dst), before);
  EXPECT_EQ(tempCount(), 0u);
}

TEST_F(SampleImport, DuplicateCheckRefusesASecondCopy) {
  SFSmplHandle first = nullptr, second = nullptr;
  ASSERT_EQ(sfImportSmplSF2(src, s("Flute"), dst, nameField("A").c_str(), &first), SF_OK);
  // Off: copied again under another name.
  ASSERT_EQ(sfImportSmplSF2(src, s("Flute"), dst, nameField("B").c_str(), &second), SF_OK);
  EXPECT_NE(second, first);
  ASSERT_EQ(sfCheckDuplicateSmpl(dst, 1), SF_OK);
  // Taken after both copies and the switch, so that it measures the refused import alone.
  const std::string before = bankState(dst);
  SFSmplHandle third = nullptr;
  // The name C is free, so only the sample's data can cause this refusal.
  EXPECT_EQ(sfImportSmplSF2(src, s("Flute"), dst, nameField("C").c_str(), &third),
            SF_ERR_SMPL_DUPLICATE);
  EXPECT_EQ(third, nullptr);  // the duplicate is not handed out
  EXPECT_EQ(bankState(dst), before);
  // Other data still comes in.
  EXPECT_EQ(sfImportSmplSF2(src, s("Strings(R)"), dst, nameField("D").c_str(), &third), SF_OK);
}

TEST_F(SampleImport, RomSampleIsSharedBetweenBanksOfTheSameRom) {
  SFSmplHandle first = nullptr, second = nullptr;
  // The name passed is not used while RomPiano is free in dst: the record keeps the name it has in
  // src.
  ASSERT_EQ(sfImportSmplSF2(src, s("RomPiano"), dst, nameField("Ignored").c_str(), &first), SF_OK);
  EXPECT_EQ(nameText(first->shdr.name), "RomPiano");
  EXPECT_EQ(first->shdr.sampleType, kSampleRom | kSampleMono);
  EXPECT_EQ(dst->lastRomSmpl, first);
  EXPECT_EQ(dst->smpls, first);
  // A ROM sample brings no points along, so no temp file is made.
  EXPECT_EQ(tempCount(), 0u);
  // The second time the name RomPiano is taken, so a new name is given; the record is shared.
  ASSERT_EQ(sfImportSmplSF2(src, s("RomPiano"), dst, nameField("Other").c_str(), &second), SF_OK);
  EXPECT_EQ(second, first);
  // RAM samples go after the ROM sample.
  SFSmplHandle ram = nullptr;
  ASSERT_EQ(sfImportSmplSF2(src, s("Flute"), dst, nameField("F").c_str(), &ram), SF_OK);
  // The list is now RomPiano, F, Existing: the RAM sample lands right behind lastRomSmpl, ahead of
  // the older RAM sample.
  EXPECT_EQ(first->next, ram);
}

// One pair of ROM names that must not match; a null name leaves the irom chunk out of that file.
struct RomCase {
  const char *label;
  const char *srcRom;  // null: no irom
  const char *dstRom;
  friend void PrintTo(const RomCase &c, std::ostream *os) { *os << c.label; }
};

class RomMismatch : public XbankTest, public ::testing::WithParamInterface<RomCase> {};

TEST_P(RomMismatch, Gives612AndChangesNothing) {
  Sf2Builder b;
  if (GetParam().srcRom != nullptr) b.infoChunk("irom", romName(GetParam().srcRom));
  b.romSample("RomPiano", 1000, 5000);
  SFBank *src = load(b, "src.sf2");
  Sf2Builder d;
  if (GetParam().dstRom != nullptr) d.infoChunk("irom", romName(GetParam().dstRom));
  SFBank *dst = load(d, "dst.sf2");
  const std::string before = bankState(dst);
  SFSmplHandle out = nullptr;
  // RomPiano is the only sample in src, so the head of the list is the ROM sample. Both import
  // calls are held against one snapshot, since neither may change dst.
  EXPECT_EQ(sfImportSmplSF2(src, src->smpls, dst, nameField("X").c_str(), &out),
            SF_ERR_ROM_MISMATCH);
  EXPECT_EQ(sfSPImportSmplSF2(src, src->smpls, dst, nameField("X").c_str(), &out),
            SF_ERR_ROM_MISMATCH);
  EXPECT_EQ(bankState(dst), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RomMismatch,
                         ::testing::Values(RomCase{"DestinationWithoutRom", "1MGM", nullptr},
                                           RomCase{"SourceWithoutRom", nullptr, "1MGM"},
                                           RomCase{"DifferentRoms", "1MGM", "2MGM"},
                                           RomCase{"CaseMatters", "1MGM", "1mgm"},
                                           RomCase{"EmptyNamesNoRom", "", ""}),
                         [](const auto &info) { return std::string(info.param.label); });

// Whichever half is passed, the handle given out is the left one, and the null name makes the call
// take its names from the source pair.
TEST_F(SampleImport, PairFromEitherHalfComesAsALinkedPair) {
  for (const char *half : {"Strings(R)", "Strings(L)"}) {
    SFSmplHandle left = nullptr;
    ASSERT_EQ(sfSPImportSmplSF2(src, s(half), dst, nullptr, &left), SF_OK) << half;
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->shdr.sampleType, kSampleLeft);
    ASSERT_NE(left->linked, nullptr);
    // Both directions are checked, because a pair counts as linked only when each half points at
    // the other.
    EXPECT_EQ(left->linked->linked, left);
    EXPECT_EQ(left->linked->shdr.sampleType, kSampleRight);
    EXPECT_EQ(samplePoints(dst, left), tone(400, 2));
    EXPECT_EQ(samplePoints(dst, left->linked), tone(400, 3));
  }
  // The second pair found Strings(L) taken.
  SFSmpl *l1 = sampleNamed(dst, "Strings1(L)");
  ASSERT_NE(l1, nullptr);
  // Both halves share one new base name, with the number placed before the suffix: Strings(L) and
  // Strings(R) become Strings1(L) and Strings1(R).
  EXPECT_EQ(nameText(l1->linked->shdr.name), "Strings1(R)");
  ASSERT_NE(sampleNamed(dst, "Strings(L)"), nullptr);
  // Left first, then right, both after the ROM samples (none here): the newest pair leads.
  EXPECT_EQ(dst->smpls, l1);
  EXPECT_EQ(l1->next, l1->linked);
  // Two rounds of two halves, each with its own temp file.
  EXPECT_EQ(countOf(dst->tempFiles), 4);
}

// A mono sample has no partner to bring along, so the pair call uses the given name as the plain
// import does.
TEST_F(SampleImport, PlainImportOfAMonoSampleThroughThePairCall) {
  SFSmplHandle out = nullptr;
  ASSERT_EQ(sfSPImportSmplSF2(src, s("Flute"), dst, nameField("Solo").c_str(), &out), SF_OK);
  EXPECT_EQ(nameText(out->shdr.name), "Solo");
  EXPECT_EQ(out->linked, nullptr);
}

// Breaks the source pair by writing to its records, one fault at a time. A missing or one-sided
// link gives SF_ERR_SMPL_LINK; a sound link between types that are not left and right gives
// SF_ERR_SMPL_NOT_PAIR.
TEST_F(SampleImport, PairRefusals) {
  const std::string before = bankState(dst);
  SFSmplHandle out = nullptr;
  SFSmpl *l = s("Strings(L)");
  SFSmpl *r = s("Strings(R)");
  l->linked = nullptr;  // a stereo type without partner
  EXPECT_EQ(sfSPImportSmplSF2(src, l, dst, nullptr, &out), SF_ERR_SMPL_LINK);
  l->linked = nullptr;  // the right sample links to a left one that links nowhere
  EXPECT_EQ(sfSPImportSmplSF2(src, r, dst, nullptr, &out), SF_ERR_SMPL_LINK);
  // The link is mended first, so that the types are the only thing wrong in the next two calls.
  l->linked = r;
  r->shdr.sampleType = kSampleLeft;  // two left samples
  EXPECT_EQ(sfSPImportSmplSF2(src, l, dst, nullptr, &out), SF_ERR_SMPL_NOT_PAIR);
  l->shdr.sampleType = kSampleLinked;  // neither left nor right
  EXPECT_EQ(sfSPImportSmplSF2(src, l, dst, nullptr, &out), SF_ERR_SMPL_NOT_PAIR);
  l->shdr.sampleType = kSampleLeft;
  r->shdr.sampleType = kSampleRight;
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(bankState(dst), before);
}

TEST_F(SampleImport, PairDuplicateNeedsBothHalves) {
  SFSmplHandle out = nullptr;
  // The left half comes in under an unrelated name, which shows that the duplicate check goes by
  // data and not by name.
  ASSERT_EQ(sfImportSmplSF2(src, s("Strings(L)"), dst, nameField("OnlyLeft").c_str(), &out), SF_OK);
  ASSERT_EQ(sfCheckDuplicateSmpl(dst, 1), SF_OK);
  // One half is there: the pair is imported.
  SFSmplHandle left = nullptr;
  ASSERT_EQ(sfSPImportSmplSF2(src, s("Strings(R)"), dst, nullptr, &left), SF_OK);
  // Now both halves are there.
  const std::string before = bankState(dst);
  EXPECT_EQ(sfSPImportSmplSF2(src, s("Strings(R)"), dst, nullptr, &left), SF_ERR_SMPL_DUPLICATE);
  // left still held the pair from the call before, so null here proves that the refused call
  // cleared it.
  EXPECT_EQ(left, nullptr);
  EXPECT_EQ(bankState(dst), before);
}

TEST_F(SampleImport, SampleCopyWithinOneBank) {
  SFSmplHandle out = nullptr;
  ASSERT_EQ(sfSampleCopy(src, s("Flute"), nameField("Flute copy").c_str(), &out), SF_OK);
  EXPECT_EQ(samplePoints(src, out), tone(300, 1));
  // The sample's own name counts as taken, since the copy would stand beside it in the same list.
  EXPECT_EQ(sfSampleCopy(src, s("Flute"), nameField("Flute").c_str(), &out), SF_ERR_SMPL_NAME_USED);
  EXPECT_EQ(out, nullptr);
  // A pair copied in its own bank gets the next free base name.
  ASSERT_EQ(sfSampleCopy(src, s("Strings(R)"), nullptr, &out), SF_OK);
  // The right half was passed, yet the left copy is handed out, as with an import between banks.
  EXPECT_EQ(nameText(out->shdr.name), "Strings1(L)");
  EXPECT_EQ(nameText(out->linked->shdr.name), "Strings1(R)");
  EXPECT_EQ(samplePoints(src, out->linked), tone(400, 3));
}

TEST_F(SampleImport, SampleOfAnotherBankGives600) {
  const std::string before = bankState(src);
  SFSmplHandle out = nullptr;
  SFSmpl *foreign = sampleNamed(dst, "Existing");
  // src is both source and destination here, while the sample belongs to dst: membership in the
  // source bank is what fails.
  EXPECT_EQ(sfImportSmplSF2(src, foreign, src, nameField("X").c_str(), &out),
            SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfSampleCopy(src, foreign, nameField("X").c_str(), &out), SF_ERR_SMPL_NOT_FOUND);
  // A ROM sample passed with a bank that does not hold it is refused too.
  Sf2Builder other;
  // All the banks name the same ROM, so a ROM mismatch cannot be the cause of the refusal below.
  other.infoChunk("irom", romName("1MGM"));
  other.romSample("OtherRom", 1, 9);
  SFBank *third = load(other, "third.sf2");
  EXPECT_EQ(sfImportSmplSF2(dst, third->smpls, src, nameField("X").c_str(), &out),
            SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(bankState(src), before);
}

// A mono sample needs a name from the caller; only a pair can do without, as its names come from
// the source.
TEST_F(SampleImport, NullNameGivesOne) {
  SFSmplHandle out = nullptr;
  EXPECT_EQ(sfImportSmplSF2(src, s("Flute"), dst, nullptr, &out), SF_ERR_FAILED);
  EXPECT_EQ(sfSampleCopy(src, s("Flute"), nullptr, &out), SF_ERR_FAILED);
  EXPECT_EQ(tempCount(), 0u);
}

// Every import, with every allocation and every file operation failing in turn.
struct Op {
  const char *label;
  // Looks its samples up by name on each call, because the file fault test reloads both banks
  // between rounds and old sample pointers would be dead.
  std::function<SFErr(SFBank *src, SFBank *dst, SFSmplHandle *out)> run;
  friend void PrintTo(const Op &c, std::ostream *os) { *os << c.label; }
};

class ImportFaults : public SampleImport, public ::testing::WithParamInterface<Op> {};

// The banks are loaded once for all rounds: each failed round must leave dst as it was, so one
// snapshot serves every round, and any leftover would show in the next comparison too.
TEST_P(ImportFaults, HeapFaultsLeaveTheBankAndTheDiskAsTheyWere) {
  const std::string before = bankState(dst);
  const std::size_t blocks = liveBlocks();
  heapFaultLoop(
      [&] {
        SFSmplHandle out = nullptr;
        const SFErr err = GetParam().run(src, dst, &out);
        // The handle is checked here because it lives in this lambda and the checking one below
        // cannot see it.
        if (err != SF_OK) {
          EXPECT_EQ(out, nullptr);
        }
        return err;
      },
      [&](bool failed, SFErr err) {
        if (!failed) {
          EXPECT_EQ(err, SF_OK);
          return;
        }
        EXPECT_EQ(err, SF_ERR_NOMEM);
        EXPECT_EQ(bankState(dst), before);
        EXPECT_EQ(tempCount(), 0u);
        // Catches memory kept after a failed import, which neither the bank's state nor the temp
        // files would show.
        EXPECT_EQ(liveBlocks(), blocks);
      });
}

TEST_P(ImportFaults, FileFaultsLeaveTheBankAndTheDiskAsTheyWere) {
  using platform::FileOp;
  // Pairs a file operation with the code its failure must give. Some share one: a failed seek
  // reports as a read error, a failed close as a write error.
  struct Fault {
    FileOp op;
    SFErr code;
  };
  for (const Fault f : {Fault{FileOp::Open, SF_ERR_OPEN}, Fault{FileOp::Create, SF_ERR_OPEN},
                        Fault{FileOp::Seek, SF_ERR_READ}, Fault{FileOp::Read, SF_ERR_READ},
                        Fault{FileOp::Write, SF_ERR_WRITE}, Fault{FileOp::Close, SF_ERR_WRITE}}) {
    // Kept outside the lambdas because the setup step fills them in and the check step reads them,
    // round by round.
    std::string before;
    std::size_t files = 0;
    SFSmplHandle out = nullptr;
    fileFaultLoop(
        f.op,
        [&] {
          // Each round starts from new banks, so the snapshot and the temp file count are taken
          // again after the load.
          build();
          before = bankState(dst);
          files = tempCount();
          out = nullptr;
        },
        [&] { return GetParam().run(src, dst, &out); },
        [&](bool failed, SFErr err) {
          if (!failed) {
            EXPECT_EQ(err, SF_OK);
            return;
          }
          EXPECT_EQ(err, f.code);
          // The wrong code is already reported; after a success dst has rightly changed, so the
          // comparisons below would only add misleading failures.
          if (err == SF_OK) return;
          EXPECT_EQ(out, nullptr);
          EXPECT_EQ(bankState(dst), before);
          EXPECT_EQ(tempCount(), files);
        });
  }
}

INSTANTIATE_TEST_SUITE_P(Ops, ImportFaults,
                         ::testing::Values(Op{"Mono",
                                              [](SFBank *s, SFBank *d, SFSmplHandle *out) {
                                                return sfImportSmplSF2(s, sampleNamed(s, "Flute"),
                                                                       d, nameField("N").c_str(),
                                                                       out);
                                              }},
                                           Op{"Pair",
                                              [](SFBank *s, SFBank *d, SFSmplHandle *out) {
                                                // Two samples are brought in, so some faults strike
                                                // after the left half is done, and that half must be
                                                // undone as well.
                                                return sfSPImportSmplSF2(
                                                    s, sampleNamed(s, "Strings(R)"), d, nullptr,
                                                    out);
                                              }},
                                           Op{"CopyInOwnBank",
                                              [](SFBank *, SFBank *d, SFSmplHandle *out) {
                                                // Works inside dst and leaves src alone, because the
                                                // snapshots of the fault tests watch dst.
                                                return sfSampleCopy(d, sampleNamed(d, "Existing"),
                                                                    nameField("N").c_str(), out);
                                              }}),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
