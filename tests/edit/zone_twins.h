// The layer and split twins side by side, so one typed test runs over both.
#pragma once

#include "edit_fixture.h"
#include "tarvo/queries.h"

namespace tarvo::test {

// The zone's generator walk (the exported query; layers and splits share it).
inline bool walkFirst(SFZone *zone, SFGenRec *out) {
  // The code is folded to a bool, so the end of a walk and a real error both come back as false. A
  // test that must tell them apart calls Api::firstGen and compares the code itself.
  return sfLayerGetFirstGen(zone, out) == SF_OK;
}
inline bool walkNext(SFZone *zone, SFGenRec *out) { return sfLayerGetNextGen(zone, out) == SF_OK; }

// A traits struct with static members, never instantiated here. ZoneTest and the typed tests reach
// the functions through Api, so a member added or renamed here needs the same name in SplitApi, or
// the tests that use it stop compiling for splits.
struct LayerApi {
  using Owner = SFPreset;
  using Target = SFInstr;
  // EXPECT_EQ rather than ASSERT_EQ, because a fatal gtest assertion needs a function that returns
  // void. After a failure the caller gets whatever p holds, which starts as null.
  static Owner *makeOwner(SFBank *bank, const char *name, std::uint16_t number) {
    SFPreset *p = nullptr;
    EXPECT_EQ(sfPresetNew(bank, nm(name).data(), 0, number, nullptr, &p), SF_OK);
    return p;
  }
  // A layer points at an instrument, so the sample argument goes unnamed and unused; it is there
  // to match SplitApi's signature.
  static Target *makeTarget(SFBank *bank, const char *name, SFSmpl *) {
    SFInstr *i = nullptr;
    EXPECT_EQ(sfInstrNew(bank, nm(name).data(), nullptr, &i), SF_OK);
    return i;
  }
  // Returns the head pointer by reference, so a test sees the list as it is after each edit and
  // could also rewire its start.
  static SFZone *&zones(Owner *o) { return o->layers; }
  static std::uint32_t useCount(const Target *t) { return t->useCount; }
  // auto deduces a function pointer, so the twins' differing parameter types need no spelling out,
  // and Api::newZone(...) reads like a call to a static method.
  static constexpr auto newZone = sfLayerNew;
  static constexpr auto newGlobal = sfLayerNewGlobal;
  static constexpr auto del = sfLayerDelete;
  static constexpr auto change = sfLayerChangeInstrument;
  static constexpr auto copy = sfLayerCopy;
  static constexpr auto copyGlobal = sfLayerCopyGlobal;
  static constexpr auto setKeyRange = sfLayerSetKeyRange;
  static constexpr auto setVelRange = sfLayerSetVelRange;
  static constexpr auto setGen = sfLayerSetGen;
  static constexpr auto delGen = sfLayerDelGen;
  static constexpr auto firstGen = sfLayerGetFirstGen;
  static constexpr auto nextGen = sfLayerGetNextGen;
  static constexpr auto instGetCurr = sfLayerInstanceGetCurr;
  static constexpr auto instGetFirst = sfLayerInstanceGetFirst;
  static constexpr auto instGetNext = sfLayerInstanceGetNext;
  static constexpr auto instNew = sfLayerInstanceNew;
  static constexpr auto instCopy = sfLayerInstanceCopy;
  static constexpr auto instSetCurr = sfLayerInstanceSetCurr;
  static constexpr auto instDel = sfLayerInstanceDel;
  static constexpr auto instKeepCurr = sfLayerInstanceKeepCurr;
  // The twins report the same failure with different codes. Neutral names let one typed test
  // expect, say, Api::kNotFound for both.
  static constexpr SFErr kNotFound = SF_ERR_LAYER_NOT_FOUND;
  static constexpr SFErr kGlobalExists = SF_ERR_LAYER_GLOBAL_EXISTS;
  static constexpr SFErr kKind = SF_ERR_LAYER_KIND;
  static constexpr SFErr kTargetNotFound = SF_ERR_INSTR_NOT_FOUND;
  static constexpr SFErr kInstEnd = SF_ERR_LAYER_INST_END;
  static constexpr SFErr kInstCurr = SF_ERR_LAYER_INST_CURR;
  static constexpr SFErr kInstNotFound = SF_ERR_LAYER_INST_NOT_FOUND;
};

struct SplitApi {
  using Owner = SFInstr;
  using Target = SFSmpl;
  // The number is dropped, as sfInstrNew takes none.
  static Owner *makeOwner(SFBank *bank, const char *name, std::uint16_t) {
    SFInstr *i = nullptr;
    EXPECT_EQ(sfInstrNew(bank, nm(name).data(), nullptr, &i), SF_OK);
    return i;
  }
  // Samples come from the fixture, which knows how to make them.
  static Target *makeTarget(SFBank *, const char *, SFSmpl *sample) { return sample; }
  static SFZone *&zones(Owner *o) { return o->splits; }
  static std::uint32_t useCount(const Target *t) { return t->useCount; }
  static constexpr auto newZone = sfSplitNew;
  static constexpr auto newGlobal = sfSplitNewGlobal;
  static constexpr auto del = sfSplitDelete;
  static constexpr auto change = sfSplitChangeSample;
  static constexpr auto copy = sfSplitCopy;
  static constexpr auto copyGlobal = sfSplitCopyGlobal;
  static constexpr auto setKeyRange = sfSplitSetKeyRange;
  static constexpr auto setVelRange = sfSplitSetVelRange;
  static constexpr auto setGen = sfSplitSetGen;
  static constexpr auto delGen = sfSplitDelGen;
  static constexpr auto firstGen = sfSplitGetFirstGen;
  static constexpr auto nextGen = sfSplitGetNextGen;
  static constexpr auto instGetCurr = sfSplitInstanceGetCurr;
  static constexpr auto instGetFirst = sfSplitInstanceGetFirst;
  static constexpr auto instGetNext = sfSplitInstanceGetNext;
  static constexpr auto instNew = sfSplitInstanceNew;
  static constexpr auto instCopy = sfSplitInstanceCopy;
  static constexpr auto instSetCurr = sfSplitInstanceSetCurr;
  static constexpr auto instDel = sfSplitInstanceDel;
  static constexpr auto instKeepCurr = sfSplitInstanceKeepCurr;
  static constexpr SFErr kNotFound = SF_ERR_SPLIT_NOT_FOUND;
  static constexpr SFErr kGlobalExists = SF_ERR_SPLIT_GLOBAL_EXISTS;
  static constexpr SFErr kKind = SF_ERR_SPLIT_KIND;
  static constexpr SFErr kTargetNotFound = SF_ERR_SMPL_NOT_FOUND;
  static constexpr SFErr kInstEnd = SF_ERR_SPLIT_INST_END;
  static constexpr SFErr kInstCurr = SF_ERR_SPLIT_INST_CURR;
  static constexpr SFErr kInstNotFound = SF_ERR_SPLIT_INST_NOT_FOUND;
};

// A bank with two owners (A, B) and two targets (X, Y) of the twin under test.
template <class Api>
class ZoneTest : public EditTest {
 protected:
  void SetUp() override {
    // The base runs first because the lines below already use bank_ and addSample.
    EditTest::SetUp();
    a_ = Api::makeOwner(bank_, "A", 1);
    b_ = Api::makeOwner(bank_, "B", 2);
    // addSample runs for both twins, so a bank under LayerApi also holds samples X and Y, which
    // its two instruments do not use.
    x_ = Api::makeTarget(bank_, "X", addSample("X"));
    y_ = Api::makeTarget(bank_, "Y", addSample("Y"));
  }
  SFZone *newZone(typename Api::Owner *owner, typename Api::Target *target) {
    SFZone *z = nullptr;
    EXPECT_EQ(Api::newZone(owner, target, &z), SF_OK);
    return z;
  }
  SFZone *newGlobal(typename Api::Owner *owner) {
    SFZone *z = nullptr;
    EXPECT_EQ(Api::newGlobal(owner, &z), SF_OK);
    return z;
  }
  // Applies the generators in list order and stops at the first failure. ASSERT_EQ leaves this
  // helper but not the calling test, which goes on with the generators set so far.
  void setGens(SFZone *zone, std::initializer_list<SFGenRec> gens) {
    for (const SFGenRec &g : gens) ASSERT_EQ(Api::setGen(zone, &g), SF_OK);
  }

  typename Api::Owner *a_ = nullptr;
  typename Api::Owner *b_ = nullptr;
  typename Api::Target *x_ = nullptr;
  typename Api::Target *y_ = nullptr;
};

class TwinNames {
 public:
  // gtest calls this with a type and its index when TwinNames is given as the name generator of a
  // typed suite.
  template <class T>
  static std::string GetName(int) {
    // Whatever is not LayerApi is called Split, so a third type in Twins would need a branch of
    // its own.
    return std::is_same_v<T, LayerApi> ? "Layer" : "Split";
  }
};

using Twins = ::testing::Types<LayerApi, SplitApi>;

}  // namespace tarvo::test
