// tarvo prune: the instruments no preset plays and the samples no instrument then plays,
// deleted.
#include <set>
#include <string>
#include <vector>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "progress.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Deletes what nothing plays and returns one line for each record deleted. A sample whose
// stereo partner stays is kept, so the partner keeps its pair.
std::vector<std::string> prune(const Bank &bank) {
  std::vector<std::string> lines;
  const std::string where = " in " + bank.path();
  // Instruments with a use count of 0 go first, because their zones would otherwise put their
  // samples into the played set built below.
  for (const InstrRow &i : listInstruments(bank)) {
    if (i.uses != 0) continue;
    check(sfInstrDelete(bank.handle(), i.handle),
          "cannot delete instrument " + quotedName(i.name) + where);
    lines.push_back("instrument " + quotedName(i.name));
  }
  std::set<SFSmplHandle> played;
  // The instruments are listed again after the deletions, so a sample played only by a deleted
  // instrument stays out of the set. Global zones are passed over, since such a zone names no
  // sample.
  for (const InstrRow &i : listInstruments(bank)) {
    for (const ZoneView &z : instrumentZones(bank, i.handle)) {
      if (!z.global) played.insert(static_cast<SFSmplHandle>(const_cast<void *>(z.targetHandle)));
    }
  }
  const std::vector<SampleRow> samples = listSamples(bank);
  std::set<SFSmplHandle> unused;
  // The unused set is complete before the first sample goes, so the deletions below cannot change
  // which samples count as played.
  for (const SampleRow &s : samples) {
    if (played.count(s.handle) == 0) unused.insert(s.handle);
  }
  for (const SampleRow &s : samples) {
    if (unused.count(s.handle) == 0) continue;
    SFSmplHandle partner = nullptr;
    if (sfSmplGetLinkedSmpl(s.handle, &partner) == SF_OK && partner != nullptr &&
        played.count(partner) != 0) {
      SFSmplHandle back = nullptr;
      // The link has to run both ways. If sample A links to B, and B is played but links to C,
      // then A is no partner of B and is deleted.
      if (sfSmplGetLinkedSmpl(partner, &back) == SF_OK && back == s.handle) continue;
    }
    check(sfSmplDelete(bank.handle(), s.handle),
          "cannot delete sample " + quotedName(s.name) + where);
    lines.push_back("sample " + quotedName(s.name));
  }
  return lines;
}

void editPrune(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 1, 1, "prune");
  const char *verb = args.has("dry-run") ? "would remove " : "removed ";
  for (const std::string &line : prune(bank)) writeOut(verb + forTerminal(line) + "\n");
}

int runPrune(const ParsedArgs &args) {
  expectOperands(args, 1, 1, "prune");
  const std::string &path = args.operands()[0];
  checkWriteBackTarget(args, path);
  Progress progress;
  const Bank bank = openForWriteBack(path, args, progress);
  // A dry run makes the same deletions in the open bank; what is written is left to writeBankBack.
  // The lines come back together, so a deletion that fails throws before any of them is printed.
  const std::vector<std::string> lines = prune(bank);
  const char *verb = args.has("dry-run") ? "would remove " : "removed ";
  progress.clear();
  for (const std::string &line : lines) writeOut(verb + forTerminal(line) + "\n");
  // With no deletions the run ends here, before writeBankBack.
  if (lines.empty()) {
    writeOut("nothing to remove: every instrument and sample of " + path + " is played\n");
    return kExitOk;
  }
  writeBankBack(bank, args, progress);
  return kExitOk;
}

}  // namespace

// The run function is prune's own rather than a plain call of runEdit, because it has to stop
// before writing when nothing was deleted.
const Command kPruneCommand = {
    "prune",
    "delete the instruments and samples no preset plays",
    "tarvo prune BANK [--dry-run] [--output OUT]",
    "Deletes the instruments no preset plays, then the samples no remaining instrument plays\n"
    "(what 'tarvo check' lists as unused, and the samples only those instruments played), and\n"
    "writes BANK back. One line names each record removed ('would remove' with --dry-run). A\n"
    "sample whose stereo partner is played stays, so that the pair stays whole. A bank with\n"
    "nothing to remove is left as it is.\n"
    "\n"
    "options:\n",
    writeBackOptions(),
    runPrune,
    editPrune,
};

}  // namespace tarvo::cli
