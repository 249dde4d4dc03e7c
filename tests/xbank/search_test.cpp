// The three searches: results per matching zone in list order, end codes, global zones, records
// without zones, a search continued after an edit or a release, and agreement with an
// independent walk of a real bank.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "tarvo.h"
#include "xbank_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Drives the three first/next searches of the engine: presets by instrument, presets by sample and
// instruments by sample. The template runs one search to its end and gathers the hits in order,
// duplicates included, so a test can compare whole vectors; the thin wrappers below bind it to a
// search and its end code. Tests about the state between calls, such as an edit or a release
// halfway, call the engine directly instead. A next-call goes on from a position that the engine
// keeps, so the matching first-call has to come before it. The last test takes its expected
// vectors from its own walk of a loaded bank.
template <class Out, class Target>
std::vector<Out *> all(SFErr (*first)(SFBankHandle, Target *, Out **),
                       SFErr (*next)(SFBankHandle, Target *, Out **), SFBank *bank, Target *t,
                       SFErr end) {
  std::vector<Out *> found;
  Out *out = nullptr;
  SFErr err = first(bank, t, &out);
  while (err == SF_OK) {
    found.push_back(out);
    err = next(nullptr, t, &out);  // the bank argument of the next-call is not used
    if (err != SF_OK) {
      // A failing next-call must clear the output; otherwise the previous hit would still stand
      // there and look like a new one.
      EXPECT_EQ(out, nullptr);
    }
  }
  // The loop stops on every error, so this check tells a complete list from one cut short. It does
  // not abort, and the caller still compares what was found.
  EXPECT_EQ(err, end);
  return found;
}

// The type of the target picks the overload: an instrument is matched against the layers
// themselves, a sample against the splits of the instruments which those layers play.
std::vector<SFPreset *> presetsUsing(SFBank *bank, SFInstr *instr) {
  return all(sfSearchPresetByInstrumentGetFirst, sfSearchPresetByInstrumentGetNext, bank, instr,
             SF_ERR_PRESET_NOT_FOUND);
}
std::vector<SFPreset *> presetsUsing(SFBank *bank, SFSmpl *sample) {
  return all(sfSearchPresetBySampleGetFirst, sfSearchPresetBySampleGetNext, bank, sample,
             SF_ERR_PRESET_NOT_FOUND);
}
std::vector<SFInstr *> instrsUsing(SFBank *bank, SFSmpl *sample) {
  return all(sfSearchInstrumentBySampleGetFirst, sfSearchInstrumentBySampleGetNext, bank, sample,
             SF_ERR_INSTR_NOT_FOUND);
}

using Presets = std::vector<SFPreset *>;
using Instrs = std::vector<SFInstr *>;

TEST(Search, PresetComesBackOncePerMatchingLayerThenTheNextPreset) {
  BankFixture f;
  SFSmpl *s = f.sample("S");
  SFInstr *a = f.instrument("A", {s}), *b = f.instrument("B", {s});
  SFPreset *p1 = f.preset("P1", 0, 0, {a, b, a});
  SFPreset *p2 = f.preset("P2", 0, 1, {b});
  SFPreset *p3 = f.preset("P3", 0, 2, {kGlobal, a});  // the layer after a global one counts
  (void)p2;
  // P1 plays A on its first and third layers and so comes twice in a row before P3. P2 plays only
  // B and must be missing.
  EXPECT_EQ(presetsUsing(f.bank(), a), (Presets{p1, p1, p3}));
}

TEST(Search, SampleInTwoSplitsOfAnInstrumentOnTwoLayersComesBackFourTimes) {
  BankFixture f;
  SFSmpl *s = f.sample("S"), *t = f.sample("T");
  SFInstr *a = f.instrument("A", {kGlobal, s, t, s});
  SFInstr *other = f.instrument("Other", {t});
  SFPreset *p = f.preset("P", 0, 0, {a, other, a});
  SFPreset *q = f.preset("Q", 0, 1, {other});
  // S sits in two splits of A, and P has A on two layers: 2 x 2 = 4 hits.
  EXPECT_EQ(presetsUsing(f.bank(), s), (Presets{p, p, p, p}));
  // T is in one split of A and one of Other, so P's layers A, Other, A give one hit each, and Q
  // follows with one through Other.
  EXPECT_EQ(presetsUsing(f.bank(), t), (Presets{p, p, p, q}));
  // The instrument search looks at splits alone, so the two layers of P do not multiply its hits.
  EXPECT_EQ(instrsUsing(f.bank(), s), (Instrs{a, a}));
  EXPECT_EQ(instrsUsing(f.bank(), t), (Instrs{a, other}));
}

TEST(Search, EmptyBankAndNoMatchGiveTheEndCodes) {
  BankFixture f;
  SFSmpl *s = f.sample("S");
  SFPreset *p = nullptr;
  SFInstr *i = nullptr;
  EXPECT_EQ(sfSearchPresetBySampleGetFirst(f.bank(), s, &p), SF_ERR_PRESET_NOT_FOUND);
  // A next-call after a first-call that found nothing must report the same end code, not resume
  // from some older position.
  EXPECT_EQ(sfSearchPresetBySampleGetNext(f.bank(), s, &p), SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(sfSearchInstrumentBySampleGetFirst(f.bank(), s, &i), SF_ERR_INSTR_NOT_FOUND);
  EXPECT_EQ(sfSearchInstrumentBySampleGetNext(f.bank(), s, &i), SF_ERR_INSTR_NOT_FOUND);
  // Now there is an instrument to search for, but still no preset whose layers could play it.
  SFInstr *unused = f.instrument("U", {s});
  EXPECT_EQ(sfSearchPresetByInstrumentGetFirst(f.bank(), unused, &p), SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(sfSearchPresetByInstrumentGetNext(f.bank(), unused, &p), SF_ERR_PRESET_NOT_FOUND);
}

TEST(Search, AfterTheEndNextCallsKeepGivingTheEndCode) {
  BankFixture f;
  SFSmpl *s = f.sample("S");
  SFInstr *a = f.instrument("A", {s});
  SFPreset *p = f.preset("P", 0, 0, {a});
  SFPreset *out = nullptr;
  ASSERT_EQ(sfSearchPresetByInstrumentGetFirst(f.bank(), a, &out), SF_OK);
  EXPECT_EQ(out, p);
  EXPECT_EQ(sfSearchPresetByInstrumentGetNext(f.bank(), a, &out), SF_ERR_PRESET_NOT_FOUND);
  // The call before this one ended the search; this one shows that the ended state lasts and the
  // search does not start over.
  EXPECT_EQ(sfSearchPresetByInstrumentGetNext(f.bank(), a, &out), SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(out, nullptr);
}

// Records with nothing to match stand before the one that matches, and one more stands after it,
// so a walk that stopped at the first empty record would miss P.
TEST(Search, RecordsWithoutZonesArePassedOver) {
  BankFixture f;
  SFSmpl *s = f.sample("S");
  SFInstr *empty = f.instrument("Empty");
  SFInstr *onlyGlobal = f.instrument("OnlyGlobal", {kGlobal});
  SFInstr *a = f.instrument("A", {s});
  (void)f.preset("NoLayers", 0, 0);
  (void)f.preset("OnlyGlobal", 0, 1, {kGlobal});
  (void)f.preset("EmptyInstr", 0, 2, {empty, onlyGlobal});
  SFPreset *p = f.preset("P", 0, 3, {a});
  (void)f.preset("NoLayersAfter", 0, 4);
  EXPECT_EQ(presetsUsing(f.bank(), a), Presets{p});
  // The sample search has one more level to pass over: EmptyInstr does have layers, but neither of
  // their instruments has a split with a sample.
  EXPECT_EQ(presetsUsing(f.bank(), s), Presets{p});
  EXPECT_EQ(instrsUsing(f.bank(), s), Instrs{a});
}

TEST(Search, KindsAreIndependentAndANewFirstCallStartsAgain) {
  BankFixture f;
  SFSmpl *s = f.sample("S");
  SFInstr *a = f.instrument("A", {s, s});
  SFPreset *p = f.preset("P", 0, 0, {a, a});
  SFPreset *po = nullptr;
  SFInstr *io = nullptr;
  ASSERT_EQ(sfSearchPresetByInstrumentGetFirst(f.bank(), a, &po), SF_OK);
  // This search is started and run to its end while the preset search is still open. Each has
  // exactly two hits, so a shared position would upset the preset call that follows.
  ASSERT_EQ(sfSearchInstrumentBySampleGetFirst(f.bank(), s, &io), SF_OK);
  ASSERT_EQ(sfSearchInstrumentBySampleGetNext(f.bank(), s, &io), SF_OK);
  EXPECT_EQ(sfSearchInstrumentBySampleGetNext(f.bank(), s, &io), SF_ERR_INSTR_NOT_FOUND);
  ASSERT_EQ(sfSearchPresetByInstrumentGetNext(f.bank(), a, &po), SF_OK);  // its second layer
  EXPECT_EQ(po, p);
  // The search stands on its second hit when it is restarted. That one more next-call succeeds and
  // only the one after it ends shows that the position went back to the first layer.
  ASSERT_EQ(sfSearchPresetByInstrumentGetFirst(f.bank(), a, &po), SF_OK);
  ASSERT_EQ(sfSearchPresetByInstrumentGetNext(f.bank(), a, &po), SF_OK);
  EXPECT_EQ(sfSearchPresetByInstrumentGetNext(f.bank(), a, &po), SF_ERR_PRESET_NOT_FOUND);
}

TEST(Search, NextCallAfterTheStoredLayerWasDeletedEndsTheSearch) {
  BankFixture f;
  SFSmpl *s = f.sample("S");
  SFInstr *a = f.instrument("A", {s});
  // The second layer would match as well, so a search that just moved on after the deletion would
  // return P again instead of the end code.
  SFPreset *p = f.preset("P", 0, 0, {a, a});
  SFPreset *out = nullptr;
  ASSERT_EQ(sfSearchPresetByInstrumentGetFirst(f.bank(), a, &out), SF_OK);
  ASSERT_EQ(sfSearchPresetBySampleGetFirst(f.bank(), s, &out), SF_OK);
  ASSERT_EQ(sfLayerDelete(p, p->layers), SF_OK);  // the layer both searches stand on
  EXPECT_EQ(sfSearchPresetByInstrumentGetNext(f.bank(), a, &out), SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(sfSearchPresetBySampleGetNext(f.bank(), s, &out), SF_ERR_PRESET_NOT_FOUND);
  SFInstr *io = nullptr;
  ASSERT_EQ(sfSearchInstrumentBySampleGetFirst(f.bank(), s, &io), SF_OK);
  // The same for a split: the instrument search stands on the one removed here.
  ASSERT_EQ(sfSplitDelete(a, a->splits), SF_OK);
  EXPECT_EQ(sfSearchInstrumentBySampleGetNext(f.bank(), s, &io), SF_ERR_INSTR_NOT_FOUND);
}

TEST(Search, ReleasingTheBankEndsItsSearches) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  SFInstrHandle instr = nullptr;
  ASSERT_EQ(sfInstrNew(bank, nameField("A").c_str(), nullptr, &instr), SF_OK);
  SFPresetHandle p = nullptr;
  ASSERT_EQ(sfPresetNew(bank, nameField("P").c_str(), 0, 0, instr, &p), SF_OK);
  // Another layer with the same instrument, so that the search has more to find and its end can be
  // put down to the release.
  SFLayerHandle second = nullptr;
  ASSERT_EQ(sfLayerNew(p, instr, &second), SF_OK);
  SFPresetHandle out = nullptr;
  ASSERT_EQ(sfSearchPresetByInstrumentGetFirst(bank, instr, &out), SF_OK);
  ASSERT_EQ(sfRelease(bank), SF_OK);
  // The stored position belonged to the released bank: nothing of it is touched.
  EXPECT_EQ(sfSearchPresetByInstrumentGetNext(nullptr, instr, &out), SF_ERR_PRESET_NOT_FOUND);
}

// Every preset that uses each sample of a real General MIDI bank, and every instrument, compared
// with a walk of the bank's records made here.
TEST(Search, AgreesWithAnIndependentWalkOfARealBank) {
  const char *path = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(path, &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  int samples = 0, matches = 0;
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next, ++samples) {
    Presets presets;
    Instrs instrs;
    // The expected hits are gathered in the order the engine must use: presets, then their layers,
    // then the splits of each layer's instrument, with one entry for every matching split.
    for (SFPreset *p = bank->presets; p != nullptr; p = p->next) {
      // Global zones have no target, so they never match.
      for (SFZone *l = p->layers; l != nullptr; l = l->next) {
        auto *i = static_cast<SFInstr *>(l->target);
        if (i == nullptr) continue;
        for (SFZone *z = i->splits; z != nullptr; z = z->next) {
          if (z->target == s) presets.push_back(p);
        }
      }
    }
    for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
      for (SFZone *z = i->splits; z != nullptr; z = z->next) {
        if (z->target == s) instrs.push_back(i);
      }
    }
    EXPECT_EQ(presetsUsing(bank, s), presets) << nameText(s->shdr.name);
    EXPECT_EQ(instrsUsing(bank, s), instrs) << nameText(s->shdr.name);
    matches += static_cast<int>(presets.size());
  }
  // The third search needs no look at the splits: a layer matches when its target is the
  // instrument itself.
  for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
    Presets presets;
    for (SFPreset *p = bank->presets; p != nullptr; p = p->next) {
      for (SFZone *l = p->layers; l != nullptr; l = l->next) {
        if (l->target == i) presets.push_back(p);
      }
    }
    EXPECT_EQ(presetsUsing(bank, i), presets) << nameText(i->inst.name);
  }
  // Without these lower limits, a bank that loaded with no records would pass, since empty lists
  // agree with each other.
  EXPECT_GT(samples, 100);
  EXPECT_GT(matches, 100);
  ASSERT_EQ(sfRelease(bank), SF_OK);
}

}  // namespace
