// Comparing two banks: the rows are tarvokit's (tkDiffBanks), the lines and the JSON the tool's.
#include "diff.h"

#include <memory>

#include "errors.h"
#include "tarvo/kit.h"
#include "text.h"

namespace tarvo::cli {

// Copies the engine's difference list into values the tool owns, then renders them as text lines
// or as a JSON array. Both renderers keep the order diffBanks returns and read the same signals:
// an empty zone or field and an absent before or after decide the shape of the output.
std::vector<Difference> diffBanks(const Bank &a, const Bank &b, bool points) {
  TKDiffs *raw = nullptr;
  check(tkDiffBanks(a.handle(), b.handle(), points ? TK_DIFF_POINTS : 0, &raw),
        "cannot compare " + a.path() + " with " + b.path());
  // Owned once check has passed, so a throw while reading rows still frees the list.
  const std::unique_ptr<TKDiffs, void (*)(TKDiffs *)> diffs(raw, tkDiffsFree);
  std::vector<Difference> out;
  for (std::uint32_t i = 0; i < tkDiffsCount(diffs.get()); ++i) {
    TKDiffRow row{};
    check(tkDiffGet(diffs.get(), i, &row), "cannot compare " + a.path() + " with " + b.path());
    Difference d{row.kind,
                 row.record,
                 row.zone != nullptr ? row.zone : "",
                 row.field != nullptr ? row.field : "",
                 std::nullopt,
                 std::nullopt};
    // A null text stays nullopt, while an empty one becomes a present, empty string.
    if (row.before != nullptr) d.before = row.before;
    if (row.after != nullptr) d.after = row.after;
    out.push_back(std::move(d));
  }
  return out;
}

std::string differenceLines(const std::vector<Difference> &diffs) {
  std::string out;
  for (const Difference &d : diffs) {
    std::string line = d.record;
    if (!d.zone.empty()) line += " " + d.zone;
    line += ": ";
    const std::string before = d.before ? *d.before : "none";
    const std::string after = d.after ? *d.after : "none";
    // A points row has no arrow form: before is printed and after is ignored.
    if (d.field == "points") {
      line += "points: " + before;
    } else if (!d.field.empty() || d.kind == "info") {
      // An info row without a field still shows its values, as in "INFO INAM: none -> Piano",
      // rather than "added".
      if (!d.field.empty()) line += d.field + ": ";
      line += before + " -> " + after;
    } else if (!d.after) {
      line += "removed";
      if (!d.zone.empty()) line += " (" + before + ")";
    } else {
      line += "added";
      if (!d.zone.empty()) line += " (" + after + ")";
    }
    out += forTerminal(line) + "\n";
  }
  return out;
}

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
    // Unlike zone and field, an empty text is kept as a string here; null means absent.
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
