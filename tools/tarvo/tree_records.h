// How the records of a bank read in the files of a tree: generator amounts in the units
// `tarvo show` prints, sample types as words, modulators in the words of `tarvo set-mod`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gen_names.h"
#include "tree_json.h"

namespace tarvo::cli {

// The format stamp of bank.json.
inline constexpr const char kTreeFormat[] = "tarvo bank tree 1";

// The amount of `gen` as a person reads it, in the unit `tarvo show` prints at that level
// ("0.01001 s", "440 Hz", "x2", "6 dB", "50%", "12 semitones"), with as many digits as it takes
// for the text to read back (parseGenAmount) as exactly this amount; nullopt when there is none.
std::optional<std::string> genValueText(const SFGenRec &gen, ZoneLevel level);

// "mono", "left", "right", "linked", with "rom " before for a ROM sample; the number for any
// other type. And back: nullopt for a text that is neither such a word nor a number to 65535.
Json sampleTypeJson(std::uint16_t type);
std::optional<std::uint16_t> sampleTypeOf(const Json &value);

// The file name part "BBB-PPP" of a preset.
std::string presetFilePrefix(std::uint16_t bank, std::uint16_t preset);

}  // namespace tarvo::cli
