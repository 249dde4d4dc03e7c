// tarvo new-preset: a preset, empty or with a layer on an instrument.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "record_args.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Both operands are parsed before any lookup in the bank, so a malformed B:P or NAME stops the
// command before sfPresetNew is reached. Nothing is saved here: runNewPreset passes the command
// that carries this function to runEdit.
void editNewPreset(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "new-preset");
  std::uint16_t bankNum = 0;
  std::uint16_t presetNum = 0;
  presetNumbers(args.operands()[1], &bankNum, &presetNum);
  char field[20];
  nameField(args.operands()[2], field);
  SFInstrHandle instr = nullptr;
  // instr stays null without --instrument, and sfPresetNew then makes a preset with no layer. With
  // it, the handle becomes the target of the first layer.
  if (const auto name = args.value("instrument")) instr = selectInstrument(bank, *name);
  SFPresetHandle preset = nullptr;
  check(sfPresetNew(bank.handle(), field, bankNum, presetNum, instr, &preset),
        "cannot make preset " + presetId(bankNum, presetNum) + " " +
            quotedName(args.operands()[2]) + " in " + bank.path());
}

// The command is passed whole because its last field is editNewPreset, the step that makes the
// change to the bank.
int runNewPreset(const ParsedArgs &args) { return runEdit(kNewPresetCommand, args); }

}  // namespace

const Command kNewPresetCommand = {
    "new-preset",
    "add a preset, empty or with a layer on an instrument",
    "tarvo new-preset BANK B:P NAME [--instrument NAME]",
    "Adds a preset with bank number B (0 to 128) and preset number P (0 to 127) named NAME (at\n"
    "most 20 bytes, not the name of another preset) and writes BANK back. With --instrument it\n"
    "gets one layer playing that instrument over all keys and velocities; else it has no\n"
    "layers yet ('tarvo add-zone' adds them).\n"
    "\n"
    "options:\n"
    "  --instrument NAME  the instrument its first layer plays\n",
    writeBackOptions({{"instrument", "NAME"}}),
    runNewPreset,
    editNewPreset,
};

}  // namespace tarvo::cli
