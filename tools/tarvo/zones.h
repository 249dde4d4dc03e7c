// The zones a command edits: a preset's layers or an instrument's splits, reached through one
// table of the engine's twin calls.
#pragma once

#include <string>
#include <vector>

#include "bank.h"
#include "cli_args.h"
#include "gen_names.h"

namespace tarvo::cli {

// The layer or split calls of the engine for one kind of owner.
struct ZoneCalls {
  const char *zoneWord;    // "layer", "split"
  const char *zonesWord;   // "layers", "splits"
  const char *targetWord;  // "instrument", "sample"
  ZoneLevel level;
  SFErr (*setGen)(SFLayerHandle zone, const SFGenRec *gen);
  SFErr (*delGen)(SFLayerHandle zone, const std::uint16_t *oper);
  SFErr (*setKeyRange)(SFLayerHandle zone, const SFGenRec *range);
  SFErr (*setVelRange)(SFLayerHandle zone, const SFGenRec *range);
};

// A preset or an instrument chosen on the command line.
struct ZoneOwner {
  SFPresetHandle preset = nullptr;  // exactly one of the two is set
  SFInstrHandle instr = nullptr;
  std::string label;  // "preset 000:000 "Piano"", "instrument "Piano""
  const ZoneCalls *calls = nullptr;

  // Its zones in list order (the global one first when there is one).
  std::vector<SFLayerHandle> zones() const;
  // True when the zone has no target.
  bool isGlobal(SFLayerHandle zone) const;
  // The owner's global zone, made at the head of its list when it has none.
  SFLayerHandle globalZone(bool create) const;
  // A new zone on the target (an instrument for a preset, a sample for an instrument).
  SFLayerHandle addZone(const Bank &bank, const std::string &target) const;
  void deleteZone(SFLayerHandle zone) const;
};

// `kind` is "preset" or "instrument" (UsageError otherwise); `which` as selectPreset and
// selectInstrument take it.
ZoneOwner selectOwner(const Bank &bank, const std::string &kind, const std::string &which,
                      const std::string &command);

// The zone of --zone N (N as 'tarvo show' numbers them, from 1) or --global; without either,
// the owner's only zone. With --global and `createGlobal`, a missing global zone is made.
// Throws UsageError or ToolError naming the owner when no zone answers.
SFLayerHandle selectZone(const ZoneOwner &owner, const ParsedArgs &args, bool createGlobal,
                         const std::string &command);

// The generator GEN names (a SoundFont 2 name or a number); UsageError for an unknown one and
// for the ones that are not set as generators (instrument, keyRange, velRange, sampleID).
std::uint16_t generatorOperand(const std::string &text, const std::string &command);

// The range LO-HI as the record of `oper` (keyRange or velRange); UsageError otherwise.
SFGenRec rangeOperand(const std::string &text, std::uint16_t oper);

// How the zone commands' help says that a zone is chosen.
#define TARVO_ZONE_CHOICE                                                                       \
  "The zone is chosen with --zone N, N as 'tarvo show' numbers the zones (from 1, the global\n" \
  "zone first when there is one), or --global; a record with a single zone needs neither.\n"

// The options --zone N and --global.
std::vector<OptionSpec> zoneOptions(std::vector<OptionSpec> own = {});

}  // namespace tarvo::cli
