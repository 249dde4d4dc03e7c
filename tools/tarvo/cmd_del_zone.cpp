// tarvo del-zone: one zone out of a preset or an instrument.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "gen_values.h"
#include "text.h"
#include "zones.h"

namespace tarvo::cli {
namespace {

// Deletes one layer or split, chosen by --zone or --global. One of the two must be given, and this
// is checked before the owner is looked up, so a zone is not deleted by default. The owner found
// from the kind and name resolves the zone and deletes it with the call for its kind.
void editDelZone(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "del-zone");
  if (!args.has("zone") && !args.has("global")) {
    throw UsageError("del-zone needs --zone N or --global; see 'tarvo del-zone --help'");
  }
  const auto &ops = args.operands();
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "del-zone");
  owner.deleteZone(selectZone(owner, args, false, "del-zone"));
}

// Goes through runEdit like the other editing commands, with editDelZone in the entry.
int runDelZone(const ParsedArgs &args) { return runEdit(kDelZoneCommand, args); }

}  // namespace

const Command kDelZoneCommand = {
    "del-zone",
    "delete a layer of a preset or a split of an instrument",
    "tarvo del-zone BANK preset B:P|instrument NAME --zone N|--global",
    "Deletes one zone with its generators and modulators and writes BANK back. The instrument\n"
    "or sample it played stays in the bank.\n"
    "\n"
    "options:\n"
    "  --zone N      the zone, numbered as 'tarvo show' numbers them\n"
    "  --global      the global zone\n",
    writeBackOptions(zoneOptions()),
    runDelZone,
    editDelZone,
};

}  // namespace tarvo::cli
