// Comparing two banks through the query operations.
#include "diff.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>

#include "errors.h"
#include "file_ops.h"
#include "gen_names.h"
#include "mod_desc.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

using Bytes = std::vector<unsigned char>;

std::string q(const std::string &name) { return "\"" + name + "\""; }

// Works from the bottom of a bank upwards, with each step appending to out_. Matching the samples
// fills sampleNames_, matching the instruments fills instrumentNames_, and the zone comparison
// reads one of the two through targetMap_, so the steps of run() depend on their order. An object
// serves one run: neither the maps nor out_ are emptied at the end, and a second run would take
// the first one's preset differences for INFO ones.
class Differ {
 public:
  Differ(const Bank &a, const Bank &b, bool points) : a_(a), b_(b), points_(points) {}

  // Samples first, then instruments, then presets: a zone's target is compared through the
  // matches of the level below, so a renamed sample does not show in every split that plays it.
  // The report lists INFO, presets, instruments, samples.
  std::vector<Difference> run() {
    info();
    std::vector<Difference> infoPart = std::move(out_);
    // A moved-from vector is valid but its content is unspecified; clearing it gives the next step
    // a known empty list to append to.
    out_.clear();
    samples();
    std::vector<Difference> samplePart = std::move(out_);
    out_.clear();
    instruments();
    std::vector<Difference> instrumentPart = std::move(out_);
    out_.clear();
    // instruments() leaves targetMap_ on the sample names. Layers play instruments, so without
    // this switch an instrument's name would be looked up among the samples.
    targetMap_ = &instrumentNames_;
    presets();
    std::vector<Difference> all = std::move(infoPart);
    // out_ holds the preset differences here: they are computed last, because they need the
    // instrument matches, but listed right after INFO.
    all.insert(all.end(), out_.begin(), out_.end());
    all.insert(all.end(), instrumentPart.begin(), instrumentPart.end());
    all.insert(all.end(), samplePart.begin(), samplePart.end());
    return all;
  }

 private:
  // The order of calls is the order in the report. A null before or after says that A or B lacks
  // the thing; an empty zone means the record itself, and an empty field means the whole record or
  // zone came or went, except for INFO items, which have no field.
  void add(const std::string &kind, const std::string &record, const std::string &zone,
           const std::string &field, std::optional<std::string> before,
           std::optional<std::string> after) {
    out_.push_back({kind, record, zone, field, std::move(before), std::move(after)});
  }

  // The callers name T explicitly. That lets a captureless lambda convert to the function pointer
  // and lets fields of different integer types widen to one T. The text is made just for values
  // that differ.
  template <class T>
  void compare(const std::string &kind, const std::string &record, const std::string &zone,
               const std::string &field, const T &x, const T &y, std::string (*text)(const T &)) {
    if (!(x == y)) add(kind, record, zone, field, text(x), text(y));
  }

  // Values are turned into text here so that info() can compare both kinds alike. A version is
  // written with two digits after the point: major 2 and minor 1 give 2.01, minor 10 gives 2.10.
  // Other items are quoted, which keeps an item with no text apart from an absent one.
  static std::map<std::string, std::string> infoItems(const Bank &bank) {
    std::map<std::string, std::string> items;
    for (const InfoValue &v : readSummary(bank).info) {
      items[v.item->id] = v.item->isVersion ? format("%u.%02u", static_cast<unsigned>(v.major),
                                                     static_cast<unsigned>(v.minor))
                                            : q(v.text);
    }
    return items;
  }

  void info() {
    const auto x = infoItems(a_);
    const auto y = infoItems(b_);
    // Walking the table instead of the two maps gives the report the table's order and visits an
    // item once, whichever bank has it. An item absent from both compares equal as two nulls and
    // is passed over.
    for (const InfoItemSpec &item : kInfoItems) {
      const auto ix = x.find(item.id);
      const auto iy = y.find(item.id);
      std::optional<std::string> vx, vy;
      if (ix != x.end()) vx = ix->second;
      if (iy != y.end()) vy = iy->second;
      if (vx != vy) add("info", std::string("INFO ") + item.id, "", "", vx, vy);
    }
  }

  // ---- zones ----
  static std::string rangeText(std::uint8_t lo, std::uint8_t hi) {
    return format("%u-%u", static_cast<unsigned>(lo), static_cast<unsigned>(hi));
  }

  // The name in B of the record that a zone of A plays under `name`.
  std::string mappedTarget(const std::string &name) const {
    // Without a map, or for a name with no match, the name stands for itself, so a target missing
    // from the map still equals the same name in B.
    if (targetMap_ == nullptr) return name;
    const auto it = targetMap_->find(name);
    return it == targetMap_->end() ? name : it->second;
  }

  // A global zone has no target to name, so its target field is not shown. This is also the text
  // that differenceLines puts in brackets after an added or removed zone.
  static std::string targetText(const ZoneView &z, const char *targetWord) {
    return z.global ? std::string("none (global)") : std::string(targetWord) + " " + q(z.target);
  }

  // Spells out the four values that identify a modulator. The amount is left out because it is
  // what gets compared under this key.
  static std::string modKey(const SFModRec &m) {
    return format("modulator %s -> %s (amount source %s, %s)", describeModSource(m.srcOper).c_str(),
                  describeModDest(m.destOper).c_str(), describeModSource(m.amtSrcOper).c_str(),
                  describeModTransform(m.transOper).c_str());
  }

  // Reduces a zone's records to identity and amount, so their order in the zone does not count.
  // emplace keeps the first of a repeated identity, as gens() and mods() do; the three must agree,
  // or a zone could be called changed with no change to show. Casting a modulator's signed amount
  // to 16 unsigned bits keeps different amounts different.
  template <class K, class V>
  static std::map<K, std::uint16_t> amounts(const std::vector<V> &records) {
    std::map<K, std::uint16_t> out;
    for (const V &r : records) {
      if constexpr (std::is_same_v<V, SFGenRec>) {
        out.emplace(r.oper, r.amount.wAmount);
      } else {
        out.emplace(K{r.srcOper, r.destOper, r.amtSrcOper, r.transOper},
                    static_cast<std::uint16_t>(r.amount));
      }
    }
    return out;
  }

  using ModId = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t>;

  // x must be a zone of A and y one of B, since the mapping of names runs in that direction. It
  // tests the same things that zoneChanges() reports, so a new property of zones has to be added
  // to both.
  bool sameZone(const ZoneView &x, const ZoneView &y) const {
    return x.global == y.global && mappedTarget(x.target) == y.target && x.keyLo == y.keyLo &&
           x.keyHi == y.keyHi && x.velLo == y.velLo && x.velHi == y.velHi &&
           amounts<std::uint16_t>(x.gens) == amounts<std::uint16_t>(y.gens) &&
           amounts<ModId>(x.mods) == amounts<ModId>(y.mods);
  }

  void zoneChanges(const std::string &kind, const std::string &record, const std::string &zone,
                   const ZoneView &zx, const ZoneView &zy, const char *targetWord,
                   ZoneLevel level) {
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

  // Zones are lined up by their longest common run of equal zones, so a zone added or removed
  // in the middle is reported as that, not as a change of every zone after it. Between two
  // equal zones, the zones left are compared in pairs; what remains was added or removed.
  // Changed and added zones carry B's numbers, removed ones A's.
  void zones(const std::string &kind, const std::string &record, const std::vector<ZoneView> &x,
             const std::vector<ZoneView> &y, const char *zoneWord, const char *targetWord,
             ZoneLevel level) {
    const std::size_t n = x.size();
    const std::size_t m = y.size();
    // common[i][j] is the length of the longest common subsequence of x from i on and y from j on.
    // The extra row and column stay zero and stand for a list that has run out, which keeps the i
    // + 1 and j + 1 lookups in bounds.
    std::vector<std::vector<std::uint32_t>> common(n + 1, std::vector<std::uint32_t>(m + 1, 0));
    // Filled from the end because an entry needs its neighbours at i + 1 and j + 1. The test comes
    // before the decrement, so the unsigned index stops at zero without wrapping.
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        common[i][j] = sameZone(x[i], y[j]) ? common[i + 1][j + 1] + 1
                                            : std::max(common[i + 1][j], common[i][j + 1]);
      }
    }
    auto label = [&](std::size_t index) { return format("%s %zu", zoneWord, index + 1); };
    // Handles the unequal zones between two matches, as half-open ranges. With A's zones 2 and 3
    // against B's zone 2, the first pair is compared as a change and A's zone 3 is reported as
    // removed. At most one of the two later loops has anything left to do.
    auto gap = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
      std::size_t i = i0;
      std::size_t j = j0;
      for (; i < i1 && j < j1; ++i, ++j) {
        zoneChanges(kind, record, label(j), x[i], y[j], targetWord, level);
      }
      for (; i < i1; ++i)
        add(kind, record, label(i), "", targetText(x[i], targetWord), std::nullopt);
      for (; j < j1; ++j)
        add(kind, record, label(j), "", std::nullopt, targetText(y[j], targetWord));
    };
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t gapI = 0;
    std::size_t gapJ = 0;
    // Follows the table forwards. For A = P Q R and B = P N Q R, P matches; at Q against N,
    // skipping Q leaves a common length of 1 and skipping N leaves 2, so j moves on. When Q
    // matches, the gap holds B's second zone alone, reported as added, and Q and R show no change.
    while (i < n && j < m) {
      if (sameZone(x[i], y[j]) && common[i][j] == common[i + 1][j + 1] + 1) {
        // Must run before the gap starts move: it reports what lies between the previous match and
        // this one, and the next gap then begins just after this pair.
        gap(gapI, i, gapJ, j);
        gapI = ++i;
        gapJ = ++j;
      } else if (common[i + 1][j] >= common[i][j + 1]) {
        ++i;
      } else {
        ++j;
      }
    }
    // Reports the zones after the last match. When nothing matched, this one call covers both
    // lists from their start.
    gap(gapI, n, gapJ, m);
  }

  void gens(const std::string &kind, const std::string &record, const std::string &zone,
            const std::vector<SFGenRec> &x, const std::vector<SFGenRec> &y, ZoneLevel level) {
    std::map<std::uint16_t, SFGenRec> mx, my;
    for (const SFGenRec &g : x) mx.emplace(g.oper, g);
    for (const SFGenRec &g : y) my.emplace(g.oper, g);
    std::set<std::uint16_t> opers;
    for (const auto &[o, g] : mx) opers.insert(o);
    for (const auto &[o, g] : my) opers.insert(o);
    // The set merges both zones' operators, so one present in a single bank is visited too, and
    // the report goes by ascending operator number.
    for (std::uint16_t o : opers) {
      const auto ix = mx.find(o);
      const auto iy = my.find(o);
      std::optional<std::string> vx, vy;
      if (ix != mx.end()) vx = readGen(ix->second, level).text;
      if (iy != my.end()) vy = readGen(iy->second, level).text;
      // Compares the raw amounts, not the texts, so a change still counts if readGen were to word
      // both amounts alike. An operator missing from one side is a difference whatever its amount
      // on the other.
      const bool same = ix != mx.end() && iy != my.end() &&
                        ix->second.amount.wAmount == iy->second.amount.wAmount;
      if (!same) add(kind, record, zone, genName(o), vx, vy);
    }
  }

  void mods(const std::string &kind, const std::string &record, const std::string &zone,
            const std::vector<SFModRec> &x, const std::vector<SFModRec> &y) {
    using Key = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t>;
    std::map<Key, SFModRec> mx, my;
    for (const SFModRec &m : x)
      mx.emplace(Key{m.srcOper, m.destOper, m.amtSrcOper, m.transOper}, m);
    for (const SFModRec &m : y)
      my.emplace(Key{m.srcOper, m.destOper, m.amtSrcOper, m.transOper}, m);
    std::set<Key> keys;
    for (const auto &[k, m] : mx) keys.insert(k);
    for (const auto &[k, m] : my) keys.insert(k);
    // The key covers everything but the amount, so a modulator with a new source, destination or
    // transform appears as one removed and one added, while a new amount appears as a change.
    for (const Key &k : keys) {
      const auto ix = mx.find(k);
      const auto iy = my.find(k);
      std::optional<std::string> vx, vy;
      if (ix != mx.end()) vx = format("amount %d", static_cast<int>(ix->second.amount));
      if (iy != my.end()) vy = format("amount %d", static_cast<int>(iy->second.amount));
      // Either record can supply the description, because both carry the same four key values; A's
      // may be missing, hence the choice.
      if (vx != vy)
        add(kind, record, zone, modKey(ix != mx.end() ? ix->second : iy->second), vx, vy);
    }
  }

  // ---- presets ----
  static std::string presetRecord(const PresetRow &p) {
    return "preset " + presetId(p.bank, p.preset) + " " + q(p.name);
  }

  // The record is labelled with B's name and numbers, so the lines about a renamed or renumbered
  // preset all point to where it is now. The handles are not interchangeable: x belongs to a_ and
  // y to b_.
  void presetContents(const PresetRow &x, const PresetRow &y) {
    const std::string record = presetRecord(y);
    if (x.name != y.name) add("preset", record, "", "name", q(x.name), q(y.name));
    const PresetHeaderFields fx = presetHeaderFields(a_, x.handle),
                             fy = presetHeaderFields(b_, y.handle);
    auto number = [](const std::uint32_t &v) { return std::to_string(v); };
    compare<std::uint32_t>("preset", record, "", "library", fx.library, fy.library, number);
    compare<std::uint32_t>("preset", record, "", "genre", fx.genre, fy.genre, number);
    compare<std::uint32_t>("preset", record, "", "morphology", fx.morphology, fy.morphology,
                           number);
    zones("preset", record, showPreset(a_, x.handle).layers, showPreset(b_, y.handle).layers,
          "layer", "instrument", ZoneLevel::kPreset);
  }

  void presets() {
    using Key = std::pair<std::uint16_t, std::uint16_t>;
    std::map<Key, PresetRow> x, y;
    // Rows are keyed by bank and preset number, which also sorts the report by them. emplace keeps
    // the first row when a pair of numbers occurs twice.
    for (const PresetRow &p : listPresets(a_)) x.emplace(Key{p.bank, p.preset}, p);
    for (const PresetRow &p : listPresets(b_)) y.emplace(Key{p.bank, p.preset}, p);
    std::vector<PresetRow> onlyX, onlyY;
    std::set<Key> keys;
    for (const auto &[k, p] : x) keys.insert(k);
    for (const auto &[k, p] : y) keys.insert(k);
    std::vector<std::pair<PresetRow, PresetRow>> both;
    for (const Key &k : keys) {
      const auto ix = x.find(k);
      const auto iy = y.find(k);
      if (ix != x.end() && iy != y.end()) {
        both.emplace_back(ix->second, iy->second);
      } else if (ix != x.end()) {
        onlyX.push_back(ix->second);
      } else {
        onlyY.push_back(iy->second);
      }
    }
    // A preset given new numbers keeps its name.
    for (auto ix = onlyX.begin(); ix != onlyX.end();) {
      // A preset "Piano" at 000:000 in A and 000:005 in B is in neither bank under the other's
      // numbers, so it lands in both leftover lists and is joined here by name. Of several with
      // that name, the first left in B is taken.
      auto iy = std::find_if(onlyY.begin(), onlyY.end(),
                             [&](const PresetRow &p) { return p.name == ix->name; });
      if (iy == onlyY.end()) {
        ++ix;
        continue;
      }
      add("preset", presetRecord(*iy), "", "numbers", presetId(ix->bank, ix->preset),
          presetId(iy->bank, iy->preset));
      presetContents(*ix, *iy);
      // Erased so that no second preset of A can pair with it, and after the comparison, because
      // iy and ix are read until then.
      onlyY.erase(iy);
      ix = onlyX.erase(ix);
    }
    for (const auto &[px, py] : both) presetContents(px, py);
    for (const PresetRow &p : onlyX)
      add("preset", presetRecord(p), "", "", "present", std::nullopt);
    for (const PresetRow &p : onlyY)
      add("preset", presetRecord(p), "", "", std::nullopt, "present");
  }

  // ---- instruments and samples: matched by name and occurrence ----
  template <class Row>
  struct Keyed {
    std::string label;  // the name, with "#k" for the k-th of a repeated name
    Row row;
  };

  // Two passes: the totals must be known before the first label is made, since the first of a
  // repeated name is numbered too. Piano, Bass, Piano become "Piano"#1, "Bass" and "Piano"#2.
  template <class Row>
  static std::vector<Keyed<Row>> keyed(const std::vector<Row> &rows) {
    std::map<std::string, std::size_t> total, seen;
    for (const Row &r : rows) ++total[r.name];
    std::vector<Keyed<Row>> out;
    for (const Row &r : rows) {
      const std::size_t k = ++seen[r.name];
      out.push_back({total[r.name] > 1 ? q(r.name) + format("#%zu", k) : q(r.name), r});
    }
    return out;
  }

  // Matches the records and records in `names` the B name of each matched A name.
  template <class Row, class Contents>
  void matchByName(const char *kind, const std::vector<Row> &rowsX, const std::vector<Row> &rowsY,
                   std::map<std::string, std::string> &names, Contents contents) {
    const auto x = keyed(rowsX);
    const auto y = keyed(rowsY);
    // This map and the leftover lists point into x and y, which therefore must not change until
    // the function returns.
    std::map<std::string, const Keyed<Row> *> byLabel;
    for (const auto &k : y) byLabel[k.label] = &k;
    std::set<std::string> matched;
    std::vector<const Keyed<Row> *> onlyX;
    for (const auto &kx : x) {
      const auto it = byLabel.find(kx.label);
      if (it == byLabel.end()) {
        onlyX.push_back(&kx);
        continue;
      }
      matched.insert(kx.label);
      names.emplace(kx.row.name, it->second->row.name);
      contents(std::string(kind) + " " + kx.label, kx.row, it->second->row);
    }
    std::vector<const Keyed<Row> *> onlyY;
    for (const auto &ky : y) {
      if (matched.count(ky.label) == 0) onlyY.push_back(&ky);
    }
    // A renamed record keeps its place in the list.
    for (auto ix = onlyX.begin(); ix != onlyX.end();) {
      // Position is tried after all the labels have been matched, so a record that kept its name
      // is not taken for the new name of another one.
      auto iy = std::find_if(onlyY.begin(), onlyY.end(), [&](const Keyed<Row> *k) {
        return k->row.position == (*ix)->row.position;
      });
      if (iy == onlyY.end()) {
        ++ix;
        continue;
      }
      const std::string record = std::string(kind) + " " + (*iy)->label;
      add(kind, record, "", "name", q((*ix)->row.name), q((*iy)->row.name));
      // This entry is what keeps a rename out of the zones. If sample "Pno" became "Piano",
      // mappedTarget() turns A's "Pno" into "Piano", and splits that play it compare equal.
      names[(*ix)->row.name] = (*iy)->row.name;
      contents(record, (*ix)->row, (*iy)->row);
      onlyY.erase(iy);
      ix = onlyX.erase(ix);
    }
    for (const auto *k : onlyX)
      add(kind, std::string(kind) + " " + k->label, "", "", "present", std::nullopt);
    for (const auto *k : onlyY)
      add(kind, std::string(kind) + " " + k->label, "", "", std::nullopt, "present");
  }

  void instruments() {
    // The samples' matches are complete before any split is compared.
    targetMap_ = &sampleNames_;
    // Holds copies because the rows passed to the callback live in vectors local to matchByName().
    // Comparing the splits afterwards also puts the instruments' own changes ahead of all split
    // changes.
    std::vector<std::tuple<std::string, InstrRow, InstrRow>> pairs;
    matchByName("instrument", listInstruments(a_), listInstruments(b_), instrumentNames_,
                [&](const std::string &record, const InstrRow &x, const InstrRow &y) {
                  pairs.emplace_back(record, x, y);
                });
    for (const auto &[record, x, y] : pairs) {
      zones("instrument", record, instrumentZones(a_, x.handle), instrumentZones(b_, y.handle),
            "split", "sample", ZoneLevel::kInstrument);
    }
  }

  static std::string num(const long long &v) { return std::to_string(v); }
  static std::string text(const std::string &v) { return v; }

  // The points of a sample as the engine extracts them (header of the data file left out).
  static std::optional<Bytes> pointsOf(const Bank &bank, SFSmplHandle s) {
    char *path = nullptr;
    if (sfSmplExtract(bank.handle(), s, &path) != SF_OK) return std::nullopt;
    // The path is copied so that the C string can be freed at once; the file itself is removed at
    // the end, whether or not it could be opened.
    const std::string file = path;
    std::free(path);
    std::optional<Bytes> data;
    if (std::FILE *f = std::fopen(file.c_str(), "rb")) {
      Bytes all;
      char buf[65536];
      std::size_t n = 0;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.insert(all.end(), buf, buf + n);
      std::fclose(f);
      // A file shorter than the header yields null instead of an empty list of points, and
      // sampleContents() then leaves the points out of the comparison.
      if (all.size() >= 28) data = Bytes(all.begin() + 28, all.end());
    }
    removeQuietly(file);
    return data;
  }

  // Offsets are taken from the sample's own start, so a sample that merely moved within the bank
  // shows no change: start 1000 with loop start 1100 equals start 5000 with loop start 5100. The
  // arithmetic is in long long, so a loop point before the start gives a negative number and does
  // not wrap.
  void sampleContents(const std::string &record, const SampleRow &x, const SampleRow &y) {
    const long long lx = static_cast<long long>(x.end) - x.start;
    const long long ly = static_cast<long long>(y.end) - y.start;
    auto rel = [](std::uint32_t v, std::uint32_t start) {
      return static_cast<long long>(v) - start;
    };
    compare<long long>("sample", record, "", "length", lx, ly, num);
    compare<long long>("sample", record, "", "loop start", rel(x.loopStart, x.start),
                       rel(y.loopStart, y.start), num);
    compare<long long>("sample", record, "", "loop end", rel(x.loopEnd, x.start),
                       rel(y.loopEnd, y.start), num);
    compare<long long>("sample", record, "", "sample rate", x.rate, y.rate, num);
    compare<long long>("sample", record, "", "original pitch", x.pitch, y.pitch, num);
    compare<long long>("sample", record, "", "correction", x.correction, y.correction, num);
    compare<std::string>("sample", record, "", "sample type", sampleTypeText(x.type),
                         sampleTypeText(y.type), text);
    compare<long long>("sample", record, "", "bit depth", x.bits, y.bits, num);
    compare<std::string>("sample", record, "", "linked to", x.linked ? q(*x.linked) : "none",
                         y.linked ? q(*y.linked) : "none", text);
    // The other offsets are relative and would hide a move within the ROM, so here the absolute
    // start is compared as well.
    if (x.type & 0x8000) {
      compare<long long>("sample", record, "", "ROM start", x.start, y.start, num);
    }
    // Points are compared one to one, which needs equal length and equal width. A ROM sample on
    // either side is left out, and the costly extraction comes after these cheap tests.
    if (!points_ || lx != ly || x.bits != y.bits || ((x.type | y.type) & 0x8000) != 0) return;
    const auto px = pointsOf(a_, x.handle);
    const auto py = pointsOf(b_, y.handle);
    if (!px || !py || *px == *py) return;
    const std::size_t width = x.bits == 24 ? 3 : 2;
    std::size_t at = 0;
    while (at < px->size() && at < py->size() && (*px)[at] == (*py)[at]) ++at;
    // Bytes become a point number by whole division: a first difference at byte 7 lies in point 3
    // with two bytes a point, and in point 2 with three.
    const std::size_t point = at / width;
    std::size_t differing = 0;
    // Counts whole points, so one with several changed bytes counts once. The bound keeps memcmp
    // inside the shorter of the two lists.
    for (std::size_t i = 0; i + width <= std::min(px->size(), py->size()); i += width) {
      if (std::memcmp(px->data() + i, py->data() + i, width) != 0) ++differing;
    }
    add("sample", record, "", "points",
        countOf(differing, "point differs", "points differ") +
            format(", the first at point %zu", point),
        std::nullopt);
    // The text describes both banks at once. A null after would say that B lacks the points, so
    // both sides get the same text, and differenceLines prints it once.
    out_.back().after = out_.back().before;
  }

  void samples() {
    matchByName("sample", listSamples(a_), listSamples(b_), sampleNames_,
                [&](const std::string &record, const SampleRow &x, const SampleRow &y) {
                  sampleContents(record, x, y);
                });
  }

  // References, so both banks must stay open while the object is in use.
  const Bank &a_;
  const Bank &b_;
  bool points_;
  std::vector<Difference> out_;
  std::map<std::string, std::string> sampleNames_, instrumentNames_;
  // Points at one of the two maps above, inside this same object; a copied Differ would go on
  // reading the maps of the original.
  const std::map<std::string, std::string> *targetMap_ = nullptr;
};

}  // namespace

std::vector<Difference> diffBanks(const Bank &a, const Bank &b, bool points) {
  return Differ(a, b, points).run();
}

std::string differenceLines(const std::vector<Difference> &diffs) {
  std::string out;
  for (const Difference &d : diffs) {
    std::string line = d.record;
    if (!d.zone.empty()) line += " " + d.zone;
    line += ": ";
    const std::string before = d.before ? *d.before : "none";
    const std::string after = d.after ? *d.after : "none";
    // Tested before the general case, which would print the same text on both sides of an arrow.
    if (d.field == "points") {
      // INFO differences have no field but do have values, so they are let in by kind; otherwise a
      // new INFO item would read just "added", without its text.
      line += "points: " + before;
    } else if (!d.field.empty() || d.kind == "info") {
      if (!d.field.empty()) line += d.field + ": ";
      line += before + " -> " + after;
    } else if (!d.after) {
      line += "removed";
      // A zone's text names what it played, as in removed (sample "Pno"). For a whole record the
      // text is merely "present", so it is not shown.
      if (!d.zone.empty()) line += " (" + before + ")";
    } else {
      line += "added";
      if (!d.zone.empty()) line += " (" + after + ")";
    }
    // The line break is added after forTerminal, so it is not part of the text that gets
    // converted.
    out += forTerminal(line) + "\n";
  }
  return out;
}

// Empty zones and fields are written as null, so a reader can tell "the record itself" from a
// named part. The texts go in without forTerminal, and a points difference carries the same text
// as before and after.
void differencesJson(JsonWriter &j, const std::vector<Difference> &diffs) {
  j.beginArray();
  for (const Difference &d : diffs) {
    j.beginObject();
    j.field("kind", d.kind);
    j.field("record", d.record);
    j.key("zone");
    if (d.zone.empty())
      j.null();
    else
      j.value(d.zone);
    j.key("field");
    if (d.field.empty())
      j.null();
    else
      j.value(d.field);
    j.key("before");
    if (d.before)
      j.value(*d.before);
    else
      j.null();
    j.key("after");
    if (d.after)
      j.value(*d.after);
    else
      j.null();
    j.endObject();
  }
  j.endArray();
}

}  // namespace tarvo::cli
