// Generator amounts, sample types and preset numbers as a tree's files write them.
#include "tree_records.h"

#include "bank.h"
#include "errors.h"
#include "gen_values.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Converts generator amounts, sample types and preset numbers between bank values and the text of
// a tree. genValueText takes a converted reading where readGen supplies one, and otherwise formats
// the raw amount by its unit. Either way the text goes through readsBackAs, which parses it again
// and demands the same 16 bits, so a rounded text is not handed out. sampleTypeJson and
// sampleTypeOf are the two directions for sample types.
bool readsBackAs(std::uint16_t oper, const std::string &text, ZoneLevel level, std::uint16_t raw) {
  try {
    return parseGenAmount(oper, text, level) == raw;
  } catch (const UsageError &) {
    return false;
  }
}

}  // namespace

std::optional<std::string> genValueText(const SFGenRec &gen, ZoneLevel level) {
  const GenInfo *info = genInfo(gen.oper);
  if (info == nullptr) return std::nullopt;
  const std::int32_t sh = gen.amount.shAmount;
  const std::uint16_t raw = gen.amount.wAmount;
  const GenReading reading = readGen(gen, level);
  // A converted figure: the fewest digits that read back exactly.
  auto figure = [&](double v, const char *before, const char *after) -> std::optional<std::string> {
    // %g drops trailing zeros, so 440 is already "440 Hz" at four digits. 17 significant digits
    // tell any two doubles apart, so more would add nothing.
    for (int digits = 4; digits <= 17; ++digits) {
      const std::string text = format("%s%.*g%s", before, digits, v, after);
      if (readsBackAs(gen.oper, text, level, raw)) return text;
    }
    return std::nullopt;
  };
  if (reading.factor) return figure(*reading.factor, "x", "");
  if (reading.seconds) return figure(*reading.seconds, "", " s");
  if (reading.hertz) return figure(*reading.hertz, "", " Hz");
  std::string text;
  switch (info->unit) {
    case GenUnit::kCentibels:
      // Amounts in tenths need one decimal: 60 gives "6.0 dB" and -5 gives "-0.5 dB".
      text = format("%.1f dB", sh / 10.0);
      break;
    case GenUnit::kTenthPercent:
      text = format("%.1f%%", sh / 10.0);
      break;
    case GenUnit::kSamples:
    case GenUnit::kCents:
    case GenUnit::kTimecentsPerKey:
    case GenUnit::kCentsPerKey:
    case GenUnit::kSemitones:
      text = format("%d %s", sh, unitName(info->unit));
      break;
    case GenUnit::kRange:
    case GenUnit::kIndex:
      // Ranges and indices get no text from here; the caller has to handle nullopt.
      return std::nullopt;
    default:
      text = std::to_string(sh);
      break;
  }
  if (!readsBackAs(gen.oper, text, level, raw)) return std::nullopt;
  return text;
}

Json sampleTypeJson(std::uint16_t type) {
  // The words of `tarvo show`, where it has words for the type.
  const std::string words = sampleTypeText(type);
  // Text with "type 0x" is the fallback for a type without words. The plain number is stored then,
  // which sampleTypeOf reads back.
  if (words.find("type 0x") != std::string::npos) return type;
  return words;
}

std::optional<std::uint16_t> sampleTypeOf(const Json &value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(n);
  }
  if (!value.is_string()) return std::nullopt;
  std::string text = value.get<std::string>();
  std::uint16_t rom = 0;
  if (text.rfind("rom ", 0) == 0) {
    // The ROM flag is the top bit and is combined with the word after it: "rom left" gives 0x8000
    // | 4 = 0x8004.
    rom = 0x8000;
    text.erase(0, 4);
  }
  if (text == "mono") return rom | 1;
  if (text == "right") return rom | 2;
  if (text == "left") return rom | 4;
  if (text == "linked") return rom | 8;
  return std::nullopt;
}

std::string presetFilePrefix(std::uint16_t bank, std::uint16_t preset) {
  // Three digits are a minimum: bank 0, preset 5 gives "000-005", and a number above 999 keeps its
  // digits.
  return format("%03u-%03u", static_cast<unsigned>(bank), static_cast<unsigned>(preset));
}

}  // namespace tarvo::cli
