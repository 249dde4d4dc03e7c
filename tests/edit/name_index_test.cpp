// The name and number indexes of long preset and instrument lists: every check answers as the
// walk of the list does, through creates, copies, renames, renumbering, deletes, bank-number
// operations and imports; a failed allocation of a table gives 11 and leaves the bank and the
// heap as they were; the tables go with the bank.
#include "model/name_index.h"

#include <functional>
#include <string>
#include <vector>

#include "edit/instr_edit.h"
#include "edit/preset_edit.h"
#include "edit_fixture.h"
#include "model/lookup.h"
#include "name_index_checks.h"
#include "tarvo/extensions.h"
#include "tarvo/queries.h"
#include "tarvo/xbank.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The checks as the list walk gives them, for comparison with the bank's own answers.
SFErr walkedPresetCheck(const SFBank *bank, const char name[20], std::uint16_t b, std::uint16_t p) {
  for (const SFPreset *r = bank->presets; r != nullptr; r = r->next) {
    if (r->phdr.bank == b && r->phdr.preset == p) return SF_ERR_PRESET_ID_USED;
    if (displayNameClashes(r->phdr.name, r->copyNum, name)) return SF_ERR_PRESET_NAME_USED;
  }
  return SF_OK;
}

SFErr walkedInstrCheck(const SFBank *bank, const char name[20]) {
  return displayNameTaken(bank->instrs, name) ? SF_ERR_INSTR_NAME_USED : SF_OK;
}

class NameIndexTest : public EditTest {
 protected:
  // `count` presets "P<i>" at bank i / 128, preset i % 128, and `count` instruments "I<i>".
  void fill(int count, int from = 0) {
    for (int i = from; i < from + count; ++i) {
      addPreset(("P" + std::to_string(i)).c_str(), static_cast<std::uint16_t>(i / 128),
                static_cast<std::uint16_t>(i % 128));
      addInstr(("I" + std::to_string(i)).c_str());
    }
  }

  // Every probe name and number pair answers as the walk does.
  void expectChecksAsWalked(const char *step) {
    SCOPED_TRACE(step);
    expectTableMatchesList<PresetNameKey>(bank_);
    expectTableMatchesList<PresetNumbersKey>(bank_);
    expectTableMatchesList<InstrNameKey>(bank_);
    std::vector<std::string> names = {"P0",  "P1",  "P7",    "P99", "P150", "Renamed", "Copy",
                                      "P01", "P11", "Fresh", "I0",  "I5",   "I99",     "Imported"};
    for (const SFPreset *p = bank_->presets; p != nullptr; p = p->next) {
      char shown[20];
      if (formDisplayName(p->phdr.name, p->copyNum, shown))
        names.emplace_back(shown, nameLength(shown));
    }
    for (const SFInstr *i = bank_->instrs; i != nullptr; i = i->next) {
      char shown[20];
      if (formDisplayName(i->inst.name, i->copyNum, shown))
        names.emplace_back(shown, nameLength(shown));
    }
    for (const std::string &text : names) {
      const Name n = nm(text.c_str());
      for (std::uint16_t number : {0, 1, 7, 99, 127}) {
        const auto b = static_cast<std::uint16_t>(number % 3);
        EXPECT_EQ(presetNewCheck(bank_, n.data(), b, number),
                  walkedPresetCheck(bank_, n.data(), b, number))
            << text << " " << b << ":" << number;
      }
      EXPECT_EQ(instrNameFree(bank_, n.data()), walkedInstrCheck(bank_, n.data())) << text;
    }
  }

  // A bank to import from: the instrument "Lead" without zones and the preset "Src" (0:0) with
  // one layer on it.
  void makeSource() {
    ASSERT_EQ(sfNew(&src_), SF_OK);
    ASSERT_EQ(sfInstrNew(src_, nm("Lead").data(), nullptr, &srcInstr_), SF_OK);
    ASSERT_EQ(sfPresetNew(src_, nm("Src").data(), 0, 0, srcInstr_, &srcPreset_), SF_OK);
  }
  void TearDown() override {
    if (src_ != nullptr) {
      EXPECT_EQ(sfRelease(src_), SF_OK);
    }
    EditTest::TearDown();
  }

  SFPreset *presetNamed(const char *name) {
    for (SFPreset *p = bank_->presets; p != nullptr; p = p->next) {
      if (namesEqual(p->phdr.name, nm(name).data())) return p;
    }
    return nullptr;
  }
  SFInstr *instrNamed(const char *name) {
    for (SFInstr *i = bank_->instrs; i != nullptr; i = i->next) {
      if (namesEqual(i->inst.name, nm(name).data())) return i;
    }
    return nullptr;
  }

  SFBank *src_ = nullptr;
  SFInstr *srcInstr_ = nullptr;
  SFPreset *srcPreset_ = nullptr;
};

TEST_F(NameIndexTest, ShortListsAreWalkedAndLongOnesIndexed) {
  fill(static_cast<int>(kIndexFrom) - 1);
  EXPECT_FALSE(indexUsable<PresetNameKey>(bank_));
  EXPECT_FALSE(indexUsable<InstrNameKey>(bank_));
  fill(1, static_cast<int>(kIndexFrom) - 1);  // the create that brings the list to kIndexFrom
  EXPECT_TRUE(indexUsable<PresetNameKey>(bank_));
  EXPECT_TRUE(indexUsable<PresetNumbersKey>(bank_));
  EXPECT_TRUE(indexUsable<InstrNameKey>(bank_));
  EXPECT_EQ(PresetNameKey::table(bank_).count, kIndexFrom);
}

TEST_F(NameIndexTest, ChecksAnswerAsTheWalkThroughEveryChange) {
  fill(200);
  expectChecksAsWalked("after the creates");

  ASSERT_EQ(sfPresetSetName(bank_, presetNamed("P7"), nm("Renamed").data()), SF_OK);
  ASSERT_EQ(sfInstrSetName(bank_, instrNamed("I7"), nm("Renamed").data()), SF_OK);
  EXPECT_EQ(sfPresetSetName(bank_, presetNamed("P8"), nm("Renamed").data()),
            SF_ERR_PRESET_NAME_USED);
  expectChecksAsWalked("after renames");

  ASSERT_EQ(sfPresetSetBankID(bank_, presetNamed("P9"), 2), SF_OK);
  ASSERT_EQ(sfPresetSetPresetID(bank_, presetNamed("P130"), 99), SF_OK);
  EXPECT_EQ(sfPresetSetPresetID(bank_, presetNamed("P131"), 99), SF_ERR_PRESET_ID_USED);
  expectChecksAsWalked("after renumbering");

  // The head, a middle record and the tail of each list.
  ASSERT_EQ(sfPresetDelete(bank_, presetNamed("P199")), SF_OK);
  ASSERT_EQ(sfPresetDelete(bank_, presetNamed("P99")), SF_OK);
  ASSERT_EQ(sfPresetDelete(bank_, presetNamed("P0")), SF_OK);
  ASSERT_EQ(sfInstrDelete(bank_, instrNamed("I199")), SF_OK);
  ASSERT_EQ(sfInstrDelete(bank_, instrNamed("I99")), SF_OK);
  ASSERT_EQ(sfInstrDelete(bank_, instrNamed("I0")), SF_OK);
  expectChecksAsWalked("after deletes");
  EXPECT_TRUE(indexUsable<PresetNameKey>(bank_));
  EXPECT_TRUE(indexUsable<InstrNameKey>(bank_));

  SFPreset *copy = nullptr;
  ASSERT_EQ(sfPresetCopy(bank_, presetNamed("P5"), 3, 3, nm("Copy").data(), &copy), SF_OK);
  SFInstr *instrCopy = nullptr;
  ASSERT_EQ(sfInstrCopy(bank_, instrNamed("I5"), nm("Copy").data(), &instrCopy), SF_OK);
  expectChecksAsWalked("after copies");

  // Bank 1 holds P128 to P198: copied to bank 4 under P1281, P1291 ..., then deleted again.
  ASSERT_EQ(sfBankCopy(bank_, 1, 4), SF_OK);
  EXPECT_NE(presetNamed("P1281"), nullptr);
  expectChecksAsWalked("after a bank copy");
  ASSERT_EQ(sfBankDelete(bank_, 0), SF_OK);
  expectChecksAsWalked("after a bank delete");
  fill(5, 1000);
  expectChecksAsWalked("after creates that rebuilt the preset tables");
  EXPECT_TRUE(indexUsable<PresetNameKey>(bank_));
}

TEST_F(NameIndexTest, TheFirstConflictInListOrderDecides) {
  fill(100);
  // Newest first: "Late" at 5:5 stands before "Early" at 6:6.
  addPreset("Early", 6, 6);
  addPreset("Late", 5, 5);
  ASSERT_TRUE(indexUsable<PresetNameKey>(bank_));
  EXPECT_EQ(presetNewCheck(bank_, nm("Early").data(), 5, 5), SF_ERR_PRESET_ID_USED);
  EXPECT_EQ(presetNewCheck(bank_, nm("Late").data(), 6, 6), SF_ERR_PRESET_NAME_USED);
  EXPECT_EQ(presetNewCheck(bank_, nm("Late").data(), 5, 5), SF_ERR_PRESET_ID_USED);
  EXPECT_EQ(presetNewCheck(bank_, nm("Early").data(), 7, 7), SF_ERR_PRESET_NAME_USED);
  EXPECT_EQ(presetNewCheck(bank_, nm("Other").data(), 6, 6), SF_ERR_PRESET_ID_USED);
  EXPECT_EQ(presetNewCheck(bank_, nm("Other").data(), 7, 7), SF_OK);
}

TEST_F(NameIndexTest, ARecordWithoutADisplayNameRefusesEveryName) {
  fill(100);
  SFInstr *odd = instrNamed("I3");
  SFPreset *oddPreset = presetNamed("P3");
  // As an import does when it runs out of copy numbers.
  indexKeysChanging<SplitTraits>(odd);
  odd->copyNum = 1000;
  indexKeysChanged<SplitTraits>(odd);
  indexKeysChanging<LayerTraits>(oddPreset);
  oddPreset->copyNum = 1000;
  indexKeysChanged<LayerTraits>(oddPreset);
  EXPECT_EQ(InstrNameKey::table(bank_).keyless, 1u);
  SFInstr *instr = nullptr;
  EXPECT_EQ(sfInstrNew(bank_, nm("Anything").data(), nullptr, &instr), SF_ERR_INSTR_NAME_USED);
  SFPreset *preset = nullptr;
  EXPECT_EQ(sfPresetNew(bank_, nm("Anything").data(), 9, 9, nullptr, &preset),
            SF_ERR_PRESET_NAME_USED);
  expectChecksAsWalked("with a record without a display name");
  ASSERT_EQ(sfInstrDelete(bank_, odd), SF_OK);
  ASSERT_EQ(sfPresetDelete(bank_, oddPreset), SF_OK);
  EXPECT_EQ(InstrNameKey::table(bank_).keyless, 0u);
  EXPECT_EQ(sfInstrNew(bank_, nm("Anything").data(), nullptr, &instr), SF_OK);
  EXPECT_EQ(sfPresetNew(bank_, nm("Anything").data(), 9, 9, nullptr, &preset), SF_OK);
  expectChecksAsWalked("after deleting it");
}

TEST_F(NameIndexTest, ImportsNameTheirInstrumentsAsBefore) {
  fill(100);
  addInstr("Lead");
  addInstr("Lead1");
  SFBank *src = nullptr;
  ASSERT_EQ(sfNew(&src), SF_OK);
  SFInstr *lead = nullptr;
  ASSERT_EQ(sfInstrNew(src, nm("Lead").data(), nullptr, &lead), SF_OK);
  SFPreset *preset = nullptr;
  ASSERT_EQ(sfPresetNew(src, nm("Imported").data(), 9, 9, lead, &preset), SF_OK);
  SFPreset *copy = nullptr;
  ASSERT_EQ(sfImportPreset(src, preset, bank_, 9, 9, nm("Imported").data(), &copy), SF_OK);
  char shown[20];
  ASSERT_EQ(sfInstrGetName(bank_->instrs, shown), SF_OK);
  EXPECT_EQ(std::string(shown), "Lead2");
  SFInstr *imported = nullptr;
  EXPECT_EQ(sfImportInstr(src, lead, bank_, nm("Lead2").data(), &imported), SF_ERR_INSTR_NAME_USED);
  ASSERT_EQ(sfImportInstr(src, lead, bank_, nm("Imported").data(), &imported), SF_OK);
  expectChecksAsWalked("after the imports");
  EXPECT_TRUE(indexUsable<InstrNameKey>(bank_));
  EXPECT_EQ(sfRelease(src), SF_OK);
}

// A bank filled by imports alone (plain and pair variants) gets its tables as one filled by
// creates does, and keeps them in step.
TEST_F(NameIndexTest, ABankFilledByImportsGetsItsTables) {
  makeSource();
  for (int i = 0; i < 150; ++i) {
    const std::string n = std::to_string(i);
    const auto b = static_cast<std::uint16_t>(i / 128), p = static_cast<std::uint16_t>(i % 128);
    SFInstr *instr = nullptr;
    SFPreset *preset = nullptr;
    const bool pair = i % 2 == 1;
    ASSERT_EQ((pair ? sfSPImportInstr : sfImportInstr)(src_, srcInstr_, bank_,
                                                       nm(("I" + n).c_str()).data(), &instr),
              SF_OK);
    ASSERT_EQ((pair ? sfSPImportPreset : sfImportPreset)(src_, srcPreset_, bank_, b, p,
                                                         nm(("P" + n).c_str()).data(), &preset),
              SF_OK);
  }
  EXPECT_TRUE(indexUsable<PresetNameKey>(bank_));
  EXPECT_TRUE(indexUsable<PresetNumbersKey>(bank_));
  EXPECT_TRUE(indexUsable<InstrNameKey>(bank_));
  // Each preset import brought a copy of Lead along: Lead, Lead1, ... Lead149.
  EXPECT_NE(instrNamed("Lead"), nullptr);
  char shown[20];
  ASSERT_EQ(sfInstrGetName(bank_->instrs, shown), SF_OK);
  EXPECT_EQ(std::string(shown), "Lead149");
  expectChecksAsWalked("after the imports");

  SFInstr *instr = nullptr;
  SFPreset *preset = nullptr;
  EXPECT_EQ(sfImportInstr(src_, srcInstr_, bank_, nm("I7").data(), &instr), SF_ERR_INSTR_NAME_USED);
  EXPECT_EQ(sfImportInstr(src_, srcInstr_, bank_, nm("Lead12").data(), &instr),
            SF_ERR_INSTR_NAME_USED);
  EXPECT_EQ(sfImportPreset(src_, srcPreset_, bank_, 0, 7, nm("New").data(), &preset),
            SF_ERR_PRESET_ID_USED);
  EXPECT_EQ(sfSPImportPreset(src_, srcPreset_, bank_, 9, 9, nm("P7").data(), &preset),
            SF_ERR_PRESET_NAME_USED);
  ASSERT_EQ(sfPresetDelete(bank_, presetNamed("P3")), SF_OK);
  ASSERT_EQ(sfImportPreset(src_, srcPreset_, bank_, 0, 3, nm("P3").data(), &preset), SF_OK);
  expectChecksAsWalked("after a delete and an import in its place");
}

// Renames and renumbering of a long list without tables (as a bank read from a file has none)
// make them, and every rename answers as the walk of the list does.
TEST_F(NameIndexTest, RenamesAnswerAsTheWalkAndMakeTheTables) {
  fill(150);
  indexDropAll<SFPreset>(bank_);
  indexDropAll<SFInstr>(bank_);
  SFPreset *p = presetNamed("P50");
  SFInstr *i = instrNamed("I50");
  ASSERT_EQ(sfPresetSetName(bank_, p, nm("Fresh").data()), SF_OK);
  EXPECT_TRUE(indexUsable<PresetNameKey>(bank_));
  EXPECT_TRUE(indexUsable<PresetNumbersKey>(bank_));
  EXPECT_FALSE(indexUsable<InstrNameKey>(bank_));
  ASSERT_EQ(sfInstrSetName(bank_, i, nm("Fresh").data()), SF_OK);
  EXPECT_TRUE(indexUsable<InstrNameKey>(bank_));
  expectChecksAsWalked("after the first renames");

  std::vector<std::string> probes = {"P0",    "P49", "P50", "P51",  "P149", "P150",
                                     "Fresh", "I0",  "I50", "I149", "I150", "Fresh1",
                                     "Lead",  "P1 ", "p1",  "I1",   "",     "TwentyCharactersLong"};
  for (const std::string &text : probes) {
    const Name n = nm(text.c_str());
    SCOPED_TRACE(text);
    const SFErr presetWalked =
        displayNameTaken(bank_->presets, n.data()) ? SF_ERR_PRESET_NAME_USED : SF_OK;
    const SFErr instrWalked = walkedInstrCheck(bank_, n.data());
    const SFErr presetGot = sfPresetSetName(bank_, p, n.data());
    EXPECT_EQ(presetGot, presetWalked);
    if (presetGot == SF_OK) {
      ASSERT_EQ(sfPresetSetName(bank_, p, nm("Fresh").data()), SF_OK);
    }
    const SFErr instrGot = sfInstrSetName(bank_, i, n.data());
    EXPECT_EQ(instrGot, instrWalked);
    if (instrGot == SF_OK) {
      ASSERT_EQ(sfInstrSetName(bank_, i, nm("Fresh").data()), SF_OK);
    }
  }
  expectChecksAsWalked("after the probe renames");

  // Bank 0 holds P0 to P127 at presets 0 to 127, bank 1 P128 to P149 at presets 0 to 21.
  indexDropAll<SFPreset>(bank_);
  EXPECT_EQ(sfPresetSetBankID(bank_, presetNamed("P10"), 1), SF_ERR_PRESET_ID_USED);
  EXPECT_TRUE(indexUsable<PresetNumbersKey>(bank_));
  indexDropAll<SFPreset>(bank_);
  EXPECT_EQ(sfPresetSetPresetID(bank_, p, 127), SF_ERR_PRESET_ID_USED);
  EXPECT_TRUE(indexUsable<PresetNumbersKey>(bank_));
  ASSERT_EQ(sfPresetSetBankID(bank_, p, 2), SF_OK);
  ASSERT_EQ(sfPresetSetPresetID(bank_, presetNamed("P130"), 100), SF_OK);
  EXPECT_EQ(sfPresetSetPresetID(bank_, presetNamed("P131"), 100), SF_ERR_PRESET_ID_USED);
  expectChecksAsWalked("after renumbering");
}

// A rename or renumbering never fails for the tables: each allocation failing in turn leaves
// the bank without them (the list is walked) and nothing on the heap.
struct RenameCase {
  const char *name;
  std::function<SFErr(SFBank *bank, int round)> op;
  bool presets;  // the tables it makes are the preset ones, else the instrument one
  friend void PrintTo(const RenameCase &c, std::ostream *os) { *os << c.name; }
};

class RenameFaults : public NameIndexTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameFaults, ARenameNeverFailsForTheTables) {
  const RenameCase &c = GetParam();
  fill(150);
  indexDropAll<SFPreset>(bank_);
  indexDropAll<SFInstr>(bank_);
  const std::size_t blocks = liveBlocks();
  int round = 0;
  const int allocations = heapFaultLoop([&] { return c.op(bank_, ++round); },
                                        [&](bool failed, SFErr err) {
                                          EXPECT_EQ(err, SF_OK);
                                          if (!failed) return;
                                          EXPECT_FALSE(indexUsable<PresetNameKey>(bank_));
                                          EXPECT_FALSE(indexUsable<PresetNumbersKey>(bank_));
                                          EXPECT_FALSE(indexUsable<InstrNameKey>(bank_));
                                          EXPECT_EQ(liveBlocks(), blocks);
                                        });
  EXPECT_EQ(allocations, c.presets ? 2 : 1);  // the tables
  EXPECT_EQ(indexUsable<PresetNameKey>(bank_), c.presets);
  EXPECT_EQ(indexUsable<InstrNameKey>(bank_), !c.presets);
  expectChecksAsWalked("after the renames");
}

SFPreset *presetAt(SFBank *bank, int position) {
  SFPreset *p = bank->presets;
  for (int i = 0; i < position; ++i) p = p->next;
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenameFaults,
    ::testing::Values(RenameCase{"PresetRename",
                                 [](SFBank *bank, int round) {
                                   const std::string n = "Round" + std::to_string(round);
                                   return sfPresetSetName(bank, presetAt(bank, 40),
                                                          nm(n.c_str()).data());
                                 },
                                 true},
                      RenameCase{"InstrRename",
                                 [](SFBank *bank, int round) {
                                   const std::string n = "Round" + std::to_string(round);
                                   return sfInstrSetName(bank, bank->instrs->next,
                                                         nm(n.c_str()).data());
                                 },
                                 false},
                      // Banks 2 and 3 are empty: their preset numbers are free.
                      RenameCase{"PresetRenumber",
                                 [](SFBank *bank, int round) {
                                   return sfPresetSetBankID(
                                       bank, presetAt(bank, 40),
                                       static_cast<std::uint16_t>(round % 2 == 0 ? 2 : 3));
                                 },
                                 true}),
    [](const auto &info) { return std::string(info.param.name); });

// Names stored as given may repeat a name the tables hold: the tables keep every record under
// its key, and a name stays taken until no record shows it any more.
TEST_F(NameIndexTest, StoredNamesThatRepeatKeepTheTablesInStep) {
  fill(100);
  ASSERT_TRUE(indexUsable<PresetNameKey>(bank_));
  ASSERT_TRUE(indexUsable<InstrNameKey>(bank_));
  SFPreset *p5 = presetNamed("P5"), *p6 = presetNamed("P6");
  SFInstr *i5 = instrNamed("I5"), *i6 = instrNamed("I6");
  ASSERT_EQ(tarvoPresetSetStoredName(bank_, p6, nm("P5").data()), SF_OK);
  ASSERT_EQ(tarvoInstrSetStoredName(bank_, i6, nm("I5").data()), SF_OK);
  expectChecksAsWalked("after storing repeated names");
  EXPECT_TRUE(indexUsable<PresetNameKey>(bank_));
  EXPECT_TRUE(indexUsable<InstrNameKey>(bank_));
  EXPECT_EQ(presetNewCheck(bank_, nm("P6").data(), 9, 9), SF_OK);  // no record shows it now
  EXPECT_EQ(instrNameFree(bank_, nm("I6").data()), SF_OK);

  // One of the two renamed away: the other still holds the name.
  ASSERT_EQ(sfPresetSetName(bank_, p5, nm("Renamed").data()), SF_OK);
  ASSERT_EQ(sfInstrSetName(bank_, i5, nm("Renamed").data()), SF_OK);
  EXPECT_EQ(presetNewCheck(bank_, nm("P5").data(), 9, 9), SF_ERR_PRESET_NAME_USED);
  EXPECT_EQ(instrNameFree(bank_, nm("I5").data()), SF_ERR_INSTR_NAME_USED);
  expectChecksAsWalked("after renaming one of the two");
  ASSERT_EQ(sfPresetDelete(bank_, p6), SF_OK);
  ASSERT_EQ(sfInstrDelete(bank_, i6), SF_OK);
  EXPECT_EQ(presetNewCheck(bank_, nm("P5").data(), 9, 9), SF_OK);
  EXPECT_EQ(instrNameFree(bank_, nm("I5").data()), SF_OK);
  expectChecksAsWalked("after deleting the other");

  // A record without a display name takes a stored name and with it a key.
  SFInstr *odd = instrNamed("I3");
  indexKeysChanging<SplitTraits>(odd);
  odd->copyNum = 1000;
  indexKeysChanged<SplitTraits>(odd);
  ASSERT_EQ(InstrNameKey::table(bank_).keyless, 1u);
  ASSERT_EQ(tarvoInstrSetStoredName(bank_, odd, nm("I4").data()), SF_OK);
  EXPECT_EQ(InstrNameKey::table(bank_).keyless, 0u);
  EXPECT_EQ(odd->copyNum, 0u);
  expectChecksAsWalked("after a stored name on a record without a display name");
}

// A create at the size where a table is made, and one where it doubles, with each allocation
// failing in turn: 11, the bank as it was, nothing left on the heap; then the same result as
// without faults.
enum class Make { kNew, kCopy, kImport, kPairImport };

struct GrowCase {
  const char *name;
  int records;  // made before the create under test
  Make how;
  bool instruments;
  friend void PrintTo(const GrowCase &c, std::ostream *os) { *os << c.name; }
};

class IndexFaults : public NameIndexTest, public ::testing::WithParamInterface<GrowCase> {};

TEST_P(IndexFaults, AFailedTableAllocationGivesElevenAndChangesNothing) {
  const GrowCase &c = GetParam();
  makeSource();
  fill(c.records);
  const std::string before = dump();
  const std::size_t blocks = liveBlocks();
  int failures = 0;
  const bool pair = c.how == Make::kPairImport;
  const auto op = [&]() -> SFErr {
    const Name n = nm("New");
    if (c.instruments) {
      SFInstr *made = nullptr;
      switch (c.how) {
        case Make::kNew:
          return sfInstrNew(bank_, n.data(), nullptr, &made);
        case Make::kCopy:
          return sfInstrCopy(bank_, bank_->instrs, n.data(), &made);
        default:
          return (pair ? sfSPImportInstr : sfImportInstr)(src_, srcInstr_, bank_, n.data(), &made);
      }
    }
    SFPreset *made = nullptr;
    switch (c.how) {
      case Make::kNew:
        return sfPresetNew(bank_, n.data(), 127, 127, nullptr, &made);
      case Make::kCopy:
        return sfPresetCopy(bank_, bank_->presets, 127, 127, n.data(), &made);
      default:
        // Brings a copy of Lead along: the instrument list grows too.
        return (pair ? sfSPImportPreset : sfImportPreset)(src_, srcPreset_, bank_, 127, 127,
                                                          n.data(), &made);
    }
  };
  heapFaultLoop(op, [&](bool failed, SFErr result) {
    if (!failed) {
      EXPECT_EQ(result, SF_OK);
      return;
    }
    ++failures;
    EXPECT_EQ(result, SF_ERR_NOMEM);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(liveBlocks(), blocks);
  });
  EXPECT_GE(failures, 2);  // the record and at least one table
  const bool imported = c.how == Make::kImport || pair;
  if (c.instruments || (imported && c.records >= static_cast<int>(kIndexFrom) - 1)) {
    EXPECT_TRUE(indexUsable<InstrNameKey>(bank_));
  }
  if (!c.instruments) {
    EXPECT_TRUE(indexUsable<PresetNameKey>(bank_));
    EXPECT_TRUE(indexUsable<PresetNumbersKey>(bank_));
  }
  expectChecksAsWalked("after the faults");
}

// kIndexFrom - 1 records and the new one make the first table, of 2 * kIndexFrom slots; with
// kIndexFrom records it is half full, so the next create doubles it.
INSTANTIATE_TEST_SUITE_P(
    Table, IndexFaults,
    ::testing::Values(
        GrowCase{"PresetNewMakesTheTables", kIndexFrom - 1, Make::kNew, false},
        GrowCase{"PresetNewDoublesTheTables", kIndexFrom, Make::kNew, false},
        GrowCase{"PresetCopyMakesTheTables", kIndexFrom - 1, Make::kCopy, false},
        GrowCase{"InstrNewMakesTheTable", kIndexFrom - 1, Make::kNew, true},
        GrowCase{"InstrNewDoublesTheTable", kIndexFrom, Make::kNew, true},
        GrowCase{"InstrCopyDoublesTheTable", kIndexFrom, Make::kCopy, true},
        GrowCase{"InstrImportMakesTheTable", kIndexFrom - 1, Make::kImport, true},
        GrowCase{"InstrPairImportDoublesTheTable", kIndexFrom, Make::kPairImport, true},
        // The preset and the instrument it brings along make their tables in one call.
        GrowCase{"PresetImportMakesEveryTable", kIndexFrom - 1, Make::kImport, false},
        GrowCase{"PresetPairImportDoublesEveryTable", kIndexFrom, Make::kPairImport, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NameIndexRelease, TheTablesGoWithTheBank) {
  const std::size_t blocks = liveBlocks();
  SFBank *bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  for (int i = 0; i < 300; ++i) {
    SFPreset *p = nullptr;
    SFInstr *instr = nullptr;
    const std::string name = "N" + std::to_string(i);
    ASSERT_EQ(sfPresetNew(bank, nm(name.c_str()).data(), static_cast<std::uint16_t>(i / 128),
                          static_cast<std::uint16_t>(i % 128), nullptr, &p),
              SF_OK);
    ASSERT_EQ(sfInstrNew(bank, nm(name.c_str()).data(), nullptr, &instr), SF_OK);
  }
  ASSERT_TRUE(indexUsable<PresetNameKey>(bank));
  ASSERT_EQ(sfRelease(bank), SF_OK);
  EXPECT_EQ(liveBlocks(), blocks);
}

}  // namespace
