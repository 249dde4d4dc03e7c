// What differs between two banks, record by record: INFO items, presets, instruments and
// samples, their zones, generators, modulators, sample headers and sample points.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bank.h"
#include "json.h"

namespace tarvo::cli {

// One difference from bank A to bank B. Texts hold the bank's own bytes (names are quoted as
// "..."); the text output makes them fit for a terminal.
struct Difference {
  std::string kind;    // "info", "preset", "instrument", "sample"
  std::string record;  // "preset 000:000 \"Piano\"", "instrument \"Piano\"", "INFO INAM"
  std::string zone;    // "layer 2", "split 1", or empty for the record itself
  std::string field;   // "name", "attackVolEnv", "loop end", ...; empty when the record or zone
                       // was added or removed
  std::optional<std::string> before, after;  // null: not in that bank
};

// Compares A with B. Records are matched by what names them: presets by bank and preset
// number, instruments and samples by name (the k-th record of a name with the k-th). What is
// left is paired where it can be: presets of the same name (new numbers), instruments or
// samples at the same list position (a new name). Zones are compared position by position.
// With `points`, the sample points of matched samples are compared too.
std::vector<Difference> diffBanks(const Bank &a, const Bank &b, bool points);

// One line per difference: "preset 000:000 "Piano" layer 1: attackVolEnv: none -> 2 s".
std::string differenceLines(const std::vector<Difference> &diffs);
void differencesJson(JsonWriter &j, const std::vector<Difference> &diffs);

}  // namespace tarvo::cli
