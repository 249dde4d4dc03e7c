// Deleting what a preset does not play from a loaded bank, and giving the rest the plan.
#include "part_shape.h"

#include <algorithm>
#include <map>

#include "errors.h"
#include "tarvo/extensions.h"

namespace tarvo::cli {
namespace {

// Cuts a loaded bank down to one preset in place, working on the engine's own records through the
// handles in the plan, which must therefore belong to this bank. Deletion comes first, so later
// steps deal only with records that stay. Stereo partners are settled next, then sample types, and
// this stage can give up with false instead of an exception. Names, list order and the preset's
// header are written last.
template <class Handle>
std::vector<Handle> walk(SFBankHandle bank, SFErr (*first)(SFBankHandle, Handle *),
                         SFErr (*next)(Handle, Handle *)) {
  // Handles are gathered before any is used, so a caller can delete records as it loops without
  // asking a deleted one for its successor.
  std::vector<Handle> out;
  Handle h = nullptr;
  for (SFErr e = first(bank, &h); e == SF_OK; e = next(h, &h)) out.push_back(h);
  return out;
}

std::uint16_t typeOf(SFSmplHandle s) {
  std::uint16_t type = 0;
  check(sfSmplGetData(s, 10, sizeof type, &type), "cannot read a sample type");
  return type;
}

// An engine error reads the same as having no partner.
SFSmplHandle partnerOf(SFSmplHandle s) {
  SFSmplHandle partner = nullptr;
  return sfSmplGetLinkedSmpl(s, &partner) == SF_OK ? partner : nullptr;
}

void deleteUnplayed(SFBankHandle bank, SFPresetHandle preset, const PartPlan &plan) {
  // Users go before what they use: presets, then instruments, then samples.
  for (SFPresetHandle p : walk(bank, sfPresetGetFirst, sfPresetGetNext)) {
    if (p != preset) check(sfPresetDelete(bank, p), "cannot delete a preset");
  }
  std::vector<SFInstrHandle> kept;
  for (const PlannedInstr &i : plan.instruments) kept.push_back(i.handle);
  // Sorted for the binary search below; this is a copy, so the plan keeps its order.
  std::sort(kept.begin(), kept.end());
  for (SFInstrHandle i : walk(bank, sfInstrGetFirst, sfInstrGetNext)) {
    if (!std::binary_search(kept.begin(), kept.end(), i)) {
      check(sfInstrDelete(bank, i), "cannot delete an instrument");
    }
  }
  std::vector<SFSmplHandle> keptSamples;
  for (const PlannedSample &s : plan.samples) keptSamples.push_back(s.handle);
  std::sort(keptSamples.begin(), keptSamples.end());
  for (SFSmplHandle s : walk(bank, sfSmplGetFirst, sfSmplGetNext)) {
    if (!std::binary_search(keptSamples.begin(), keptSamples.end(), s)) {
      // A sample whose partner goes becomes mono, as the import makes it.
      check(sfSmplDelete(bank, s), "cannot delete a sample");
    }
  }
}

// The partners the samples have now against the plan's: a pair the plan parts is unlinked, a
// pair it makes of two unlinked samples is linked; anything else cannot be had.
bool pairAsPlanned(SFBankHandle bank, const PartPlan &plan) {
  std::map<SFSmplHandle, int> index;
  for (std::size_t i = 0; i < plan.samples.size(); ++i) {
    index[plan.samples[i].handle] = static_cast<int>(i);
  }
  // Gives the partner's index in the plan, -1 for no partner, or -2 for a partner outside the
  // plan. No planned value equals -2, so such a sample ends in the false return below.
  auto current = [&](int i) {
    const SFSmplHandle partner = partnerOf(plan.samples[static_cast<std::size_t>(i)].handle);
    if (partner == nullptr) return -1;
    const auto found = index.find(partner);
    return found == index.end() ? -2 : found->second;
  };
  for (std::size_t i = 0; i < plan.samples.size(); ++i) {
    const int self = static_cast<int>(i), want = plan.samples[i].linked, now = current(self);
    if (now == want) continue;
    const SFSmplHandle h = plan.samples[i].handle;
    // Both sides must be planned without a partner. If sample 0 is linked to 1 but the plan links
    // 1 to 2, neither branch fits and the result is false.
    if (want < 0 && now >= 0 && plan.samples[static_cast<std::size_t>(now)].linked < 0) {
      check(sfSmplUnLink(h, plan.samples[static_cast<std::size_t>(now)].handle),
            "cannot unlink a sample");
    } else if (want >= 0 && now == -1 && current(want) == -1 &&
               plan.samples[static_cast<std::size_t>(want)].linked == self) {
      check(sfSmplLink(bank, h, plan.samples[static_cast<std::size_t>(want)].handle),
            "cannot link a sample");
    } else {
      return false;
    }
  }
  // Types are compared only once the links are settled, so a type changed by linking or unlinking
  // is still corrected here.
  for (const PlannedSample &s : plan.samples) {
    if (typeOf(s.handle) != s.type) {
      check(sfSmplSetData(bank, s.handle, 10, &s.type), "cannot set a sample type");
    }
  }
  return true;
}

}  // namespace

bool shapePart(SFBankHandle bank, SFPresetHandle preset, const PartPlan &plan,
               const NameField &name) {
  deleteUnplayed(bank, preset, plan);
  if (!pairAsPlanned(bank, plan)) return false;
  // Names and order: the import puts every record it makes at the head of its list.
  for (const PlannedInstr &i : plan.instruments) {
    // Moving each one to the head in plan order reverses them: A, B, C ends as C, B, A.
    if (i.renamed) check(tarvoInstrSetStoredName(bank, i.handle, i.name.data()), "cannot name");
    check(tarvoInstrMoveToHead(bank, i.handle), "cannot order the instruments");
  }
  for (const PlannedSample &s : plan.samples) {
    if (s.renamed) check(tarvoSmplSetStoredName(bank, s.handle, s.name.data()), "cannot name");
    check(tarvoSmplMoveToHead(bank, s.handle), "cannot order the samples");
  }
  check(tarvoPresetSetStoredName(bank, preset, name.data()), "cannot name the preset");
  check(tarvoPresetSetHeaderFields(bank, preset, 0, 0, 0), "cannot set the preset header");
  return true;
}

}  // namespace tarvo::cli
