// The references that keep appends and unlinks from walking the lists (each owner's last zone,
// each preset's and instrument's record before it) must follow every edit: after any mix of
// appends, global zones, deletions at the head, middle and tail, the lists read the same as if
// they had been walked.
#include <vector>

#include "edit_fixture.h"
#include "zone_twins.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

template <class Node>
std::vector<Node *> listOf(Node *head) {
  std::vector<Node *> nodes;
  for (Node *n = head; n != nullptr; n = n->next) nodes.push_back(n);
  return nodes;
}

template <class Api>
class ZoneTailHint : public ZoneTest<Api> {};
TYPED_TEST_SUITE(ZoneTailHint, Twins, TwinNames);

TYPED_TEST(ZoneTailHint, AppendsFollowTailDeletions) {
  using Api = TypeParam;
  SFZone *z1 = this->newZone(this->a_, this->x_);
  SFZone *z2 = this->newZone(this->a_, this->y_);
  ASSERT_EQ(Api::del(this->a_, z2), SF_OK);  // the tail goes: the next append follows z1
  SFZone *z3 = this->newZone(this->a_, this->x_);
  EXPECT_EQ(listOf(Api::zones(this->a_)), (std::vector<SFZone *>{z1, z3}));
  ASSERT_EQ(Api::del(this->a_, z3), SF_OK);
  ASSERT_EQ(Api::del(this->a_, z1), SF_OK);  // now empty
  SFZone *global = this->newGlobal(this->a_);
  SFZone *z4 = this->newZone(this->a_, this->y_);
  EXPECT_EQ(listOf(Api::zones(this->a_)), (std::vector<SFZone *>{global, z4}));
  ASSERT_EQ(Api::del(this->a_, z4), SF_OK);  // only the global zone is left, and it is the tail
  SFZone *z5 = this->newZone(this->a_, this->x_);
  EXPECT_EQ(listOf(Api::zones(this->a_)), (std::vector<SFZone *>{global, z5}));
  // A zone of another owner is not found, and the tail reference stays.
  SFZone *other = this->newZone(this->b_, this->x_);
  EXPECT_EQ(Api::del(this->a_, other), Api::kNotFound);
  SFZone *z6 = this->newZone(this->a_, this->y_);
  EXPECT_EQ(listOf(Api::zones(this->a_)), (std::vector<SFZone *>{global, z5, z6}));
  EXPECT_EQ(listOf(Api::zones(this->b_)), (std::vector<SFZone *>{other}));
}

TYPED_TEST(ZoneTailHint, CopiesAppendAtTheTail) {
  using Api = TypeParam;
  SFZone *z1 = this->newZone(this->a_, this->x_);
  SFZone *copy = nullptr;
  ASSERT_EQ(Api::copy(z1, this->a_, &copy), SF_OK);
  SFZone *z2 = this->newZone(this->a_, this->y_);
  ASSERT_EQ(Api::del(this->a_, z1), SF_OK);
  SFZone *z3 = this->newZone(this->a_, this->y_);
  EXPECT_EQ(listOf(Api::zones(this->a_)), (std::vector<SFZone *>{copy, z2, z3}));
}

class OwnerPrevHint : public EditTest {};

TEST_F(OwnerPrevHint, DeletingFromEveryEndKeepsTheListsWhole) {
  std::vector<SFPreset *> presets;
  std::vector<SFInstr *> instrs;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "R" + std::to_string(i);
    presets.insert(presets.begin(), addPreset(name.c_str(), 0, static_cast<std::uint16_t>(i)));
    instrs.insert(instrs.begin(), addInstr(name.c_str()));
  }
  // Tail, head, middle, then tail again, with a new head record in between.
  for (std::size_t at : {std::size_t{5}, std::size_t{0}, std::size_t{2}}) {
    ASSERT_EQ(sfPresetDelete(bank_, presets[at]), SF_OK);
    ASSERT_EQ(sfInstrDelete(bank_, instrs[at]), SF_OK);
    presets.erase(presets.begin() + static_cast<std::ptrdiff_t>(at));
    instrs.erase(instrs.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_EQ(listOf(bank_->presets), presets);
    EXPECT_EQ(listOf(bank_->instrs), instrs);
  }
  presets.insert(presets.begin(), addPreset("New", 1, 0));
  instrs.insert(instrs.begin(), addInstr("New"));
  while (!presets.empty()) {
    ASSERT_EQ(sfPresetDelete(bank_, presets.back()), SF_OK);
    ASSERT_EQ(sfInstrDelete(bank_, instrs.back()), SF_OK);
    presets.pop_back();
    instrs.pop_back();
    EXPECT_EQ(listOf(bank_->presets), presets);
    EXPECT_EQ(listOf(bank_->instrs), instrs);
  }
}

TEST_F(OwnerPrevHint, BankDeleteLeavesTailDeletionsWorking) {
  SFPreset *a = addPreset("A", 1, 0);
  SFPreset *b = addPreset("B", 2, 0);
  SFPreset *c = addPreset("C", 1, 1);
  SFPreset *d = addPreset("D", 2, 1);  // list: d c b a
  ASSERT_EQ(sfBankDelete(bank_, 1), SF_OK);
  EXPECT_EQ(listOf(bank_->presets), (std::vector<SFPreset *>{d, b}));
  ASSERT_EQ(sfPresetDelete(bank_, b), SF_OK);
  EXPECT_EQ(listOf(bank_->presets), (std::vector<SFPreset *>{d}));
  SFPreset *e = addPreset("E", 3, 0);
  ASSERT_EQ(sfPresetDelete(bank_, d), SF_OK);
  EXPECT_EQ(listOf(bank_->presets), (std::vector<SFPreset *>{e}));
  (void)a;
  (void)c;
}

// A record of another bank whose neighbours look the same is still not found.
TEST_F(OwnerPrevHint, RecordOfAnotherBankIsNotUnlinked) {
  SFBank *other = nullptr;
  ASSERT_EQ(sfNew(&other), SF_OK);
  SFPreset *p = nullptr;
  SFPreset *q = nullptr;
  ASSERT_EQ(sfPresetNew(other, nm("P").data(), 0, 0, nullptr, &p), SF_OK);
  ASSERT_EQ(sfPresetNew(other, nm("Q").data(), 0, 1, nullptr, &q), SF_OK);
  SFPreset *mine = addPreset("Mine", 0, 0);
  EXPECT_EQ(sfPresetDelete(bank_, p), SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(sfPresetDelete(bank_, q), SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(listOf(other->presets), (std::vector<SFPreset *>{q, p}));
  EXPECT_EQ(listOf(bank_->presets), (std::vector<SFPreset *>{mine}));
  EXPECT_EQ(sfRelease(other), SF_OK);
}

}  // namespace
