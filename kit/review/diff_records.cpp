// Records of two banks matched for a diff: INFO items, presets by their numbers (or their name),
// instruments and samples by name and occurrence (or their place in the list).
#include <algorithm>
#include <set>
#include <tuple>

#include "common/format.h"
#include "review/differ.h"

namespace tarvo::kit {
namespace {

// The INFO items in their order, by id.
constexpr const char *kInfoIds[] = {"ifil", "irom", "iver", "isng", "INAM", "IPRD",
                                    "IENG", "ISFT", "ICRD", "ICMT", "ICOP"};

// Texts by id, so both banks can be looked up in the same way; if an id comes twice, the later
// text stays. A version of 2 and 1 becomes "2.01".
std::map<std::string, std::string> infoTexts(SFBankHandle bank) {
  std::map<std::string, std::string> items;
  for (const InfoValue &v : infoItems(bank)) {
    items[v.id] = v.isVersion ? format("%u.%02u", static_cast<unsigned>(v.major),
                                       static_cast<unsigned>(v.minor))
                              : quoted(v.text);
  }
  return items;
}

std::string presetRecord(const PresetRow &p) {
  return "preset " + presetId(p.bank, p.preset) + " " + quoted(p.name);
}

template <class Row>
struct Keyed {
  std::string label;  // the name, with "#k" for the k-th of a repeated name
  Row row;
};

template <class Row>
std::vector<Keyed<Row>> keyed(const std::vector<Row> &rows) {
  std::map<std::string, std::size_t> total, seen;
  // All names are counted before any label is made, so the first of a repeated name already gets
  // its number: two records "Lead" become "Lead"#1 and "Lead"#2, a single one stays "Lead".
  for (const Row &r : rows) ++total[r.name];
  std::vector<Keyed<Row>> out;
  for (const Row &r : rows) {
    const std::size_t k = ++seen[r.name];
    out.push_back({total[r.name] > 1 ? quoted(r.name) + format("#%zu", k) : quoted(r.name), r});
  }
  return out;
}

}  // namespace

void Differ::add(const std::string &kind, const std::string &record, const std::string &zone,
                 const std::string &field, std::optional<std::string> before,
                 std::optional<std::string> after) {
  Difference d;
  d.kind = kind;
  d.record = record;
  d.zone = zone;
  d.field = field;
  d.before = std::move(before);
  d.after = std::move(after);
  out_.push_back(std::move(d));
}

// Compares from the bottom up but reports from the top down. Splits refer to samples and layers to
// instruments, so the name matches of the lower level must exist before the upper one is compared.
// Each part is set aside as it is finished, and the result is joined as INFO, presets,
// instruments, samples.
std::vector<Difference> Differ::run() {
  info();
  std::vector<Difference> infoPart = std::move(out_);
  // A moved-from vector is valid, but what it holds is unspecified; clearing it makes sure the
  // next part starts empty.
  out_.clear();
  samples();
  std::vector<Difference> samplePart = std::move(out_);
  out_.clear();
  instruments();
  std::vector<Difference> instrumentPart = std::move(out_);
  out_.clear();
  // instruments() leaves targetMap_ on the sample names; layers refer to instruments, so it has to
  // be switched before presets() runs.
  targetMap_ = &instrumentNames_;
  presets();
  std::vector<Difference> all = std::move(infoPart);
  all.insert(all.end(), out_.begin(), out_.end());
  all.insert(all.end(), instrumentPart.begin(), instrumentPart.end());
  all.insert(all.end(), samplePart.begin(), samplePart.end());
  return all;
}

void Differ::info() {
  const auto x = infoTexts(a_);
  const auto y = infoTexts(b_);
  // The fixed list sets the order of the differences, and an id that is not in it is not compared.
  for (const char *id : kInfoIds) {
    const auto ix = x.find(id);
    const auto iy = y.find(id);
    std::optional<std::string> vx, vy;
    if (ix != x.end()) vx = ix->second;
    if (iy != y.end()) vy = iy->second;
    // Compared as optionals: an item that only one bank has differs even from an empty text, and
    // one that both lack gives nothing.
    if (vx != vy) add("info", std::string("INFO ") + id, "", "", vx, vy);
  }
}

void Differ::presetContents(const PresetRow &x, const PresetRow &y) {
  // Named after the second bank's row, so a renamed preset is listed under its new name.
  const std::string record = presetRecord(y);
  if (x.name != y.name) add("preset", record, "", "name", quoted(x.name), quoted(y.name));
  const PresetHeaderFields fx = presetHeaderFields(a_, x.handle);
  const PresetHeaderFields fy = presetHeaderFields(b_, y.handle);
  const std::tuple<const char *, std::uint32_t, std::uint32_t> fields[] = {
      {"library", fx.library, fy.library},
      {"genre", fx.genre, fy.genre},
      {"morphology", fx.morphology, fy.morphology}};
  for (const auto &[field, vx, vy] : fields) {
    if (vx != vy) add("preset", record, "", field, std::to_string(vx), std::to_string(vy));
  }
  zones("preset", record, presetZones(x.handle), presetZones(y.handle), "layer", "instrument",
        TK_LEVEL_PRESET);
}

void Differ::presets() {
  using Key = std::pair<std::uint16_t, std::uint16_t>;
  std::map<Key, PresetRow> x, y;
  // emplace keeps the first of several presets with the same numbers; later ones take no part in
  // the comparison.
  for (const PresetRow &p : listPresets(a_)) x.emplace(Key{p.bank, p.preset}, p);
  for (const PresetRow &p : listPresets(b_)) y.emplace(Key{p.bank, p.preset}, p);
  std::vector<PresetRow> onlyX, onlyY;
  std::set<Key> keys;
  for (const auto &[k, p] : x) keys.insert(k);
  for (const auto &[k, p] : y) keys.insert(k);
  std::vector<std::pair<PresetRow, PresetRow>> both;
  // The set is sorted by bank and then by preset number, so the result does not depend on the
  // order of the presets in either bank.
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
    // Only presets whose numbers exist in one bank alone get here. "Ghost" at 000:001 before and
    // at 000:005 after gives one "numbers" difference and a comparison of its contents, not a
    // removal and an addition.
    auto iy = std::find_if(onlyY.begin(), onlyY.end(),
                           [&](const PresetRow &p) { return p.name == ix->name; });
    if (iy == onlyY.end()) {
      ++ix;
      continue;
    }
    add("preset", presetRecord(*iy), "", "numbers", presetId(ix->bank, ix->preset),
        presetId(iy->bank, iy->preset));
    presetContents(*ix, *iy);
    // Erasing comes last because the calls above still read both rows. It also keeps a partner
    // from being matched twice, and what is left over is reported as present on one side only.
    onlyY.erase(iy);
    ix = onlyX.erase(ix);
  }
  for (const auto &[px, py] : both) presetContents(px, py);
  for (const PresetRow &p : onlyX) add("preset", presetRecord(p), "", "", "present", std::nullopt);
  for (const PresetRow &p : onlyY) add("preset", presetRecord(p), "", "", std::nullopt, "present");
}

template <class Row, class Contents>
void Differ::matchByName(const char *kind, const std::vector<Row> &rowsX,
                         const std::vector<Row> &rowsY, std::map<std::string, std::string> &names,
                         Contents contents) {
  const auto x = keyed(rowsX);
  const auto y = keyed(rowsY);
  std::map<std::string, const Keyed<Row> *> byLabel;
  // From here on the maps and lists hold pointers into x and y, so neither vector may change
  // before the function ends.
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
    // Records matched by label are entered under their own name, and emplace leaves an entry
    // already there alone. A renamed record, further down, maps its old name to the new one.
    names.emplace(kx.row.name, it->second->row.name);
    contents(std::string(kind) + " " + kx.label, kx.row, it->second->row);
  }
  std::vector<const Keyed<Row> *> onlyY;
  for (const auto &ky : y) {
    if (matched.count(ky.label) == 0) onlyY.push_back(&ky);
  }
  // A renamed record keeps its place in the list.
  for (auto ix = onlyX.begin(); ix != onlyX.end();) {
    // Only records left without a match by label are tried: "Bass" at position 4 before and "Sub"
    // at position 4 after count as one renamed record, and their contents are compared as well.
    auto iy = std::find_if(onlyY.begin(), onlyY.end(), [&](const Keyed<Row> *k) {
      return k->row.position == (*ix)->row.position;
    });
    if (iy == onlyY.end()) {
      ++ix;
      continue;
    }
    const std::string record = std::string(kind) + " " + (*iy)->label;
    add(kind, record, "", "name", quoted((*ix)->row.name), quoted((*iy)->row.name));
    names[(*ix)->row.name] = (*iy)->row.name;
    contents(record, (*ix)->row, (*iy)->row);
    onlyY.erase(iy);
    ix = onlyX.erase(ix);
  }
  for (const auto *k : onlyX) {
    add(kind, std::string(kind) + " " + k->label, "", "", "present", std::nullopt);
  }
  for (const auto *k : onlyY) {
    add(kind, std::string(kind) + " " + k->label, "", "", std::nullopt, "present");
  }
}

void Differ::instruments() {
  // The samples' matches are complete before any split is compared.
  targetMap_ = &sampleNames_;
  std::vector<std::tuple<std::string, InstrRow, InstrRow>> pairs;
  matchByName("instrument", listInstruments(a_), listInstruments(b_), instrumentNames_,
              [&](const std::string &record, const InstrRow &x, const InstrRow &y) {
                // Only collects the pairs. The rows are copied because the lists handed to
                // matchByName are temporaries that are gone when the splits are compared below. It
                // also puts renamed, added and removed instruments ahead of the differences in
                // splits.
                pairs.emplace_back(record, x, y);
              });
  for (const auto &[record, x, y] : pairs) {
    zones("instrument", record, instrumentZones(x.handle), instrumentZones(y.handle), "split",
          "sample", TK_LEVEL_INSTRUMENT);
  }
}

void Differ::samples() {
  matchByName("sample", listSamples(a_), listSamples(b_), sampleNames_,
              [&](const std::string &record, const SampleRow &x, const SampleRow &y) {
                // Samples are compared at once, inside the matching, since their headers need no
                // finished map of names.
                sampleContents(record, x, y);
              });
}

}  // namespace tarvo::kit
