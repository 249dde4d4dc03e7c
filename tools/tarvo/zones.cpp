// Zones of presets and instruments through the engine's twin calls.
#include "zones.h"

#include <cstdlib>

#include "errors.h"
#include "gen_values.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Lets the zone commands edit a preset's layers and an instrument's splits through one interface.
// selectOwner comes first: it resolves the record and fills in the handle, the label that error
// messages quote and the table of engine calls. The ZoneOwner methods then test `preset` to pick
// the layer or the split call, falling back to `instr` when it is null. selectZone turns --zone or
// --global into one handle from that owner's list, while generatorOperand and rangeOperand check
// the operands that go with it.
const ZoneCalls kLayerCalls = {
    "layer",       "layers",      "instrument",       ZoneLevel::kPreset,
    sfLayerSetGen, sfLayerDelGen, sfLayerSetKeyRange, sfLayerSetVelRange};
// Splits travel as SFLayerHandle too, which is why both twins fit the same function pointer types.
const ZoneCalls kSplitCalls = {
    "split",       "splits",      "sample",           ZoneLevel::kInstrument,
    sfSplitSetGen, sfSplitDelGen, sfSplitSetKeyRange, sfSplitSetVelRange};

// Walks a zone list with GetFirst/GetNext calls of either twin.
template <class Owner, class First, class Next>
std::vector<SFLayerHandle> walkZones(Owner owner, First first, Next next, SFErr none, SFErr end,
                                     const std::string &what) {
  std::vector<SFLayerHandle> zones;
  SFLayerHandle z = nullptr;
  SFErr err = first(owner, &z);
  // An owner without zones is a normal case, so this code is tested before check and gives an
  // empty list.
  if (err == none) return zones;
  check(err, what);
  while (z != nullptr) {
    zones.push_back(z);
    // Starts as null on each pass, so a call that succeeds without giving a handle ends the loop
    // instead of repeating the last zone.
    SFLayerHandle n = nullptr;
    err = next(z, &n);
    if (err == end) break;
    check(err, what);
    z = n;
  }
  return zones;
}

}  // namespace

std::vector<SFLayerHandle> ZoneOwner::zones() const {
  const std::string what = "cannot read the zones of " + label;
  if (preset != nullptr) {
    return walkZones(preset, sfLayerGetFirst, sfLayerGetNext, SF_ERR_LAYER_NOT_FOUND,
                     SF_ERR_LAYER_END, what);
  }
  return walkZones(instr, sfSplitGetFirst, sfSplitGetNext, SF_ERR_SPLIT_NOT_FOUND, SF_ERR_SPLIT_END,
                   what);
}

// Decides by the error code alone: just the twin's not-found code means global, and any other
// result gives false.
bool ZoneOwner::isGlobal(SFLayerHandle zone) const {
  if (preset != nullptr) {
    SFInstrHandle target = nullptr;
    return sfLayerGetInstrument(zone, &target) == SF_ERR_INSTR_NOT_FOUND;
  }
  SFSmplHandle target = nullptr;
  return sfSplitGetSample(zone, &target) == SF_ERR_SMPL_NOT_FOUND;
}

// Looks at the first zone only, because a global zone stands at the head of the list. An existing
// one is returned even with `create`, so repeated calls add no second one.
SFLayerHandle ZoneOwner::globalZone(bool create) const {
  const std::vector<SFLayerHandle> all = zones();
  if (!all.empty() && isGlobal(all.front())) return all.front();
  if (!create) throw ToolError(label + " has no global " + calls->zoneWord);
  SFLayerHandle zone = nullptr;
  const std::string what = std::string("cannot add a global ") + calls->zoneWord + " to " + label;
  check(preset != nullptr ? sfLayerNewGlobal(preset, &zone) : sfSplitNewGlobal(instr, &zone), what);
  return zone;
}

SFLayerHandle ZoneOwner::addZone(const Bank &bank, const std::string &target) const {
  SFLayerHandle zone = nullptr;
  if (preset != nullptr) {
    const SFInstrHandle i = selectInstrument(bank, target);
    check(sfLayerNew(preset, i, &zone), "cannot add a layer to " + label);
  } else {
    const SFSmplHandle s = selectSample(bank, target);
    check(sfSplitNew(instr, s, &zone), "cannot add a split to " + label);
  }
  return zone;
}

void ZoneOwner::deleteZone(SFLayerHandle zone) const {
  const std::string what = std::string("cannot delete a ") + calls->zoneWord + " of " + label;
  check(preset != nullptr ? sfLayerDelete(preset, zone) : sfSplitDelete(instr, zone), what);
}

ZoneOwner selectOwner(const Bank &bank, const std::string &kind, const std::string &which,
                      const std::string &command) {
  ZoneOwner owner;
  if (kind == "preset") {
    checkPresetSelector(which);
    owner.preset = selectPreset(bank, which);
    owner.label = presetLabel(owner.preset, bank.path());
    owner.calls = &kLayerCalls;
  } else if (kind == "instrument") {
    owner.instr = selectInstrument(bank, which);
    owner.label = "instrument \"" + forTerminal(instrNameOf(owner.instr, bank.path())) + "\"";
    owner.calls = &kSplitCalls;
  } else {
    throw UsageError("unknown record kind '" + kind +
                     "' (expected preset or instrument); see 'tarvo " + command + " --help'");
  }
  return owner;
}

SFLayerHandle selectZone(const ZoneOwner &owner, const ParsedArgs &args, bool createGlobal,
                         const std::string &command) {
  const bool global = args.has("global");
  const std::optional<std::string> number = args.value("zone");
  if (global && number) {
    throw UsageError("--zone and --global choose one zone; see 'tarvo " + command + " --help'");
  }
  // Taken before the zones are counted, so --global with `createGlobal` also works on an owner
  // that has no zones yet.
  if (global) return owner.globalZone(createGlobal);
  const std::vector<SFLayerHandle> all = owner.zones();
  if (!number) {
    // No zones at all lands in the error below just as several do, with the count in the message.
    if (all.size() == 1) return all.front();
    throw UsageError(owner.label + " has " +
                     countOf(all.size(), owner.calls->zoneWord, owner.calls->zonesWord) +
                     ": choose one with --zone N (as 'tarvo show' numbers them) or --global");
  }
  const std::string &n = *number;
  // Checking for digits first refuses signs and spaces that strtoul would accept, and five digits
  // at most (99999) cannot overflow. "007" passes as 7; "0" and "000" are refused.
  if (n.empty() || n.size() > 5 || n.find_first_not_of("0123456789") != std::string::npos ||
      std::strtoul(n.c_str(), nullptr, 10) == 0) {
    throw UsageError("--zone takes a zone number from 1, as 'tarvo show' numbers them, not '" + n +
                     "'");
  }
  const unsigned long index = std::strtoul(n.c_str(), nullptr, 10);
  // Numbers start at 1: with three zones, 3 returns all[2] and 4 is an error.
  if (index > all.size()) {
    throw ToolError(
        format("%s has no %s %lu: it has ", owner.label.c_str(), owner.calls->zoneWord, index) +
        countOf(all.size(), owner.calls->zoneWord, owner.calls->zonesWord));
  }
  return all[index - 1];
}

std::vector<OptionSpec> zoneOptions(std::vector<OptionSpec> own) {
  own.push_back({"zone", "N"});
  own.push_back({"global", nullptr});
  return own;
}

std::uint16_t generatorOperand(const std::string &text, const std::string &command) {
  const auto oper = parseGenOper(text);
  if (!oper) {
    throw UsageError("unknown generator '" + text +
                     "' (a SoundFont 2 name such as attackVolEnv, or a number); see 'tarvo " +
                     command + " --help'");
  }
  // Tested on the parsed number, so typing 43 is refused just as keyRange is.
  if (*oper == 41 || *oper == 43 || *oper == 44 || *oper == 53) {
    throw UsageError(genName(*oper) +
                     " is not set as a generator: use 'tarvo set-range' for key and velocity "
                     "ranges, 'tarvo add-zone' for the instrument or sample a zone plays");
  }
  return *oper;
}

SFGenRec rangeOperand(const std::string &text, std::uint16_t oper) {
  const auto range = parseRange(text);
  if (!range) {
    throw UsageError("a range is LO-HI with 0 <= LO <= HI <= 127 (e.g. 36-60), not '" + text + "'");
  }
  // Zeroed first, then only the range half of the amount is filled: "36-60" gives lo 36 and hi 60.
  // `oper` is stored unchecked, so the caller must pass keyRange or velRange.
  SFGenRec gen{};
  gen.oper = oper;
  gen.amount.range.lo = range->first;
  gen.amount.range.hi = range->second;
  return gen;
}

}  // namespace tarvo::cli
