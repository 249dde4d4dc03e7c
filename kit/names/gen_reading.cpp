// Generator amounts as a person reads them: the exported tkGenAmountToText.
#include <cstring>

#include "common/format.h"
#include "common/guard.h"
#include "common/owned_text.h"
#include "names/gen_table.h"
#include "tarvo.h"

namespace tarvo::kit {
namespace {

// Turns a stored 16-bit amount into numbers and a line of text for a person. The exported call
// clears the caller's struct and checks the level, then readAmount fills a local reading that is
// copied out only on success, so a failed conversion leaves the cleared struct. The unit decides
// the wording and which converted value is set, with "has" naming that value. Times and absolute
// pitches in a preset take a separate path, because there they act as factors.
const char *sampleModesText(std::int32_t v) {
  switch (v) {
    case 0:
      return "no loop";
    case 1:
      return "loop";
    case 2:
      return "no loop (value 2)";
    case 3:
      return "loop, then to the end on release";
    default:
      return "unknown mode";
  }
}

TKErr readAmount(std::uint16_t oper, std::uint16_t stored, std::uint32_t level, TKGenReading *r) {
  const std::uint32_t unit = genUnit(oper);
  // Most units are signed, so 64336 reads as -1200; the index and range cases below go back to the
  // unsigned bits.
  const std::int32_t sh = static_cast<std::int16_t>(stored);
  r->amount = sh;
  std::string text;
  // This path returns before the "ignored in a preset" note, which loses nothing: no generator
  // with these two units is limited to instruments.
  if (level == TK_LEVEL_PRESET && (unit == TK_UNIT_TIMECENTS || unit == TK_UNIT_ABS_CENTS)) {
    // 2^(amount/1200): the engine's timecent conversion is exactly that power of two.
    double factor = 0.0;
    if (const SFErr e = sfCnvTimeCentToSec(static_cast<double>(sh), &factor); e != SF_OK) return e;
    r->factor = factor;
    r->has = TK_READING_FACTOR;
    // A preset offset to an absolute pitch is relative, so it is named "cents" and not "abs
    // cents". An amount of 1200 on initialFilterFc reads "1200 cents (x2)".
    r->unit = unitName(unit == TK_UNIT_TIMECENTS ? TK_UNIT_TIMECENTS : TK_UNIT_CENTS);
    copyToBuffer(format("%d %s (x%.4g)", sh, r->unit, factor), r->text, TK_GEN_TEXT_SIZE);
    return TK_OK;
  }
  r->unit = unitName(unit);
  switch (unit) {
    case TK_UNIT_TIMECENTS: {
      double seconds = 0.0;
      if (const SFErr e = sfCnvTimeCentToSec(static_cast<double>(sh), &seconds); e != SF_OK) {
        return e;
      }
      r->seconds = seconds;
      r->has = TK_READING_SECONDS;
      text = format("%d timecents (%.4g s)", sh, seconds);
      break;
    }
    case TK_UNIT_ABS_CENTS: {
      double hertz = 0.0;
      if (const SFErr e = sfCnvCentToHz(static_cast<double>(sh), &hertz); e != SF_OK) return e;
      r->hertz = hertz;
      r->has = TK_READING_HERTZ;
      text = format("%d abs cents (%.5g Hz)", sh, hertz);
      break;
    }
    case TK_UNIT_CENTIBELS:
      text = format("%d cB (%.1f dB)", sh, sh / 10.0);
      break;
    case TK_UNIT_TENTH_PERCENT:
      text = format("%d (%.1f%%)", sh, sh / 10.0);
      break;
    case TK_UNIT_COARSE_SAMPLES:
      text = format("%d x 32768 samples", sh);
      break;
    case TK_UNIT_KEY:
    case TK_UNIT_VELOCITY:
      text = sh < 0 ? format("%d (none)", sh) : format("%d", sh);
      break;
    case TK_UNIT_SAMPLE_MODES:
      text = format("%d (%s)", sh, sampleModesText(sh));
      break;
    case TK_UNIT_INDEX:
      // Indexes are unsigned: 40000 must not appear as -25536.
      r->amount = stored;
      text = format("%u", static_cast<unsigned>(stored));
      break;
    case TK_UNIT_RANGE:
      // The low byte is the lower end and the high byte the upper: 0x7F3C reads "60-127".
      r->lo = static_cast<std::uint8_t>(stored & 0xFF);
      r->hi = static_cast<std::uint8_t>(stored >> 8);
      r->has = TK_READING_RANGE;
      r->amount = stored;
      text = format("%u-%u", static_cast<unsigned>(r->lo), static_cast<unsigned>(r->hi));
      break;
    case TK_UNIT_NUMBER:
    case TK_UNIT_UNUSED:
      text = format("%d", sh);
      break;
    default:
      text = format("%d %s", sh, r->unit);
      break;
  }
  // Added after the switch so that it follows whatever wording the unit chose.
  if (level == TK_LEVEL_PRESET && instrumentOnly(oper)) text += " (ignored in a preset)";
  copyToBuffer(text, r->text, TK_GEN_TEXT_SIZE);
  return TK_OK;
}

}  // namespace
}  // namespace tarvo::kit

extern "C" TK_API TKErr tkGenAmountToText(uint16_t oper, uint16_t amount, uint32_t level,
                                          TKGenReading *reading) {
  if (reading == nullptr) return TK_ERR_ARGUMENT;
  std::memset(reading, 0, sizeof *reading);
  reading->unit = "";
  if (level != TK_LEVEL_PRESET && level != TK_LEVEL_INSTRUMENT) return TK_ERR_ARGUMENT;
  return tarvo::kit::guarded([&] {
    // Works on a local copy because readAmount sets the amount and unit before a conversion can
    // fail.
    TKGenReading r{};
    r.unit = "";
    const TKErr e = tarvo::kit::readAmount(oper, amount, level, &r);
    if (e == TK_OK) *reading = r;
    return e;
  });
}
