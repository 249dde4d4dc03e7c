// The sample name tables of long sample lists: the name checks and name searches of imports and
// renames answer as the walk of the list does, through WAV and bank imports, instrument and
// preset imports, copies, renames, stored names that repeat, deletes, copy numbers above 999
// and failed imports; a failed allocation of a table gives 11 and leaves the bank, the disk and
// the heap as they were, or, for a rename, is not seen at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/lookup.h"
#include "model/name_index.h"
#include "model/sample_links.h"
#include "name_index_checks.h"
#include "samples/sample_names.h"
#include "wav_builder.h"
#include "xbank_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

std::string field(const char name[20]) { return std::string(name, 20); }

// What the name checks and searches give for one probe name.
struct Answers {
  bool shown = false;
  bool shownBesideFirst = false;  // with the list's first sample left out
  SFErr copyErr = SF_OK;
  std::uint32_t copyNum = 0;
  std::string left, right;  // the stereo names
  bool renameRefused = false;
  bool operator==(const Answers &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Answers &a) {
  return os << "shown " << a.shown << " beside first " << a.shownBesideFirst << " copy "
            << a.copyErr << "/" << a.copyNum << " stereo " << nameText(a.left.c_str()) << " "
            << nameText(a.right.c_str()) << " rename refused " << a.renameRefused;
}

class SampleNameIndex : public XbankTest {
 protected:
  void SetUp() override {
    XbankTest::SetUp();
    Sf2Builder b;
    const int tone1 = b.sample("Tone", tone(300, 1)).loop(10, 290);
    const int l = b.sample("Pad(L)", tone(200, 2));
    const int r = b.sample("Pad(R)", tone(200, 3));
    b.stereoPair(l, r);
    const int instr =
        b.instrument("Inst").zone().sampleId(tone1).zone().sampleId(l).zone().sampleId(r);
    b.preset("Prog", 0, 0).zone().instrumentId(instr);
    src = load(b, "src.sf2");
  }

  // A bank file of `count` samples S0, S1, ... and a few names that matter: one stored twice
  // (a file may hold a name twice), one of 19 and one of 20 characters, and a ROM sample first.
  SFBank *loadLong(int count) {
    Sf2Builder d;
    d.infoChunk("irom", romName("1MGM"));
    d.romSample("Rom", 1000, 5000);
    for (int i = 0; i < count; ++i) d.sample("S" + std::to_string(i), tone(20, i));
    d.sample("Twice", tone(20, 1));
    d.sample("Twice", tone(20, 2));
    d.sample("NineteenCharacters", tone(20, 3));
    d.sample("TwentyCharactersLong", tone(20, 4));
    return load(d, "dst.sf2");
  }

  std::string wav(bool stereo, const std::string &file = "in.wav") {
    const std::string path = dir.file(file);
    std::vector<std::int32_t> points;
    for (int i = 0; i < 40; ++i) points.push_back(i * 300 - 6000);
    WavBuilder().format(1, stereo ? 2 : 1, 44100, 16).data(pcmBytes(points, 2)).write(path);
    return path;
  }

  SFErr importWav(SFBank *bank, const char *name, bool stereo = false, SFSmpl **out = nullptr) {
    SFSmplHandle s = nullptr;
    const SFErr err = sfImportSmplWave(wav(stereo).c_str(), bank, nameField(name).c_str(), &s);
    if (out != nullptr) *out = s;
    return err;
  }

  // The probes: every name a sample shows or stores, each with a digit added, and names no
  // sample has.
  static std::vector<std::string> probes(const SFBank *bank) {
    std::vector<std::string> names = {"Fresh",  "S",       "S1",    "S11",    "S7",      "Tone1",
                                      "Pad(L)", "Pad1(R)", "Twice", "Twice1", "Renamed", "Rom"};
    for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
      char shown[20];
      (void)formDisplayName(s->shdr.name, s->copyNum, shown);
      names.push_back(field(shown));
      names.push_back(field(s->shdr.name));
      names.push_back(nameText(s->shdr.name) + "2");
    }
    return names;
  }

  static Answers answersFor(SFBank *bank, const std::string &text, bool renameByCall,
                            SFSmpl *probe) {
    const std::string name = nameField(text);
    Answers a;
    a.shown = sampleNameShown(bank, name.c_str());
    a.shownBesideFirst = sampleNameShown(bank, name.c_str(), bank->smpls);
    a.copyErr = sampleUniqueCopyNum(bank, name.c_str(), &a.copyNum);
    StereoNames stereo;
    sampleStereoNames(bank, name.c_str(), &stereo);
    a.left = field(stereo.left);
    a.right = field(stereo.right);
    if (renameByCall) {
      // The rename itself, made undone when it was taken.
      const SFErr err = sfSmplSetData(bank, probe, 1, name.c_str());
      a.renameRefused = err == SF_ERR_SMPL_NAME_USED;
      if (err == SF_OK) {
        EXPECT_EQ(sfSmplSetData(bank, probe, 1, nameField("~probe~").c_str()), SF_OK);
      }
    } else {
      // A rename is refused for a name a sample shows (a display name that cannot be formed
      // shows the stored name).
      for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
        char shown[20];
        (void)formDisplayName(s->shdr.name, s->copyNum, shown);
        if (namesEqual(shown, name.c_str())) a.renameRefused = true;
      }
    }
    return a;
  }

  // Every probe answers through the tables (when the bank has them) as the walk of the list
  // does; a rename of `probe` stands for the rename check.
  void expectChecksAsWalked(SFBank *bank, SFSmpl *probe, const char *step) {
    SCOPED_TRACE(step);
    expectTableMatchesList<SmplShownNameKey>(bank);
    expectTableMatchesList<SmplStoredNameKey>(bank);
    const std::vector<std::string> names = probes(bank);
    std::vector<Answers> indexed;
    for (const std::string &n : names) {
      if (nameText(n.c_str()) != "~probe~") indexed.push_back(answersFor(bank, n, true, probe));
    }
    EXPECT_TRUE(indexUsable<SmplShownNameKey>(bank));
    EXPECT_TRUE(indexUsable<SmplStoredNameKey>(bank));
    expectTableMatchesList<SmplShownNameKey>(bank);
    expectTableMatchesList<SmplStoredNameKey>(bank);
    // The same probes on the list alone: the tables are made again for the next step.
    indexDropAll<SFSmpl>(bank);
    std::size_t i = 0;
    for (const std::string &n : names) {
      if (nameText(n.c_str()) == "~probe~") continue;
      EXPECT_EQ(indexed[i], answersFor(bank, n, false, probe)) << nameText(n.c_str());
      ++i;
    }
    EXPECT_FALSE(indexUsable<SmplShownNameKey>(bank));
    indexMakeIfAbsent<SFSmpl>(bank);
  }

  std::string shownName(const SFSmpl *s) const {
    char shown[20];
    (void)formDisplayName(s->shdr.name, s->copyNum, shown);
    return nameText(shown);
  }

  SFBank *src = nullptr;
};

TEST_F(SampleNameIndex, EveryChangeKeepsTheTablesInStepWithTheList) {
  SFBank *dst = loadLong(100);
  ASSERT_NE(dst, nullptr);
  EXPECT_FALSE(indexUsable<SmplShownNameKey>(dst));  // made at the first create or rename
  SFSmpl *probe = nullptr;
  ASSERT_EQ(importWav(dst, "~probe~", false, &probe), SF_OK);
  EXPECT_TRUE(indexUsable<SmplShownNameKey>(dst));
  expectChecksAsWalked(dst, probe, "after the load and a first import");

  SFSmpl *made = nullptr;
  ASSERT_EQ(importWav(dst, "S5", false, &made), SF_OK);
  EXPECT_EQ(shownName(made), "S510");  // S51 to S59 are taken
  ASSERT_EQ(importWav(dst, "Fresh"), SF_OK);
  ASSERT_EQ(importWav(dst, "Pad", true, &made), SF_OK);
  EXPECT_EQ(nameText(made->shdr.name), "Pad(L)");
  ASSERT_EQ(importWav(dst, "Pad", true, &made), SF_OK);
  EXPECT_EQ(nameText(made->shdr.name), "Pad1(L)");
  EXPECT_EQ(nameText(made->linked->shdr.name), "Pad1(R)");
  expectChecksAsWalked(dst, probe, "after WAV imports");

  SFSmplHandle out = nullptr;
  ASSERT_EQ(
      sfImportSmplSF2(src, sampleNamed(src, "Tone"), dst, nameField("Imported").c_str(), &out),
      SF_OK);
  EXPECT_EQ(sfImportSmplSF2(src, sampleNamed(src, "Tone"), dst, nameField("S510").c_str(), &out),
            SF_ERR_SMPL_NAME_USED);
  EXPECT_EQ(sfImportSmplSF2(src, sampleNamed(src, "Tone"), dst, nameField("S3").c_str(), &out),
            SF_ERR_SMPL_NAME_USED);
  ASSERT_EQ(sfSPImportSmplSF2(src, sampleNamed(src, "Pad(R)"), dst, nameField("x").c_str(), &out),
            SF_OK);
  EXPECT_EQ(nameText(out->shdr.name), "Pad2(L)");
  ASSERT_EQ(sfSampleCopy(dst, sampleNamed(dst, "S8"), nameField("Copy").c_str(), &out), SF_OK);
  ASSERT_EQ(sfSampleCopy(dst, sampleNamed(dst, "Pad(L)"), nameField("x").c_str(), &out), SF_OK);
  EXPECT_EQ(nameText(out->shdr.name), "Pad3(L)");
  expectChecksAsWalked(dst, probe, "after imports from banks and copies");

  SFInstrHandle instr = nullptr;
  ASSERT_EQ(sfImportInstr(src, instrNamed(src, "Inst"), dst, nameField("New").c_str(), &instr),
            SF_OK);
  ASSERT_EQ(sfSPImportInstr(src, instrNamed(src, "Inst"), dst, nameField("New2").c_str(), &instr),
            SF_OK);
  SFPresetHandle preset = nullptr;
  ASSERT_EQ(
      sfImportPreset(src, presetNamed(src, "Prog"), dst, 1, 1, nameField("Prog").c_str(), &preset),
      SF_OK);
  // Each import's Tone takes the next copy number.
  EXPECT_EQ(shownName(static_cast<SFSmpl *>(instrNamed(dst, "New2")->splits->target)), "Tone1");
  expectChecksAsWalked(dst, probe, "after instrument and preset imports");

  ASSERT_EQ(sfSmplSetData(dst, sampleNamed(dst, "S7"), 1, nameField("Renamed").c_str()), SF_OK);
  EXPECT_EQ(sfSmplSetData(dst, sampleNamed(dst, "S8"), 1, nameField("Renamed").c_str()),
            SF_ERR_SMPL_NAME_USED);
  EXPECT_EQ(sfSmplSetData(dst, sampleNamed(dst, "S8"), 1, nameField("S8").c_str()),
            SF_ERR_SMPL_NAME_USED);
  expectChecksAsWalked(dst, probe, "after renames");

  // Stored names may repeat: a name stays taken while any sample holds it.
  SFSmpl *s9 = sampleNamed(dst, "S9");
  ASSERT_EQ(tarvoSmplSetStoredName(dst, s9, nameField("S10").c_str()), SF_OK);
  expectChecksAsWalked(dst, probe, "after a repeated stored name");
  EXPECT_EQ(sfSmplSetData(dst, s9, 1, nameField("S10").c_str()), SF_ERR_SMPL_NAME_USED);
  ASSERT_EQ(sfSmplSetData(dst, s9, 1, nameField("Nine").c_str()), SF_OK);
  EXPECT_TRUE(sampleNameShown(dst, nameField("S10").c_str()));
  expectChecksAsWalked(dst, probe, "after one of the two was renamed");

  // The head (the ROM sample, lastRomSmpl), one in the middle, the tail, a pair.
  ASSERT_EQ(sfSmplDelete(dst, sampleNamed(dst, "Rom")), SF_OK);
  ASSERT_EQ(sfSmplDelete(dst, sampleNamed(dst, "S50")), SF_OK);
  ASSERT_EQ(sfSmplDelete(dst, sampleNamed(dst, "TwentyCharactersLong")), SF_OK);
  ASSERT_EQ(sfSPSmplDelete(dst, sampleNamed(dst, "Pad1(R)")), SF_OK);
  expectChecksAsWalked(dst, probe, "after deletes");
  ASSERT_EQ(importWav(dst, "Pad", true, &made), SF_OK);
  EXPECT_EQ(nameText(made->shdr.name), "Pad1(L)");  // free again
  ASSERT_EQ(importWav(dst, "S50", false, &made), SF_OK);
  EXPECT_EQ(made->copyNum, 0u);
  expectChecksAsWalked(dst, probe, "after imports into the freed names");

  // A sample whose display name cannot be formed, as an import leaves one that runs out of
  // copy numbers: shown by its stored name, which is the one name it keeps from a rename.
  SFSmpl *odd = sampleNamed(dst, "S20");
  sampleKeysChanging(dst, odd);
  odd->copyNum = 1000;
  sampleKeysChanged(dst, odd);
  EXPECT_EQ(SmplShownNameKey::table(dst).keyless, 1u);
  EXPECT_EQ(sfSmplSetData(dst, probe, 1, nameField("Anything").c_str()), SF_OK);
  EXPECT_EQ(sfSmplSetData(dst, probe, 1, nameField("S20").c_str()), SF_ERR_SMPL_NAME_USED);
  EXPECT_EQ(sfSmplSetData(dst, probe, 1, nameField("~probe~").c_str()), SF_OK);
  expectChecksAsWalked(dst, probe, "with a sample without a display name");
  ASSERT_EQ(sfSmplDelete(dst, odd), SF_OK);
  EXPECT_EQ(SmplShownNameKey::table(dst).keyless, 0u);
  EXPECT_EQ(sfSmplSetData(dst, probe, 1, nameField("Anything").c_str()), SF_OK);
  expectChecksAsWalked(dst, probe, "after deleting it");
}

// From an empty bank past the size that makes the tables and the one that doubles them: each
// import of one name takes the next copy number, each stereo import the next base name.
TEST_F(SampleNameIndex, ImportsFromEmptyNameAsTheWalkWould) {
  SFBank *dst = fresh();
  SFSmpl *probe = nullptr;
  ASSERT_EQ(importWav(dst, "~probe~", false, &probe), SF_OK);
  for (std::uint32_t i = 0; i < 150; ++i) {
    SFSmpl *made = nullptr;
    ASSERT_EQ(importWav(dst, "A", false, &made), SF_OK);
    EXPECT_EQ(made->copyNum, i);
  }
  for (int i = 0; i < 40; ++i) {
    SFSmpl *made = nullptr;
    ASSERT_EQ(importWav(dst, "B", true, &made), SF_OK);
    EXPECT_EQ(nameText(made->shdr.name), (i == 0 ? "B" : "B" + std::to_string(i)) + "(L)");
  }
  EXPECT_EQ(SmplShownNameKey::table(dst).count, 231u);
  EXPECT_EQ(SmplShownNameKey::table(dst).capacity, 512u);
  expectChecksAsWalked(dst, probe, "after the imports");
}

// Copy numbers above 999 through the import itself: with P and P1 to P999 shown, a WAV import
// of P ends its search at 1000 and shows as P; a rename is then refused for P alone.
TEST_F(SampleNameIndex, AnImportPastCopyNumber999ShowsItsStoredName) {
  SFBank *dst = fresh();
  for (std::uint32_t i = 0; i < 1000; ++i) {
    SFSmplHandle s = nullptr;
    const std::string name = i == 0 ? "P" : "P" + std::to_string(i);
    ASSERT_EQ(sfSmplNewROM(dst, nameField(name).c_str(), 100 * i, 100 * i + 10, 100 * i + 20,
                           100 * i + 30, &s),
              SF_OK);
  }
  SFSmpl *probe = nullptr;
  ASSERT_EQ(importWav(dst, "~probe~", false, &probe), SF_OK);
  SFSmpl *made = nullptr;
  ASSERT_EQ(importWav(dst, "P", false, &made), SF_OK);
  EXPECT_EQ(made->copyNum, 1000u);
  char shown[20];
  ASSERT_EQ(sfSmplGetData(made, 1, 20, shown), SF_OK);
  EXPECT_EQ(nameText(shown), "P");
  EXPECT_EQ(sfSmplSetData(dst, probe, 1, nameField("P").c_str()), SF_ERR_SMPL_NAME_USED);
  EXPECT_EQ(sfSmplSetData(dst, probe, 1, nameField("Q").c_str()), SF_OK);
  ASSERT_EQ(sfSmplSetData(dst, probe, 1, nameField("~probe~").c_str()), SF_OK);
  SFSmpl *again = nullptr;
  ASSERT_EQ(importWav(dst, "P", false, &again), SF_OK);
  EXPECT_EQ(again->copyNum, 1000u);
  expectChecksAsWalked(dst, probe, "with two samples past 999");
  ASSERT_EQ(sfSmplDelete(dst, made), SF_OK);
  ASSERT_EQ(sfSmplDelete(dst, again), SF_OK);
  EXPECT_EQ(sfSmplSetData(dst, probe, 1, nameField("Q").c_str()), SF_OK);
  expectChecksAsWalked(dst, probe, "after deleting them");
}

// A rename of a long loaded list makes the tables; without memory for them it walks the list
// and succeeds all the same.
TEST_F(SampleNameIndex, ARenameNeverFailsForTheTables) {
  SFBank *dst = loadLong(100);
  ASSERT_NE(dst, nullptr);
  SFSmpl *s = sampleNamed(dst, "S3");
  int round = 0;
  const std::size_t blocks = liveBlocks();
  const int allocations = heapFaultLoop(
      [&] {
        return sfSmplSetData(dst, s, 1, nameField("Round" + std::to_string(++round)).c_str());
      },
      [&](bool failed, SFErr err) {
        EXPECT_EQ(err, SF_OK);
        EXPECT_EQ(shownName(s), "Round" + std::to_string(round));
        if (failed) {
          EXPECT_FALSE(indexUsable<SmplShownNameKey>(dst));
          EXPECT_FALSE(indexUsable<SmplStoredNameKey>(dst));
          EXPECT_EQ(liveBlocks(), blocks);
        }
      });
  EXPECT_EQ(allocations, 2);  // the two tables
  EXPECT_TRUE(indexUsable<SmplShownNameKey>(dst));
  EXPECT_TRUE(indexUsable<SmplStoredNameKey>(dst));
  expectChecksAsWalked(dst, s, "after the renames");
}

// An operation that brings samples in, with each allocation failing in turn, at the size where
// it makes the tables and where it doubles them: 11, the bank, the disk and the heap as they
// were; then the same result as without faults, with the tables in step.
struct FaultCase {
  const char *name;
  int samples;  // ROM samples in the bank before the operation
  std::function<SFErr(SFBank *src, SFBank *dst)> op;
  friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

class SampleNameIndexFaults : public SampleNameIndex,
                              public ::testing::WithParamInterface<FaultCase> {
 public:
  static std::string monoPath, stereoPath;  // the WAV files of the test
};
std::string SampleNameIndexFaults::monoPath, SampleNameIndexFaults::stereoPath;

TEST_P(SampleNameIndexFaults, AFailedTableAllocationGivesElevenAndChangesNothing) {
  const FaultCase &c = GetParam();
  SFBank *dst = fresh();
  ASSERT_EQ(sfCheckDuplicateSmpl(dst, 0), SF_OK);
  for (int i = 0; i < c.samples; ++i) {
    SFSmplHandle s = nullptr;
    const auto at = static_cast<std::uint32_t>(100 * i);
    ASSERT_EQ(sfSmplNewROM(dst, nameField("R" + std::to_string(i)).c_str(), at, at + 10, at + 20,
                           at + 30, &s),
              SF_OK);
  }
  monoPath = wav(false, "mono.wav");
  stereoPath = wav(true, "stereo.wav");
  const std::string before = bankState(dst);
  const std::size_t blocks = liveBlocks();
  int failures = 0;
  heapFaultLoop([&] { return c.op(src, dst); },
                [&](bool failed, SFErr err) {
                  if (!failed) {
                    EXPECT_EQ(err, SF_OK);
                    return;
                  }
                  ++failures;
                  EXPECT_EQ(err, SF_ERR_NOMEM);
                  EXPECT_EQ(bankState(dst), before);
                  EXPECT_EQ(tempCount(), 0u);
                  EXPECT_EQ(liveBlocks(), blocks);
                });
  EXPECT_GE(failures, 3);  // the record and the two tables at least
  EXPECT_TRUE(indexUsable<SmplShownNameKey>(dst));
  EXPECT_TRUE(indexUsable<SmplStoredNameKey>(dst));
  expectTableMatchesList<SmplShownNameKey>(dst);
  expectTableMatchesList<SmplStoredNameKey>(dst);
}

SFErr wavInto(SFBank *dst, const std::string &path) {
  SFSmplHandle s = nullptr;
  return sfImportSmplWave(path.c_str(), dst, nameField("R3").c_str(), &s);
}

const FaultCase kFaultOps[] = {
    {"WavMono", 0,
     [](SFBank *, SFBank *dst) { return wavInto(dst, SampleNameIndexFaults::monoPath); }},
    {"WavStereo", 0,
     [](SFBank *, SFBank *dst) { return wavInto(dst, SampleNameIndexFaults::stereoPath); }},
    {"ImportSmpl", 0,
     [](SFBank *src, SFBank *dst) {
       SFSmplHandle s = nullptr;
       return sfImportSmplSF2(src, sampleNamed(src, "Tone"), dst, nameField("N").c_str(), &s);
     }},
    {"PairImport", 0,
     [](SFBank *src, SFBank *dst) {
       SFSmplHandle s = nullptr;
       return sfSPImportSmplSF2(src, sampleNamed(src, "Pad(L)"), dst, nameField("N").c_str(), &s);
     }},
    {"ImportInstr", 0,
     [](SFBank *src, SFBank *dst) {
       SFInstrHandle i = nullptr;
       return sfImportInstr(src, instrNamed(src, "Inst"), dst, nameField("N").c_str(), &i);
     }},
    {"PairImportInstr", 0,
     [](SFBank *src, SFBank *dst) {
       SFInstrHandle i = nullptr;
       return sfSPImportInstr(src, instrNamed(src, "Inst"), dst, nameField("N").c_str(), &i);
     }},
    {"ImportPreset", 0,
     [](SFBank *src, SFBank *dst) {
       SFPresetHandle p = nullptr;
       return sfImportPreset(src, presetNamed(src, "Prog"), dst, 0, 0, nameField("N").c_str(), &p);
     }},
    {"NewRom", 0, [](SFBank *, SFBank *dst) {
       SFSmplHandle s = nullptr;
       return sfSmplNewROM(dst, nameField("N").c_str(), 1000000, 1000010, 1000020, 1000030, &s);
     }}};

// kIndexFrom - 1 samples and the new one make the first tables, of 2 * kIndexFrom slots; with
// kIndexFrom samples they are half full, so the next create doubles them.
std::vector<FaultCase> faultCases() {
  std::vector<FaultCase> cases;
  for (const FaultCase &op : kFaultOps) {
    cases.push_back({op.name, static_cast<int>(kIndexFrom) - 1, op.op});
    cases.push_back({op.name, static_cast<int>(kIndexFrom), op.op});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, SampleNameIndexFaults, ::testing::ValuesIn(faultCases()),
                         [](const auto &info) {
                           return std::string(info.param.name) +
                                  (info.param.samples < static_cast<int>(kIndexFrom)
                                       ? "MakesTheTables"
                                       : "DoublesTheTables");
                         });

// Past copy number 999: the 1,001st and later imports of one name keep copy number 1000, which
// cannot be shown, so the sample shows its stored name. A rename is refused only for a name a
// sample shows: an unrelated sample takes a fresh name, the numbered one can be given a name it
// can show, and the names M and M5 stay taken.
TEST_F(SampleNameIndex, CopyNumberPast999BlocksOnlyTheNameItShows) {
  SFBank *dst = fresh();
  SFSmpl *other = nullptr;
  ASSERT_EQ(importWav(dst, "Other", false, &other), SF_OK);
  SFSmpl *made = nullptr;
  for (int i = 0; i < 1002; ++i) ASSERT_EQ(importWav(dst, "M", false, &made), SF_OK) << i;
  EXPECT_EQ(made->copyNum, 1000u);
  EXPECT_EQ(made->next->copyNum, 1000u);  // the 1,001st
  EXPECT_EQ(made->next->next->copyNum, 999u);
  char shown[20];
  ASSERT_EQ(sfSmplGetData(made, 1, 20, shown), SF_OK);
  EXPECT_EQ(field(shown), nameField("M"));
  EXPECT_EQ(sfSmplSetData(dst, other, 1, nameField("Fresh").c_str()), SF_OK);
  EXPECT_EQ(sfSmplSetData(dst, other, 1, nameField("M").c_str()), SF_ERR_SMPL_NAME_USED);
  EXPECT_EQ(sfSmplSetData(dst, other, 1, nameField("M5").c_str()), SF_ERR_SMPL_NAME_USED);
  EXPECT_EQ(sfSmplSetData(dst, made, 1, nameField("M5").c_str()), SF_ERR_SMPL_NAME_USED);
  EXPECT_EQ(sfSmplSetData(dst, made, 1, nameField("Fresh2").c_str()), SF_OK);
  EXPECT_EQ(made->copyNum, 0u);
  // The imports' own codes and names stay: the next import of M keeps 1000 as well.
  ASSERT_EQ(importWav(dst, "M", false, &made), SF_OK);
  EXPECT_EQ(made->copyNum, 1000u);
  SFSmplHandle out = nullptr;
  EXPECT_EQ(sfImportSmplSF2(src, sampleNamed(src, "Tone"), dst, nameField("M").c_str(), &out),
            SF_ERR_SMPL_NAME_USED);
}

// The search for a free copy number starts where the last one of the same name ended; a number
// given back by a delete or a rename is found again, as the walk from 1 finds it.
TEST_F(SampleNameIndex, FreedCopyNumbersAreFoundAgain) {
  SFBank *dst = fresh();
  std::vector<SFSmpl *> made(150);
  for (auto &s : made) ASSERT_EQ(importWav(dst, "M", false, &s), SF_OK);
  for (std::uint32_t i = 0; i < made.size(); ++i) ASSERT_EQ(made[i]->copyNum, i);
  SFSmpl *again = nullptr;
  ASSERT_EQ(sfSmplDelete(dst, made[37]), SF_OK);
  ASSERT_EQ(importWav(dst, "M", false, &again), SF_OK);
  EXPECT_EQ(again->copyNum, 37u);
  ASSERT_EQ(sfSmplSetData(dst, made[50], 1, nameField("X").c_str()), SF_OK);
  ASSERT_EQ(importWav(dst, "M", false, &again), SF_OK);
  EXPECT_EQ(again->copyNum, 50u);
  ASSERT_EQ(tarvoSmplSetStoredName(dst, made[60], nameField("Y").c_str()), SF_OK);
  ASSERT_EQ(importWav(dst, "M", false, &again), SF_OK);
  EXPECT_EQ(again->copyNum, 60u);
  ASSERT_EQ(importWav(dst, "M", false, &again), SF_OK);
  EXPECT_EQ(again->copyNum, 150u);
  // A sample stored as the next candidate takes that number away.
  ASSERT_EQ(importWav(dst, "M151", false, &again), SF_OK);
  ASSERT_EQ(importWav(dst, "M", false, &again), SF_OK);
  EXPECT_EQ(again->copyNum, 152u);
  expectChecksAsWalked(dst, made[0], "after numbers were freed and taken");
}

// The instruments a preset import brings take the next free copy number too, past 999 as well,
// and one freed by a delete is found again.
TEST_F(SampleNameIndex, PresetImportsNumberTheirInstrumentsAsTheWalkWould) {
  Sf2Builder b;
  const int instr = b.instrument("I").globalZone().gen(51, 1);  // a global zone: no samples
  b.preset("P", 0, 0).zone().instrumentId(instr);
  SFBank *one = load(b, "one.sf2");
  SFBank *dst = fresh();
  std::vector<SFPresetHandle> presets;
  for (int i = 0; i < 1003; ++i) {
    SFPresetHandle p = nullptr;
    ASSERT_EQ(sfImportPreset(one, one->presets, dst, static_cast<std::uint16_t>(i / 128),
                             static_cast<std::uint16_t>(i % 128),
                             nameField("P" + std::to_string(i)).c_str(), &p),
              SF_OK)
        << i;
    presets.push_back(p);
  }
  auto copyOf = [](SFPresetHandle p) {
    return static_cast<const SFInstr *>(p->layers->target)->copyNum;
  };
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(copyOf(presets[i]), static_cast<std::uint32_t>(i));
  EXPECT_EQ(copyOf(presets[1000]), 1000u);
  EXPECT_EQ(copyOf(presets[1002]), 1000u);
  SFInstr *freed = static_cast<SFInstr *>(presets[40]->layers->target);
  ASSERT_EQ(sfPresetDelete(dst, presets[40]), SF_OK);
  ASSERT_EQ(sfInstrDelete(dst, freed), SF_OK);
  SFPresetHandle p = nullptr;
  ASSERT_EQ(sfImportPreset(one, one->presets, dst, 100, 0, nameField("Again").c_str(), &p), SF_OK);
  EXPECT_EQ(copyOf(p), 40u);
  // An instrument numbered past 999 shows its stored name: a rename is refused only for it.
  SFInstr *past = static_cast<SFInstr *>(presets[1002]->layers->target);
  EXPECT_EQ(sfInstrSetName(dst, static_cast<SFInstr *>(presets[1]->layers->target),
                           nameField("Fresh").c_str()),
            SF_OK);
  EXPECT_EQ(sfInstrSetName(dst, past, nameField("I").c_str()), SF_ERR_INSTR_NAME_USED);
  EXPECT_EQ(sfInstrSetName(dst, past, nameField("Fresh2").c_str()), SF_OK);
  EXPECT_EQ(past->copyNum, 0u);
  // New instruments keep their codes: a display name that cannot be formed still refuses them.
  SFInstrHandle made = nullptr;
  EXPECT_EQ(sfInstrNew(dst, nameField("Other").c_str(), nullptr, &made), SF_ERR_INSTR_NAME_USED);
}

}  // namespace
