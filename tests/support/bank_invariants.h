// Checks the rules that hold between the records of a bank made by editing: use counts, the
// place of global zones, generator sets free of the range and target generators and of repeats,
// current sets and cursors inside their zone, preset numbers and display names unique.
#pragma once

#include <string>

#include "model/records.h"

namespace tarvo::test {

// Every broken rule, one line each; empty when the bank keeps them all.
std::string bankInvariantFaults(const SFBank *bank);

}  // namespace tarvo::test
