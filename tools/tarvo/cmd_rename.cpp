// tarvo rename: a new name for a preset, an instrument or a sample.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "progress.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Fills the caller's 20 bytes or throws, so editRename never passes on a name that was cut short.
void newNameField(const std::string &name, char field[20]) {
  if (name.empty()) throw UsageError("a new name needs at least one character");
  if (!nameToField(name, field)) {
    throw UsageError("names are at most 20 bytes; \"" + forTerminal(name) + "\" has " +
                     std::to_string(name.size()));
  }
}

void editRename(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 4, 4, "rename");
  const std::string &path = args.operands()[0];
  const std::string &kind = args.operands()[1];
  const std::string &which = args.operands()[2];
  const std::string &name = args.operands()[3];
  // The kind is checked before the name and the record, so a mistyped kind is the error shown. It
  // also lets the last branch below stand for sample without another test.
  if (kind != "preset" && kind != "instrument" && kind != "sample") {
    throw UsageError("unknown record kind '" + kind +
                     "' (expected preset, instrument or sample); see 'tarvo rename --help'");
  }
  // Only presets are chosen by numbers, so only they need this check of the selector.
  if (kind == "preset") checkPresetSelector(which);
  char field[20];
  newNameField(name, field);
  // Quotes the selector as it was typed, so the message can be built before the record is looked
  // up.
  const std::string what =
      "cannot rename " + kind + " " + quotedName(which) + " to " + quotedName(name) + " in " + path;
  if (kind == "preset") {
    check(sfPresetSetName(bank.handle(), selectPreset(bank, which), field), what);
  } else if (kind == "instrument") {
    check(sfInstrSetName(bank.handle(), selectInstrument(bank, which), field), what);
  } else {
    // A sample's name is set through sfSmplSetData, which is handed the same 20-byte field as the
    // other two calls.
    check(sfSmplSetData(bank.handle(), selectSample(bank, which), 1, field), what);
  }
}

// The command record passed on supplies editRename as the change to make.
int runRename(const ParsedArgs &args) { return runEdit(kRenameCommand, args); }

}  // namespace

// The operand order in the usage line is the one editRename reads: bank, kind, record, new name.
const Command kRenameCommand = {
    "rename",
    "give a preset, an instrument or a sample a new name",
    "tarvo rename BANK preset B:P|instrument NAME|sample NAME NEWNAME [--dry-run] [--output OUT]",
    "Renames one record of BANK and writes BANK back. The record is chosen as 'tarvo show'\n"
    "chooses it (B:P for a preset, a name or a position such as \"#12\" or \"NAME#2\"). NEWNAME\n"
    "holds at most 20 bytes and must differ from the name of every other record of the same\n"
    "kind (a preset may share its name with an instrument).\n"
    "\n"
    "options:\n",
    writeBackOptions(),
    runRename,
    editRename,
};

}  // namespace tarvo::cli
