// Modulator fields in short words that read back: what `tarvo mods` prints and what
// `tarvo set-mod` and `tarvo del-mod` take. Every field also takes its raw number (decimal, or
// hexadecimal with 0x).
//   source, amount source: NAME [bipolar] [[-]CURVE]
//     NAME   none, velocity, key, polypressure, pressure, pitchwheel, wheelrange, link, ccN
//            (MIDI controller N), gcN (another general controller N)
//     CURVE  linear, concave, convex, switch, or typeN; a leading '-' makes the source run
//            from its maximum to its minimum (the words negative and positive say the same)
//     e.g. "cc1", "velocity -concave", "pitchwheel bipolar", "cc10 bipolar"
//   destination: a generator's SoundFont 2 name (case does not matter), "genN", or "modN"
//     (the amount of the N-th modulator of the zone)
//   transform: linear, abs (absolute value), or its number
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
