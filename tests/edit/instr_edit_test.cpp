// Creating, copying, renaming and deleting instruments.
#include "edit_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Instruments in list order: Lead, Pad (copy number 2, shown as Pad2); a preset named Bass.
class InstrFixture : public EditTest {
 protected:
  // New instruments go to the head of the list, so Pad is created first to end up behind Lead. The
  // copy number is written straight into the record after creation, because sfInstrNew leaves it
  // at 0.
  void SetUp() override {
    EditTest::SetUp();
    sample_ = addSample("Saw");
    pad_ = addInstr("Pad");
    lead_ = addInstr("Lead", sample_);
    pad_->copyNum = 2;
    addPreset("Bass", 0, 0);
  }
  SFSmpl *sample_ = nullptr;
  SFInstr *lead_ = nullptr;
  SFInstr *pad_ = nullptr;
};

// One expected result serves all three operations, so a row only fits here if create, copy and
// rename must agree on its name.
struct InstrNameCase {
  const char *name;
  const char *newName;
  SFErr expected;  // Test names show the row's name rather than its bytes.
  friend void PrintTo(const InstrNameCase &c, std::ostream *os) { *os << c.name; }
};

class InstrNameTable : public InstrFixture, public ::testing::WithParamInterface<InstrNameCase> {};

// The rename comes last because nothing undoes it. A successful create or copy is deleted again,
// so each operation starts from the state held in `before`.
TEST_P(InstrNameTable, CreateCopyAndRenameDecideAlike) {
  const InstrNameCase &c = GetParam();
  const std::string before = dump();
  for (int op = 0; op < 3; ++op) {
    SCOPED_TRACE(op);
    // A non-null marker that is never dereferenced: finding null after a refusal proves that the
    // call itself cleared the pointer.
    SFInstr *out = reinterpret_cast<SFInstr *>(1);
    SFErr err;
    if (op == 0) {
      err = sfInstrNew(bank_, nm(c.newName).data(), nullptr, &out);
    } else if (op == 1) {
      err = sfInstrCopy(bank_, lead_, nm(c.newName).data(), &out);
    } else {
      // A rename has no output pointer, so null is set here to satisfy the shared check for
      // refused calls.
      out = nullptr;
      err = sfInstrSetName(bank_, pad_, nm(c.newName).data());
    }
    EXPECT_EQ(err, c.expected);
    if (err != SF_OK) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(dump(), before);
      continue;
    }
    if (op == 2) {
      // A rename also clears the copy number. Otherwise Pad renamed to Brass would still show as
      // Brass2.
      EXPECT_EQ(pad_->copyNum, 0u);
      continue;
    }
    ASSERT_EQ(bank_->instrs, out);
    // Compares the whole 20-byte field, so the zero bytes after the text count too.
    EXPECT_EQ(std::memcmp(out->inst.name, nm(c.newName).data(), 20), 0);
    ASSERT_EQ(sfInstrDelete(bank_, out), SF_OK);
    EXPECT_EQ(dump(), before);
  }
}

// Names are judged by what is shown: "Pad2" is taken although no record stores it, while "Pad" is
// free because its only holder shows a 2 after it.
INSTANTIATE_TEST_SUITE_P(Table, InstrNameTable,
                         ::testing::Values(InstrNameCase{"Free", "Brass", SF_OK},
                                           InstrNameCase{"Taken", "Lead", SF_ERR_INSTR_NAME_USED},
                                           InstrNameCase{"DisplayName", "Pad2",
                                                         SF_ERR_INSTR_NAME_USED},
                                           InstrNameCase{"StoredNameOfACopy", "Pad", SF_OK},
                                           InstrNameCase{"CaseMatters", "lead", SF_OK},
                                           InstrNameCase{"PresetNameIsFree", "Bass", SF_OK}),
                         [](const auto &info) { return std::string(info.param.name); });

// The record being renamed is not exempt from the check, so it clashes with itself.
TEST_F(InstrFixture, RenameToItsOwnDisplayNameIsRefused) {
  EXPECT_EQ(sfInstrSetName(bank_, lead_, nm("Lead").data()), SF_ERR_INSTR_NAME_USED);
  EXPECT_EQ(sfInstrSetName(bank_, pad_, nm("Pad2").data()), SF_ERR_INSTR_NAME_USED);
}

// An instrument whose display name cannot be formed blocks every name of a new instrument; a
// rename only where it shows the name (its stored name), so that it can itself be renamed to a
// name it can show.
TEST_F(InstrFixture, UnformableDisplayNameBlocksNewNamesAndTheNameItShows) {
  pad_->copyNum = 1000;
  SFInstr *out = nullptr;
  EXPECT_EQ(sfInstrNew(bank_, nm("Fresh").data(), nullptr, &out), SF_ERR_INSTR_NAME_USED);
  EXPECT_EQ(sfInstrCopy(bank_, lead_, nm("Fresh").data(), &out), SF_ERR_INSTR_NAME_USED);
  // With no display name to compare, Pad is matched by its stored name.
  EXPECT_EQ(sfInstrSetName(bank_, lead_, nm("Pad").data()), SF_ERR_INSTR_NAME_USED);
  EXPECT_EQ(sfInstrSetName(bank_, lead_, nm("Fresh").data()), SF_OK);
  EXPECT_EQ(sfInstrSetName(bank_, pad_, nm("Fresh").data()), SF_ERR_INSTR_NAME_USED);
  // Pad2 is free now that copy number 1000 no longer yields it. This rename resets the number to
  // 0, which lifts the block on new names.
  EXPECT_EQ(sfInstrSetName(bank_, pad_, nm("Pad2").data()), SF_OK);
  EXPECT_EQ(pad_->copyNum, 0u);
  EXPECT_EQ(sfInstrNew(bank_, nm("Other").data(), nullptr, &out), SF_OK);
}

TEST_F(InstrFixture, NewInstrumentWithASample) {
  EXPECT_EQ(bank_->instrs, lead_);
  EXPECT_EQ(lead_->next, pad_);
  EXPECT_EQ(lead_->useCount, 0u);
  EXPECT_EQ(lead_->copyNum, 0u);
  // The unary plus hands EXPECT_EQ a temporary value instead of a reference to the field.
  EXPECT_EQ(+lead_->inst.bagIndex, 0);
  ASSERT_NE(lead_->splits, nullptr);
  EXPECT_EQ(lead_->splits->next, nullptr);
  EXPECT_EQ(lead_->splits->target, sample_);
  EXPECT_EQ(lead_->splits->velHi, 127);
  EXPECT_EQ(sample_->useCount, 1u);
  EXPECT_EQ(pad_->splits, nullptr);
}

// The global split is created after the one for Saw yet stands first, so the expected targets are
// null, Saw, Sine. Each sample goes from one use to two.
TEST_F(InstrFixture, CopyDuplicatesSplitsAndCountsSamples) {
  SFSmpl *other = addSample("Sine");
  SFSplit *global = nullptr;
  SFSplit *split = nullptr;
  ASSERT_EQ(sfSplitNewGlobal(lead_, &global), SF_OK);
  ASSERT_EQ(sfSplitNew(lead_, other, &split), SF_OK);
  const SFGenRec g = gen(58, 60);
  ASSERT_EQ(sfSplitSetGen(split, &g), SF_OK);
  lead_->copyNum = 5;
  SFInstr *copy = nullptr;
  ASSERT_EQ(sfInstrCopy(bank_, lead_, nm("Lead B").data(), &copy), SF_OK);
  EXPECT_EQ(bank_->instrs, copy);
  EXPECT_EQ(copy->copyNum, 0u);
  EXPECT_EQ(copy->useCount, 0u);
  ASSERT_EQ(zoneCount(copy->splits), 3);
  EXPECT_EQ(copy->splits->target, nullptr);
  EXPECT_EQ(copy->splits->next->target, sample_);
  EXPECT_EQ(copy->splits->next->next->target, other);
  EXPECT_EQ(currentGens(copy->splits->next->next), (GenList{{58, 60}}));
  EXPECT_EQ(sample_->useCount, 2u);
  EXPECT_EQ(other->useCount, 2u);
}

// Uses are counted per split, not per instrument: two splits on Saw give 2, and one delete takes
// both away.
TEST_F(InstrFixture, DeleteFreesSplitsAndLowersSampleUse) {
  SFSplit *split = nullptr;
  ASSERT_EQ(sfSplitNew(lead_, sample_, &split), SF_OK);
  EXPECT_EQ(sample_->useCount, 2u);
  ASSERT_EQ(sfInstrDelete(bank_, lead_), SF_OK);
  EXPECT_EQ(sample_->useCount, 0u);
  EXPECT_EQ(bank_->instrs, pad_);
}

// Lead is not in the other bank, yet the answer is "in use", which shows the order of the tests.
// Pad has no users, so its delete gets as far as the list search.
TEST_F(InstrFixture, UseIsTestedBeforeTheBank) {
  SFBank *other = nullptr;
  ASSERT_EQ(sfNew(&other), SF_OK);
  SFPreset *p = nullptr;
  ASSERT_EQ(sfPresetNew(bank_, nm("Uses lead").data(), 0, 9, lead_, &p), SF_OK);
  const std::string before = dump();
  EXPECT_EQ(sfInstrDelete(other, lead_), SF_ERR_INSTR_IN_USE);
  EXPECT_EQ(sfInstrDelete(bank_, lead_), SF_ERR_INSTR_IN_USE);
  EXPECT_EQ(sfInstrDelete(other, pad_), SF_ERR_INSTR_NOT_FOUND);  // empty list
  SFInstr *foreign = nullptr;
  ASSERT_EQ(sfInstrNew(other, nm("Foreign").data(), nullptr, &foreign), SF_OK);
  EXPECT_EQ(sfInstrDelete(bank_, foreign), SF_ERR_INSTR_NOT_FOUND);
  EXPECT_EQ(dump(), before);
  // TearDown releases only bank_, so the second bank is released here.
  EXPECT_EQ(sfRelease(other), SF_OK);
}

}  // namespace
