// The three searches: presets that use an instrument, presets that use a sample through their
// instruments, instruments that use a sample. Each is a first-call and next-call pair whose
// position lives in one process-wide record per kind. Results come once per matching zone.
//
// Two cases the walk over the zone lists leaves open are settled here:
// - a preset or instrument without zones, or whose only zone is global, has no candidates and
//   is passed over, like any record that does not use what is searched for;
// - a next-call first checks that the stored position is still part of the bank (the bank is
//   remembered with the position): when an edit between the calls removed one of its records,
//   the search ends with the end code instead of following a freed record. Releasing the bank
//   ends its searches too.
#include "model/bank.h"
#include "model/list_holds.h"
#include "model/zone_traits.h"
#include "tarvo/xbank.h"

namespace tarvo {
namespace {

// The first zone of an owner that is a candidate: a global zone at the head is not.
template <class Traits>
SFZone *firstCandidate(typename Traits::Owner *owner) {
  SFZone *z = Traits::zones(owner);
  return z != nullptr && z->target == nullptr ? z->next : z;
}

// A position in the (owner, zone) candidates of one list of owners.
template <class Traits>
struct Pos {
  typename Traits::Owner *owner = nullptr;
  SFZone *zone = nullptr;
};

// The first candidate at or after `owner`; false when the owners run out.
template <class Traits>
bool settle(typename Traits::Owner *owner, Pos<Traits> *pos) {
  for (; owner != nullptr; owner = owner->next) {
    if (SFZone *z = firstCandidate<Traits>(owner); z != nullptr) {
      *pos = Pos<Traits>{owner, z};
      return true;
    }
  }
  return false;
}

template <class Traits>
bool first(SFBank *bank, Pos<Traits> *pos) {
  return settle<Traits>(Traits::owners(bank), pos);
}

template <class Traits>
bool next(Pos<Traits> *pos) {
  if (pos->zone->next != nullptr) {
    pos->zone = pos->zone->next;
    return true;
  }
  return settle<Traits>(pos->owner->next, pos);
}

template <class Traits>
bool stillThere(SFBank *bank, const Pos<Traits> &pos) {
  return listHolds(Traits::owners(bank), pos.owner) &&
         listHolds(Traits::zones(pos.owner), pos.zone);
}

// A search over (owner, zone) pairs: presets by instrument, instruments by sample.
template <class Traits>
struct ZoneSearch {
  SFBank *bank = nullptr;  // null: no search in progress
  Pos<Traits> pos;
};

// Walks from `pos` (a candidate, tested first when `testFirst`) to the next match.
template <class Traits>
bool seek(Pos<Traits> *pos, const typename Traits::Target *target, bool testFirst) {
  if (!testFirst && !next(pos)) return false;
  for (;;) {
    if (pos->zone->target == target) return true;
    if (!next(pos)) return false;
  }
}

template <class Traits>
[[nodiscard]] SFErr zoneSearchFirst(ZoneSearch<Traits> &state, SFBank *bank,
                                    const typename Traits::Target *target,
                                    typename Traits::Owner **out, SFErr endCode) {
  state = ZoneSearch<Traits>{};
  *out = nullptr;
  Pos<Traits> pos;
  if (!first(bank, &pos) || !seek(&pos, target, true)) return endCode;
  state = ZoneSearch<Traits>{bank, pos};
  *out = pos.owner;
  return SF_OK;
}

template <class Traits>
[[nodiscard]] SFErr zoneSearchNext(ZoneSearch<Traits> &state, const typename Traits::Target *target,
                                   typename Traits::Owner **out, SFErr endCode) {
  *out = nullptr;
  if (state.bank == nullptr || !stillThere(state.bank, state.pos) ||
      !seek(&state.pos, target, false)) {
    state = ZoneSearch<Traits>{};
    return endCode;
  }
  *out = state.pos.owner;
  return SF_OK;
}

// Presets by sample: the candidates are (preset, layer, split) with the split one of the
// layer's instrument's.
struct SampleInPresetSearch {
  SFBank *bank = nullptr;
  Pos<LayerTraits> layer;
  SFZone *split = nullptr;
};

SFZone *firstSplitOf(const SFZone *layer) {
  auto *instr = static_cast<SFInstr *>(layer->target);
  return instr != nullptr ? firstCandidate<SplitTraits>(instr) : nullptr;
}

// Moves to the next (layer, split) candidate; with `split` null, to the first split of the
// next layer that has one.
bool nextTriple(SampleInPresetSearch *s) {
  if (s->split != nullptr && s->split->next != nullptr) {
    s->split = s->split->next;
    return true;
  }
  for (;;) {
    if (!next(&s->layer)) return false;
    s->split = firstSplitOf(s->layer.zone);
    if (s->split != nullptr) return true;
  }
}

bool seekTriple(SampleInPresetSearch *s, const SFSmpl *sample, bool testFirst) {
  if (!testFirst && !nextTriple(s)) return false;
  for (;;) {
    if (s->split->target == sample) return true;
    if (!nextTriple(s)) return false;
  }
}

ZoneSearch<LayerTraits> gPresetsByInstr;
SampleInPresetSearch gPresetsBySample;
ZoneSearch<SplitTraits> gInstrsBySample;

}  // namespace

void searchesForgetBank(const SFBank *bank) {
  if (gPresetsByInstr.bank == bank) gPresetsByInstr = ZoneSearch<LayerTraits>{};
  if (gPresetsBySample.bank == bank) gPresetsBySample = SampleInPresetSearch{};
  if (gInstrsBySample.bank == bank) gInstrsBySample = ZoneSearch<SplitTraits>{};
}

}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfSearchPresetByInstrumentGetFirst(SFBankHandle bank, SFInstrHandle instr,
                                                    SFPresetHandle *outPreset) {
  return zoneSearchFirst(gPresetsByInstr, bank, instr, outPreset, SF_ERR_PRESET_NOT_FOUND);
}

extern "C" SFErr sfSearchPresetByInstrumentGetNext(SFBankHandle, SFInstrHandle instr,
                                                   SFPresetHandle *outPreset) {
  return zoneSearchNext(gPresetsByInstr, instr, outPreset, SF_ERR_PRESET_NOT_FOUND);
}

extern "C" SFErr sfSearchInstrumentBySampleGetFirst(SFBankHandle bank, SFSmplHandle sample,
                                                    SFInstrHandle *outInstr) {
  return zoneSearchFirst(gInstrsBySample, bank, sample, outInstr, SF_ERR_INSTR_NOT_FOUND);
}

extern "C" SFErr sfSearchInstrumentBySampleGetNext(SFBankHandle, SFSmplHandle sample,
                                                   SFInstrHandle *outInstr) {
  return zoneSearchNext(gInstrsBySample, sample, outInstr, SF_ERR_INSTR_NOT_FOUND);
}

extern "C" SFErr sfSearchPresetBySampleGetFirst(SFBankHandle bank, SFSmplHandle sample,
                                                SFPresetHandle *outPreset) {
  gPresetsBySample = SampleInPresetSearch{};
  *outPreset = nullptr;
  SampleInPresetSearch s;
  s.bank = bank;
  if (!first(bank, &s.layer)) return SF_ERR_PRESET_NOT_FOUND;
  s.split = firstSplitOf(s.layer.zone);
  if ((s.split == nullptr && !nextTriple(&s)) || !seekTriple(&s, sample, true)) {
    return SF_ERR_PRESET_NOT_FOUND;
  }
  gPresetsBySample = s;
  *outPreset = s.layer.owner;
  return SF_OK;
}

extern "C" SFErr sfSearchPresetBySampleGetNext(SFBankHandle, SFSmplHandle sample,
                                               SFPresetHandle *outPreset) {
  *outPreset = nullptr;
  SampleInPresetSearch &s = gPresetsBySample;
  const bool valid = s.bank != nullptr && stillThere(s.bank, s.layer) &&
                     s.layer.zone->target != nullptr &&
                     listHolds(static_cast<SFInstr *>(s.layer.zone->target)->splits, s.split);
  if (!valid || !seekTriple(&s, sample, false)) {
    s = SampleInPresetSearch{};
    return SF_ERR_PRESET_NOT_FOUND;
  }
  *outPreset = s.layer.owner;
  return SF_OK;
}
