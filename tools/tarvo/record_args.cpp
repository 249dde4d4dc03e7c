// Operands that name records.
#include "record_args.h"

#include "bank.h"
#include "errors.h"
#include "text.h"

namespace tarvo::cli {

// Checks operands that name records and turns a malformed one into a UsageError stating the
// accepted form.
void nameField(const std::string &name, char field[20]) {
  if (name.empty()) throw UsageError("a name needs at least one character");
  // The length is counted in bytes, so an accented letter in UTF-8 takes more than one of the 20.
  if (!nameToField(name, field)) {
    throw UsageError("names are at most 20 bytes; \"" + forTerminal(name) + "\" has " +
                     std::to_string(name.size()));
  }
}

void presetNumbers(const std::string &text, std::uint16_t *bankNum, std::uint16_t *presetNum) {
  if (!parsePresetId(text, bankNum, presetNum)) {
    throw UsageError(
        "a preset is named BANK:PRESET, two numbers from 0 to 65535 (e.g. 0:25), not '" + text +
        "'");
  }
}

}  // namespace tarvo::cli
