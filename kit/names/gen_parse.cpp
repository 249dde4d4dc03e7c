// Generator amounts typed by a person: the exported tkGenAmountFromText.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/format.h"
#include "common/guard.h"
#include "common/letters.h"
#include "common/owned_text.h"
#include "names/gen_ranges.h"
#include "names/gen_table.h"
#include "tarvo.h"

namespace tarvo::kit {
namespace {

// A refusal: the code and the sentence for a person.
struct Refusal {
  TKErr code = TK_OK;
  std::string message;
};

// `text` without a trailing unit word (in any letter case) and the blanks before it, when it
// ends with one.
std::string withoutSuffix(std::string text, std::string_view suffix) {
  // The strict comparison leaves a text that is only the unit, such as "ms", untouched, and it
  // keeps the subtraction from wrapping when the text is shorter than the suffix.
  if (text.size() > suffix.size() &&
      sameLetters(std::string_view(text).substr(text.size() - suffix.size()), suffix)) {
    text.resize(text.size() - suffix.size());
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  return text;
}

// A finite number as strtod reads it, the whole text and nothing else.
std::optional<double> number(const std::string &text) {
  // strtod skips leading blanks by itself, so " 440" has to be refused here.
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return std::nullopt;
  // strtod sets errno on a range error but does not clear it on success; a leftover value would
  // refuse a good number.
  errno = 0;
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The end pointer catches both no number at all and trailing characters such as "12abc". strtod
  // also accepts "inf" and "nan", which isfinite turns away.
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long> wholeNumber(const std::string &text) {
  // Twelve characters can exceed a 32-bit long; strtol then returns the nearest limit, which the
  // 16-bit checks in both callers refuse.
  if (text.empty() || text.size() > 12) return std::nullopt;
  // Skips one leading sign. A sign alone leaves no digits and is refused by the size comparison
  // below.
  const std::size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (digits == text.size() || text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return std::nullopt;
  }
  return std::strtol(text.c_str(), nullptr, 10);
}

// How an amount is typed at a level: what a refusal says is expected, and how a stored bound
// reads in the typed unit.
struct TypedUnit {
  enum Kind { kFactor, kSeconds, kHertz, kDecibels, kPercent, kWhole } kind;
  std::string unitWord;  // the whole numbers' unit ("semitones"); empty for none

  // The result is a phrase that bad() sets between "takes" and ", not", and that inRange() extends
  // with "from ... to ...", so it carries no capital or full stop.
  std::string expected() const {
    switch (kind) {
      case kFactor:
        return "a factor";
      case kSeconds:
        return "a time in seconds";
      case kHertz:
        return "a frequency in Hz";
      case kDecibels:
        return "a level in dB";
      case kPercent:
        return "a share in percent";
      case kWhole:
        return unitWord.empty() ? "a whole number" : "a whole number of " + unitWord;
    }
    return {};
  }

  // A stored bound as the person types it: "0.001 s", "19.45 Hz", "-50%", "120".
  std::string bound(std::int32_t stored) const {
    double v = 0.0;
    switch (kind) {
      case kFactor:
        (void)sfCnvTimeCentToSec(stored, &v);
        return format("x%.4g", v);
      case kSeconds:
        (void)sfCnvTimeCentToSec(stored, &v);
        return format("%.4g s", v);
      case kHertz:
        (void)sfCnvCentToHz(stored, &v);
        return format("%.5g Hz", v);
      case kDecibels:
        return format("%.1f dB", stored / 10.0);
      case kPercent:
        return format("%.1f%%", stored / 10.0);
      case kWhole:
        return format("%d", stored);
    }
    return {};
  }
};

// Chooses how to read the text from the level and the operator's unit, then sends the value
// through inRange(). Every empty result of run() comes from refuse(), directly or through bad(),
// so refusal() is meaningful exactly when run() returned nothing.
class AmountParser {
 public:
  AmountParser(std::uint16_t oper, const std::string &text, std::uint32_t level,
               std::uint32_t flags)
      : oper_(oper), text_(text), level_(level), flags_(flags) {}

  // The stored amount, or the refusal in `refusal_`.
  std::optional<std::uint16_t> run() {
    // The raw form comes before the unit is looked up, so it works for ranges, indexes and unknown
    // operators and skips the generator's range. Signed and unsigned spellings are both taken:
    // raw:-1 and raw:65535 store the same bits.
    if (text_.rfind("raw:", 0) == 0) {
      const auto raw = wholeNumber(text_.substr(4));
      if (!raw || *raw < -32768 || *raw > 65535) {
        return refuse(TK_ERR_SYNTAX,
                      "raw:N takes a whole number from -32768 to 65535, not '" + text_ + "'");
      }
      return static_cast<std::uint16_t>(*raw);
    }
    const std::uint32_t unit = genUnit(oper_);
    // Preset amounts are added to the instrument's, and adding timecents or cents multiplies the
    // time or frequency. A person therefore types a factor here: 2 or x2 becomes 1200, and 0.5
    // becomes -1200.
    if (level_ == TK_LEVEL_PRESET && (unit == TK_UNIT_TIMECENTS || unit == TK_UNIT_ABS_CENTS)) {
      std::string t = text_;
      if (!t.empty() && (t[0] == 'x' || t[0] == 'X')) t.erase(0, 1);
      const auto f = number(t);
      if (!f || *f <= 0.0) {
        return bad(TK_ERR_SYNTAX, "a factor above 0 in a preset (2 doubles, 0.5 halves)");
      }
      // The factor 2^(amount/1200), as the engine's timecent conversion computes it.
      return converted(sfCnvSecToTimeCent, *f, {TypedUnit::kFactor, ""});
    }
    switch (unit) {
      case TK_UNIT_TIMECENTS: {
        // "ms" must be tried before "s": "250ms" also ends in "s", and cutting only that would
        // leave "250m", which number() refuses. A changed length shows that "ms" was there, so 250
        // is divided by 1000 and 0.25 s converts to -2400 timecents.
        const std::string ms = withoutSuffix(text_, "ms");
        const bool inMs = ms.size() != text_.size();
        const auto s = number(inMs ? ms : withoutSuffix(text_, "s"));
        if (!s || *s <= 0.0) return bad(TK_ERR_SYNTAX, "a time in seconds above 0 (e.g. 0.25)");
        return converted(sfCnvSecToTimeCent, inMs ? *s / 1000.0 : *s, {TypedUnit::kSeconds, ""});
      }
      case TK_UNIT_ABS_CENTS: {
        const auto hz = number(withoutSuffix(text_, "Hz"));
        // Zero and negative values have no logarithm, so they are refused before the conversion.
        if (!hz || *hz <= 0.0) return bad(TK_ERR_SYNTAX, "a frequency in Hz above 0 (e.g. 440)");
        return converted(sfCnvHzToCent, *hz, {TypedUnit::kHertz, ""});
      }
      case TK_UNIT_CENTIBELS: {
        const auto db = number(withoutSuffix(text_, "dB"));
        if (!db) return bad(TK_ERR_SYNTAX, "a level in dB (e.g. 6 or 6dB)");
        // The stored unit is a tenth of a dB: "6dB" becomes 60. A negative level is not a syntax
        // error; whether it is allowed depends on the generator's range.
        return inRange(*db * 10.0, {TypedUnit::kDecibels, ""});
      }
      case TK_UNIT_TENTH_PERCENT: {
        const auto pct = number(withoutSuffix(text_, "%"));
        if (!pct) return bad(TK_ERR_SYNTAX, "a share in percent (e.g. 50 or 50%)");
        return inRange(*pct * 10.0, {TypedUnit::kPercent, ""});
      }
      case TK_UNIT_RANGE:
      case TK_UNIT_INDEX:
        return refuse(TK_ERR_NOT_AN_AMOUNT,
                      genName(oper_) + " holds a range or an index, not an amount");
      default: {
        // The unit's own name doubles as the suffix a person may type, so "12 semitones" and "12"
        // both give 12.
        const TypedUnit typed{TypedUnit::kWhole, unitName(unit)};
        const auto v = wholeNumber(withoutSuffix(text_, typed.unitWord));
        if (!v) return bad(TK_ERR_SYNTAX, typed.expected());
        return inRange(static_cast<double>(*v), typed);
      }
    }
  }

  const Refusal &refusal() const { return refusal_; }

 private:
  // Returns nullopt so that a caller can record the refusal and leave in one return statement.
  std::nullopt_t refuse(TKErr code, std::string message) {
    refusal_ = {code, std::move(message)};
    return std::nullopt;
  }

  std::nullopt_t bad(TKErr code, const std::string &expected) {
    return refuse(code, genName(oper_) + " takes " + expected + ", not '" + text_ +
                            "' (raw:N gives the stored amount)");
  }

  std::optional<std::uint16_t> converted(SFErr (*convert)(double, double *), double value,
                                         const TypedUnit &typed) {
    double stored = 0.0;
    // The engine's error code is passed on unchanged as the code of the refusal.
    if (const SFErr e = convert(value, &stored); e != SF_OK) {
      return refuse(e, "cannot convert " + text_);
    }
    return inRange(stored, typed);
  }

  // The rounded amount when it fits 16 bits and, unless any range is allowed, the generator's
  // range.
  std::optional<std::uint16_t> inRange(double v, const TypedUnit &typed) {
    // Rounding comes before the limits, so 32767.4 still fits. In the default rounding mode a tie
    // goes to the even number: 0.25 dB is 2.5 and is stored as 2.
    const double rounded = std::nearbyint(v);
    if (rounded < -32768.0 || rounded > 32767.0) {
      // Whole numbers are not named by their unit here, as in every message before ranges.
      const std::string what =
          typed.kind == TypedUnit::kWhole ? "a whole number" : typed.expected();
      return bad(TK_ERR_RANGE, what + " that fits a 16-bit amount");
    }
    // Converting a double that int32 cannot hold is undefined, so this cast has to stay after the
    // 16-bit check.
    const auto amount = static_cast<std::int32_t>(rounded);
    std::int32_t min = 0;
    std::int32_t max = 0;
    // When genRange() gives no range, as for an unused or unknown operator, only the 16-bit limit
    // applies. For pan, "60%" is 600: refused in an instrument, where the limit is 500, but
    // accepted in a preset, where the range is -1000 to 1000.
    if ((flags_ & TK_AMOUNT_ANY_RANGE) == 0 && genRange(oper_, level_, &min, &max) == TK_OK &&
        (amount < min || amount > max)) {
      return bad(TK_ERR_RANGE,
                 typed.expected() + " from " + typed.bound(min) + " to " + typed.bound(max));
    }
    // Negative amounts are stored as two's complement bits: -1200 becomes 64336.
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(amount));
  }

  std::uint16_t oper_;
  // Held by reference, so the string given to the constructor must outlive the parser.
  const std::string &text_;
  std::uint32_t level_;
  std::uint32_t flags_;
  Refusal refusal_;
};

}  // namespace
}  // namespace tarvo::kit

extern "C" TK_API TKErr tkGenAmountFromText(uint16_t oper, const char *text, uint32_t level,
                                            uint32_t flags, uint16_t *amount, char **message) {
  // Both outputs are cleared before the arguments are checked, so they hold defined values on an
  // argument error too.
  if (message != nullptr) *message = nullptr;
  if (amount != nullptr) *amount = 0;
  if (text == nullptr || amount == nullptr ||
      (level != TK_LEVEL_PRESET && level != TK_LEVEL_INSTRUMENT)) {
    return TK_ERR_ARGUMENT;
  }
  return tarvo::kit::guarded([&]() -> TKErr {
    // This copy lives until the lambda ends, which covers the parser's reference to it.
    const std::string typed = text;
    tarvo::kit::AmountParser parser(oper, typed, level, flags);
    const auto parsed = parser.run();
    if (parsed) {
      *amount = *parsed;
      return TK_OK;
    }
    const TKErr failure = parser.refusal().code;
    const TKErr given = tarvo::kit::giveText(parser.refusal().message, message);
    // A failure to hand over the message takes precedence over the parser's code.
    return given != TK_OK ? given : failure;
  });
}
