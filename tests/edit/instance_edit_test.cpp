// Zone instances: alternative generator sets of a layer or split, run over both twins.
#include "zone_twins.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Checks how a zone keeps several generator sets, with the same tests run through Api for layers
// and for splits. The zone's own set is embedded in it and heads a chain; further sets are
// separate heap nodes linked behind it. currGens selects the set that generator edits and the walk
// work on, and genCursor holds the walk's place in that set. The tests follow the chain, the
// current set and the cursor through creating, copying, switching, deleting and keeping sets, and
// count heap blocks to see which nodes were freed and which only moved.
template <class Api>
class Instances : public ZoneTest<Api> {
 protected:
  void SetUp() override {
    ZoneTest<Api>::SetUp();
    z_ = this->newZone(this->a_, this->x_);
    // A new generator goes to the front of the list, so adding 9 and then 8 reads back as 8, 9.
    this->setGens(z_, {gen(9, 2), gen(8, 1)});  // own set: 8, 9
  }
  SFInstance *newSet() {
    SFInstance *set = nullptr;
    EXPECT_EQ(Api::instNew(z_, &set), SF_OK);
    return set;
  }
  std::vector<SFInstance *> chain() {
    std::vector<SFInstance *> sets;
    SFInstance *set = nullptr;
    EXPECT_EQ(Api::instGetFirst(z_, &set), SF_OK);
    while (set != nullptr) {
      sets.push_back(set);
      // A non-null start value shows whether the call really clears the output at the end of the
      // chain.
      SFInstance *next = reinterpret_cast<SFInstance *>(1);
      const SFErr err = Api::instGetNext(set, &next);
      EXPECT_TRUE(err == SF_OK || (err == Api::kInstEnd && next == nullptr)) << err;
      set = next;
    }
    return sets;
  }
  // The assertion leaves only this helper when it fails; the calling test goes on.
  void setCurr(SFInstance *set) { ASSERT_EQ(Api::instSetCurr(z_, set), SF_OK); }
  SFZone *z_ = nullptr;
};
TYPED_TEST_SUITE(Instances, Twins, TwinNames);

TYPED_TEST(Instances, NewZoneHasOnlyItsOwnSet) {
  using Api = TypeParam;
  SFInstance *first = nullptr;
  SFInstance *curr = nullptr;
  ASSERT_EQ(Api::instGetFirst(this->z_, &first), SF_OK);
  ASSERT_EQ(Api::instGetCurr(this->z_, &curr), SF_OK);
  EXPECT_EQ(first, &this->z_->ownGens);
  EXPECT_EQ(curr, first);
  SFInstance *next = reinterpret_cast<SFInstance *>(1);
  EXPECT_EQ(Api::instGetNext(first, &next), Api::kInstEnd);
  EXPECT_EQ(next, nullptr);
}

TYPED_TEST(Instances, NewSetsGoRightAfterTheOwnSetAndStayAside) {
  SFInstance *s1 = this->newSet();
  SFInstance *s2 = this->newSet();
  // Each new set is linked directly behind the own set, so the later s2 stands before s1.
  EXPECT_EQ(this->chain(), (std::vector<SFInstance *>{&this->z_->ownGens, s2, s1}));
  EXPECT_EQ(this->z_->currGens, &this->z_->ownGens);
  EXPECT_EQ(s1->gens, nullptr);
}

TYPED_TEST(Instances, SwitchingChangesWhatEditingAndTheWalkSee) {
  using Api = TypeParam;
  SFInstance *variant = this->newSet();
  this->setCurr(variant);
  SFGenRec rec{};
  // The new set is empty, so a walk over it finds nothing although the own set holds two
  // generators.
  EXPECT_FALSE(walkFirst(this->z_, &rec));
  this->setGens(this->z_, {gen(17, 5)});
  const std::uint16_t eight = 8;
  EXPECT_EQ(Api::delGen(this->z_, &eight), SF_ERR_GEN_NOT_FOUND);  // 8 is in the own set only
  EXPECT_EQ(gensOf(variant), (GenList{{17, 5}}));
  EXPECT_EQ(gensOf(&this->z_->ownGens), (GenList{{8, 1}, {9, 2}}));
  this->setCurr(&this->z_->ownGens);
  // Switching sets rewinds the cursor to the first generator of the new current set. walkNext
  // reads the generator under the cursor and therefore returns 8, not 9.
  EXPECT_EQ(this->z_->genCursor, this->z_->ownGens.gens);
  ASSERT_TRUE(walkNext(this->z_, &rec));
  EXPECT_EQ(rec.oper, 8);
}

TYPED_TEST(Instances, SetCurrOfTheCurrentSetLeavesTheCursor) {
  SFGenRec rec{};
  ASSERT_TRUE(walkFirst(this->z_, &rec));
  // After walkFirst has read 8, the cursor stands on 9. Selecting the set that is already current
  // must not rewind it to 8.
  const SFGen *cursor = this->z_->genCursor;
  this->setCurr(&this->z_->ownGens);
  EXPECT_EQ(this->z_->genCursor, cursor);
}

TYPED_TEST(Instances, ForeignSetsAreRefused) {
  using Api = TypeParam;
  SFZone *other = this->newZone(this->b_, this->y_);
  SFInstance *foreign = nullptr;
  ASSERT_EQ(Api::instNew(other, &foreign), SF_OK);
  // Gives z_ a chained set of its own, so the search for the foreign set has more than the own set
  // to pass over.
  this->newSet();
  const std::string before = this->dump();
  EXPECT_EQ(Api::instSetCurr(this->z_, foreign), Api::kInstNotFound);
  EXPECT_EQ(Api::instSetCurr(this->z_, &other->ownGens), Api::kInstNotFound);
  EXPECT_EQ(Api::instDel(this->z_, foreign), Api::kInstNotFound);
  EXPECT_EQ(Api::instDel(this->z_, &other->ownGens), Api::kInstNotFound);
  EXPECT_EQ(this->dump(), before);
}

TYPED_TEST(Instances, CopyOfAnySetKeepsItsOrder) {
  using Api = TypeParam;
  SFZone *other = this->newZone(this->b_, this->y_);
  this->setGens(other, {gen(30, 3), gen(31, 4)});
  SFInstance *copy = nullptr;
  ASSERT_EQ(Api::instCopy(&other->ownGens, this->z_, &copy), SF_OK);
  // Generators added one by one land in reverse, so a copy that simply repeated the insertions
  // would give 30, 31 here.
  EXPECT_EQ(gensOf(copy), (GenList{{31, 4}, {30, 3}}));
  SFInstance *own = nullptr;
  ASSERT_EQ(Api::instCopy(&this->z_->ownGens, this->z_, &own), SF_OK);
  EXPECT_EQ(this->chain(), (std::vector<SFInstance *>{&this->z_->ownGens, own, copy}));
  EXPECT_EQ(gensOf(own), (GenList{{8, 1}, {9, 2}}));
  // The copy has generator nodes of its own; editing or deleting one set cannot touch the other.
  EXPECT_NE(own->gens, this->z_->ownGens.gens);
  EXPECT_EQ(this->z_->currGens, &this->z_->ownGens);
}

TYPED_TEST(Instances, CurrentSetCannotBeDeleted) {
  using Api = TypeParam;
  SFInstance *variant = this->newSet();
  std::string before = this->dump();
  EXPECT_EQ(Api::instDel(this->z_, &this->z_->ownGens), Api::kInstCurr);
  EXPECT_EQ(this->dump(), before);
  this->setCurr(variant);
  before = this->dump();
  EXPECT_EQ(Api::instDel(this->z_, variant), Api::kInstCurr);
  EXPECT_EQ(this->dump(), before);
}

TYPED_TEST(Instances, DeletingAChainedSetFreesIt) {
  using Api = TypeParam;
  SFInstance *s1 = this->newSet();
  this->newSet();
  SFInstance *s2 = nullptr;
  this->setGens(this->z_, {gen(1, 1)});                                // into the own set
  ASSERT_EQ(Api::instCopy(&this->z_->ownGens, this->z_, &s2), SF_OK);  // three generators
  const std::size_t blocks = liveBlocks();
  EXPECT_EQ(Api::instDel(this->z_, s2), SF_OK);
  // Four blocks go: the set's node and its copies of generators 1, 8 and 9.
  EXPECT_EQ(liveBlocks(), blocks - 4);
  EXPECT_EQ(Api::instDel(this->z_, s1), SF_OK);
  EXPECT_EQ(this->chain().size(), 2u);
}

TYPED_TEST(Instances, DeletingTheOwnSetTakesOverTheFirstChainedSet) {
  using Api = TypeParam;
  SFInstance *s1 = this->newSet();
  SFInstance *s2 = nullptr;
  ASSERT_EQ(Api::instCopy(&this->z_->ownGens, this->z_, &s2), SF_OK);
  this->setCurr(s2);
  // s2 starts as a copy of 8, 9 and gets 17 in front. This makes it differ from the own set, so
  // the check below can tell whose generators survived.
  this->setGens(this->z_, {gen(17, 9)});
  this->setCurr(s1);  // chain: own, s2, s1; s1 current
  this->setGens(this->z_, {gen(5, 5)});
  // The own set is part of the zone and cannot be unlinked, so it takes over the contents of s2,
  // and s2's node leaves the chain. The pointer s2 must not be used after this call.
  EXPECT_EQ(Api::instDel(this->z_, &this->z_->ownGens), SF_OK);
  // The own set now holds what s2 held; s1 stays current.
  EXPECT_EQ(gensOf(&this->z_->ownGens), (GenList{{17, 9}, {8, 1}, {9, 2}}));
  EXPECT_EQ(this->chain(), (std::vector<SFInstance *>{&this->z_->ownGens, s1}));
  EXPECT_EQ(this->z_->currGens, s1);
  EXPECT_EQ(currentGens(this->z_), (GenList{{5, 5}}));
}

// Deleting the own set while the first chained set is current: that set's generators move into
// the own set and its node is freed, so the own set, which now holds exactly the current
// generators (the same nodes), becomes current. The cursor of a walk in progress stays valid.
TYPED_TEST(Instances, DeletingTheOwnSetWhileTheFirstChainedSetIsCurrent) {
  using Api = TypeParam;
  SFInstance *s1 = this->newSet();
  SFInstance *s2 = this->newSet();  // chain: own, s2, s1
  this->setCurr(s2);
  this->setGens(this->z_, {gen(17, 5), gen(21, 6)});
  SFGenRec rec{};
  ASSERT_TRUE(walkFirst(this->z_, &rec));
  // walkFirst has read 21, so the cursor points at the node of 17, which has to survive the
  // deletion.
  const SFGen *cursor = this->z_->genCursor;
  const std::size_t blocks = liveBlocks();
  EXPECT_EQ(Api::instDel(this->z_, &this->z_->ownGens), SF_OK);
  EXPECT_EQ(liveBlocks(), blocks - 3);  // the own set's two generators and s2's node
  SFInstance *curr = nullptr;
  ASSERT_EQ(Api::instGetCurr(this->z_, &curr), SF_OK);
  EXPECT_EQ(curr, &this->z_->ownGens);
  EXPECT_EQ(currentGens(this->z_), (GenList{{21, 6}, {17, 5}}));
  EXPECT_EQ(this->chain(), (std::vector<SFInstance *>{&this->z_->ownGens, s1}));
  EXPECT_EQ(this->z_->genCursor, cursor);
  ASSERT_TRUE(walkNext(this->z_, &rec));
  EXPECT_EQ(rec.oper, 17);
  // The remaining set can be deleted now that the own set is current.
  EXPECT_EQ(Api::instDel(this->z_, s1), SF_OK);
  EXPECT_EQ(this->chain().size(), 1u);
}

TYPED_TEST(Instances, KeepCurrMakesTheVariantTheOnlySet) {
  using Api = TypeParam;
  this->newSet();
  SFInstance *variant = this->newSet();
  this->setCurr(variant);
  this->setGens(this->z_, {gen(17, 5)});
  const std::size_t blocks = liveBlocks();
  EXPECT_EQ(Api::instKeepCurr(this->z_), SF_OK);
  // Generator 17 is not among the freed blocks: its node moves into the own set instead of being
  // copied.
  EXPECT_EQ(liveBlocks(), blocks - 4);  // two set nodes and the own set's two generators
  EXPECT_EQ(this->z_->ownGens.next, nullptr);
  EXPECT_EQ(this->z_->currGens, &this->z_->ownGens);
  EXPECT_EQ(currentGens(this->z_), (GenList{{17, 5}}));
  EXPECT_EQ(this->z_->genCursor, this->z_->ownGens.gens);
}

TYPED_TEST(Instances, KeepCurrOfTheOwnSetDropsTheRest) {
  using Api = TypeParam;
  SFInstance *variant = this->newSet();
  this->setCurr(variant);
  this->setGens(this->z_, {gen(17, 5)});
  // Back on the own set, the variant with 17 becomes one of the sets to drop.
  this->setCurr(&this->z_->ownGens);
  EXPECT_EQ(Api::instKeepCurr(this->z_), SF_OK);
  EXPECT_EQ(this->chain().size(), 1u);
  EXPECT_EQ(currentGens(this->z_), (GenList{{8, 1}, {9, 2}}));
}

TYPED_TEST(Instances, ZoneCopyTakesTheCurrentSetOnly) {
  using Api = TypeParam;
  this->newSet();
  SFInstance *variant = this->newSet();
  this->setCurr(variant);
  this->setGens(this->z_, {gen(17, 5)});
  const std::uint32_t uses = Api::useCount(this->x_);
  SFZone *copy = nullptr;
  ASSERT_EQ(Api::copy(this->z_, this->b_, &copy), SF_OK);
  EXPECT_EQ(copy->ownGens.next, nullptr);
  EXPECT_EQ(currentGens(copy), (GenList{{17, 5}}));
  // The use count rises by one for the new zone, however many sets the source zone has.
  EXPECT_EQ(Api::useCount(this->x_), uses + 1);
}

}  // namespace
