// Modulator fields as words and back, through tarvokit.
#include "mod_words.h"

#include "tarvo/kit.h"

namespace tarvo::cli {
namespace {

// The result owns its characters, so it outlives the local buffer that tarvokit fills.
std::string toWords(std::uint32_t field, std::uint16_t value) {
  char words[TK_MOD_TEXT_SIZE];
  (void)tkModFieldToWords(field, value, words);
  return words;
}

// Any status but TK_OK becomes nullopt. Failure needs this separate state because 0 is itself a
// valid field value, the one a source of "none" has.
std::optional<std::uint16_t> fromWords(std::uint32_t field, const std::string &text) {
  std::uint16_t value = 0;
  if (tkModFieldFromWords(field, text.c_str(), &value) != TK_OK) return std::nullopt;
  return value;
}

}  // namespace

std::string modSourceWords(std::uint16_t src) { return toWords(TK_MOD_SOURCE, src); }
std::string modDestWords(std::uint16_t dest) { return toWords(TK_MOD_DEST, dest); }
std::string modTransformWords(std::uint16_t trans) { return toWords(TK_MOD_TRANSFORM, trans); }

// The three parsers keep one signature because fieldOption takes them as plain function pointers.
std::optional<std::uint16_t> parseModSource(const std::string &text) {
  return fromWords(TK_MOD_SOURCE, text);
}
std::optional<std::uint16_t> parseModDest(const std::string &text) {
  return fromWords(TK_MOD_DEST, text);
}
std::optional<std::uint16_t> parseModTransform(const std::string &text) {
  return fromWords(TK_MOD_TRANSFORM, text);
}

// Hands on tarvokit's own pointer without copying or checking it.
const char *pairOffsetWord(std::uint16_t pair) { return tkModPairOffsetWord(pair); }

}  // namespace tarvo::cli
