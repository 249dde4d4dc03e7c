// The General MIDI banks of the corpus: both merged views and the paired view over every zone,
// each zone alone and every zone of a preset or instrument together.
#include <cstring>
#include <filesystem>

#include "modview_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A view run to its end: the kinds come in phase order, it ends with 702 or 703, and each
// entry of a single zone's shared phase is one of that zone's own modulators.
void checkView(const ViewApi &api, SFZone *global, const std::vector<SFZone *> &zones, bool split,
               int *entries) {
  SFModRec rec{};
  std::uint32_t kind = 0;
  // Zero is the lowest kind, so the first entry passes the order check whichever phase it comes
  // from.
  std::uint32_t lastKind = 0;
  SFModViewHandle state = nullptr;
  const auto count = static_cast<std::uint16_t>(zones.size());
  SFErr err = api.first(global, zones.data(), count, &rec, &kind, &state);
  int n = 0;
  // The cap keeps a view that never ends from hanging the test: err is then still SF_OK after the
  // loop, and the check of the end code fails.
  for (; err == SF_OK && n < 100000; ++n) {
    ASSERT_GE(kind, lastKind);
    ASSERT_LE(kind, 2u);
    if (!split) {
      ASSERT_NE(kind, SF_MODKIND_DEFAULT);
    }
    if (kind == SF_MODKIND_SHARED && zones.size() == 1) {
      bool own = false;
      // The whole record is compared, so an entry with the right sources but a changed amount or
      // transform does not count as the zone's own.
      for (const SFMod *m = zones[0]->ownMods.mods; m != nullptr && !own; m = m->next) {
        own = std::memcmp(&m->rec, &rec, sizeof rec) == 0;
      }
      ASSERT_TRUE(own) << modText(rec);
    }
    lastKind = kind;
    err = api.next(global, zones.data(), count, &rec, &kind, state);
  }
  // A failed ASSERT returns from this function only: the entries of that view are not added, and
  // walkOwner goes on to the next one.
  ASSERT_TRUE(err == SF_ERR_MOD_END || err == SF_ERR_MOD_NOT_FOUND) << err;
  *entries += n;
}

void checkPairs(SFZone *global, const std::vector<SFZone *> &zones) {
  SFModRec rec{};
  std::int32_t amount = 0;
  std::uint32_t kind = 0;
  SFPairViewHandle state = nullptr;
  const auto count = static_cast<std::uint16_t>(zones.size());
  SFErr err = sfSplitGetFirstPairModEx(global, zones.data(), count, &rec, &amount, &kind, &state);
  for (int n = 0; err == SF_OK && n < 10000; ++n) {
    // A pair is reported under its fine destination, 0 to 3, with the sum in `amount` and 0 in the
    // record. Coarse 12 with 3 and fine 1 with 1696 give destination 1 and 3 * 32768 + 1696 =
    // 100000.
    ASSERT_LT(rec.destOper, 4);
    ASSERT_EQ(rec.amount, 0);
    err = sfSplitGetNextPairModEx(global, zones.data(), count, &rec, &amount, &kind);
  }
  ASSERT_TRUE(err == SF_ERR_MOD_END || err == SF_ERR_MOD_NOT_FOUND) << err;
}

template <class Owner>
void walkOwner(SFZone *head, const ViewApi &api, bool split, int *entries) {
  // Only the head can be the global zone, and only when it has no target. A later zone without a
  // target is walked like the others, and an owner with nothing but a global zone runs no view.
  SFZone *global = head != nullptr && head->target == nullptr ? head : nullptr;
  std::vector<SFZone *> all;
  for (SFZone *z = head; z != nullptr; z = z->next) {
    if (z == global) continue;
    all.push_back(z);
    checkView(api, global, {z}, split, entries);
    if (split) checkPairs(global, {z});
  }
  if (!all.empty()) {
    checkView(api, global, all, split, entries);
    if (split) checkPairs(global, all);
  }
}

class RealBank : public testing::TestWithParam<const char *> {};

TEST_P(RealBank, EveryZoneWalksThroughBothViews) {
  const std::string path = GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  int entries = 0;
  for (SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    walkOwner<SFPreset>(p->layers, kLayerView, false, &entries);
  }
  for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
    walkOwner<SFInstr>(i->splits, kSplitView, true, &entries);
  }
  // Without this, a bank whose lists came out empty would pass, as no check would have run.
  EXPECT_GT(entries, 0);
  EXPECT_EQ(sfRelease(bank), SF_OK);
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealBank,
                         testing::Values("/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                         "/usr/share/sounds/sf2/TimGM6mb.sf2"),
                         [](const auto &info) {
                           // The stem drops directory and ending, leaving a name such as
                           // FluidR3_GM, since a test name may not hold slashes or dots.
                           return std::filesystem::path(info.param).stem().string();
                         });

}  // namespace
