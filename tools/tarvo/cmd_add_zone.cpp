// tarvo add-zone: a zone on an instrument or a sample, or a global zone.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "gen_values.h"
#include "text.h"
#include "zones.h"

namespace tarvo::cli {
namespace {

// Adds one zone to a preset or an instrument of a bank that is already open. runAddZone hands its
// arguments to runEdit together with the command's table entry, which holds editAddZone as the
// edit step; that step changes the bank in memory and saves nothing itself. selectOwner hides
// whether the record is a preset or an instrument, so the same code serves both.
void editAddZone(const Bank &bank, const ParsedArgs &args) {
  const bool global = args.has("global");
  // The bank, the kind and the record make three operands; an ordinary zone needs its instrument
  // or sample as the fourth.
  expectOperands(args, global ? 3 : 4, global ? 3 : 4, "add-zone");
  const auto &ops = args.operands();
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "add-zone");
  if (global) {
    if (args.has("key") || args.has("vel")) {
      throw UsageError("a global zone is added without ranges; set them with 'tarvo set-range'");
    }
    const std::vector<SFLayerHandle> all = owner.zones();
    // Looking at the first zone is enough, because a global zone stands in front of the others.
    if (!all.empty() && owner.isGlobal(all.front())) {
      throw ToolError(owner.label + " has a global " + owner.calls->zoneWord + " already");
    }
    owner.globalZone(true);
    return;
  }
  const SFLayerHandle zone = owner.addZone(bank, ops[3]);
  if (const auto key = args.value("key")) {
    // 43 and 44 are the SoundFont generator numbers of the key range and the velocity range.
    // Without the option the setter is not called and the zone keeps its full span.
    const SFGenRec gen = rangeOperand(*key, 43);
    check(owner.calls->setKeyRange(zone, &gen), "cannot set the key range of " + owner.label);
  }
  if (const auto vel = args.value("vel")) {
    const SFGenRec gen = rangeOperand(*vel, 44);
    check(owner.calls->setVelRange(zone, &gen), "cannot set the velocity range of " + owner.label);
  }
}

int runAddZone(const ParsedArgs &args) { return runEdit(kAddZoneCommand, args); }

}  // namespace

// The names "key", "vel" and "global" in the option list are the ones editAddZone looks up as
// text, so both places must change together.
const Command kAddZoneCommand = {
    "add-zone",
    "add a layer to a preset or a split to an instrument",
    "tarvo add-zone BANK preset B:P INSTRUMENT | instrument NAME SAMPLE [--key LO-HI] "
    "[--vel LO-HI] | add-zone BANK preset B:P|instrument NAME --global",
    "Adds a zone at the end of a preset's layers (playing INSTRUMENT) or of an instrument's\n"
    "splits (playing SAMPLE), and writes BANK back. The instrument or sample is chosen by name\n"
    "or position as 'tarvo show' chooses it. The new zone spans keys and velocities 0-127\n"
    "unless --key or --vel says otherwise, and has no generators. With --global, a global zone\n"
    "without a target is added in front instead (a record has at most one).\n"
    "\n"
    "options:\n"
    "  --key LO-HI   the new zone's key range\n"
    "  --vel LO-HI   the new zone's velocity range\n"
    "  --global      add the global zone\n",
    writeBackOptions({{"key", "LO-HI"}, {"vel", "LO-HI"}, {"global", nullptr}}),
    runAddZone,
    editAddZone,
};

}  // namespace tarvo::cli
