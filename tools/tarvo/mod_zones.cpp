// Choosing the zones of a modulator command, over the owner and zone helpers the editing
// commands share.
#include "mod_zones.h"

#include <cstdlib>

#include "errors.h"
#include "records_out.h"
#include "text.h"
#include "zones.h"

namespace tarvo::cli {
namespace {

// Resolves the zone options of a modulator command into zone handles and their numbers for one
// preset or instrument. checkModOwner tests the operands without needing a bank; chooseModZones
// repeats that test, looks up the owner and its global zone, gathers numbers from the options, and
// last maps them to handles. Malformed or conflicting options throw UsageError, a zone the owner
// does not have throws ToolError, so a returned selection has passed every check.
std::size_t zoneNumber(const std::string &text, const ZoneOwner &owner, std::size_t count) {
  // The limit of five digits keeps strtoul in range, and the digit test turns away signs and
  // blanks. Zero is refused because the numbers later serve as n - 1.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::strtoul(text.c_str(), nullptr, 10) == 0) {
    throw UsageError("--zone takes a zone number from 1, as 'tarvo show' numbers them, not '" +
                     forTerminal(text) + "'");
  }
  const unsigned long n = std::strtoul(text.c_str(), nullptr, 10);
  if (n > count) {
    throw ToolError(format("%s has no %s %lu: it has ", owner.label.c_str(),
                           owner.calls->zoneWord, n) +
                    countOf(count, owner.calls->zoneWord, owner.calls->zonesWord));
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
  // Makes sure the two operands read next exist, even when the caller has not checked them.
  checkModOwner(args, first, command);
  const ZoneOwner owner =
      selectOwner(bank, args.operands()[first], args.operands()[first + 1], command);
  ModZones out;
  out.layers = owner.preset != nullptr;
  out.label = owner.label;
  if (out.layers) {
    out.name = presetNameOf(owner.preset, bank.path());
    check(sfPresetGetBankID(owner.preset, &out.bankNum), "cannot read " + bank.path());
    check(sfPresetGetPresetID(owner.preset, &out.presetNum), "cannot read " + bank.path());
    SFLayerHandle global = nullptr;
    // Any status other than SF_OK counts as having no global zone; the handle stays null and no
    // error is raised.
    if (sfLayerGetGlobal(owner.preset, &global) == SF_OK) out.global = global;
  } else {
    out.name = instrNameOf(owner.instr, bank.path());
    SFSplitHandle global = nullptr;
    if (sfSplitGetGlobal(owner.instr, &global) == SF_OK) out.global = global;
  }
  const std::vector<SFLayerHandle> zones = owner.zones();
  for (std::size_t i = 0; i < zones.size(); ++i) {
    // Stays 0 when no zone matches, which is why the --global branch tests the handle before it
    // uses this number.
    if (zones[i] == out.global) out.globalNumber = i + 1;
  }
  const std::string kind = owner.calls->zoneWord;
  std::vector<std::size_t> numbers;
  for (const std::string &text : args.values("zone")) {
    numbers.push_back(zoneNumber(text, owner, zones.size()));
  }
  if (args.has("global")) {
    if (!globalChoosable) {
      throw UsageError("the global " + kind + "'s modulators show in the global part of every "
                       "view; choose the other " + kind + "s with --zone N");
    }
    if (out.global == nullptr) throw ToolError(owner.label + " has no global " + kind);
    // Added after the --zone numbers, so the global zone comes last in the selection wherever the
    // option stood.
    numbers.push_back(out.globalNumber);
  }
  if (numbers.empty()) {
    if (!allWhenNone) {
      throw UsageError("choose the " + kind + "s with --zone N (as 'tarvo show' numbers them) "
                       "or --global; see 'tarvo " + command + " --help'");
    }
    // An owner whose only zone is the global one leaves the list empty, and the caller then gets
    // an empty selection rather than an error.
    for (std::size_t i = 0; i < zones.size(); ++i) {
      if (zones[i] != out.global) numbers.push_back(i + 1);
    }
  }
  // The global zone can also arrive by its plain number, so the refusal has to be made here. If it
  // is zone 1, "--zone 1 --global" yields 1 twice and is reported as a repeat.
  for (std::size_t n : numbers) {
    if (!globalChoosable && zones[n - 1] == out.global) {
      throw UsageError(kind + " " + std::to_string(n) + " is the global " + kind +
                       ": its modulators show in the global part of every view");
    }
    for (std::size_t m : out.numbers) {
      if (m == n) throw UsageError(kind + " " + std::to_string(n) + " is chosen twice");
    }
    // Both lists grow together: the same index in each refers to the same zone.
    out.chosen.push_back(zones[n - 1]);
    out.numbers.push_back(n);
  }
  return out;
}

}  // namespace tarvo::cli
