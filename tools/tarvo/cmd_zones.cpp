// tarvo set-gen, del-gen, set-range, add-zone and del-zone: the zones of presets and
// instruments.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "gen_values.h"
#include "text.h"
#include "zones.h"

namespace tarvo::cli {
namespace {

// Changes one zone of a preset or instrument in a bank that is already open. Each run function
// passes its Command to runEdit, which opens the bank, calls the edit function and writes the
// result back. An edit function checks the operand count first, because it then indexes the
// operands without further tests, and selects the owner before the zone. Changes go through the
// owner's calls, so one body serves layers and splits.
std::uint16_t operOf(const std::string &text, const std::string &command) {
  const auto oper = parseGenOper(text);
  if (!oper) {
    throw UsageError("unknown generator '" + text +
                     "' (a SoundFont 2 name such as attackVolEnv, or a number); see 'tarvo " +
                     command + " --help'");
  }
  return *oper;
}

// In SoundFont 2, 41 is a zone's instrument, 43 its key range, 44 its velocity range and 53 its
// sample. set-gen and del-gen both pass through here, so neither can touch them.
void refuseOwnCalls(std::uint16_t oper) {
  if (oper == 41 || oper == 43 || oper == 44 || oper == 53) {
    throw UsageError(genName(oper) +
                     " is not set as a generator: use 'tarvo set-range' for key and velocity "
                     "ranges, 'tarvo add-zone' for the instrument or sample a zone plays");
  }
}

void editSetGen(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 5, 5, "set-gen");
  const auto &ops = args.operands();
  const std::uint16_t oper = operOf(ops[3], "set-gen");
  refuseOwnCalls(oper);
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "set-gen");
  // rfind from position 0 can match only at the start, so it tests for the raw: prefix.
  // owner.preset is null for an instrument, where these generators are allowed.
  if (owner.preset != nullptr && instrumentOnly(oper) && ops[4].rfind("raw:", 0) != 0) {
    throw UsageError(genName(oper) +
                     " belongs in instrument zones: SoundFont 2 players ignore it in a preset "
                     "(raw:N sets it all the same)");
  }
  SFGenRec gen{};
  gen.oper = oper;
  // The owner must be known by now, because the same text differs by level: for a time, 2 means
  // two seconds in an instrument and a doubling in a preset.
  gen.amount.wAmount = parseGenAmount(oper, ops[4], owner.calls->level);
  // The zone comes after the amount because set-gen may make a missing global zone; a refused
  // amount thus throws before one is added.
  const SFLayerHandle zone = selectZone(owner, args, true, "set-gen");
  check(owner.calls->setGen(zone, &gen), "cannot set " + genName(oper) + " in " + owner.label);
}

void editDelGen(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 4, 4, "del-gen");
  const auto &ops = args.operands();
  const std::uint16_t oper = operOf(ops[3], "del-gen");
  refuseOwnCalls(oper);
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "del-gen");
  // false: a missing global zone is not made, as a new one would have no generator to remove.
  const SFLayerHandle zone = selectZone(owner, args, false, "del-gen");
  check(owner.calls->delGen(zone, &oper),
        "cannot remove " + genName(oper) + " from " + owner.label);
}

// Builds the record for setKeyRange or setVelRange: 36-60 gives lo 36 and hi 60, a lone 60 gives
// 60 for both. The caller must pass the number that fits the call, 43 for keys and 44 for
// velocities.
SFGenRec rangeRecord(const std::string &text, std::uint16_t oper) {
  const auto range = parseRange(text);
  if (!range) {
    throw UsageError("a range is LO-HI with 0 <= LO <= HI <= 127 (e.g. 36-60), not '" + text + "'");
  }
  SFGenRec gen{};
  gen.oper = oper;
  gen.amount.range.lo = range->first;
  gen.amount.range.hi = range->second;
  return gen;
}

void editSetRange(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 5, 5, "set-range");
  const auto &ops = args.operands();
  // After this test, a false `key` can only mean vel, which the choices below rely on.
  if (ops[3] != "key" && ops[3] != "vel") {
    throw UsageError("set-range sets 'key' or 'vel', not '" + ops[3] +
                     "'; see 'tarvo set-range --help'");
  }
  const bool key = ops[3] == "key";
  // Parsed before the owner and zone are looked up, so a malformed range is reported first.
  const SFGenRec gen = rangeRecord(ops[4], key ? 43 : 44);
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "set-range");
  const SFLayerHandle zone = selectZone(owner, args, false, "set-range");
  // The flag that chose 43 or 44 above also picks the call here; the two choices must stay in
  // step.
  check((key ? owner.calls->setKeyRange : owner.calls->setVelRange)(zone, &gen),
        std::string("cannot set the ") + (key ? "key" : "velocity") + " range of " + owner.label);
}

// With --global there is no instrument or sample to name, so a fourth operand is refused, not
// ignored.
void editAddZone(const Bank &bank, const ParsedArgs &args) {
  const bool global = args.has("global");
  expectOperands(args, global ? 3 : 4, global ? 3 : 4, "add-zone");
  const auto &ops = args.operands();
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "add-zone");
  if (global) {
    if (args.has("key") || args.has("vel")) {
      throw UsageError("a global zone is added without ranges; set them with 'tarvo set-range'");
    }
    // A global zone comes first in the list, so looking at the front is enough. The empty test has
    // to precede it, since front() on an empty vector is undefined.
    const std::vector<SFLayerHandle> all = owner.zones();
    if (!all.empty() && owner.isGlobal(all.front())) {
      throw ToolError(owner.label + " has a global " + owner.calls->zoneWord + " already");
    }
    owner.globalZone(true);
    // The code below must not run for a global zone: it reads ops[3], which does not exist here.
    return;
  }
  const SFLayerHandle zone = owner.addZone(bank, ops[3]);
  // Each range is set only when its option is given: --key 36-60 alone narrows the keys and leaves
  // the velocities as addZone left them.
  if (const auto key = args.value("key")) {
    const SFGenRec gen = rangeRecord(*key, 43);
    check(owner.calls->setKeyRange(zone, &gen), "cannot set the key range of " + owner.label);
  }
  if (const auto vel = args.value("vel")) {
    const SFGenRec gen = rangeRecord(*vel, 44);
    check(owner.calls->setVelRange(zone, &gen), "cannot set the velocity range of " + owner.label);
  }
}

void editDelZone(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "del-zone");
  // Elsewhere a record with a single zone needs neither option. Without this test, such a record
  // would lose that zone to a command that names none.
  if (!args.has("zone") && !args.has("global")) {
    throw UsageError("del-zone needs --zone N or --global; see 'tarvo del-zone --help'");
  }
  const auto &ops = args.operands();
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "del-zone");
  owner.deleteZone(selectZone(owner, args, false, "del-zone"));
}

// Command::run receives the arguments alone, so each command needs a function that names its own
// Command. The objects are defined further down and are usable here through the extern
// declarations in commands.h.
int runSetGen(const ParsedArgs &args) { return runEdit(kSetGenCommand, args); }
int runDelGen(const ParsedArgs &args) { return runEdit(kDelGenCommand, args); }
int runSetRange(const ParsedArgs &args) { return runEdit(kSetRangeCommand, args); }
int runAddZone(const ParsedArgs &args) { return runEdit(kAddZoneCommand, args); }
int runDelZone(const ParsedArgs &args) { return runEdit(kDelZoneCommand, args); }

// This has to be a macro: the compiler joins it with the string literals beside it, which it could
// not do with a variable.
#define TARVO_ZONE_CHOICE                                                                       \
  "The zone is chosen with --zone N, N as 'tarvo show' numbers the zones (from 1, the global\n" \
  "zone first when there is one), or --global; a record with a single zone needs neither.\n"

}  // namespace

// The options come from function calls, so this object is filled in at program start, and
// initializers in other source files must not count on it being ready.
const Command kSetGenCommand = {
    "set-gen",
    "set a generator of a layer or a split",
    "tarvo set-gen BANK preset B:P|instrument NAME [--zone N|--global] GEN VALUE",
    "Sets generator GEN of one zone and writes BANK back; a generator the zone has is given the\n"
    "new amount in place, another is added. " TARVO_ZONE_CHOICE
    "With --global and no global zone, one is made.\n"
    "\n"
    "GEN is the SoundFont 2 name (attackVolEnv, initialFilterFc, coarseTune, in any letter case)\n"
    "or the number. VALUE is in the unit 'tarvo show' prints: in an instrument, seconds for\n"
    "times (0.25, 0.25s or 250ms) and hertz for frequencies (440 or 440Hz); in a preset, where\n"
    "amounts add to the instrument's, a factor for both (2 doubles, 0.5 halves); decibels for\n"
    "levels (6 or 6dB), percent for shares (50 or 50%), whole numbers for semitones, cents,\n"
    "sample points, keys and the rest. An amount outside the range SoundFont 2.04 gives the\n"
    "generator is refused (the message names the range); raw:N stores the amount N as it\n"
    "stands. The generators that SoundFont 2 allows only in instruments (sample offsets, keynum,\n"
    "velocity, sampleModes, exclusiveClass, overridingRootKey) are refused in a preset unless\n"
    "given as raw:N.\n"
    "\n"
    "options:\n"
    "  --zone N      the zone, numbered as 'tarvo show' numbers them\n"
    "  --global      the global zone (made when there is none)\n",
    writeBackOptions(zoneOptions()),
    runSetGen,
    editSetGen,
};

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

// refuseOwnCalls names this command and add-zone in its message, so a new name has to be carried
// over there.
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

// key and vel have a placeholder because they take a value; global has null and is only tested for
// presence. There is no --zone, as the new zone's place is fixed.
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

// The help leaves out TARVO_ZONE_CHOICE, whose last words let a single zone go unnamed;
// editDelZone does not allow that.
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
