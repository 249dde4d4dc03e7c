// tarvo move: a preset to new bank and preset numbers.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "record_args.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Gives a preset new bank and preset numbers, which the engine sets one at a time. editMove finds
// the preset, skips numbers that stay the same and, when both change, tries the two orders in
// turn, undoing a half-done step before going on or failing. runMove passes the command entry,
// which names editMove as its edit, to runEdit.
void editMove(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "move");
  checkPresetSelector(args.operands()[1]);
  const SFPresetHandle p = selectPreset(bank, args.operands()[1]);
  std::uint16_t bankNum = 0;
  std::uint16_t presetNum = 0;
  presetNumbers(args.operands()[2], &bankNum, &presetNum);
  const std::string what = "cannot move " + presetLabel(p, bank.path()) + " to " +
                           presetId(bankNum, presetNum) + " in " + bank.path();
  std::uint16_t oldBank = 0;
  std::uint16_t oldPreset = 0;
  check(sfPresetGetBankID(p, &oldBank), what);
  check(sfPresetGetPresetID(p, &oldPreset), what);
  // Moving a preset to the numbers it already has succeeds without calling a setter.
  if (oldBank == bankNum && oldPreset == presetNum) return;
  if (oldBank == bankNum) return check(sfPresetSetPresetID(bank.handle(), p, presetNum), what);
  if (oldPreset == presetNum) return check(sfPresetSetBankID(bank.handle(), p, bankNum), what);
  // Both numbers change: the step between may meet another preset where the end does not
  // (0:1 to 1:0 with 1:1 taken), so the other order is tried before giving up.
  SFErr err = sfPresetSetBankID(bank.handle(), p, bankNum);
  // In the example above this first step fails on 1:1, and the preset keeps 0:1.
  if (err == SF_OK) {
    err = sfPresetSetPresetID(bank.handle(), p, presetNum);
    if (err == SF_OK) return;
    // Back to the old bank number, so the second order starts from the original pair rather than a
    // half-moved one.
    check(sfPresetSetBankID(bank.handle(), p, oldBank), what);
  }
  // The other order can help just when a number pair was taken; other errors end the move here.
  if (err != SF_ERR_PRESET_ID_USED) throw EngineError(err, what);
  // Preset number first: 0:1 becomes 0:0, then 1:0. If 0:0 is taken too, this throws.
  check(sfPresetSetPresetID(bank.handle(), p, presetNum), what);
  err = sfPresetSetBankID(bank.handle(), p, bankNum);
  if (err != SF_OK) {
    // Undone before throwing; err still holds the reason the bank number was refused.
    check(sfPresetSetPresetID(bank.handle(), p, oldPreset), what);
    throw EngineError(err, what);
  }
}

int runMove(const ParsedArgs &args) { return runEdit(kMoveCommand, args); }

}  // namespace

const Command kMoveCommand = {
    "move",
    "give a preset other bank and preset numbers",
    "tarvo move BANK B:P B2:P2",
    "Gives the preset B:P the bank number B2 (0 to 128) and the preset number P2 (0 to 127)\n"
    "and writes BANK back; no other preset may have B2:P2.\n"
    "\n"
    "options:\n",
    writeBackOptions(),
    runMove,
    editMove,
};

}  // namespace tarvo::cli
