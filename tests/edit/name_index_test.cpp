// The name and number indexes of long preset and instrument lists: every check answers as the
// walk of the list does, through creates, copies, renames, renumbering, deletes, bank-number
// operations and imports; a failed allocation of a table gives 11 and leaves the bank and the
// heap as they were; the tables go with the bank.
#include "model/name_index.h"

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
struct GrowCase {
  const char *name;
  int records;  // made before the create under test
  bool copy;
  bool instruments;
  friend void PrintTo(const GrowCase &c, std::ostream *os) { *os << c.name; }
};

class IndexFaults : public NameIndexTest, public ::testing::WithParamInterface<GrowCase> {};

TEST_P(IndexFaults, AFailedTableAllocationGivesElevenAndChangesNothing) {
  const GrowCase &c = GetParam();
  fill(c.records);
  const std::string before = dump();
  const std::size_t blocks = liveBlocks();
  int failures = 0;
  const auto op = [&]() -> SFErr {
    if (c.instruments) {
      SFInstr *made = nullptr;
      return c.copy ? sfInstrCopy(bank_, bank_->instrs, nm("New").data(), &made)
                    : sfInstrNew(bank_, nm("New").data(), nullptr, &made);
    }
    SFPreset *made = nullptr;
    return c.copy ? sfPresetCopy(bank_, bank_->presets, 127, 127, nm("New").data(), &made)
                  : sfPresetNew(bank_, nm("New").data(), 127, 127, nullptr, &made);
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
  if (c.instruments) {
    EXPECT_TRUE(indexUsable<InstrNameKey>(bank_));
  } else {
    EXPECT_TRUE(indexUsable<PresetNameKey>(bank_));
    EXPECT_TRUE(indexUsable<PresetNumbersKey>(bank_));
  }
  expectChecksAsWalked("after the faults");
}

// kIndexFrom - 1 records and the new one make the first table, of 2 * kIndexFrom slots; with
// kIndexFrom records it is half full, so the next create doubles it.
INSTANTIATE_TEST_SUITE_P(
    Table, IndexFaults,
    ::testing::Values(GrowCase{"PresetNewMakesTheTables", kIndexFrom - 1, false, false},
                      GrowCase{"PresetNewDoublesTheTables", kIndexFrom, false, false},
                      GrowCase{"PresetCopyMakesTheTables", kIndexFrom - 1, true, false},
                      GrowCase{"InstrNewMakesTheTable", kIndexFrom - 1, false, true},
                      GrowCase{"InstrNewDoublesTheTable", kIndexFrom, false, true},
                      GrowCase{"InstrCopyDoublesTheTable", kIndexFrom, true, true}),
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
