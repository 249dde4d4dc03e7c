// Modulator fields in short words and back: the exported tkModFieldToWords and
// tkModFieldFromWords.
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/guard.h"
#include "common/letters.h"
#include "common/owned_text.h"
#include "modwords/mod_bits.h"
#include "names/gen_table.h"

namespace tarvo::kit {
namespace {

// Converts modulator fields to compact words that a user can type, and parses such words back to
// the 16-bit value. Each field kind has a writer and a parser, chosen by the exported functions.
// Source words are a controller followed by optional polarity, direction and curve, and both
// directions read `kGeneral` and `kModCurves`, so a changed word changes what is written and what
// is accepted. Each parser tries the whole text as a raw number first and returns nullopt for what
// it cannot read, which the export turns into a syntax error.
struct GeneralName {
  unsigned index;
  const char *word;
};
// The general controllers SoundFont 2 defines (controller flag 0).
constexpr GeneralName kGeneral[] = {{0, "none"},          {2, "velocity"},  {3, "key"},
                                    {10, "polypressure"}, {13, "pressure"}, {14, "pitchwheel"},
                                    {16, "wheelrange"},   {127, "link"}};

std::string lower(std::string s) {
  // The cast matters: `tolower` is undefined for negative values, which a plain char above 0x7F
  // can be.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A whole decimal or 0x-hexadecimal number up to `max`.
std::optional<unsigned long> parseNumber(const std::string &text, unsigned long max) {
  // `strtoul` would accept a sign and wrap "-1" to a huge value, so signs are refused here.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (hex ? !std::isxdigit(static_cast<unsigned char>(c))
            : !std::isdigit(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
  }
  // Eight digits fit a 32-bit unsigned long in either base, so `strtoul` cannot overflow before
  // the check against `max`. Leading zeros count too: "000000007" is refused.
  if (digits.size() > 8) return std::nullopt;
  const unsigned long v = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
  if (v > max) return std::nullopt;
  return v;
}

// A number after a word prefix: "cc7" gives 7.
std::optional<unsigned long> suffixNumber(const std::string &word, const std::string &prefix,
                                          unsigned long max) {
  // The word must be longer than the prefix, so a bare "cc" is no number.
  if (word.size() <= prefix.size() || word.compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  const std::string digits = word.substr(prefix.size());
  // Decimal digits only, which keeps out the hexadecimal form parseNumber would take: "cc0x7"
  // fails.
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return parseNumber(digits, max);
}

// The words of a text, lowered, split at blanks and commas.
std::vector<std::string> words(const std::string &text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '\t') {
      // Runs of separators give no empty words, so parseSource can look at the first character of
      // each word.
      if (!word.empty()) out.push_back(lower(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(lower(word));
  return out;
}

// 0x0502 gives "velocity -concave" and 0x0281 gives "cc1 bipolar". Unipolar, positive and linear
// are the defaults and are left out; parseSource fills them in again by leaving their bits clear.
std::string sourceWords(std::uint16_t src) {
  const unsigned index = src & kModIndexMask;
  std::string text;
  if ((src & kModControllerFlag) != 0) {
    text = "cc" + std::to_string(index);
  } else {
    for (const GeneralName &g : kGeneral) {
      if (g.index == index) text = g.word;
    }
    if (text.empty()) text = "gc" + std::to_string(index);
  }
  if ((src & kModBipolar) != 0) text += " bipolar";
  const unsigned type = src >> kModTypeShift;
  const bool negative = (src & kModNegative) != 0;
  // The minus sign needs a curve word to stand on, so a negative linear source is written
  // "-linear" although linear is otherwise left out.
  if (type != 0 || negative) {
    text += negative ? " -" : " ";
    text += type < 4 ? std::string(kModCurves[type]) : "type" + std::to_string(type);
  }
  return text;
}

// The first word must name the controller; the rest may come in any order. "velocity -concave"
// builds 2, then 0x100 for the minus and 1 << 10 for the curve, which makes 0x0502.
std::optional<std::uint16_t> parseSource(const std::string &text) {
  if (auto raw = parseNumber(text, 0xFFFF)) return static_cast<std::uint16_t>(*raw);
  const std::vector<std::string> w = words(text);
  if (w.empty()) return std::nullopt;
  std::uint16_t src = 0;
  bool named = false;
  for (const GeneralName &g : kGeneral) {
    if (w[0] == g.word) {
      src = static_cast<std::uint16_t>(g.index);
      named = true;
    }
  }
  if (!named) {
    if (auto cc = suffixNumber(w[0], "cc", 127)) {
      src = static_cast<std::uint16_t>(kModControllerFlag | *cc);
    } else if (auto gc = suffixNumber(w[0], "gc", 127)) {
      src = static_cast<std::uint16_t>(*gc);
    } else {
      return std::nullopt;
    }
  }
  // Polarity, direction and curve may each be given once. A second one is refused even if it
  // agrees with the first, so "negative -concave" fails while "negative concave" is the same as
  // "-concave".
  bool polaritySeen = false, directionSeen = false, curveSeen = false;
  for (std::size_t i = 1; i < w.size(); ++i) {
    std::string word = w[i];
    if (word == "bipolar" || word == "unipolar") {
      if (polaritySeen) return std::nullopt;
      polaritySeen = true;
      if (word == "bipolar") src |= kModBipolar;
      continue;
    }
    if (word == "negative" || word == "positive") {
      if (directionSeen) return std::nullopt;
      directionSeen = true;
      if (word == "negative") src |= kModNegative;
      continue;
    }
    // The sign is stripped and the rest goes on as a curve word. A lone "-" leaves an empty word,
    // which matches no curve and is refused below.
    if (word[0] == '-' || word[0] == '+') {
      if (directionSeen) return std::nullopt;
      directionSeen = true;
      if (word[0] == '-') src |= kModNegative;
      word.erase(0, 1);
    }
    if (curveSeen) return std::nullopt;
    curveSeen = true;
    std::optional<unsigned long> type;
    for (unsigned t = 0; t < 4; ++t) {
      if (word == kModCurves[t]) type = t;
    }
    // 63 is the largest type that fits the six bits above the shift, so the result stays within 16
    // bits.
    if (!type) type = suffixNumber(word, "type", 63);
    if (!type) return std::nullopt;
    src = static_cast<std::uint16_t>(src | (*type << kModTypeShift));
  }
  return src;
}

std::string destWords(std::uint16_t dest) {
  if ((dest & kModLinkedDest) != 0) return "mod" + std::to_string(dest & 0x7FFF);
  return genName(dest);
}

std::optional<std::uint16_t> parseDest(const std::string &text) {
  if (auto raw = parseNumber(text, 0xFFFF)) return static_cast<std::uint16_t>(*raw);
  // Generator names are tried before the numbered forms, so a name in the table wins over a "gen"
  // or "mod" reading of the same text.
  for (std::uint16_t oper = 0; oper < TK_GEN_COUNT; ++oper) {
    if (sameLetters(text, genEntry(oper)->name)) return oper;
  }
  const std::string word = lower(text);
  // The limit 0x7FFF keeps the link bit out of the number: "gen60" gives 60, while "mod3" gives
  // 0x8003.
  if (auto gen = suffixNumber(word, "gen", 0x7FFF)) return static_cast<std::uint16_t>(*gen);
  if (auto mod = suffixNumber(word, "mod", 0x7FFF)) {
    return static_cast<std::uint16_t>(kModLinkedDest | *mod);
  }
  return std::nullopt;
}

std::string transformWords(std::uint16_t trans) {
  if (trans == 0) return "linear";
  if (trans == 2) return "abs";
  // Other transforms are written as bare numbers, which parseTransform reads back through its
  // raw-number path.
  return std::to_string(trans);
}

std::optional<std::uint16_t> parseTransform(const std::string &text) {
  if (auto raw = parseNumber(text, 0xFFFF)) return static_cast<std::uint16_t>(*raw);
  const std::string word = lower(text);
  if (word == "linear") return 0;
  if (word == "abs" || word == "absolute") return 2;
  return std::nullopt;
}

}  // namespace
}  // namespace tarvo::kit

using namespace tarvo::kit;

extern "C" {

TK_API TKErr tkModFieldToWords(uint32_t field, uint16_t value, char words[TK_MOD_TEXT_SIZE]) {
  if (words == nullptr) return TK_ERR_ARGUMENT;
  // Cleared before the dispatch, so the buffer holds an empty string when the field kind is
  // unknown.
  words[0] = '\0';
  return guarded([&] {
    switch (field) {
      case TK_MOD_SOURCE:
        copyToBuffer(sourceWords(value), words, TK_MOD_TEXT_SIZE);
        return TK_OK;
      case TK_MOD_DEST:
        copyToBuffer(destWords(value), words, TK_MOD_TEXT_SIZE);
        return TK_OK;
      case TK_MOD_TRANSFORM:
        copyToBuffer(transformWords(value), words, TK_MOD_TEXT_SIZE);
        return TK_OK;
      default:
        return TK_ERR_ARGUMENT;
    }
  });
}

TK_API TKErr tkModFieldFromWords(uint32_t field, const char *text, uint16_t *value) {
  if (value == nullptr) return TK_ERR_ARGUMENT;
  *value = 0;
  // The range check comes first because the choice below sends every field that is neither source
  // nor destination to parseTransform.
  if (text == nullptr || field > TK_MOD_TRANSFORM) return TK_ERR_ARGUMENT;
  return guarded([&] {
    const std::string typed = text;
    const std::optional<std::uint16_t> v = field == TK_MOD_SOURCE ? parseSource(typed)
                                           : field == TK_MOD_DEST ? parseDest(typed)
                                                                  : parseTransform(typed);
    // `*value` is still 0 here, which is also a valid result, so callers must go by the return
    // code.
    if (!v) return TK_ERR_SYNTAX;
    *value = *v;
    return TK_OK;
  });
}

// Returns static strings that the caller must not free; pairs from 4 up give "?" rather than null.
TK_API const char *tkModPairOffsetWord(uint16_t pair) {
  static const char *const kWords[] = {"start", "end", "loopstart", "loopend"};
  return pair < 4 ? kWords[pair] : "?";
}

}  // extern "C"
