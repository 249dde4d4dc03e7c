// Operands that name records: a new record's name and a preset's numbers, checked as the
// editing commands take them.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::cli {

// Copies a new name (1 to 20 bytes) into a 20-byte name field; UsageError otherwise.
void nameField(const std::string &name, char field[20]);

// Reads "BANK:PRESET" into its two numbers; UsageError otherwise.
void presetNumbers(const std::string &text, std::uint16_t *bankNum, std::uint16_t *presetNum);

}  // namespace tarvo::cli
