// Bulk reads: a record's fields with its zones and a zone's ranges, target and generators in one
// call give what the engine's own queries give, in their order; a short buffer gets the first
// items and the full count; null arguments are refused with everything out set to null.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sf2_builder.h"
#include "tarvo.h"
#include "tarvo/kit.h"
#include "test_support.h"

namespace {

using tarvo::test::Sf2Builder;

// A preset with a global layer and two layers, an instrument with a global split and splits of
// 0, 1 and 3 generators, and a preset without layers.
class KitWalkRead : public ::testing::Test {
 protected:
  // The bank goes through a real file: build, write, open, then load, since the handle from sfOpen
  // is what sfLoadFile reads into. Each ASSERT ends the set-up on failure, and the test body is
  // then skipped.
  void SetUp() override {
    Sf2Builder b;
    const int s = b.sample("Tone", std::vector<std::int16_t>(64, 5));
    const int inst = b.instrument("Lead")
                         .globalZone()
                         .gen(34, -1000)
                         .zone()
                         .sampleId(s)
                         .zone()
                         .keyRange(0, 59)
                         .gen(17, 250)
                         .sampleId(s)
                         .zone()
                         .keyRange(60, 127)
                         .velRange(10, 100)
                         .gen(8, 4000)
                         .gen(51, -3)
                         .gen(29, 7)
                         .sampleId(s)
                         .index();
    b.preset("Lead", 1, 10)
        .globalZone()
        .gen(48, 60)
        .zone()
        .instrumentId(inst)
        .zone()
        .keyRange(20, 30)
        .gen(51, 2)
        .instrumentId(inst);
    // No zone is added after this preset, so its zone count must come out as 0.
    b.preset("Empty", 2, 0);
    b.write(dir_.file("walk.sf2"));
    ASSERT_EQ(sfOpen(dir_.file("walk.sf2").c_str(), &bank_), SF_OK);
    ASSERT_EQ(sfLoadFile(bank_), SF_OK);
  }
  void TearDown() override {
    // TearDown runs even when SetUp failed, so bank_ may still be null here. The release comes
    // before dir_ is destroyed, as members outlive TearDown.
    if (bank_ != nullptr) (void)sfRelease(bank_);
  }

  tarvo::test::TempDir dir_;
  SFBankHandle bank_ = nullptr;
};

// Collects a zone's generators with the engine's own first/next pair, for layers and splits alike.
// The next call takes only the zone, so the position is kept outside this function, and first
// starts the walk again. A code other than SF_OK ends the list, so an error looks like a shorter
// list and shows up in the size check of sameGens.
template <class Zone>
std::vector<SFGenRec> gensOf(Zone zone, SFErr (*first)(Zone, SFGenRec *),
                             SFErr (*next)(Zone, SFGenRec *)) {
  std::vector<SFGenRec> out;
  SFGenRec g{};
  for (SFErr e = first(zone, &g); e == SF_OK; e = next(zone, &g)) out.push_back(g);
  return out;
}

// The sizes are compared before b is read, so a count that differs from the walk fails without
// touching b. Order matters: item i must equal item i.
bool sameGens(const std::vector<SFGenRec> &a, const SFGenRec *b, std::size_t n) {
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // The amount is a union; comparing wAmount covers all 16 bits, whether they hold a number or a
    // lo/hi pair.
    if (a[i].oper != b[i].oper || a[i].amount.wAmount != b[i].amount.wAmount) return false;
  }
  return true;
}

TEST_F(KitWalkRead, PresetAndLayersReadAsTheQueriesGiveThem) {
  SFPresetHandle preset = nullptr;
  ASSERT_EQ(sfPresetGet(bank_, 1, 10, &preset), SF_OK);
  TKOwnerRead read{};
  SFLayerHandle zones[8] = {};
  ASSERT_EQ(tkPresetRead(preset, &read, zones, 8), TK_OK);
  EXPECT_STREQ(read.name, "Lead");
  EXPECT_EQ(read.bankNumber, 1);
  EXPECT_EQ(read.presetNumber, 10);
  // Fatal on a mismatch, as the loop below indexes zones by the walk's position.
  ASSERT_EQ(read.zoneCount, 3u);
  SFLayerHandle z = nullptr;
  std::size_t i = 0;
  // The same variable is passed as the current layer and as the out value, so each step replaces
  // z. The counter i moves along with it to pair the walk with the bulk result.
  for (SFErr e = sfLayerGetFirst(preset, &z); e == SF_OK; e = sfLayerGetNext(z, &z), ++i) {
    EXPECT_EQ(zones[i], z) << i;
    TKZoneRead zr{};
    // Left uninitialised on purpose of the comparison: just the first genCount items are looked
    // at.
    SFGenRec gens[64];
    ASSERT_EQ(tkLayerRead(z, &zr, gens, 64), TK_OK);
    SFGenRec key{}, vel{};
    ASSERT_EQ(sfLayerGetKeyRange(z, &key), SF_OK);
    ASSERT_EQ(sfLayerGetVelRange(z, &vel), SF_OK);
    EXPECT_EQ(zr.keyRange.amount.wAmount, key.amount.wAmount);
    EXPECT_EQ(zr.velRange.amount.wAmount, vel.amount.wAmount);
    SFInstrHandle target = nullptr;
    // The global layer has no instrument, so this query may fail without failing the test; the
    // bulk read must then report a null target.
    const SFErr t = sfLayerGetInstrument(z, &target);
    EXPECT_EQ(zr.target, t == SF_OK ? static_cast<void *>(target) : nullptr);
    EXPECT_TRUE(sameGens(gensOf(z, sfLayerGetFirstGen, sfLayerGetNextGen), gens, zr.genCount));
  }
  // Catches a walk that ends early, which would leave some of the three zones uncompared.
  EXPECT_EQ(i, 3u);
}

TEST_F(KitWalkRead, EverySplitReadsAsTheQueriesGiveIt) {
  SFInstrHandle instr = nullptr;
  ASSERT_EQ(sfInstrGetFirst(bank_, &instr), SF_OK);
  TKOwnerRead read{};
  SFSplitHandle zones[8] = {};
  ASSERT_EQ(tkInstrRead(instr, &read, zones, 8), TK_OK);
  EXPECT_STREQ(read.name, "Lead");
  // An instrument has no bank number of its own, and the read reports 0 in that field.
  EXPECT_EQ(read.bankNumber, 0);
  ASSERT_EQ(read.zoneCount, 4u);
  std::vector<std::uint32_t> counts;
  // The splits are taken from the bulk result itself rather than from a walk, so each handle is
  // also shown to work in the single queries.
  for (std::uint32_t i = 0; i < read.zoneCount; ++i) {
    TKZoneRead zr{};
    SFGenRec gens[64];
    ASSERT_EQ(tkSplitRead(zones[i], &zr, gens, 64), TK_OK);
    EXPECT_TRUE(
        sameGens(gensOf(zones[i], sfSplitGetFirstGen, sfSplitGetNextGen), gens, zr.genCount))
        << i;
    SFSmplHandle sample = nullptr;
    const SFErr t = sfSplitGetSample(zones[i], &sample);
    EXPECT_EQ(zr.target, t == SF_OK ? static_cast<void *>(sample) : nullptr) << i;
    counts.push_back(zr.genCount);
  }
  // Key range, velocity range and sample are reported in their own fields and do not count as
  // generators. The last split was built with six items, but only 8, 51 and 29 count, which gives
  // 3; the global split comes first with its one.
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 0, 1, 3}));
  TKZoneRead last{};
  SFGenRec gens[64];
  ASSERT_EQ(tkSplitRead(zones[3], &last, gens, 64), TK_OK);
  EXPECT_EQ(last.keyRange.amount.range.lo, 60);
  EXPECT_EQ(last.velRange.amount.range.hi, 100);
}

// Capacity limits what is written and never what is counted: 2 places for 4 splits still give
// zoneCount 4, so a caller can size its buffer from a first call.
TEST_F(KitWalkRead, ShortBuffersGetTheFirstItemsAndTheWholeCount) {
  SFInstrHandle instr = nullptr;
  ASSERT_EQ(sfInstrGetFirst(bank_, &instr), SF_OK);
  TKOwnerRead read{};
  SFSplitHandle first[2] = {};
  ASSERT_EQ(tkInstrRead(instr, &read, first, 2), TK_OK);
  EXPECT_EQ(read.zoneCount, 4u);
  SFSplitHandle all[4] = {};
  ASSERT_EQ(tkInstrRead(instr, &read, all, 4), TK_OK);
  EXPECT_EQ(first[0], all[0]);
  EXPECT_EQ(first[1], all[1]);
  // A null buffer is accepted when the capacity is 0, which is the way to ask for the count alone.
  ASSERT_EQ(tkInstrRead(instr, &read, nullptr, 0), TK_OK);
  EXPECT_EQ(read.zoneCount, 4u);
  TKZoneRead zr{};
  SFGenRec gens[2] = {};
  ASSERT_EQ(tkSplitRead(all[3], &zr, gens, 2), TK_OK);
  EXPECT_EQ(zr.genCount, 3u);
  SFGenRec whole[3] = {};
  ASSERT_EQ(tkSplitRead(all[3], &zr, whole, 3), TK_OK);
  // Index 1 is the last item that fits into the short buffer, so a match shows it was filled to
  // its end.
  EXPECT_EQ(gens[1].oper, whole[1].oper);
  ASSERT_EQ(tkSplitRead(all[3], &zr, nullptr, 0), TK_OK);
  EXPECT_EQ(zr.genCount, 3u);
}

TEST_F(KitWalkRead, APresetWithoutLayersHasNoZones) {
  SFPresetHandle preset = nullptr;
  ASSERT_EQ(sfPresetGet(bank_, 2, 0, &preset), SF_OK);
  TKOwnerRead read{};
  SFLayerHandle zones[1] = {};
  ASSERT_EQ(tkPresetRead(preset, &read, zones, 1), TK_OK);
  EXPECT_STREQ(read.name, "Empty");
  EXPECT_EQ(read.zoneCount, 0u);
  // With no zones the buffer is not given a handle and keeps its initial null.
  EXPECT_EQ(zones[0], nullptr);
}

TEST_F(KitWalkRead, NullArgumentsAreRefusedWithTheOutsCleared) {
  SFPresetHandle preset = nullptr;
  ASSERT_EQ(sfPresetGet(bank_, 1, 10, &preset), SF_OK);
  TKOwnerRead read{};
  // The struct is filled with a non-zero pattern first, so the zeros checked below can only come
  // from the refused call.
  std::memset(&read, 0xAB, sizeof read);
  EXPECT_EQ(tkPresetRead(nullptr, &read, nullptr, 0), TK_ERR_ARGUMENT);
  EXPECT_EQ(read.zoneCount, 0u);
  EXPECT_EQ(read.name[0], '\0');
  EXPECT_EQ(tkPresetRead(preset, nullptr, nullptr, 0), TK_ERR_ARGUMENT);
  // A null buffer with a capacity above 0 is a contradiction and is refused, unlike null with 0.
  EXPECT_EQ(tkPresetRead(preset, &read, nullptr, 3), TK_ERR_ARGUMENT);
  EXPECT_EQ(tkInstrRead(nullptr, &read, nullptr, 0), TK_ERR_ARGUMENT);
  TKZoneRead zr{};
  std::memset(&zr, 0xAB, sizeof zr);
  EXPECT_EQ(tkLayerRead(nullptr, &zr, nullptr, 0), TK_ERR_ARGUMENT);
  EXPECT_EQ(zr.genCount, 0u);
  EXPECT_EQ(zr.target, nullptr);
  // With the out struct null as well there is nothing to clear, and the call must still return the
  // code.
  EXPECT_EQ(tkSplitRead(nullptr, nullptr, nullptr, 0), TK_ERR_ARGUMENT);
  SFLayerHandle layer = nullptr;
  ASSERT_EQ(sfLayerGetFirst(preset, &layer), SF_OK);
  // The layer is valid here, so the refusal comes from the missing buffer alone.
  EXPECT_EQ(tkLayerRead(layer, &zr, nullptr, 1), TK_ERR_ARGUMENT);
}

}  // namespace
