// Every editing call that allocates, run once with each of its allocations failing: it must
// return 11, change nothing in the bank and leak nothing.
#include <functional>

#include "edit_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A bank with something to copy in every record: an instrument with a global split and a split
// holding generators, modulators and a second generator set; a preset with a global layer and
// two layers likewise.
class FaultFixture : public EditTest {
 public:
  // The accessors are public because the table's lambdas are not members and could not reach the
  // protected fields.
  SFBank *bank() const { return bank_; }
  SFSmpl *sample() const { return sample_; }
  SFInstr *instr() const { return instr_; }
  SFPreset *preset() const { return preset_; }
  SFLayer *globalLayer() const { return globalLayer_; }
  // The first preset and instrument in list order: the empty destinations the test makes.
  SFPreset *emptyPreset() const { return bank_->presets; }
  // Both functions hold only once the test has added its "Empty" records and while nothing newer
  // heads the lists; before that they would return the filled preset and instrument.
  SFInstr *emptyInstr() const { return bank_->instrs; }

 protected:
  void SetUp() override {
    EditTest::SetUp();
    sample_ = addSample("Saw");
    instr_ = addInstr("Lead", sample_);
    SFSplit *global = nullptr;
    ASSERT_EQ(sfSplitNewGlobal(instr_, &global), SF_OK);
    fill(global);
    // The global split went to the head of the list, so next is the split that addInstr made for
    // the sample.
    fill(instr_->splits->next);
    preset_ = addPreset("Piano", 0, 0, instr_);
    SFLayer *layer = nullptr;
    ASSERT_EQ(sfLayerNew(preset_, instr_, &layer), SF_OK);
    fill(layer);
    // Afterwards the preset's layers are, in order, the filled global one, the bare one from
    // addPreset and the filled second one. The next->next in the LayerCopy row rests on this
    // order.
    ASSERT_EQ(sfLayerNewGlobal(preset_, &globalLayer_), SF_OK);
    fill(globalLayer_);
  }

  // Splits go through the layer functions here too, since both kinds are SFZone. Operators 8, 9
  // and 17 get the amounts 80, 90 and 170.
  static void fill(SFZone *zone) {
    for (std::uint16_t oper : {8, 9, 17}) {
      const SFGenRec g = gen(oper, static_cast<std::int16_t>(oper * 10));
      ASSERT_EQ(sfLayerSetGen(zone, &g), SF_OK);
    }
    SFInstance *variant = nullptr;
    // Copying the set after the loop gives the variant the same three generators. The zone-copy
    // rows expect 1 + 3 + 2 blocks per filled zone, which leaves no room for this second set.
    ASSERT_EQ(sfLayerInstanceCopy(zone->currGens, zone, &variant), SF_OK);
    for (std::uint16_t dest : {48, 8}) {
      SFMod *mod = newRecord<SFMod>();
      ASSERT_NE(mod, nullptr);
      mod->rec = SFModRec{2, dest, 100, 0, 0};
      mod->next = zone->ownMods.mods;
      zone->ownMods.mods = mod;
    }
  }

  SFSmpl *sample_ = nullptr;
  SFInstr *instr_ = nullptr;
  SFPreset *preset_ = nullptr;
  SFLayer *globalLayer_ = nullptr;
};

struct FaultCase {
  const char *name;
  // The rows are built before a fixture exists, so each operation receives the fixture when it
  // runs instead of holding handles.
  std::function<SFErr(FaultFixture &)> op;
  int allocations;  // what the call makes when nothing fails  // Test names show the row's name
                    // rather than its bytes.
  friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

class EditFaults : public FaultFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EditFaults, EachFailedAllocationLeavesTheBankAsItWas) {
  const FaultCase &c = GetParam();
  // An empty preset and instrument as destinations for the zone copies.
  addPreset("Empty", 1, 1);
  addInstr("Empty");
  // Both snapshots are taken after the empty records are added, which would otherwise count as
  // changes made by the call.
  const std::string before = dump();
  const std::size_t blocks = liveBlocks();
  int failures = 0;
  // The call is repeated with one allocation failing at a time until a run goes through. A row
  // with 2 allocations means two failed runs and one success.
  const int made = heapFaultLoop([&] { return c.op(*this); },
                                 [&](bool failed, SFErr result) {
                                   if (!failed) {
                                     EXPECT_EQ(result, SF_OK);
                                     return;
                                   }
                                   ++failures;
                                   EXPECT_EQ(result, SF_ERR_NOMEM);
                                   EXPECT_EQ(dump(), before);
                                   // A leaked block is not reachable from the bank, so the dump
                                   // cannot show it; the block count can.
                                   EXPECT_EQ(liveBlocks(), blocks);
                                 });
  EXPECT_EQ(made, c.allocations);
  EXPECT_EQ(failures, c.allocations);
  // Only the successful run may leave blocks behind, exactly as many as it allocated. A temporary
  // block freed along the way would break this equality.
  EXPECT_EQ(liveBlocks(), blocks + static_cast<std::size_t>(c.allocations));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditFaults,
    ::testing::Values(FaultCase{"PresetNewWithInstrument",
                                [](FaultFixture &f) {
                                  SFPreset *p = nullptr;
                                  // One block is for the preset, the other for the layer that
                                  // refers to the instrument.
                                  return sfPresetNew(f.bank(), nm("New").data(), 2, 2, f.instr(),
                                                     &p);
                                },
                                2},
                      // Three layers, each one zone with three generators and two modulators.
                      FaultCase{"PresetCopy",
                                [](FaultFixture &f) {
                                  SFPreset *p = nullptr;
                                  // The 14 blocks are the preset record, 6 for each filled layer
                                  // (zone, three generators, two modulators) and 1 for the bare
                                  // layer. The sfBankCopy row reaches the same 14, as Piano is the
                                  // only preset in bank 0.
                                  return sfPresetCopy(f.bank(), f.preset(), 2, 2, nm("New").data(),
                                                      &p);
                                },
                                1 + 6 + 6 + 1},
                      FaultCase{"InstrNewWithSample",
                                [](FaultFixture &f) {
                                  SFInstr *i = nullptr;
                                  return sfInstrNew(f.bank(), nm("New").data(), f.sample(), &i);
                                },
                                2},
                      FaultCase{"InstrCopy",
                                [](FaultFixture &f) {
                                  SFInstr *i = nullptr;
                                  return sfInstrCopy(f.bank(), f.instr(), nm("New").data(), &i);
                                },
                                1 + 6 + 6},
                      FaultCase{"LayerNew",
                                [](FaultFixture &f) {
                                  SFLayer *l = nullptr;
                                  return sfLayerNew(f.emptyPreset(), f.instr(), &l);
                                },
                                1},
                      FaultCase{"SplitNewGlobal",
                                [](FaultFixture &f) {
                                  SFSplit *s = nullptr;
                                  return sfSplitNewGlobal(f.emptyInstr(), &s);
                                },
                                1},
                      FaultCase{"LayerCopy",
                                [](FaultFixture &f) {
                                  SFLayer *l = nullptr;
                                  return sfLayerCopy(f.preset()->layers->next->next,
                                                     f.emptyPreset(), &l);
                                },
                                6},
                      FaultCase{"SplitCopyGlobal",
                                [](FaultFixture &f) {
                                  SFSplit *s = nullptr;
                                  return sfSplitCopyGlobal(f.instr()->splits, f.emptyInstr(), &s);
                                },
                                6},
                      FaultCase{"LayerSetGenNew",
                                [](FaultFixture &f) {
                                  // Operator 51 is not among the three that fill sets, so a node
                                  // has to be allocated; with operator 8 the count would be 0.
                                  const SFGenRec g = gen(51, 3);
                                  return sfLayerSetGen(f.globalLayer(), &g);
                                },
                                1},
                      FaultCase{"SplitSetGenNew",
                                [](FaultFixture &f) {
                                  const SFGenRec g = gen(51, 3);
                                  return sfSplitSetGen(f.instr()->splits, &g);
                                },
                                1},
                      FaultCase{"LayerInstanceNew",
                                [](FaultFixture &f) {
                                  SFInstance *i = nullptr;
                                  return sfLayerInstanceNew(f.globalLayer(), &i);
                                },
                                1},
                      FaultCase{"SplitInstanceCopy",
                                [](FaultFixture &f) {
                                  SFInstance *i = nullptr;
                                  // The split after the global one has three generators in its
                                  // current set, so the copy needs one block for the set and three
                                  // for the nodes.
                                  SFSplit *split = f.instr()->splits->next;
                                  return sfSplitInstanceCopy(split->currGens, split, &i);
                                },
                                4},
                      FaultCase{"BankCopyOnePreset",
                                [](FaultFixture &f) { return sfBankCopy(f.bank(), 0, 3); }, 14}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FaultFixture, ReplacingAGeneratorAllocatesNothing) {
  const std::size_t blocks = liveBlocks();
  platform::heapFailAt(1);
  const SFGenRec g = gen(8, -5);
  // EXPECT instead of ASSERT lets a failure still reach the reset below. Operator 8 is in the set
  // from fill, so success while the first allocation is set to fail shows that the amount was
  // overwritten without asking for memory.
  EXPECT_EQ(sfLayerSetGen(globalLayer_, &g), SF_OK);
  platform::heapFailAt(0);
  EXPECT_EQ(liveBlocks(), blocks);
}

}  // namespace
