// Choosing the zones of a modulator command.
#include "mod_zones.h"

#include "errors.h"
#include "records_out.h"

namespace tarvo::cli {
namespace {

std::vector<SFZone *> zonesOf(SFPresetHandle preset) {
  std::vector<SFZone *> out;
  SFLayerHandle z = nullptr;
  for (SFErr err = sfLayerGetFirst(preset, &z); err == SF_OK; err = sfLayerGetNext(z, &z)) {
    out.push_back(z);
  }
  return out;
}

std::vector<SFZone *> zonesOf(SFInstrHandle instr) {
  std::vector<SFZone *> out;
  SFSplitHandle z = nullptr;
  for (SFErr err = sfSplitGetFirst(instr, &z); err == SF_OK; err = sfSplitGetNext(z, &z)) {
    out.push_back(z);
  }
  return out;
}

std::size_t zoneNumber(const std::string &text, std::size_t count, const std::string &kind,
                       const std::string &command) {
  std::size_t n = 0;
  bool ok = !text.empty() && text.size() <= 6;
  for (char c : text) ok = ok && c >= '0' && c <= '9';
  if (ok) n = std::stoul(text);
  if (!ok || n == 0) {
    throw UsageError("--zone takes a zone number from 1, as 'tarvo show' numbers them; '" + text +
                     "' is not one; see 'tarvo " + command + " --help'");
  }
  if (n > count) {
    throw UsageError(kind + " " + std::to_string(n) + " does not exist: there " +
                     (count == 1 ? "is 1 " + kind : "are " + std::to_string(count) + " " + kind +
                                                         "s"));
  }
  return n;
}

}  // namespace

void checkModOwner(const ParsedArgs &args, std::size_t first, const std::string &command) {
  const auto &ops = args.operands();
  if (ops.size() < first + 2) {
    throw UsageError("expected 'preset B:P' or 'instrument NAME'; see 'tarvo " + command +
                     " --help'");
  }
  if (ops[first] == "preset") {
    checkPresetSelector(ops[first + 1]);
  } else if (ops[first] != "instrument") {
    throw UsageError("unknown record kind '" + ops[first] +
                     "' (expected preset or instrument); see 'tarvo " + command + " --help'");
  }
}

ModZones chooseModZones(const Bank &bank, const ParsedArgs &args, std::size_t first,
                        const std::string &command, bool allWhenNone, bool globalChoosable) {
  checkModOwner(args, first, command);
  const std::string &which = args.operands()[first + 1];
  ModZones out;
  out.layers = args.operands()[first] == "preset";
  std::vector<SFZone *> zones;
  if (out.layers) {
    SFPresetHandle preset = selectPreset(bank, which);
    out.label = presetLabel(preset, bank.path());
    out.name = presetNameOf(preset, bank.path());
    check(sfPresetGetBankID(preset, &out.bankNum), "cannot read " + bank.path());
    check(sfPresetGetPresetID(preset, &out.presetNum), "cannot read " + bank.path());
    zones = zonesOf(preset);
    SFLayerHandle global = nullptr;
    if (sfLayerGetGlobal(preset, &global) == SF_OK) out.global = global;
  } else {
    SFInstrHandle instr = selectInstrument(bank, which);
    out.name = instrNameOf(instr, bank.path());
    out.label = "instrument " + quotedName(out.name);
    zones = zonesOf(instr);
    SFSplitHandle global = nullptr;
    if (sfSplitGetGlobal(instr, &global) == SF_OK) out.global = global;
  }
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (zones[i] == out.global) out.globalNumber = i + 1;
  }
  const std::string kind = out.layers ? "layer" : "split";
  const std::vector<std::string> given = args.values("zone");
  if (given.empty()) {
    if (!allWhenNone) {
      throw UsageError("choose the " + kind + "s with --zone N; see 'tarvo " + command +
                       " --help'");
    }
    for (std::size_t i = 0; i < zones.size(); ++i) {
      if (zones[i] == out.global) continue;
      out.chosen.push_back(zones[i]);
      out.numbers.push_back(i + 1);
    }
    return out;
  }
  for (const std::string &text : given) {
    const std::size_t n = zoneNumber(text, zones.size(), kind, command);
    if (!globalChoosable && zones[n - 1] == out.global) {
      throw UsageError(kind + " " + std::to_string(n) + " is the global " + kind +
                       ": its modulators show in the global part of every view");
    }
    for (std::size_t m : out.numbers) {
      if (m == n) throw UsageError(kind + " " + std::to_string(n) + " is given twice");
    }
    out.chosen.push_back(zones[n - 1]);
    out.numbers.push_back(n);
  }
  return out;
}

}  // namespace tarvo::cli
