// The exported diff: the rows of two banks' differences and their JSON document.
#include <memory>
#include <nlohmann/json.hpp>

#include "common/guard.h"
#include "common/json_text.h"
#include "common/owned_text.h"
#include "review/differ.h"

using tarvo::kit::guarded;

extern "C" {

// Compares two banks and hands the caller a list to be released with tkDiffsFree. *diffs is
// cleared before the banks are checked, so a failed call leaves null there.
TK_API TKErr tkDiffBanks(SFBankHandle a, SFBankHandle b, uint32_t flags, TKDiffs **diffs) {
  if (diffs == nullptr) return TK_ERR_ARGUMENT;
  *diffs = nullptr;
  if (a == nullptr || b == nullptr) return TK_ERR_ARGUMENT;
  return guarded([&] {
    // The unique_ptr frees the list if the comparison throws; ownership passes to the caller once
    // the rows are complete.
    auto list = std::make_unique<TKDiffs>();
    list->rows = tarvo::kit::Differ(a, b, (flags & TK_DIFF_POINTS) != 0).run();
    *diffs = list.release();
    return TK_OK;
  });
}

// A null list counts as empty, so a loop up to this count needs no check of its own.
TK_API uint32_t tkDiffsCount(const TKDiffs *diffs) {
  return diffs != nullptr ? static_cast<uint32_t>(diffs->rows.size()) : 0;
}

// The row's strings point into the list and are valid until tkDiffsFree. Defaults are written
// before the index is checked, so a bad index leaves an empty row rather than old contents.
TK_API TKErr tkDiffGet(const TKDiffs *diffs, uint32_t index, TKDiffRow *row) {
  if (row == nullptr) return TK_ERR_ARGUMENT;
  *row =
      TKDiffRow{"", "", nullptr, nullptr, nullptr, nullptr, TK_DIFF_OTHER, 0, 0, 0, 0, 0, 0, 0, 0};
  if (diffs == nullptr || index >= diffs->rows.size()) return TK_ERR_ARGUMENT;
  const tarvo::kit::Difference &d = diffs->rows[index];
  // The lambdas take references because c_str must point into the stored rows, not into a copy. An
  // empty zone or field becomes null, while a before or after that is present but empty stays "".
  auto text = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
  auto value = [](const std::optional<std::string> &s) { return s ? s->c_str() : nullptr; };
  *row = TKDiffRow{d.kind.c_str(), d.record.c_str(), text(d.zone), text(d.field), value(d.before),
                   value(d.after), d.what,           d.has,        d.oper,        d.beforeAmount,
                   d.afterAmount,  d.modSrc,         d.modDest,    d.modAmtSrc,   d.modTrans};
  return TK_OK;
}

// Writes six text fields per row; the numeric fields, such as oper and the amounts, are available
// through tkDiffGet alone.
TK_API TKErr tkDiffsJson(const TKDiffs *diffs, char **json) {
  if (json == nullptr) return TK_ERR_ARGUMENT;
  *json = nullptr;
  if (diffs == nullptr) return TK_ERR_ARGUMENT;
  return guarded([&] {
    using nlohmann::ordered_json;
    using tarvo::kit::utf8OrLatin1;
    // Names are raw bank bytes, and dump throws on invalid UTF-8, so they are converted first.
    auto text = [](const std::string &s) {
      return s.empty() ? ordered_json(nullptr) : ordered_json(utf8OrLatin1(s));
    };
    auto value = [](const std::optional<std::string> &s) {
      return s ? ordered_json(utf8OrLatin1(*s)) : ordered_json(nullptr);
    };
    // Starting as an array makes a list without differences come out as [] instead of null.
    ordered_json doc = ordered_json::array();
    for (const tarvo::kit::Difference &d : diffs->rows) {
      ordered_json row;
      row["kind"] = d.kind;
      row["record"] = utf8OrLatin1(d.record);
      row["zone"] = text(d.zone);
      row["field"] = text(d.field);
      row["before"] = value(d.before);
      row["after"] = value(d.after);
      doc.push_back(std::move(row));
    }
    return tarvo::kit::giveText(doc.dump(2), json);
  });
}

// Ends the life of all strings handed out by tkDiffGet for this list; null is accepted.
TK_API void tkDiffsFree(TKDiffs *diffs) { delete diffs; }

}  // extern "C"
