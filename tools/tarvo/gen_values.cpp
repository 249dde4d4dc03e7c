// Parsing generator operators and amounts.
#include "gen_values.h"

#include <cstdlib>

#include "errors.h"

namespace tarvo::cli {

std::optional<std::uint16_t> parseGenOper(const std::string &text) {
  std::uint16_t oper = 0;
  if (tkGenOperFromText(text.c_str(), &oper) != TK_OK) return std::nullopt;
  return oper;
}

std::uint16_t parseGenAmount(std::uint16_t oper, const std::string &text, ZoneLevel level) {
  std::uint16_t amount = 0;
  char *message = nullptr;
  const TKErr e = tkGenAmountFromText(
      oper, text.c_str(), level == ZoneLevel::kPreset ? TK_LEVEL_PRESET : TK_LEVEL_INSTRUMENT, 0,
      &amount, &message);
  // Copied before tkFree releases the buffer, because the throws below still need the words; a
  // null message becomes an empty string.
  const std::string said = message != nullptr ? message : "";
  tkFree(message);
  switch (e) {
    case TK_OK:
      return amount;
    // The typed text is at fault here, so the kit's own message goes to the user as a usage error.
    case TK_ERR_SYNTAX:
    case TK_ERR_RANGE:
      throw UsageError(said);
    case TK_ERR_NOT_AN_AMOUNT:
      throw UsageError(genName(oper) +
                       " is not set as a generator: use 'tarvo set-range' for key and velocity "
                       "ranges, 'tarvo add-zone' for the instrument or sample a zone plays");
    default:
      // Other failures keep their engine code, with a fallback text when the kit gave no message.
      throw EngineError(e, said.empty() ? "cannot read " + text : said);
  }
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> parseRange(const std::string &text) {
  const std::size_t dash = text.find('-');
  // Without a dash the whole text serves as both ends, so "60" gives 60 to 60.
  const std::string lo = dash == std::string::npos ? text : text.substr(0, dash);
  const std::string hi = dash == std::string::npos ? text : text.substr(dash + 1);
  auto value = [](const std::string &s) -> std::optional<unsigned> {
    // Three digits at most keep strtoul from overflowing, and digits alone rule out signs and
    // spaces. "-5" fails on its empty low end, "1-2-3" on the high end "2-3".
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    const unsigned v = static_cast<unsigned>(std::strtoul(s.c_str(), nullptr, 10));
    if (v > 127) return std::nullopt;
    return v;
  };
  const auto l = value(lo);
  const auto h = value(hi);
  // Equal ends pass; a reversed range such as "60-36" is refused, not swapped.
  if (!l || !h || *l > *h) return std::nullopt;
  return std::make_pair(static_cast<std::uint8_t>(*l), static_cast<std::uint8_t>(*h));
}

}  // namespace tarvo::cli
