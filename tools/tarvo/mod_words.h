// Modulator fields in short words that read back, as tarvokit's tkModFieldToWords and
// tkModFieldFromWords give and take them (include/tarvo/kit_modwords.h lists the words).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvo::cli {

std::string modSourceWords(std::uint16_t src);
std::string modDestWords(std::uint16_t dest);
std::string modTransformWords(std::uint16_t trans);

// nullopt when the text is not a form above.
std::optional<std::uint16_t> parseModSource(const std::string &text);
std::optional<std::uint16_t> parseModDest(const std::string &text);
std::optional<std::uint16_t> parseModTransform(const std::string &text);

// The sample offsets of the paired view: start, end, loopstart, loopend.
const char *pairOffsetWord(std::uint16_t pair);

}  // namespace tarvo::cli
