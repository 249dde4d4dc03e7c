// The queries over a bank read from a SoundFont 2 file made by the test builder.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model_fixture.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

using namespace tarvo;
using tarvo::test::nameText;
using tarvo::test::Sf2Builder;

namespace {

// Opens and loads a built file; the bank is released on scope exit.
class LoadedBank {
 public:
  // The checks are EXPECT because a fatal ASSERT cannot return from a constructor. A test must
  // therefore check get() for null before it uses the bank.
  explicit LoadedBank(Sf2Builder &b) {
    const std::string path = dir_.file("bank.sf2");
    b.write(path);
    EXPECT_EQ(sfOpen(path.c_str(), &bank_), SF_OK);
    if (bank_ != nullptr) {
      EXPECT_EQ(sfLoadFile(bank_), SF_OK);
    }
  }
  // This body runs before the members are destroyed, so the bank is released while dir_ still
  // exists.
  ~LoadedBank() {
    if (bank_ != nullptr) sfRelease(bank_);
  }
  SFBankHandle get() const { return bank_; }

 private:
  test::TempDir dir_;
  SFBankHandle bank_ = nullptr;
};

// Collects operator and amount pairs in walk order, with amounts read as signed values. Any error
// ends the loop, so a failed walk looks like a shorter list and is caught only by comparing the
// contents.
std::vector<std::pair<int, int>> splitGens(SFSplitHandle split) {
  std::vector<std::pair<int, int>> gens;
  SFGenRec rec{};
  for (SFErr err = sfSplitGetFirstGen(split, &rec); err == SF_OK;
       err = sfSplitGetNextGen(split, &rec)) {
    gens.emplace_back(rec.oper, rec.amount.shAmount);
  }
  return gens;
}

TEST(LoadedBankQueries, RangesTargetsAndGeneratorsOfLoadedZones) {
  Sf2Builder b;
  const int a = b.sample("A", std::vector<std::int16_t>(64, 100));
  const int c = b.sample("C", std::vector<std::int16_t>(64, -100));
  // X has a global zone and two sample zones. The first sets both ranges and the second sets none,
  // which lets the test check stored and default ranges.
  const int x = b.instrument("X")
                    .globalZone()
                    .gen(34, -1000)
                    .zone()
                    .keyRange(36, 60)
                    .velRange(1, 100)
                    .gen(8, 5000)
                    .gen(9, -120)
                    .gen(17, 0)
                    .sampleId(a)
                    .zone()
                    .gen(51, 7)
                    .sampleId(c);
  // Both layers point at X, so a walk that did not drop repeats would meet its samples twice.
  b.preset("P", 0, 5).zone().keyRange(48, 72).instrumentId(x).zone().instrumentId(x);
  LoadedBank bank(b);
  ASSERT_NE(bank.get(), nullptr);

  SFPresetHandle p = nullptr;
  ASSERT_EQ(sfPresetGet(bank.get(), 0, 5, &p), SF_OK);
  SFLayerHandle layer = nullptr;
  ASSERT_EQ(sfLayerGetFirst(p, &layer), SF_OK);
  SFGenRec range{};
  // The range comes back as a whole generator record: operator 43 marks a key range and 44,
  // further down, a velocity range.
  ASSERT_EQ(sfLayerGetKeyRange(layer, &range), SF_OK);
  EXPECT_EQ(range.oper, 43);
  EXPECT_EQ(range.amount.range.lo, 48);
  EXPECT_EQ(range.amount.range.hi, 72);
  // The instrument generator is the layer's target, never a generator of the walk.
  SFGenRec gen{};
  // This layer holds just a key range and an instrument, and the walk leaves out both, so it ends
  // at once.
  EXPECT_EQ(sfLayerGetFirstGen(layer, &gen), SF_ERR_GEN_NOT_FOUND);
  SFInstrHandle instr = nullptr;
  ASSERT_EQ(sfLayerGetInstrument(layer, &instr), SF_OK);
  char name[20];
  ASSERT_EQ(sfInstrGetName(instr, name), SF_OK);
  EXPECT_EQ(nameText(name), "X");

  SFSplitHandle global = nullptr;
  ASSERT_EQ(sfSplitGetGlobal(instr, &global), SF_OK);
  EXPECT_EQ(splitGens(global), (std::vector<std::pair<int, int>>{{34, -1000}}));
  SFSplitHandle split = nullptr;
  // The global zone comes first in the split order, so the split after it is the first sample
  // zone.
  ASSERT_EQ(sfSplitGetNext(global, &split), SF_OK);
  ASSERT_EQ(sfSplitGetKeyRange(split, &range), SF_OK);
  EXPECT_EQ(range.oper, 43);
  EXPECT_EQ(range.amount.range.lo, 36);
  EXPECT_EQ(range.amount.range.hi, 60);
  ASSERT_EQ(sfSplitGetVelRange(split, &range), SF_OK);
  EXPECT_EQ(range.oper, 44);
  EXPECT_EQ(range.amount.range.lo, 1);
  EXPECT_EQ(range.amount.range.hi, 100);
  // File order, without the range and sampleID generators.
  EXPECT_EQ(splitGens(split), (std::vector<std::pair<int, int>>{{8, 5000}, {9, -120}, {17, 0}}));
  // The same variable is input and output: the call steps from the first sample zone to the
  // second. That zone has no key range, so the query answers with the full 0 to 127.
  ASSERT_EQ(sfSplitGetNext(split, &split), SF_OK);
  ASSERT_EQ(sfSplitGetKeyRange(split, &range), SF_OK);
  EXPECT_EQ(range.amount.range.lo, 0);
  EXPECT_EQ(range.amount.range.hi, 127);

  // Both layers play X: the preset's sample walk gives each sample once.
  std::string samples;
  SFSmplHandle s = nullptr;
  // s carries the position from call to call, so the loop must not change it. The names join to
  // "AC" rather than "ACAC", and the final code tells a finished walk from a failed one.
  SFErr err = sfPresetGetSmplFirst(bank.get(), p, &s);
  for (; err == SF_OK; err = sfPresetGetSmplNext(bank.get(), p, &s))
    samples += nameText(s->shdr.name);
  EXPECT_EQ(samples, "AC");
  EXPECT_EQ(err, SF_ERR_LAYER_END);
}

TEST(LoadedBankQueries, SampleFromA24BitBank) {
  Sf2Builder b;
  // The SoundFont format added 24-bit sample data in version 2.04, so the file has to declare it.
  b.version(2, 4);
  b.sample24("Deep", std::vector<std::int32_t>(64, 0x123456));
  LoadedBank bank(b);
  ASSERT_NE(bank.get(), nullptr);
  SFSmplHandle s = nullptr;
  // The temporary from nameField lives until the end of this full expression, so its data pointer
  // stays valid during the call.
  ASSERT_EQ(sfSmplGet(bank.get(), test::nameField("Deep").data(), &s), SF_OK);
  std::uint32_t value = 0;
  EXPECT_EQ(sfIsSmpl24Bit(s, &value), SF_OK);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(sfGetSmplBitSize(s, &value), SF_OK);
  EXPECT_EQ(value, 24u);
  // The sample was built without a link, so the lookup must fail rather than return the sample
  // itself.
  EXPECT_EQ(sfSmplGetLinkedSmpl(s, &s), SF_ERR_SMPL_NOT_FOUND);
}

}  // namespace
