// tarvo del-gen: one generator taken out of a zone.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "gen_values.h"
#include "text.h"
#include "zones.h"

namespace tarvo::cli {
namespace {

// Removes one generator from one zone of a preset or an instrument. The generator word is resolved
// first, then the owner, then the zone within it. The owner carries a table of calls for its kind,
// so the same line serves layers and splits. runDelGen hands the command's entry, with this
// function in it, to runEdit.
void editDelGen(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 4, 4, "del-gen");
  const auto &ops = args.operands();
  const std::uint16_t oper = generatorOperand(ops[3], "del-gen");
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "del-gen");
  const SFLayerHandle zone = selectZone(owner, args, false, "del-gen");
  // A refusal by the engine is thrown with the generator's name and the owner's label.
  check(owner.calls->delGen(zone, &oper),
        "cannot remove " + genName(oper) + " from " + owner.label);
}

int runDelGen(const ParsedArgs &args) { return runEdit(kDelGenCommand, args); }

}  // namespace

const Command kDelGenCommand = {
    "del-gen",
    "remove a generator from a layer or a split",
    "tarvo del-gen BANK preset B:P|instrument NAME [--zone N|--global] GEN",
    "Removes generator GEN (a SoundFont 2 name or number) from one zone and writes BANK "
    "back.\n" TARVO_ZONE_CHOICE
    "\n"
    "options:\n"
    "  --zone N      the zone, numbered as 'tarvo show' numbers them\n"
    "  --global      the global zone\n",
    writeBackOptions(zoneOptions()),
    runDelGen,
    editDelGen,
};

}  // namespace tarvo::cli
