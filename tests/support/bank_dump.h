// A readable text dump of a bank's records, read straight from the model: presets with their
// numbers, names and copy numbers, their layers with ranges, targets, every generator set (the
// current one marked), the generator cursor and the modulators; instruments with use counts and
// splits; samples with use counts and links. Two dumps are equal when the banks hold the same
// records in the same order, so tests use it to show that a refused call changed nothing.
#pragma once

#include <string>

#include "model/records.h"

namespace tarvo::test {

std::string dumpBank(const SFBank *bank);

// One zone as it appears in dumpBank (without the indentation); `layer` chooses how the target
// is shown.
std::string dumpZone(const SFBank *bank, const SFZone *zone, bool layer);

// The 20-byte name field up to its first zero byte; bytes outside printable ASCII as \xNN, and a
// trailing '|' when the field has no terminator.
std::string quotedName(const char name[20]);

}  // namespace tarvo::test
