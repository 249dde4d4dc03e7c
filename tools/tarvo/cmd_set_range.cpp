// tarvo set-range: the key or velocity range of a zone.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "gen_values.h"
#include "text.h"
#include "zones.h"

namespace tarvo::cli {
namespace {

// Sets the key or velocity range of one zone, the same way for a preset's layers and an
// instrument's splits. runSetRange passes the command record to runEdit; editSetRange checks the
// operands, reads the range, finds the owner and its zone, and calls the setter that fits.
void editSetRange(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 5, 5, "set-range");
  const auto &ops = args.operands();
  if (ops[3] != "key" && ops[3] != "vel") {
    throw UsageError("set-range sets 'key' or 'vel', not '" + ops[3] +
                     "'; see 'tarvo set-range --help'");
  }
  const bool key = ops[3] == "key";
  // 43 and 44 are the SoundFont generator numbers of the key range and the velocity range.
  const SFGenRec gen = rangeOperand(ops[4], key ? 43 : 44);
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "set-range");
  const SFLayerHandle zone = selectZone(owner, args, false, "set-range");
  // The setters come from the owner's own call table, so no test for preset or instrument is
  // needed here.
  check((key ? owner.calls->setKeyRange : owner.calls->setVelRange)(zone, &gen),
        std::string("cannot set the ") + (key ? "key" : "velocity") + " range of " + owner.label);
}

int runSetRange(const ParsedArgs &args) { return runEdit(kSetRangeCommand, args); }

}  // namespace

const Command kSetRangeCommand = {
    "set-range",
    "set the key or velocity range of a layer or a split",
    "tarvo set-range BANK preset B:P|instrument NAME [--zone N|--global] key|vel LO-HI",
    "Sets the key range (key) or the velocity range (vel) of one zone to LO-HI, two numbers\n"
    "from 0 to 127 with LO <= HI (one number N stands for N-N), and writes BANK "
    "back.\n" TARVO_ZONE_CHOICE
    "\n"
    "options:\n"
    "  --zone N      the zone, numbered as 'tarvo show' numbers them\n"
    "  --global      the global zone\n",
    writeBackOptions(zoneOptions()),
    runSetRange,
    editSetRange,
};

}  // namespace tarvo::cli
