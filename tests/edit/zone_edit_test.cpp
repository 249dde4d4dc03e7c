// Making, deleting, retargeting and copying layers and splits, run over both twins.
#include "zone_twins.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The bodies are typed over Api, so one test text runs against each entry of Twins. Members
// inherited from ZoneTest<Api> need "this->", because the base class depends on the template
// parameter and a bare name would not be looked up there.
template <class Api>
class ZoneEdit : public ZoneTest<Api> {};
TYPED_TEST_SUITE(ZoneEdit, Twins, TwinNames);

// Both zones get the same target, so the second creation shows two rules at once: the zone is
// appended behind the first, and the target's use count rises by one per zone, here to 2. The
// defaults are the full key and velocity ranges, 0 to 127.
TYPED_TEST(ZoneEdit, NewZoneIsEmptyCountedAndAppended) {
  using Api = TypeParam;
  SFZone *first = this->newZone(this->a_, this->x_);
  SFZone *second = this->newZone(this->a_, this->x_);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Api::zones(this->a_), first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(Api::useCount(this->x_), 2u);
  EXPECT_EQ(second->target, this->x_);
  EXPECT_EQ(second->keyLo, 0);
  EXPECT_EQ(second->keyHi, 127);
  EXPECT_EQ(second->velLo, 0);
  EXPECT_EQ(second->velHi, 127);
  // The current set of a new zone is the one embedded in the zone itself. These pointers lead back
  // into the same record, so a bytewise copy of a zone would still point at the sets of its
  // source.
  EXPECT_EQ(second->currGens, &second->ownGens);
  EXPECT_EQ(second->ownGens.gens, nullptr);
  EXPECT_EQ(second->ownGens.next, nullptr);
  EXPECT_EQ(second->currMods, &second->ownMods);
  EXPECT_EQ(second->ownMods.mods, nullptr);
  // With both lists empty there is no record for the cursors to stand on. A copied zone with
  // records has them at the list heads instead.
  EXPECT_EQ(second->genCursor, nullptr);
  EXPECT_EQ(second->modCursor, nullptr);
}

TYPED_TEST(ZoneEdit, NewZoneWithoutTargetIsRefused) {
  using Api = TypeParam;
  const std::string before = this->dump();
  // A non-null start value shows that the refused call itself writes null to the result. Starting
  // from null, a call that left the argument alone would pass too. The address 1 is only compared,
  // never followed.
  SFZone *z = reinterpret_cast<SFZone *>(1);
  EXPECT_EQ(Api::newZone(this->a_, nullptr, &z), Api::kTargetNotFound);
  EXPECT_EQ(z, nullptr);
  EXPECT_EQ(this->dump(), before);
}

TYPED_TEST(ZoneEdit, GlobalZoneGoesFirstAndOnlyOnce) {
  using Api = TypeParam;
  SFZone *z1 = this->newZone(this->a_, this->x_);
  // The global zone is made after z1 and still has to come out in front of it, so its place
  // depends on its kind and not on the order of creation.
  SFZone *global = this->newGlobal(this->a_);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(Api::zones(this->a_), global);
  EXPECT_EQ(global->next, z1);
  EXPECT_EQ(global->target, nullptr);
  // Zones with a target still go to the tail, after the global zone.
  SFZone *z2 = this->newZone(this->a_, this->y_);
  EXPECT_EQ(z1->next, z2);

  // The dump is taken with all three zones in place, so the comparison at the end covers their
  // order as well as their number.
  const std::string before = this->dump();
  SFZone *again = reinterpret_cast<SFZone *>(1);
  EXPECT_EQ(Api::newGlobal(this->a_, &again), Api::kGlobalExists);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(this->dump(), before);
}

TYPED_TEST(ZoneEdit, GlobalZoneOnEmptyOwner) {
  using Api = TypeParam;
  SFZone *global = this->newGlobal(this->a_);
  EXPECT_EQ(Api::zones(this->a_), global);
  EXPECT_EQ(global->next, nullptr);
}

// The zones are deleted from two places in the list: z2 from the middle, where its neighbour must
// be relinked, then z1 from the head, where the owner's list pointer must move on to z3. The count
// of the shared target goes from 2 to 1 to 0.
TYPED_TEST(ZoneEdit, DeleteUnlinksAndGivesTheUseCountBack) {
  using Api = TypeParam;
  SFZone *z1 = this->newZone(this->a_, this->x_);
  SFZone *z2 = this->newZone(this->a_, this->x_);
  SFZone *z3 = this->newZone(this->a_, this->y_);
  this->setGens(z2, {gen(8, 100), gen(9, 3)});
  SFInstance *extra = nullptr;
  ASSERT_EQ(Api::instNew(z2, &extra), SF_OK);
  // The baseline is taken after the generators and the extra set exist, so the difference is just
  // what the deletion frees: 1 + 2 + 1 = 4 blocks.
  const std::size_t blocks = liveBlocks();
  EXPECT_EQ(Api::del(this->a_, z2), SF_OK);
  EXPECT_EQ(liveBlocks(), blocks - 4);  // the zone, its two generators, its extra set
  EXPECT_EQ(z1->next, z3);
  EXPECT_EQ(Api::useCount(this->x_), 1u);
  EXPECT_EQ(Api::del(this->a_, z1), SF_OK);
  EXPECT_EQ(Api::zones(this->a_), z3);
  EXPECT_EQ(Api::useCount(this->x_), 0u);
}

// A global zone has a null target, so its deletion has no count to lower. The count of 1 belongs
// to the other zone, which must be the list's head again afterwards.
TYPED_TEST(ZoneEdit, DeleteOfGlobalZoneTouchesNoUseCount) {
  using Api = TypeParam;
  this->newZone(this->a_, this->x_);
  SFZone *global = this->newGlobal(this->a_);
  EXPECT_EQ(Api::del(this->a_, global), SF_OK);
  EXPECT_EQ(Api::useCount(this->x_), 1u);
  EXPECT_NE(Api::zones(this->a_)->target, nullptr);
}

TYPED_TEST(ZoneEdit, DeleteOfZoneOfAnotherOwnerIsRefused) {
  using Api = TypeParam;
  SFZone *inB = this->newZone(this->b_, this->x_);
  std::string before = this->dump();
  EXPECT_EQ(Api::del(this->a_, inB), Api::kNotFound);  // A has no zones at all
  // With one zone in the list the search has a record to look at and pass over before it gives up,
  // while the call before it met an empty list. Both must end in the same refusal.
  this->newZone(this->a_, this->y_);
  before = this->dump();
  EXPECT_EQ(Api::del(this->a_, inB), Api::kNotFound);
  EXPECT_EQ(this->dump(), before);
}

TYPED_TEST(ZoneEdit, ChangeTargetMovesOneCount) {
  using Api = TypeParam;
  SFZone *z = this->newZone(this->a_, this->x_);
  EXPECT_EQ(Api::change(z, this->y_), SF_OK);
  EXPECT_EQ(z->target, this->y_);
  EXPECT_EQ(Api::useCount(this->x_), 0u);
  EXPECT_EQ(Api::useCount(this->y_), 1u);
  // The same target again changes nothing in the counts.
  EXPECT_EQ(Api::change(z, this->y_), SF_OK);
  // One zone plays this target, so the count has to stay 1. Adding for the new target without
  // giving back the old one would make it 2.
  EXPECT_EQ(Api::useCount(this->y_), 1u);
}

// Changing the target cannot turn a zone into the other kind: a global zone may not gain a target,
// and a zone with a target may not lose it to null.
TYPED_TEST(ZoneEdit, ChangeTargetRefusals) {
  using Api = TypeParam;
  SFZone *global = this->newGlobal(this->a_);
  SFZone *z = this->newZone(this->a_, this->x_);
  const std::string before = this->dump();
  EXPECT_EQ(Api::change(global, this->y_), Api::kKind);
  EXPECT_EQ(Api::change(z, nullptr), Api::kTargetNotFound);
  EXPECT_EQ(this->dump(), before);
}

TYPED_TEST(ZoneEdit, CopyTakesOnlyTheCurrentSetAndCounts) {
  using Api = TypeParam;
  SFZone *src = this->newZone(this->a_, this->x_);
  // Both ranges differ from the 0 to 127 of a new zone at either end, so a copy that kept its
  // defaults would be noticed in all four fields.
  const SFGenRec keys = range(36, 60);
  const SFGenRec vels = range(10, 100);
  ASSERT_EQ(Api::setKeyRange(src, &keys), SF_OK);
  ASSERT_EQ(Api::setVelRange(src, &vels), SF_OK);
  this->setGens(src, {gen(8, 1)});
  SFInstance *second = nullptr;
  SFInstance *third = nullptr;
  // The source ends up with three generator sets. The middle one is made current, so there is a
  // set before it and a set after it that the copy has to leave out.
  ASSERT_EQ(Api::instNew(src, &second), SF_OK);
  ASSERT_EQ(Api::instNew(src, &third), SF_OK);
  ASSERT_EQ(Api::instSetCurr(src, second), SF_OK);
  // setGens fills the set that is current at the time of the call. It therefore has to follow
  // instSetCurr, and the earlier call's generator stays in the zone's own set.
  this->setGens(src, {gen(17, 5), gen(9, 2)});
  SFMod *mod = newRecord<SFMod>();
  mod->rec = SFModRec{2, 48, 960, 0, 0};
  src->ownMods.mods = mod;

  SFZone *copy = nullptr;
  ASSERT_EQ(Api::copy(src, this->b_, &copy), SF_OK);
  EXPECT_EQ(Api::zones(this->b_), copy);
  EXPECT_EQ(Api::useCount(this->x_), 2u);
  EXPECT_EQ(copy->target, this->x_);
  EXPECT_EQ(copy->keyLo, 36);
  EXPECT_EQ(copy->keyHi, 60);
  EXPECT_EQ(copy->velLo, 10);
  EXPECT_EQ(copy->velHi, 100);
  // The second set of the source becomes the embedded set of the copy, and neither of the other
  // two is linked behind it.
  EXPECT_EQ(copy->ownGens.next, nullptr);
  EXPECT_EQ(copy->currGens, &copy->ownGens);
  // The generators were given as 17, 9 and are expected as 9, 17: the list reads in the order of
  // the operator numbers, not in the order given.
  EXPECT_EQ(currentGens(copy), (GenList{{9, 2}, {17, 5}}));
  ASSERT_NE(copy->ownMods.mods, nullptr);
  // The modulator must be a record of its own. If both zones shared it, deleting one zone would
  // leave the other with a dangling list.
  EXPECT_NE(copy->ownMods.mods, mod);
  EXPECT_EQ(copy->ownMods.mods->rec.destOper, 48);
  EXPECT_EQ(copy->ownMods.mods->rec.amount, 960);
  EXPECT_EQ(copy->ownMods.mods->next, nullptr);
  EXPECT_EQ(copy->currMods, &copy->ownMods);
  EXPECT_EQ(copy->genCursor, copy->ownGens.gens);
  EXPECT_EQ(copy->modCursor, copy->ownMods.mods);
  // The source is untouched.
  EXPECT_EQ(src->currGens, second);
  EXPECT_EQ(gensOf(&src->ownGens), (GenList{{8, 1}}));
}

TYPED_TEST(ZoneEdit, CopyIntoOwnOwnerAppends) {
  using Api = TypeParam;
  SFZone *global = this->newGlobal(this->a_);
  SFZone *src = this->newZone(this->a_, this->x_);
  SFZone *copy = nullptr;
  ASSERT_EQ(Api::copy(src, this->a_, &copy), SF_OK);
  EXPECT_EQ(Api::zones(this->a_), global);
  EXPECT_EQ(src->next, copy);
  EXPECT_EQ(copy->next, nullptr);
}

TYPED_TEST(ZoneEdit, CopyKindRefusals) {
  using Api = TypeParam;
  SFZone *global = this->newGlobal(this->a_);
  SFZone *z = this->newZone(this->a_, this->x_);
  const std::string before = this->dump();
  SFZone *out = reinterpret_cast<SFZone *>(1);
  EXPECT_EQ(Api::copy(global, this->b_, &out), Api::kKind);
  EXPECT_EQ(out, nullptr);
  // The refusal before this set the pointer to null, so it is made non-null again for the next
  // call to prove that it clears the result too.
  out = reinterpret_cast<SFZone *>(1);
  EXPECT_EQ(Api::copyGlobal(z, this->b_, &out), Api::kKind);
  EXPECT_EQ(out, nullptr);
  // The kind is tested before the destination's global zone.
  EXPECT_EQ(Api::copyGlobal(z, this->a_, &out), Api::kKind);
  // With the right kind the call gets as far as the destination, which here is the owner that
  // already has this global zone.
  EXPECT_EQ(Api::copyGlobal(global, this->a_, &out), Api::kGlobalExists);
  EXPECT_EQ(this->dump(), before);
}

// The destination already holds a zone with a target, so the copy has to go in front of it. Its
// null target means no use count changes, and the one on the zone already there stays 1.
TYPED_TEST(ZoneEdit, CopyGlobalGoesToTheHead) {
  using Api = TypeParam;
  SFZone *global = this->newGlobal(this->a_);
  this->setGens(global, {gen(8, 4)});
  SFZone *inB = this->newZone(this->b_, this->y_);
  SFZone *copy = nullptr;
  ASSERT_EQ(Api::copyGlobal(global, this->b_, &copy), SF_OK);
  EXPECT_EQ(Api::zones(this->b_), copy);
  EXPECT_EQ(copy->next, inB);
  EXPECT_EQ(copy->target, nullptr);
  EXPECT_EQ(currentGens(copy), (GenList{{8, 4}}));
  EXPECT_EQ(Api::useCount(this->y_), 1u);
}

// A record of another open bank as the record a zone plays: refused as not found by every call
// that links a zone to one (new, change, copy), both ways round, and nothing changes in either
// bank. Saving would otherwise write the other bank's list positions.
template <class Api>
class ForeignTarget : public ZoneTest<Api> {
 protected:
  // The second bank is built from the bottom up: the sample first, then the target made from it,
  // then a zone that plays the target. That zone gives foreignTarget_ the use count of 1 that the
  // test expects to find unchanged.
  void SetUp() override {
    ZoneTest<Api>::SetUp();
    ASSERT_EQ(sfNew(&other_), SF_OK);
    SFSmpl *sample = nullptr;
    ASSERT_EQ(sfSmplNewROM(other_, nm("F").data(), 5000, 5010, 5090, 5100, &sample), SF_OK);
    foreignOwner_ = Api::makeOwner(other_, "FA", 1);
    foreignTarget_ = Api::makeTarget(other_, "F", sample);
    ASSERT_EQ(Api::newZone(foreignOwner_, foreignTarget_, &foreignZone_), SF_OK);
  }
  void TearDown() override {
    EXPECT_EQ(sfRelease(other_), SF_OK);
    ZoneTest<Api>::TearDown();
  }
  std::string otherDump() const { return dumpBank(other_); }
  // The fixture owns this bank. The three pointers below lead to records inside it and are dead
  // once TearDown has released it.
  SFBank *other_ = nullptr;
  typename Api::Owner *foreignOwner_ = nullptr;
  typename Api::Target *foreignTarget_ = nullptr;
  SFZone *foreignZone_ = nullptr;
};
TYPED_TEST_SUITE(ForeignTarget, Twins, TwinNames);

TYPED_TEST(ForeignTarget, IsRefusedAsNotFoundByNewChangeAndCopy) {
  using Api = TypeParam;
  SFZone *own = this->newZone(this->a_, this->x_);
  const std::string before = this->dump();
  const std::string otherBefore = this->otherDump();
  SFZone *out = reinterpret_cast<SFZone *>(1);
  // The refusals run in both directions: an owner here with the other bank's target, then the
  // other bank's owner with a target from here. A check on one side alone would let one of them
  // through.
  EXPECT_EQ(Api::newZone(this->a_, this->foreignTarget_, &out), Api::kTargetNotFound);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Api::newZone(this->foreignOwner_, this->x_, &out), Api::kTargetNotFound);
  EXPECT_EQ(Api::change(own, this->foreignTarget_), Api::kTargetNotFound);
  EXPECT_EQ(Api::change(this->foreignZone_, this->y_), Api::kTargetNotFound);
  out = reinterpret_cast<SFZone *>(1);
  EXPECT_EQ(Api::copy(this->foreignZone_, this->a_, &out), Api::kTargetNotFound);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Api::copy(own, this->foreignOwner_, &out), Api::kTargetNotFound);
  EXPECT_EQ(this->dump(), before);
  EXPECT_EQ(this->otherDump(), otherBefore);
  // Each count comes from the one zone made before the refusals. A call that raised the count
  // first and refused afterwards would leave 2 here.
  EXPECT_EQ(Api::useCount(this->foreignTarget_), 1u);
  EXPECT_EQ(Api::useCount(this->x_), 1u);
  // Within each bank the same calls go on working.
  EXPECT_EQ(Api::change(own, this->y_), SF_OK);
  EXPECT_EQ(Api::copy(own, this->b_, &out), SF_OK);
}

// The creates and copies of presets and instruments that link the new record's zones.
TEST_F(EditTest, CreatesAndCopiesRefuseRecordsOfAnotherBank) {
  SFBank *other = nullptr;
  ASSERT_EQ(sfNew(&other), SF_OK);
  SFSmpl *foreignSample = nullptr;
  ASSERT_EQ(sfSmplNewROM(other, nm("F").data(), 5000, 5010, 5090, 5100, &foreignSample), SF_OK);
  SFInstr *foreignInstr = nullptr;
  ASSERT_EQ(sfInstrNew(other, nm("FI").data(), foreignSample, &foreignInstr), SF_OK);
  SFPreset *foreignPreset = nullptr;
  ASSERT_EQ(sfPresetNew(other, nm("FP").data(), 0, 0, foreignInstr, &foreignPreset), SF_OK);
  const std::string before = dump();
  const std::string otherBefore = dumpBank(other);
  SFInstr *instr = nullptr;
  EXPECT_EQ(sfInstrNew(bank_, nm("I").data(), foreignSample, &instr), SF_ERR_SMPL_NOT_FOUND);
  // The copies fail on their source, since the instrument or preset to copy is not in the
  // destination bank. The creates fail on the record the new zone would play.
  EXPECT_EQ(sfInstrCopy(bank_, foreignInstr, nm("I").data(), &instr), SF_ERR_INSTR_NOT_FOUND);
  EXPECT_EQ(instr, nullptr);
  SFPreset *preset = nullptr;
  EXPECT_EQ(sfPresetNew(bank_, nm("P").data(), 0, 1, foreignInstr, &preset),
            SF_ERR_INSTR_NOT_FOUND);
  EXPECT_EQ(sfPresetCopy(bank_, foreignPreset, 0, 1, nm("P").data(), &preset),
            SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(preset, nullptr);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(dumpBank(other), otherBefore);
  // These counts come from the other bank's own instrument and preset, each made with one zone.
  EXPECT_EQ(foreignSample->useCount, 1u);
  EXPECT_EQ(foreignInstr->useCount, 1u);
  // Released first, the other bank leaves nothing behind in this one.
  EXPECT_EQ(sfRelease(other), SF_OK);
  EXPECT_EQ(dump(), before);
}

}  // namespace
