// Parsing generator operators and amounts.
#include "gen_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "errors.h"
#include "text.h"

namespace tarvo::cli {
namespace {

bool sameLetters(const std::string &a, const char *b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// `text` without a trailing unit word (in any letter case), when it ends with one.
std::string withoutSuffix(std::string text, const char *suffix) {
  const std::string s = suffix;
  if (text.size() > s.size() && sameLetters(text.substr(text.size() - s.size()), suffix)) {
    text.resize(text.size() - s.size());
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  return text;
}

std::optional<double> number(const std::string &text) {
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return std::nullopt;
  errno = 0;
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long> wholeNumber(const std::string &text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  const std::size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (digits == text.size() || text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return std::nullopt;
  }
  return std::strtol(text.c_str(), nullptr, 10);
}

[[noreturn]] void badAmount(std::uint16_t oper, const std::string &text,
                            const std::string &expected) {
  throw UsageError(genName(oper) + " takes " + expected + ", not '" + text +
                   "' (raw:N gives the stored amount)");
}

std::uint16_t signedAmount(std::uint16_t oper, const std::string &text, double v,
                           const std::string &expected) {
  const double rounded = std::nearbyint(v);
  if (rounded < -32768.0 || rounded > 32767.0) {
    badAmount(oper, text, expected + " that fits a 16-bit amount");
  }
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(rounded));
}

}  // namespace

std::optional<std::uint16_t> parseGenOper(const std::string &text) {
  std::uint16_t oper = 0;
  if (tkGenOperFromText(text.c_str(), &oper) != TK_OK) return std::nullopt;
  return oper;
}

std::uint16_t parseGenAmount(std::uint16_t oper, const std::string &text, ZoneLevel level) {
  if (text.rfind("raw:", 0) == 0) {
    const auto raw = wholeNumber(text.substr(4));
    if (!raw || *raw < -32768 || *raw > 65535) {
      throw UsageError("raw:N takes a whole number from -32768 to 65535, not '" + text + "'");
    }
    return static_cast<std::uint16_t>(*raw);
  }
  const GenInfo *info = genInfo(oper);
  const GenUnit unit = info != nullptr ? info->unit : GenUnit::kUnused;
  const bool factorUnit =
      level == ZoneLevel::kPreset && (unit == GenUnit::kTimecents || unit == GenUnit::kAbsCents);
  if (factorUnit) {
    std::string t = text;
    if (!t.empty() && (t[0] == 'x' || t[0] == 'X')) t.erase(0, 1);
    const auto f = number(t);
    if (!f || *f <= 0.0)
      badAmount(oper, text, "a factor above 0 in a preset (2 doubles, 0.5 halves)");
    // The factor 2^(amount/1200), as the engine's timecent conversion computes it.
    double cents = 0.0;
    check(sfCnvSecToTimeCent(*f, &cents), "cannot convert " + text);
    return signedAmount(oper, text, cents, "a factor");
  }
  switch (unit) {
    case GenUnit::kTimecents: {
      const auto s = number(withoutSuffix(text, "s"));
      if (!s || *s <= 0.0) badAmount(oper, text, "a time in seconds above 0 (e.g. 0.25)");
      double tc = 0.0;
      check(sfCnvSecToTimeCent(*s, &tc), "cannot convert " + text);
      return signedAmount(oper, text, tc, "a time in seconds");
    }
    case GenUnit::kAbsCents: {
      const auto hz = number(withoutSuffix(text, "Hz"));
      if (!hz || *hz <= 0.0) badAmount(oper, text, "a frequency in Hz above 0 (e.g. 440)");
      double cents = 0.0;
      check(sfCnvHzToCent(*hz, &cents), "cannot convert " + text);
      return signedAmount(oper, text, cents, "a frequency in Hz");
    }
    case GenUnit::kCentibels: {
      const auto db = number(withoutSuffix(text, "dB"));
      if (!db) badAmount(oper, text, "a level in dB (e.g. 6 or 6dB)");
      return signedAmount(oper, text, *db * 10.0, "a level in dB");
    }
    case GenUnit::kTenthPercent: {
      const auto pct = number(withoutSuffix(text, "%"));
      if (!pct) badAmount(oper, text, "a share in percent (e.g. 50 or 50%)");
      return signedAmount(oper, text, *pct * 10.0, "a share in percent");
    }
    case GenUnit::kRange:
    case GenUnit::kIndex:
      throw UsageError(genName(oper) +
                       " is not set as a generator: use 'tarvo set-range' for key and velocity "
                       "ranges, 'tarvo add-zone' for the instrument or sample a zone plays");
    default: {
      const auto v = wholeNumber(withoutSuffix(text, unitName(unit)));
      if (!v) {
        const std::string u = unitName(unit);
        badAmount(oper, text, u.empty() ? std::string("a whole number") : "a whole number of " + u);
      }
      return signedAmount(oper, text, static_cast<double>(*v), "a whole number");
    }
  }
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> parseRange(const std::string &text) {
  const std::size_t dash = text.find('-');
  const std::string lo = dash == std::string::npos ? text : text.substr(0, dash);
  const std::string hi = dash == std::string::npos ? text : text.substr(dash + 1);
  auto value = [](const std::string &s) -> std::optional<unsigned> {
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    const unsigned v = static_cast<unsigned>(std::strtoul(s.c_str(), nullptr, 10));
    if (v > 127) return std::nullopt;
    return v;
  };
  const auto l = value(lo);
  const auto h = value(hi);
  if (!l || !h || *l > *h) return std::nullopt;
  return std::make_pair(static_cast<std::uint8_t>(*l), static_cast<std::uint8_t>(*h));
}

}  // namespace tarvo::cli
