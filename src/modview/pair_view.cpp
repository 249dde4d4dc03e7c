// The paired view of sample-offset modulators: walks the split view and joins each fine
// sample-offset modulator with its coarse partner into one entry with one 32-bit amount.
#include <cstdint>

#include "model/mod_match.h"
#include "modview/mod_view.h"
#include "platform/memory.h"

namespace {

constexpr std::uint16_t kPairCount = 4;
constexpr std::uint16_t kCoarseDest[kPairCount] = {4, 12, 45, 50};
constexpr std::int32_t kCoarseUnit = 32768;
// Marks held in the state itself; a view with more sample-offset entries gets a heap block.
constexpr std::uint32_t kInlineMarks = 256;

bool isFineDest(std::uint16_t dest) { return dest < kPairCount; }
bool isCoarseDest(std::uint16_t dest) {
  for (std::uint16_t c : kCoarseDest) {
    if (dest == c) return true;
  }
  return false;
}
bool isOffsetDest(std::uint16_t dest) { return isFineDest(dest) || isCoarseDest(dest); }
bool inPair(std::uint16_t dest, std::uint16_t pair) {
  return dest == pair || dest == kCoarseDest[pair];
}

}  // namespace

// The pair view's state, one for the whole process. The marks are numbered by the position of
// an entry among the view's sample-offset entries (other entries are never paired), so the
// inline marks cover views of up to 256 such entries and a longer view takes a block from the
// heap, held until the enumeration ends or the next first-call.
struct SFPairViewState {
  SFModViewHandle view;              // the split-view state used for the inner walks
  std::uint32_t counts[kPairCount];  // sample-offset entries per pair index
  std::uint16_t pair;                // pair index worked on; 4 or more: the end
  std::uint32_t markCount;           // sample-offset entries the marks cover
  bool inlineTaken[kInlineMarks];
  bool *heapTaken;
  bool *taken;  // inlineTaken or heapTaken
};

namespace tarvo {
namespace {

SFPairViewState gPairView{};

void releaseMarks(SFPairViewState &st) {
  if (st.heapTaken != nullptr) memFree(st.heapTaken);
  st.heapTaken = nullptr;
  st.taken = st.inlineTaken;
  st.markCount = 0;
}

// Positions the marks do not cover (a view that grew since the first-call) count as taken.
bool isFree(const SFPairViewState &st, std::uint32_t ordinal) {
  return ordinal < st.markCount && !st.taken[ordinal];
}
void take(SFPairViewState &st, std::uint32_t ordinal) {
  if (ordinal < st.markCount) st.taken[ordinal] = true;
}

struct PairSelection {
  SFZone *global;
  SFZone *const *zones;
  std::uint16_t count;
};

// Calls `visit(entry, kind, ordinal)` for every sample-offset entry of the split view, in view
// order, numbering them from 0; stops early when `visit` returns true. 702 when the view is empty
// (or nothing was given to view).
template <class Visit>
[[nodiscard]] SFErr walkOffsets(SFPairViewState &st, const PairSelection &sel, SFModRec *rec,
                                std::uint32_t *kind, Visit visit) {
  SFErr err = sfSplitGetFirstModEx(sel.global, sel.zones, sel.count, rec, kind, &st.view);
  if (err != SF_OK) return SF_ERR_MOD_NOT_FOUND;
  std::uint32_t ordinal = 0;
  for (; err == SF_OK;
       err = sfSplitGetNextModEx(sel.global, sel.zones, sel.count, rec, kind, st.view)) {
    if (!isOffsetDest(rec->destOper)) continue;
    if (visit(*rec, *kind, ordinal++)) break;
  }
  return SF_OK;
}

[[nodiscard]] SFErr producePair(SFPairViewState &st, const PairSelection &sel, SFModRec *outMod,
                                std::int32_t *outAmount, std::uint32_t *outKind) {
  SFModRec found{};
  std::uint32_t foundKind = 0;
  bool haveFound = false;
  for (; st.pair < kPairCount; ++st.pair) {
    if (st.counts[st.pair] == 0) continue;
    const std::uint16_t pair = st.pair;
    const SFErr err = walkOffsets(st, sel, outMod, outKind,
                                  [&](const SFModRec &r, std::uint32_t kind, std::uint32_t ord) {
                                    if (!inPair(r.destOper, pair) || !isFree(st, ord)) return false;
                                    found = r;
                                    foundKind = kind;
                                    take(st, ord);
                                    haveFound = true;
                                    return true;
                                  });
    if (err != SF_OK) return err;
    if (haveFound) break;
  }
  if (!haveFound) {
    releaseMarks(st);
    return SF_ERR_MOD_END;
  }
  // The partner: a free entry of the other part of the same pair that matches the found one by
  // the instrument-level rule once its destination is taken as the found one's.
  const std::uint16_t pair = st.pair;
  const bool foundFine = isFineDest(found.destOper);
  const std::uint16_t partnerDest = foundFine ? kCoarseDest[pair] : pair;
  std::int16_t partnerAmount = 0;
  std::uint32_t kind = foundKind;
  SFModRec rec;
  const SFErr err = walkOffsets(st, sel, &rec, outKind,
                                [&](const SFModRec &r, std::uint32_t k, std::uint32_t ord) {
                                  if (r.destOper != partnerDest || !isFree(st, ord)) return false;
                                  SFModRec asFound = r;
                                  asFound.destOper = found.destOper;
                                  if (!modInstrumentMatch(asFound, found)) return false;
                                  partnerAmount = r.amount;
                                  kind = k;
                                  take(st, ord);
                                  return true;
                                });
  if (err != SF_OK) return err;
  const std::int32_t fine = foundFine ? found.amount : partnerAmount;
  const std::int32_t coarse = foundFine ? partnerAmount : found.amount;
  *outMod = found;
  outMod->destOper = pair;
  outMod->amount = 0;
  *outAmount = coarse * kCoarseUnit + fine;
  *outKind = kind;
  return SF_OK;
}

[[nodiscard]] SFErr pairFirst(const PairSelection &sel, SFModRec *outMod, std::int32_t *outAmount,
                              std::uint32_t *outKind, SFPairViewState **outState) {
  SFPairViewState &st = gPairView;
  releaseMarks(st);
  st.view = nullptr;
  for (std::uint32_t &c : st.counts) c = 0;
  st.pair = 0;
  std::uint32_t total = 0;
  SFErr err =
      walkOffsets(st, sel, outMod, outKind, [&](const SFModRec &r, std::uint32_t, std::uint32_t) {
        for (std::uint16_t i = 0; i < kPairCount; ++i) {
          if (inPair(r.destOper, i)) ++st.counts[i];
        }
        ++total;
        return false;
      });
  if (err != SF_OK) return err;
  if (total > kInlineMarks) {
    st.heapTaken = static_cast<bool *>(memAlloc(total * sizeof(bool)));
    if (st.heapTaken == nullptr) return SF_ERR_NOMEM;
    st.taken = st.heapTaken;
  }
  for (std::uint32_t i = 0; i < total; ++i) st.taken[i] = false;
  st.markCount = total;
  err = producePair(st, sel, outMod, outAmount, outKind);
  if (err != SF_OK) {
    releaseMarks(st);
    return err;
  }
  *outState = &st;
  return SF_OK;
}

[[nodiscard]] SFErr pairNext(const PairSelection &sel, SFModRec *outMod, std::int32_t *outAmount,
                             std::uint32_t *outKind) {
  SFPairViewState &st = gPairView;
  SFModViewHandle view = nullptr;
  SFErr err = sfSplitGetFirstModEx(sel.global, sel.zones, sel.count, outMod, outKind, &view);
  if (err == SF_OK) err = producePair(st, sel, outMod, outAmount, outKind);
  // An enumeration that ends gives its marks' memory back.
  if (err != SF_OK) {
    releaseMarks(st);
    return err == SF_ERR_MOD_END ? err : SFErr{SF_ERR_MOD_NOT_FOUND};
  }
  return SF_OK;
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfSplitGetFirstPairModEx(SFSplitHandle global, const SFSplitHandle *zones,
                                          uint16_t count, SFModRec *outMod, int32_t *outAmount,
                                          uint32_t *outKind, SFPairViewHandle *outState) {
  if (outState == nullptr) return SF_ERR_FAILED;
  *outState = nullptr;
  if (outMod == nullptr || outAmount == nullptr || outKind == nullptr) return SF_ERR_FAILED;
  return pairFirst({global, zones, count}, outMod, outAmount, outKind, outState);
}

extern "C" SFErr sfSplitGetNextPairModEx(SFSplitHandle global, const SFSplitHandle *zones,
                                         uint16_t count, SFModRec *outMod, int32_t *outAmount,
                                         uint32_t *outKind) {
  if (outMod == nullptr || outAmount == nullptr || outKind == nullptr) return SF_ERR_FAILED;
  return pairNext({global, zones, count}, outMod, outAmount, outKind);
}
