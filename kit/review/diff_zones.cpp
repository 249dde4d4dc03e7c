// Zones of two matched presets or instruments, lined up and compared: targets, ranges,
// generators and modulators.
#include <algorithm>
#include <set>
#include <tuple>
#include <type_traits>

#include "common/format.h"
#include "common/guard.h"
#include "names/gen_table.h"
#include "review/differ.h"

namespace tarvo::kit {
namespace {

using ModId = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t>;

// The casts make the bytes match %u, so they print as numbers: 36 and 60 give "36-60".
std::string rangeText(std::uint8_t lo, std::uint8_t hi) {
  return format("%u-%u", static_cast<unsigned>(lo), static_cast<unsigned>(hi));
}

// With targetWord "sample" and target Kick this gives sample "Kick". A global zone plays no
// target, so its empty name is not quoted.
std::string targetText(const ZoneView &z, const char *targetWord) {
  return z.global ? std::string("none (global)") : std::string(targetWord) + " " + quoted(z.target);
}

// text is filled by the call, so must has to stop a failure before the buffer is read.
std::string describe(std::uint32_t field, std::uint16_t value) {
  char text[TK_MOD_TEXT_SIZE];
  must(tkModFieldDescribe(field, value, text));
  return text;
}

// The label is built from the four fields that make up ModId and leaves the amount out, so two
// modulators that differ just in amount share one label.
std::string modKey(const SFModRec &m) {
  return "modulator " + describe(TK_MOD_SOURCE, m.srcOper) + " -> " +
         describe(TK_MOD_DEST, m.destOper) + " (amount source " +
         describe(TK_MOD_SOURCE, m.amtSrcOper) + ", " + describe(TK_MOD_TRANSFORM, m.transOper) +
         ")";
}

std::string genText(const SFGenRec &g, std::uint32_t level) {
  TKGenReading reading{};
  must(tkGenAmountToText(g.oper, g.amount.wAmount, level, &reading));
  return reading.text;
}

// Turns a record list into a map from identity to amount, so two lists compare equal whatever
// their order. When an identity repeats, emplace keeps the first record, as the maps in gens and
// mods do.
template <class K, class V>
std::map<K, std::uint16_t> amounts(const std::vector<V> &records) {
  std::map<K, std::uint16_t> out;
  for (const V &r : records) {
    // The branch has to be if constexpr: a generator record has no modulator fields, and the other
    // arm must not be compiled for it.
    if constexpr (std::is_same_v<V, SFGenRec>) {
      out.emplace(r.oper, r.amount.wAmount);
    } else {
      out.emplace(K{r.srcOper, r.destOper, r.amtSrcOper, r.transOper},
                  static_cast<std::uint16_t>(r.amount));
    }
  }
  return out;
}

}  // namespace

// Translates a target name of bank A to its matched name in bank B. A name without an entry stands
// for itself, and so does every name while targetMap_ is null.
std::string Differ::mappedTarget(const std::string &name) const {
  if (targetMap_ == nullptr) return name;
  const auto it = targetMap_->find(name);
  return it == targetMap_->end() ? name : it->second;
}

// x must come from bank A and y from bank B, because just x's target goes through the name map.
// Holds exactly when zoneChanges would add no row, so a property compared in one of the two must
// be compared in the other as well.
bool Differ::sameZone(const ZoneView &x, const ZoneView &y) const {
  return x.global == y.global && mappedTarget(x.target) == y.target && x.keyLo == y.keyLo &&
         x.keyHi == y.keyHi && x.velLo == y.velLo && x.velHi == y.velHi &&
         amounts<std::uint16_t>(x.gens) == amounts<std::uint16_t>(y.gens) &&
         amounts<ModId>(x.mods) == amounts<ModId>(y.mods);
}

void Differ::zoneChanges(const std::string &kind, const std::string &record,
                         const std::string &zone, const ZoneView &zx, const ZoneView &zy,
                         const char *targetWord, std::uint32_t level) {
  // The test uses the mapped name but the row shows A's own. If A's Kick is matched to B's Kick 2,
  // a zone that moves from Kick to Kick 2 gives no row.
  if (zx.global != zy.global || mappedTarget(zx.target) != zy.target) {
    add(kind, record, zone, targetWord, targetText(zx, targetWord), targetText(zy, targetWord));
  }
  if (zx.keyLo != zy.keyLo || zx.keyHi != zy.keyHi) {
    add(kind, record, zone, "key range", rangeText(zx.keyLo, zx.keyHi),
        rangeText(zy.keyLo, zy.keyHi));
  }
  if (zx.velLo != zy.velLo || zx.velHi != zy.velHi) {
    add(kind, record, zone, "velocity range", rangeText(zx.velLo, zx.velHi),
        rangeText(zy.velLo, zy.velHi));
  }
  gens(kind, record, zone, zx.gens, zy.gens, level);
  mods(kind, record, zone, zx.mods, zy.mods);
}

// Zones are lined up by their longest common run of equal zones, so a zone added or removed in
// the middle is reported as that, not as a change of every zone after it. Between two equal
// zones, the zones left are compared in pairs; what remains was added or removed.
void Differ::zones(const std::string &kind, const std::string &record,
                   const std::vector<ZoneView> &x, const std::vector<ZoneView> &y,
                   const char *zoneWord, const char *targetWord, std::uint32_t level) {
  const std::size_t n = x.size();
  const std::size_t m = y.size();
  // common[i][j] is the length of the longest common sequence of x from i on and y from j on. The
  // extra row and column stay 0, so i + 1 and j + 1 need no bounds check.
  std::vector<std::vector<std::uint32_t>> common(n + 1, std::vector<std::uint32_t>(m + 1, 0));
  // Filled from the end backwards, since a cell needs its neighbours at i + 1 and j + 1. The i-- >
  // 0 form also copes with an empty list, where an unsigned n - 1 would wrap.
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] = sameZone(x[i], y[j]) ? common[i + 1][j + 1] + 1
                                          : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  auto label = [&](std::size_t index) { return format("%s %zu", zoneWord, index + 1); };
  // Reports the unmatched stretch x[i0, i1) against y[j0, j1). Pairs and added zones are numbered
  // by their place in B, removed zones by their place in A.
  auto gap = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
    std::size_t i = i0;
    std::size_t j = j0;
    for (; i < i1 && j < j1; ++i, ++j) {
      zoneChanges(kind, record, label(j), x[i], y[j], targetWord, level);
    }
    // At most one of these two loops runs, as the pairing loop ends when one side is used up.
    for (; i < i1; ++i) add(kind, record, label(i), "", targetText(x[i], targetWord), std::nullopt);
    for (; j < j1; ++j) add(kind, record, label(j), "", std::nullopt, targetText(y[j], targetWord));
  };
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t gapI = 0;
  std::size_t gapJ = 0;
  // Walks the table forward. With x = A B C and y = A C, A matches, B is skipped because
  // common[2][1] = 1 beats common[1][2] = 0, then C matches and gap(1, 2, 1, 1) reports zone 2 as
  // removed.
  while (i < n && j < m) {
    if (sameZone(x[i], y[j]) && common[i][j] == common[i + 1][j + 1] + 1) {
      gap(gapI, i, gapJ, j);
      // The next gap starts just after the matched pair, so equal zones are not passed to gap.
      gapI = ++i;
      gapJ = ++j;
    } else if (common[i + 1][j] >= common[i][j + 1]) {
      // Dropping x[i] loses none of the longest match here. The skipped zone is not reported yet;
      // it stays between gapI and i for the next gap call.
      ++i;
    } else {
      ++j;
    }
  }
  // Reports what follows the last match, including the whole of both lists when nothing matched.
  gap(gapI, n, gapJ, m);
}

void Differ::gens(const std::string &kind, const std::string &record, const std::string &zone,
                  const std::vector<SFGenRec> &x, const std::vector<SFGenRec> &y,
                  std::uint32_t level) {
  std::map<std::uint16_t, SFGenRec> mx, my;
  for (const SFGenRec &g : x) mx.emplace(g.oper, g);
  for (const SFGenRec &g : y) my.emplace(g.oper, g);
  // The union of both sides' operators, in ascending order, gives one row per operator and an
  // order that does not depend on how the zones store them.
  std::set<std::uint16_t> opers;
  for (const auto &[o, g] : mx) opers.insert(o);
  for (const auto &[o, g] : my) opers.insert(o);
  for (std::uint16_t o : opers) {
    const auto ix = mx.find(o);
    const auto iy = my.find(o);
    // Compares the raw 16 bits, not the texts, so two amounts that read alike still count as a
    // change.
    const bool same =
        ix != mx.end() && iy != my.end() && ix->second.amount.wAmount == iy->second.amount.wAmount;
    if (same) continue;
    // A side without the generator stays nullopt, which marks it as added or removed.
    std::optional<std::string> vx, vy;
    if (ix != mx.end()) vx = genText(ix->second, level);
    if (iy != my.end()) vy = genText(iy->second, level);
    add(kind, record, zone, genName(o), vx, vy);
    // Relies on add having put the new row at the end of out_. The reference must not be kept past
    // the next add, which may move the rows.
    Difference &d = out_.back();
    d.what = TK_DIFF_GEN;
    d.oper = o;
    // An amount of 0 is a real value, so the has bits are what tells it from a missing generator.
    if (ix != mx.end()) {
      d.has |= TK_DIFF_HAS_BEFORE;
      d.beforeAmount = ix->second.amount.wAmount;
    }
    if (iy != my.end()) {
      d.has |= TK_DIFF_HAS_AFTER;
      d.afterAmount = iy->second.amount.wAmount;
    }
  }
}

void Differ::mods(const std::string &kind, const std::string &record, const std::string &zone,
                  const std::vector<SFModRec> &x, const std::vector<SFModRec> &y) {
  // Source, destination, amount source and transform together identify a modulator. Changing one
  // of them therefore shows as one modulator removed and another added, not as a changed amount.
  std::map<ModId, SFModRec> mx, my;
  for (const SFModRec &m : x)
    mx.emplace(ModId{m.srcOper, m.destOper, m.amtSrcOper, m.transOper}, m);
  for (const SFModRec &m : y)
    my.emplace(ModId{m.srcOper, m.destOper, m.amtSrcOper, m.transOper}, m);
  std::set<ModId> keys;
  for (const auto &[k, m] : mx) keys.insert(k);
  for (const auto &[k, m] : my) keys.insert(k);
  for (const ModId &k : keys) {
    const auto ix = mx.find(k);
    const auto iy = my.find(k);
    std::optional<std::string> vx, vy;
    if (ix != mx.end()) vx = format("amount %d", static_cast<int>(ix->second.amount));
    if (iy != my.end()) vy = format("amount %d", static_cast<int>(iy->second.amount));
    // Each key came from at least one side, so the two are equal only when both hold the modulator
    // with the same amount.
    if (vx == vy) continue;
    // Either side will do, since the four fields read from m are the key itself.
    const SFModRec &m = ix != mx.end() ? ix->second : iy->second;
    add(kind, record, zone, modKey(m), vx, vy);
    Difference &d = out_.back();
    d.what = TK_DIFF_MOD;
    d.modSrc = m.srcOper;
    d.modDest = m.destOper;
    d.modAmtSrc = m.amtSrcOper;
    d.modTrans = m.transOper;
    if (ix != mx.end()) {
      d.has |= TK_DIFF_HAS_BEFORE;
      // The bits are kept in an unsigned field: -100 is stored as 65436, while the row's text says
      // "amount -100".
      d.beforeAmount = static_cast<std::uint16_t>(ix->second.amount);
    }
    if (iy != my.end()) {
      d.has |= TK_DIFF_HAS_AFTER;
      d.afterAmount = static_cast<std::uint16_t>(iy->second.amount);
    }
  }
}

}  // namespace tarvo::kit
