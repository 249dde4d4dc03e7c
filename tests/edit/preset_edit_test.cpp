// Creating, copying, renaming, renumbering and deleting presets.
#include "edit_fixture.h"
#include "tarvo/queries.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Presets in list order: Piano (0:0), Organ (0:1), Strings with copy number 3, shown as
// Strings3 (0:2); and an instrument named Lead.
class PresetFixture : public EditTest {
 protected:
  // Each new preset goes to the head of the list, so they are added last to first: Strings, Organ,
  // then Piano give the order Piano, Organ, Strings.
  void SetUp() override {
    EditTest::SetUp();
    lead_ = addInstr("Lead");
    strings_ = addPreset("Strings", 0, 2);
    organ_ = addPreset("Organ", 0, 1);
    // Piano alone is made with an instrument, so it starts with one layer and lead_->useCount
    // starts at 1; the counts in later tests build on that 1.
    piano_ = addPreset("Piano", 0, 0, lead_);
    strings_->copyNum = 3;
  }
  SFInstr *lead_ = nullptr;
  SFPreset *piano_ = nullptr;
  SFPreset *organ_ = nullptr;
  SFPreset *strings_ = nullptr;
};

struct NewCase {
  const char *name;
  std::uint16_t bankNum;
  std::uint16_t presetNum;
  const char *newName;
  SFErr expected;  // Test names show the row's name rather than its bytes.
  friend void PrintTo(const NewCase &c, std::ostream *os) { *os << c.name; }
};

class PresetNewTable : public PresetFixture, public ::testing::WithParamInterface<NewCase> {};

// Both the creation and the copy make the same tests in the same order.
TEST_P(PresetNewTable, CreateAndCopyDecideAlike) {
  const NewCase &c = GetParam();
  // One snapshot serves both passes, because a successful pass deletes what it made before the
  // next one starts.
  const std::string before = dump();
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "sfPresetCopy" : "sfPresetNew");
    // Starts as a non-null marker, so the null check after a refusal proves that the call itself
    // cleared the output. The marker is never dereferenced: a success overwrites it.
    SFPreset *out = reinterpret_cast<SFPreset *>(1);
    const SFErr err =
        copy ? sfPresetCopy(bank_, piano_, c.bankNum, c.presetNum, nm(c.newName).data(), &out)
             : sfPresetNew(bank_, nm(c.newName).data(), c.bankNum, c.presetNum, nullptr, &out);
    EXPECT_EQ(err, c.expected);
    if (err != SF_OK) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(dump(), before);
      continue;
    }
    ASSERT_EQ(bank_->presets, out);
    EXPECT_EQ(+out->phdr.bank, c.bankNum);
    EXPECT_EQ(+out->phdr.preset, c.presetNum);
    EXPECT_EQ(std::memcmp(out->phdr.name, nm(c.newName).data(), 20), 0);
    ASSERT_EQ(sfPresetDelete(bank_, out), SF_OK);
    EXPECT_EQ(dump(), before);
  }
}

// The two calls walk the list and stop at the first preset that clashes by numbers or name. For
// 0:0 with Organ, Piano has the numbers, so the numbers decide although Organ has the name; for
// 0:2 with Piano, the name clashes on the first preset before Strings and its 0:2 are reached. Of
// the range tests the preset number comes first: 200:128 breaks both limits and gives the preset
// code. Of the banks past 128 tried here, 255 alone is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, PresetNewTable,
    ::testing::Values(
        NewCase{"PresetNumber128IsTestedBeforeTheBank", 200, 128, "New", SF_ERR_PRESET_ID_RANGE},
        NewCase{"PresetNumber127", 0, 127, "New", SF_OK},
        NewCase{"BankNumber129", 129, 0, "New", SF_ERR_BANK_ID_RANGE},
        NewCase{"BankNumber254", 254, 0, "New", SF_ERR_BANK_ID_RANGE},
        NewCase{"BankNumber256", 256, 0, "New", SF_ERR_BANK_ID_RANGE},
        NewCase{"BankNumber128", 128, 0, "New", SF_OK},
        NewCase{"BankNumber255", 255, 0, "New", SF_OK},
        NewCase{"NumbersTaken", 0, 1, "New", SF_ERR_PRESET_ID_USED},
        NewCase{"SamePresetOtherBank", 1, 1, "New", SF_OK},
        NewCase{"NameTaken", 1, 0, "Organ", SF_ERR_PRESET_NAME_USED},
        NewCase{"FirstPresetDecidesNumbers", 0, 0, "Organ", SF_ERR_PRESET_ID_USED},
        NewCase{"FirstPresetDecidesName", 0, 2, "Piano", SF_ERR_PRESET_NAME_USED},
        NewCase{"DisplayNameWithCopyNumber", 1, 5, "Strings3", SF_ERR_PRESET_NAME_USED},
        NewCase{"StoredNameOfACopyIsFree", 1, 5, "Strings", SF_OK},
        NewCase{"CaseMatters", 1, 5, "piano", SF_OK},
        NewCase{"InstrumentNameIsFreeForPresets", 1, 5, "Lead", SF_OK}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PresetFixture, NewPresetIsFirstAndPlaysItsInstrument) {
  SFPreset *p = addPreset("Bass", 3, 4, lead_);
  EXPECT_EQ(bank_->presets, p);
  EXPECT_EQ(p->next, piano_);
  EXPECT_EQ(p->copyNum, 0u);
  EXPECT_EQ(std::uint32_t{p->phdr.library}, 0u);
  EXPECT_EQ(std::uint32_t{p->phdr.genre}, 0u);
  EXPECT_EQ(std::uint32_t{p->phdr.morphology}, 0u);
  EXPECT_EQ(+p->phdr.bagIndex, 0);
  ASSERT_NE(p->layers, nullptr);
  EXPECT_EQ(p->layers->next, nullptr);
  EXPECT_EQ(p->layers->target, lead_);
  EXPECT_EQ(p->layers->keyHi, 127);
  EXPECT_EQ(p->layers->ownGens.gens, nullptr);
  EXPECT_EQ(lead_->useCount, 2u);
  EXPECT_EQ(organ_->layers, nullptr);  // made without an instrument
}

// As for instruments: every name of a new preset is blocked, a rename only by the name shown.
TEST_F(PresetFixture, UnformableDisplayNameBlocksNewNamesAndTheNameItShows) {
  organ_->copyNum = 1000;
  const std::string before = dump();
  SFPreset *out = nullptr;
  EXPECT_EQ(sfPresetNew(bank_, nm("Fresh").data(), 9, 9, nullptr, &out), SF_ERR_PRESET_NAME_USED);
  EXPECT_EQ(sfPresetSetName(bank_, piano_, nm("Organ").data()), SF_ERR_PRESET_NAME_USED);
  // A preset before the unformable one that has the numbers decides first.
  EXPECT_EQ(sfPresetNew(bank_, nm("Fresh").data(), 0, 0, nullptr, &out), SF_ERR_PRESET_ID_USED);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(sfPresetSetName(bank_, piano_, nm("Fresh").data()), SF_OK);
}

TEST_F(PresetFixture, TwentyCharacterNames) {
  const char full[] = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // only the first 20 bytes are read
  SFPreset *p = nullptr;
  ASSERT_EQ(sfPresetNew(bank_, full, 1, 0, nullptr, &p), SF_OK);
  EXPECT_EQ(std::string(p->phdr.name, 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(sfPresetNew(bank_, "ABCDEFGHIJKLMNOPQRST", 1, 1, nullptr, &p), SF_ERR_PRESET_NAME_USED);
  // Differs from the stored name in the 20th character alone, U for T, so the last byte takes part
  // in the comparison too.
  EXPECT_EQ(sfPresetNew(bank_, "ABCDEFGHIJKLMNOPQRSU", 1, 1, nullptr, &p), SF_OK);
  // With 19 characters it is a prefix of the stored name, and a prefix is no match.
  EXPECT_EQ(sfPresetNew(bank_, nm("ABCDEFGHIJKLMNOPQRS").data(), 1, 2, nullptr, &p), SF_OK);
}

TEST_F(PresetFixture, RenameRules) {
  // The renamed preset is not left out of the search: a name it already shows counts as taken, for
  // Organ here and for Strings3 below.
  EXPECT_EQ(sfPresetSetName(bank_, organ_, nm("Organ").data()), SF_ERR_PRESET_NAME_USED);
  EXPECT_EQ(sfPresetSetName(bank_, organ_, nm("Piano").data()), SF_ERR_PRESET_NAME_USED);
  EXPECT_EQ(sfPresetSetName(bank_, strings_, nm("Strings3").data()), SF_ERR_PRESET_NAME_USED);
  // Stored as Strings, shown as Strings3: renaming it to Strings succeeds and drops the number.
  EXPECT_EQ(sfPresetSetName(bank_, strings_, nm("Strings").data()), SF_OK);
  EXPECT_EQ(strings_->copyNum, 0u);
  // Free only since the rename above: until then Strings itself showed Strings3. The two steps
  // cannot change places.
  EXPECT_EQ(sfPresetSetName(bank_, organ_, nm("Strings3").data()), SF_OK);
  EXPECT_EQ(std::string(organ_->phdr.name), "Strings3");
}

TEST_F(PresetFixture, RenameStoresAllTwentyBytes) {
  char name[20];
  // The literal has 19 characters, counting the zero in the middle, and its own terminator makes
  // 20 bytes, so the copy stops exactly at its end. A shorter literal would be read past its end.
  std::memcpy(name, "Pad\0junk-after-zero", 20);
  ASSERT_EQ(sfPresetSetName(bank_, organ_, name), SF_OK);
  EXPECT_EQ(std::memcmp(organ_->phdr.name, name, 20), 0);
}

struct NumberCase {
  const char *name;
  bool bankId;  // sfPresetSetBankID, else sfPresetSetPresetID
  std::uint16_t value;
  SFErr expected;  // Test names show the row's name rather than its bytes.
  friend void PrintTo(const NumberCase &c, std::ostream *os) { *os << c.name; }
};

class RenumberTable : public PresetFixture, public ::testing::WithParamInterface<NumberCase> {};

// The renumbered preset is Organ (0:1); Piano is 0:0, Strings 0:2, and Bass is 7:1.
TEST_P(RenumberTable, CheckedAndStored) {
  const NumberCase &c = GetParam();
  // Shares preset number 1 with Organ, so moving Organ to bank 7 gives 7:1 and meets a clash.
  addPreset("Bass", 7, 1);
  const std::string before = dump();
  const SFErr err = c.bankId ? sfPresetSetBankID(bank_, organ_, c.value)
                             : sfPresetSetPresetID(bank_, organ_, c.value);
  EXPECT_EQ(err, c.expected);
  if (err != SF_OK) {
    EXPECT_EQ(dump(), before);
    return;
  }
  // The number not set must keep its value: bank 3 gives 3:1, preset 100 gives 0:100.
  EXPECT_EQ(+organ_->phdr.bank, c.bankId ? c.value : 0);
  EXPECT_EQ(+organ_->phdr.preset, c.bankId ? 1 : c.value);
}

// A preset's own pair counts as taken, so setting the bank or preset number it already has is
// refused. Preset 2 would give 0:2, the pair of Strings. Bank 255, which creation accepts, is out
// of range here.
INSTANTIATE_TEST_SUITE_P(
    Table, RenumberTable,
    ::testing::Values(NumberCase{"BankFree", true, 3, SF_OK},
                      NumberCase{"Bank128", true, 128, SF_OK},
                      NumberCase{"Bank129", true, 129, SF_ERR_BANK_ID_RANGE},
                      NumberCase{"Bank255RefusedHere", true, 255, SF_ERR_BANK_ID_RANGE},
                      NumberCase{"BankTaken", true, 7, SF_ERR_PRESET_ID_USED},
                      NumberCase{"BankItAlreadyHas", true, 0, SF_ERR_PRESET_ID_USED},
                      NumberCase{"PresetFree", false, 100, SF_OK},
                      NumberCase{"Preset127", false, 127, SF_OK},
                      NumberCase{"Preset128", false, 128, SF_ERR_PRESET_ID_RANGE},
                      NumberCase{"PresetTaken", false, 2, SF_ERR_PRESET_ID_USED},
                      NumberCase{"PresetItAlreadyHas", false, 1, SF_ERR_PRESET_ID_USED}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PresetFixture, DeleteLowersUseCountsOfEveryLayer) {
  SFLayer *layer = nullptr;
  // Organ has no layers yet. Two layers on lead_ add 2 to Piano's 1; the global layer plays no
  // instrument and adds nothing, hence 3.
  ASSERT_EQ(sfLayerNew(organ_, lead_, &layer), SF_OK);
  ASSERT_EQ(sfLayerNew(organ_, lead_, &layer), SF_OK);
  ASSERT_EQ(sfLayerNewGlobal(organ_, &layer), SF_OK);
  EXPECT_EQ(lead_->useCount, 3u);
  ASSERT_EQ(sfPresetDelete(bank_, organ_), SF_OK);
  // Both of Organ's layers give up their count, leaving Piano's. An instrument with a count above
  // 0 cannot be deleted, as the next instrument delete shows.
  EXPECT_EQ(lead_->useCount, 1u);
  EXPECT_EQ(piano_->next, strings_);
  EXPECT_EQ(sfInstrDelete(bank_, lead_), SF_ERR_INSTR_IN_USE);
  ASSERT_EQ(sfPresetDelete(bank_, piano_), SF_OK);
  EXPECT_EQ(sfInstrDelete(bank_, lead_), SF_OK);
  EXPECT_EQ(bank_->instrs, nullptr);
}

TEST_F(PresetFixture, DeleteOfAPresetNotInTheBank) {
  SFBank *other = nullptr;
  ASSERT_EQ(sfNew(&other), SF_OK);
  EXPECT_EQ(sfPresetDelete(other, piano_), SF_ERR_PRESET_NOT_FOUND);  // empty list
  SFPreset *foreign = nullptr;
  // Has the numbers 0:0, as Piano has, so a lookup by numbers instead of by record would delete
  // Piano from bank_.
  ASSERT_EQ(sfPresetNew(other, nm("X").data(), 0, 0, nullptr, &foreign), SF_OK);
  const std::string before = dump();
  EXPECT_EQ(sfPresetDelete(bank_, foreign), SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(sfRelease(other), SF_OK);
}

TEST_F(PresetFixture, CopyDuplicatesLayersInOrderWithTheirCurrentSets) {
  SFInstr *pad = addInstr("Pad");
  SFLayer *global = nullptr;
  SFLayer *second = nullptr;
  SFLayer *third = nullptr;
  // The global layer is made after the layer on lead_ yet goes before it; the layers made next go
  // to the end. The order becomes global, lead_, pad, lead_.
  ASSERT_EQ(sfLayerNewGlobal(piano_, &global), SF_OK);
  ASSERT_EQ(sfLayerNew(piano_, pad, &second), SF_OK);
  ASSERT_EQ(sfLayerNew(piano_, lead_, &third), SF_OK);
  const SFGenRec g = gen(48, 200);
  ASSERT_EQ(sfLayerSetGen(global, &g), SF_OK);
  SFInstance *variant = nullptr;
  ASSERT_EQ(sfLayerInstanceNew(second, &variant), SF_OK);
  // Has to come before the next sfLayerSetGen, which writes to the current set: the tune generator
  // then lands in the variant and not in the layer's own set.
  ASSERT_EQ(sfLayerInstanceSetCurr(second, variant), SF_OK);
  const SFGenRec tune = gen(51, -2);
  ASSERT_EQ(sfLayerSetGen(second, &tune), SF_OK);
  const SFGenRec keys = range(40, 50);
  ASSERT_EQ(sfLayerSetKeyRange(third, &keys), SF_OK);
  // Non-zero values in the source, so the zeros expected in the copy show that these fields and
  // the copy number are not carried over.
  piano_->phdr.library = 7;
  piano_->phdr.genre = 8;
  piano_->phdr.morphology = 9;
  piano_->copyNum = 4;

  SFPreset *copy = nullptr;
  ASSERT_EQ(sfPresetCopy(bank_, piano_, 1, 0, nm("Piano copy").data(), &copy), SF_OK);
  EXPECT_EQ(bank_->presets, copy);
  EXPECT_EQ(std::uint32_t{copy->phdr.library}, 0u);
  EXPECT_EQ(std::uint32_t{copy->phdr.genre}, 0u);
  EXPECT_EQ(std::uint32_t{copy->phdr.morphology}, 0u);
  EXPECT_EQ(copy->copyNum, 0u);
  ASSERT_EQ(zoneCount(copy->layers), 4);
  const SFZone *l = copy->layers;
  EXPECT_EQ(l->target, nullptr);
  EXPECT_EQ(currentGens(l), (GenList{{48, 200}}));
  l = l->next;  // the layer made with the preset
  EXPECT_EQ(l->target, lead_);
  l = l->next;
  EXPECT_EQ(l->target, pad);
  // The copied layer has a single set: what was current in the variant is now in the layer's own
  // set, and the other set stays behind.
  EXPECT_EQ(l->ownGens.next, nullptr);
  EXPECT_EQ(currentGens(l), (GenList{{51, -2}}));
  l = l->next;
  EXPECT_EQ(l->target, lead_);
  EXPECT_EQ(l->keyLo, 40);
  EXPECT_EQ(l->keyHi, 50);
  // Two layers of Piano and two of the copy play lead_, which gives 4; pad has one in each, which
  // gives 2.
  EXPECT_EQ(lead_->useCount, 4u);
  EXPECT_EQ(pad->useCount, 2u);
}

TEST_F(PresetFixture, NewestPresetAndInstrumentComeFirstInTheQueries) {
  SFPreset *p = nullptr;
  ASSERT_EQ(sfPresetGetFirst(bank_, &p), SF_OK);
  EXPECT_EQ(p, piano_);
  ASSERT_EQ(sfPresetGetNext(p, &p), SF_OK);
  EXPECT_EQ(p, organ_);
  SFInstr *pad = addInstr("Pad");
  SFInstr *i = nullptr;
  ASSERT_EQ(sfInstrGetFirst(bank_, &i), SF_OK);
  EXPECT_EQ(i, pad);
  ASSERT_EQ(sfInstrGetNext(i, &i), SF_OK);
  EXPECT_EQ(i, lead_);
}

}  // namespace
