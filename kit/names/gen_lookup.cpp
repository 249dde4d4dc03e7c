// The exported generator lookups: an operator's table entry and name, and the operator a word
// names.
#include <cstdlib>
#include <string>

#include "common/guard.h"
#include "common/letters.h"
#include "common/owned_text.h"
#include "names/gen_table.h"

using namespace tarvo::kit;

extern "C" {

// Answers C callers from the shared generator table. Outputs passed by pointer are given a neutral
// value before the lookup, so a refusal leaves no stale data in them. Words are matched against
// the table's names first and read as a decimal operator number only when no name fits, so a
// number stays usable where the table has no row.
TK_API TKErr tkGenInfoGet(uint16_t oper, TKGenInfo *info) {
  if (info == nullptr) return TK_ERR_ARGUMENT;
  *info = TKGenInfo{TK_UNIT_UNUSED, 0, nullptr, ""};
  const GenEntry *entry = genEntry(oper);
  if (entry == nullptr) return TK_ERR_UNKNOWN_GEN;
  *info = TKGenInfo{entry->unit, instrumentOnly(oper) ? TK_GEN_INSTRUMENT_ONLY : 0u, entry->name,
                    unitName(entry->unit)};
  return TK_OK;
}

TK_API const char *tkUnitName(uint32_t unit) { return unitName(unit); }

TK_API TKErr tkGenNameGet(uint16_t oper, char name[TK_GEN_NAME_SIZE]) {
  if (name == nullptr) return TK_ERR_ARGUMENT;
  name[0] = '\0';
  return guarded([&] {
    copyToBuffer(genName(oper), name, TK_GEN_NAME_SIZE);
    return TK_OK;
  });
}

TK_API TKErr tkGenOperFromText(const char *text, uint16_t *oper) {
  if (oper == nullptr) return TK_ERR_ARGUMENT;
  *oper = 0;
  if (text == nullptr) return TK_ERR_ARGUMENT;
  const std::string_view word = text;
  for (std::uint16_t o = 0; o < TK_GEN_COUNT; ++o) {
    if (sameLetters(word, genEntry(o)->name)) {
      *oper = o;
      return TK_OK;
    }
  }
  // With at most five digits and no sign, strtoul cannot overflow, and 65536 falls to the check
  // below. "61" is accepted although it lies beyond the table.
  if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != word.npos) {
    return TK_ERR_SYNTAX;
  }
  const unsigned long v = std::strtoul(text, nullptr, 10);
  if (v > 65535) return TK_ERR_SYNTAX;
  *oper = static_cast<std::uint16_t>(v);
  return TK_OK;
}

}  // extern "C"
