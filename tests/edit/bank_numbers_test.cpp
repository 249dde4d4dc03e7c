// Counting, deleting and copying the presets of one bank number.
#include "edit_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class BankNumbers : public EditTest {
 protected:
  // Names of the presets in list order, as "name@bank:preset".
  std::vector<std::string> presets() const {
    std::vector<std::string> out;
    for (const SFPreset *p = bank_->presets; p != nullptr; p = p->next) {
      out.push_back(std::string(p->phdr.name, strnlen(p->phdr.name, 20)) + "@" +
                    std::to_string(p->phdr.bank) + ":" + std::to_string(p->phdr.preset));
    }
    return out;
  }
};

using Names = std::vector<std::string>;

TEST_F(BankNumbers, CountsDistinctNumbersUpTo128) {
  std::uint16_t count = 99;
  EXPECT_EQ(sfBankIDCount(bank_, &count), SF_OK);
  EXPECT_EQ(count, 0);
  addPreset("a", 0, 0);
  addPreset("b", 0, 1);
  addPreset("c", 5, 0);
  addPreset("d", 128, 0);
  addPreset("e", 255, 0);
  EXPECT_EQ(sfBankIDCount(bank_, &count), SF_OK);
  EXPECT_EQ(count, 3);
}

TEST_F(BankNumbers, DeleteTakesEveryPresetOfTheNumberOnly) {
  SFInstr *instr = addInstr("I");
  addPreset("a", 5, 0, instr);
  addPreset("b", 0, 0, instr);
  addPreset("c", 5, 1, instr);
  addPreset("d", 5, 2);
  addPreset("e", 1, 5, instr);
  addPreset("f", 5, 3, instr);
  EXPECT_EQ(sfBankDelete(bank_, 5), SF_OK);
  EXPECT_EQ(presets(), (Names{"e@1:5", "b@0:0"}));
  EXPECT_EQ(instr->useCount, 2u);
  const std::string before = dump();
  EXPECT_EQ(sfBankDelete(bank_, 5), SF_ERR_BANK_EMPTY);
  EXPECT_EQ(sfBankDelete(bank_, 300), SF_ERR_BANK_EMPTY);  // no range test, just no match
  EXPECT_EQ(dump(), before);
}

TEST_F(BankNumbers, DeleteOnAnEmptyBank) { EXPECT_EQ(sfBankDelete(bank_, 0), SF_ERR_BANK_EMPTY); }

TEST_F(BankNumbers, DeleteCanEmptyTheList) {
  addPreset("a", 255, 0);
  addPreset("b", 255, 1);
  EXPECT_EQ(sfBankDelete(bank_, 255), SF_OK);
  EXPECT_EQ(bank_->presets, nullptr);
}

TEST_F(BankNumbers, CopyNamesAfterTheFirstFreeNumber) {
  SFInstr *instr = addInstr("I");
  addPreset("Piano1", 3, 0);
  addPreset("Organ", 0, 7);
  SFPreset *piano = addPreset("Piano", 0, 4, instr);
  EXPECT_EQ(sfBankCopy(bank_, 0, 1), SF_OK);
  EXPECT_EQ(presets(), (Names{"Organ1@1:7", "Piano2@1:4", "Piano@0:4", "Organ@0:7", "Piano1@3:0"}));
  EXPECT_EQ(instr->useCount, 2u);
  EXPECT_EQ(bank_->presets->next->layers->target, instr);
  EXPECT_NE(bank_->presets->next->layers, piano->layers);
}

TEST_F(BankNumbers, CopyNumberIsPartOfTheDisplayName) {
  SFPreset *piano = addPreset("Piano", 0, 0);
  piano->copyNum = 3;
  EXPECT_EQ(sfBankCopy(bank_, 0, 2), SF_OK);
  EXPECT_EQ(presets(), (Names{"Piano31@2:0", "Piano@0:0"}));
  EXPECT_EQ(bank_->presets->copyNum, 0u);
}

struct BankRangeCase {
  const char *name;
  std::uint16_t src;
  std::uint16_t dst;
  SFErr expected;  // Test names show the row's name rather than its bytes.
  friend void PrintTo(const BankRangeCase &c, std::ostream *os) { *os << c.name; }
};

class BankCopyCodes : public BankNumbers, public ::testing::WithParamInterface<BankRangeCase> {};

// The bank holds Piano at 0:0 and Organ at 128:1.
TEST_P(BankCopyCodes, RefusalsChangeNothing) {
  const BankRangeCase &c = GetParam();
  addPreset("Piano", 0, 0);
  addPreset("Organ", 128, 1);
  const std::string before = dump();
  EXPECT_EQ(sfBankCopy(bank_, c.src, c.dst), c.expected);
  EXPECT_EQ(dump(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BankCopyCodes,
    ::testing::Values(BankRangeCase{"Destination129", 0, 129, SF_ERR_BANK_INVALID},
                      BankRangeCase{"Source129", 129, 0, SF_ERR_BANK_INVALID},
                      BankRangeCase{"Source255", 255, 0, SF_ERR_BANK_INVALID},
                      BankRangeCase{"NoPresetInSource", 4, 5, SF_ERR_BANK_EMPTY},
                      BankRangeCase{"OntoItself", 0, 0, SF_ERR_PRESET_ID_USED},
                      BankRangeCase{"OntoTakenNumbers", 128, 128, SF_ERR_PRESET_ID_USED}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BankNumbers, CopyStopsAtTheFirstFailureAndKeepsEarlierCopies) {
  addPreset("X", 1, 1);
  addPreset("B", 0, 1);
  addPreset("A", 0, 0);
  EXPECT_EQ(sfBankCopy(bank_, 0, 1), SF_ERR_PRESET_ID_USED);
  EXPECT_EQ(presets(), (Names{"A1@1:0", "A@0:0", "B@0:1", "X@1:1"}));
}

TEST_F(BankNumbers, UnformableSourceNameGives1) {
  addPreset("A", 0, 0)->copyNum = 1000;
  const std::string before = dump();
  EXPECT_EQ(sfBankCopy(bank_, 0, 1), SF_ERR_FAILED);
  EXPECT_EQ(dump(), before);
}

// A 19-character name leaves room for one digit: 1 to 9. With those nine taken, every further
// number would be cut back to one of them, so the copy gives up with 252.
TEST_F(BankNumbers, NineteenCharacterNameRunsOutOfNumbers) {
  const std::string base = "ABCDEFGHIJKLMNOPQRS";
  for (int k = 1; k <= 9; ++k) {
    addPreset((base + std::to_string(k)).c_str(), 9, static_cast<std::uint16_t>(k));
  }
  addPreset(base.c_str(), 0, 0);
  const std::string before = dump();
  EXPECT_EQ(sfBankCopy(bank_, 0, 1), SF_ERR_PRESET_NAME_USED);
  EXPECT_EQ(dump(), before);
  // With one of them free the copy takes it.
  ASSERT_EQ(sfBankDelete(bank_, 9), SF_OK);
  addPreset((base + "1").c_str(), 9, 1);
  EXPECT_EQ(sfBankCopy(bank_, 0, 1), SF_OK);
  EXPECT_EQ(std::string(bank_->presets->phdr.name, 20), base + "2");
}

// A 20-character name has no room for any number: the candidate is the name itself, which the
// source shows.
TEST_F(BankNumbers, TwentyCharacterNameHasNoRoom) {
  addPreset("ABCDEFGHIJKLMNOPQRST", 0, 0);
  const std::string before = dump();
  EXPECT_EQ(sfBankCopy(bank_, 0, 1), SF_ERR_PRESET_NAME_USED);
  EXPECT_EQ(dump(), before);
}

// A preset elsewhere whose display name cannot be formed makes every candidate "in use"; the
// retry still ends.
TEST_F(BankNumbers, UnformableNameElsewhereEndsTheRetry) {
  SFPreset *other = addPreset("Other", 4, 0);
  addPreset("Piano", 0, 0);
  other->copyNum = 1000;
  const std::string before = dump();
  EXPECT_EQ(sfBankCopy(bank_, 0, 1), SF_ERR_PRESET_NAME_USED);
  EXPECT_EQ(dump(), before);
}

TEST_F(BankNumbers, ImportBankIdIsNotProvided) { EXPECT_EQ(sfImportBankID(), SF_ERR_BANK_INVALID); }

}  // namespace
