// The exported check: the findings list, its rows and its JSON document.
#include <memory>
#include <nlohmann/json.hpp>

#include "common/guard.h"
#include "common/json_text.h"
#include "common/owned_text.h"
#include "review/finding.h"

using tarvo::kit::guarded;

extern "C" {

// Hands over a list that the caller releases with tkFindingsFree. On failure *findings stays null,
// as it is cleared before the bank is looked at.
TK_API TKErr tkCheckBank(SFBankHandle bank, TKFindings **findings) {
  if (findings == nullptr) return TK_ERR_ARGUMENT;
  *findings = nullptr;
  if (bank == nullptr) return TK_ERR_ARGUMENT;
  return guarded([&] {
    // Held by a unique_ptr until checkBank has returned, so an exception does not leak the list.
    auto list = std::make_unique<TKFindings>();
    list->rows = tarvo::kit::checkBank(bank);
    *findings = list.release();
    return TK_OK;
  });
}

// Gives 0 for a null list; valid indexes for tkFindingGet run from 0 to one below this count.
TK_API uint32_t tkFindingsCount(const TKFindings *findings) {
  return findings != nullptr ? static_cast<uint32_t>(findings->rows.size()) : 0;
}

// Fills the finding with defaults first, so it holds no old pointers when the index is out of
// range. On success record, field and text borrow the list's memory and end with it.
TK_API TKErr tkFindingGet(const TKFindings *findings, uint32_t index, TKFinding *finding) {
  if (finding == nullptr) return TK_ERR_ARGUMENT;
  *finding = TKFinding{"", TK_SEVERITY_WARNING, "", nullptr, ""};
  if (findings == nullptr || index >= findings->rows.size()) return TK_ERR_ARGUMENT;
  const tarvo::kit::Finding &f = findings->rows[index];
  *finding = TKFinding{f.kind, f.severity, f.record.c_str(), f.field ? f.field->c_str() : nullptr,
                       f.text.c_str()};
  return TK_OK;
}

// Builds the document in the list's order, with [] for a list without findings.
TK_API TKErr tkFindingsJson(const TKFindings *findings, char **json) {
  if (json == nullptr) return TK_ERR_ARGUMENT;
  *json = nullptr;
  if (findings == nullptr) return TK_ERR_ARGUMENT;
  return guarded([&] {
    using tarvo::kit::utf8OrLatin1;
    nlohmann::ordered_json doc = nlohmann::ordered_json::array();
    for (const tarvo::kit::Finding &f : findings->rows) {
      nlohmann::ordered_json row;
      row["kind"] = f.kind;
      // Anything other than TK_SEVERITY_ERROR is written as "warning", so a new severity level
      // would need its own case here.
      row["severity"] = f.severity == TK_SEVERITY_ERROR ? "error" : "warning";
      row["record"] = utf8OrLatin1(f.record);
      // A finding without a field still gets the key, with null as its value.
      row["field"] = f.field ? nlohmann::ordered_json(utf8OrLatin1(*f.field)) : nullptr;
      row["text"] = utf8OrLatin1(f.text);
      doc.push_back(std::move(row));
    }
    return tarvo::kit::giveText(doc.dump(2), json);
  });
}

// The strings of rows read through tkFindingGet must not be used after this, apart from kind,
// which is static.
TK_API void tkFindingsFree(TKFindings *findings) { delete findings; }

}  // extern "C"
