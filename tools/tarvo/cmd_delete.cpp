// tarvo delete: a preset, an instrument or a sample (with its partner) out of the bank.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "record_args.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Deletes one preset, instrument or sample, picked by the second operand and found by the third.
// Each branch selects the record, builds the error text and then calls the engine, which itself
// refuses to delete what is still played. For such a refusal the branch adds a hint on how to find
// the players. runDelete passes the command's entry, which holds this function, to runEdit.
void editDelete(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "delete");
  const std::string &kind = args.operands()[1];
  const std::string &which = args.operands()[2];
  if (kind == "preset") {
    checkPresetSelector(which);
    const SFPresetHandle p = selectPreset(bank, which);
    check(sfPresetDelete(bank.handle(), p),
          "cannot delete " + presetLabel(p, bank.path()) + " in " + bank.path());
  } else if (kind == "instrument") {
    const SFInstrHandle i = selectInstrument(bank, which);
    // The text is built while the record still exists, since its name cannot be read from the
    // handle after the deletion.
    const std::string what = "cannot delete instrument " + quotedName(instrNameOf(i, bank.path())) +
                             " in " + bank.path();
    const SFErr err = sfInstrDelete(bank.handle(), i);
    // Only this code gets the hint about layers; the check after it throws any other failure with
    // the plain text.
    if (err == SF_ERR_INSTR_IN_USE) {
      throw EngineError(err, what +
                                 " (layers play it: 'tarvo show BANK instrument NAME' names "
                                 "the presets)");
    }
    check(err, what);
  } else if (kind == "sample") {
    const SFSmplHandle s = selectSample(bank, which);
    const std::string what =
        "cannot delete sample " + quotedName(sampleNameOf(s, bank.path())) + " in " + bank.path();
    // With --pair the sample and its stereo partner go together; without it only the selected one
    // does.
    const SFErr err =
        args.has("pair") ? sfSPSmplDelete(bank.handle(), s) : sfSmplDelete(bank.handle(), s);
    // There are two codes because deleting a pair can also be refused on account of the pair; the
    // same hint serves both.
    if (err == SF_ERR_SMPL_IN_USE || err == SF_ERR_SMPL_PAIR_IN_USE) {
      throw EngineError(err, what +
                                 " (splits play it: 'tarvo show BANK sample NAME' names the "
                                 "instruments)");
    }
    check(err, what);
  } else {
    throw UsageError("unknown record kind '" + kind +
                     "' (expected preset, instrument or sample); see 'tarvo delete --help'");
  }
}

int runDelete(const ParsedArgs &args) { return runEdit(kDeleteCommand, args); }

}  // namespace

const Command kDeleteCommand = {
    "delete",
    "delete a preset, an instrument or a sample",
    "tarvo delete BANK preset B:P | instrument NAME | sample NAME [--pair]",
    "Deletes one record and writes BANK back. A preset goes with its layers (the instruments\n"
    "stay). An instrument or a sample is deleted only when nothing plays it: no layer for an\n"
    "instrument, no split for a sample. A sample's stereo partner becomes mono, unless --pair\n"
    "deletes both.\n"
    "\n"
    "options:\n"
    "  --pair        delete a stereo sample together with its partner\n",
    writeBackOptions({{"pair", nullptr}}),
    runDelete,
    editDelete,
};

}  // namespace tarvo::cli
