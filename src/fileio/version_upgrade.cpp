// The 2.00 to 2.01 upgrade. Version 2.01 made the default velocity-to-filter modulator part of
// every instrument zone; a 2.00 bank written for players that lacked it gets it explicitly on the
// zones where it matters, those with a very short attack. The bank is read through the exported
// queries, as a host sees it; the modulator is set by the rule of sfSplitSetMod (model/mod_set.h)
// and ifil through the model's INFO item setter, which sfSetINFO calls.
#include "fileio/version_upgrade.h"

#include <cstdint>

#include "model/info_items.h"
#include "model/mod_set.h"
#include "tarvo/queries.h"

namespace tarvo {
namespace {

constexpr std::uint16_t kGenAttackVolEnv = 34;
// Attacks at or below this (about 7 ms) get the modulator; it is also the attack of a zone that
// sets none, its global split setting none either.
constexpr std::int16_t kShortAttack = -8590;
// Note-on velocity (negative, linear) to initialFilterFc, -2400 cents, scaled by velocity as a
// negative switch.
constexpr SFModRec kVelocityToFilter = {0x0102, 8, -2400, 0x0D02, 0};

// Walks the split's current generator set: whether it holds a short attack (an attackVolEnv at
// or below the limit), and the amount of its first attackVolEnv, if any.
struct Attack {
  bool shortOne = false;
  bool any = false;
  std::int16_t first = 0;
};
Attack findAttack(SFSplitHandle split) {
  Attack attack;
  SFGenRec gen;
  for (SFErr err = sfSplitGetFirstGen(split, &gen); err == SF_OK;
       err = sfSplitGetNextGen(split, &gen)) {
    if (gen.oper != kGenAttackVolEnv) continue;
    if (!attack.any) attack.first = gen.amount.shAmount;
    attack.any = true;
    if (gen.amount.shAmount <= kShortAttack) {
      attack.shortOne = true;
      break;
    }
  }
  return attack;
}

// A split gets the modulator when it holds a short attack, or else when the instrument's
// global split (or the default attack, when it sets none) is short.
[[nodiscard]] SFErr upgradeInstrument(SFInstrHandle instr) {
  std::int16_t globalAttack = kShortAttack;
  SFSplitHandle global = nullptr;
  SFSplitHandle split = nullptr;
  if (sfSplitGetGlobal(instr, &global) == SF_OK) {
    const Attack attack = findAttack(global);
    if (attack.any) globalAttack = attack.first;
    // The global split is taken to be the first one.
    if (sfSplitGetFirst(instr, &split) == SF_OK) (void)sfSplitGetNext(split, &split);
  } else {
    (void)sfSplitGetFirst(instr, &split);
  }
  for (; split != nullptr; (void)sfSplitGetNext(split, &split)) {
    if (!findAttack(split).shortOne && globalAttack > kShortAttack) continue;
    if (SFErr err = zoneModSet(split, kVelocityToFilter); err != SF_OK) return err;
  }
  return SF_OK;
}

}  // namespace

SFErr upgradeVersion(SFBank *bank) {
  // Versions cross the interface as two 16-bit words, major then minor.
  std::uint16_t ifil[2];
  if (SFErr err = sfGetINFO(bank, kItemIfil, sizeof ifil, ifil); err != SF_OK) return err;
  if (ifil[0] != 2 || ifil[1] != 0) return SF_OK;
  SFInstrHandle instr = nullptr;
  for (SFErr err = sfInstrGetFirst(bank, &instr); err == SF_OK;
       err = sfInstrGetNext(instr, &instr)) {
    if (SFErr setErr = upgradeInstrument(instr); setErr != SF_OK) return setErr;
  }
  const std::uint16_t v201[2] = {2, 1};
  return infoSetItem(bank, kItemIfil, v201);
}

}  // namespace tarvo
