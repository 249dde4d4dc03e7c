// Generators typed by a person: an operator by its SoundFont 2 name or number, an amount in
// the units `tarvo show` prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gen_names.h"

namespace tarvo::cli {

// The operator `text` names: a SoundFont 2 generator name in any letter case
// ("attackVolEnv") or a number from 0 to 65535. nullopt for anything else.
std::optional<std::uint16_t> parseGenOper(const std::string &text);

// The 16-bit amount of generator `oper` for `text` at `level`, as tarvokit's
// tkGenAmountFromText reads it (seconds, "500ms", hertz, factors, decibels, percent, whole
// numbers, "raw:N"), inside the generator's SoundFont 2.04 range unless given raw. Throws
// UsageError saying what was expected.
std::uint16_t parseGenAmount(std::uint16_t oper, const std::string &text, ZoneLevel level);

// Parses "LO-HI" (or one number for both) with 0 <= LO <= HI <= 127; nullopt otherwise.
std::optional<std::pair<std::uint8_t, std::uint8_t>> parseRange(const std::string &text);

}  // namespace tarvo::cli
