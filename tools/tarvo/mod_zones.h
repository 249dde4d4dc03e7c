// The zones a modulator command works on: a preset's layers or an instrument's splits, chosen by
// their numbers as `tarvo show` numbers them (1 for the first zone of the list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bank.h"
#include "cli_args.h"

namespace tarvo::cli {

struct ModZones {
  bool layers = false;                  // a preset's layers, else an instrument's splits
  std::string label;                    // preset 000:001 "Piano", instrument "Piano"
  std::string name;                     // the display name's bytes
  std::uint16_t bankNum = 0, presetNum = 0;  // a preset's numbers
  SFZone *global = nullptr;             // the owner's global zone, if it has one
  std::size_t globalNumber = 0;         // its number; 0 when there is none
  std::vector<SFZone *> chosen;         // the chosen zones in the order given
  std::vector<std::size_t> numbers;     // their numbers
};

// Reads the operands KIND WHICH (preset B:P or instrument NAME, from operand `first`) and the
// --zone options (and --global, where the command has it). Without --zone, `allWhenNone` chooses every zone but the global one, else it is
// a usage error. `globalChoosable` false refuses the global zone as a chosen zone (its
// modulators appear as the global phase of the views).
ModZones chooseModZones(const Bank &bank, const ParsedArgs &args, std::size_t first,
                        const std::string &command, bool allWhenNone, bool globalChoosable);

// Throws UsageError unless operand `first` is "preset" or "instrument" followed by a valid
// selector; call before opening the bank.
void checkModOwner(const ParsedArgs &args, std::size_t first, const std::string &command);

}  // namespace tarvo::cli
