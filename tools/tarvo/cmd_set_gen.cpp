// tarvo set-gen: one generator of a zone, given in the unit show prints.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "gen_values.h"
#include "text.h"
#include "zones.h"

namespace tarvo::cli {
namespace {

void editSetGen(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 5, 5, "set-gen");
  const auto &ops = args.operands();
  // The generator is settled first, because both the check against presets and the reading of the
  // value depend on it.
  const std::uint16_t oper = generatorOperand(ops[3], "set-gen");
  const ZoneOwner owner = selectOwner(bank, ops[1], ops[2], "set-gen");
  // Comparing rfind at position 0 with 0 is a test for a prefix: raw:5 passes and is stored even
  // in a preset, while a plain 5 is refused for a generator that belongs in instruments.
  if (owner.preset != nullptr && instrumentOnly(oper) && ops[4].rfind("raw:", 0) != 0) {
    throw UsageError(genName(oper) +
                     " belongs in instrument zones: SoundFont 2 players ignore it in a preset "
                     "(raw:N sets it all the same)");
  }
  SFGenRec gen{};
  gen.oper = oper;
  // The level decides how the text is read: 0.5 for a time is half a second in an instrument but a
  // factor that halves in a preset. The value is parsed before selectZone, which may make a global
  // zone, so a bad value is refused before a zone is added.
  gen.amount.wAmount = parseGenAmount(oper, ops[4], owner.calls->level);
  const SFLayerHandle zone = selectZone(owner, args, true, "set-gen");
  // The setter comes from the owner's table of calls, so this line serves layers and splits alike.
  check(owner.calls->setGen(zone, &gen), "cannot set " + genName(oper) + " in " + owner.label);
}

int runSetGen(const ParsedArgs &args) { return runEdit(kSetGenCommand, args); }

}  // namespace

// The zone options are shared through zoneOptions, and selectZone reads them from the same
// arguments.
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

}  // namespace tarvo::cli
