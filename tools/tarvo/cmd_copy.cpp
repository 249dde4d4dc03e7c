// tarvo copy: a copy of a preset, an instrument or a sample within the bank.
#include <algorithm>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "record_args.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// The name a copy gets when none is given: the source's name followed by 1, 2, ... (the first
// that `taken` does not refuse), cut to 20 bytes before the number where it must be.
template <class Try>
void copyWithFreeName(const std::string &source, Try tryName, SFErr nameUsed,
                      const std::string &what) {
  // Numbers run from 1 to 999, so at most three bytes are appended: "Piano" is tried as "Piano1",
  // then "Piano2".
  for (int k = 1; k <= 999; ++k) {
    const std::string number = std::to_string(k);
    // Keeps base and number together within 20 bytes. A 20-byte source name keeps 19 bytes before
    // "1" and 18 before "10"; a short name is kept whole.
    const std::string base =
        source.substr(0, std::min<std::size_t>(source.size(), 20 - number.size()));
    char field[20];
    nameField(base + number, field);
    const SFErr err = tryName(field);
    if (err == SF_OK) return;
    // Only a name already in use leads to the next number. Any other refusal would come back for
    // every name, so it is thrown at once.
    if (err != nameUsed) throw EngineError(err, what);
  }
  // All 999 names were taken, and that is reported as the name being in use.
  throw EngineError(nameUsed, what);
}

// The operands are BANK, the kind, the source's numbers, the new numbers and an optional name. The
// numbers are always given by the user; only the name can be made up here.
void copyPreset(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 4, 5, "copy");
  const auto &ops = args.operands();
  checkPresetSelector(ops[2]);
  const SFPresetHandle src = selectPreset(bank, ops[2]);
  std::uint16_t bankNum = 0;
  std::uint16_t presetNum = 0;
  presetNumbers(ops[3], &bankNum, &presetNum);
  const std::string what = "cannot copy " + presetLabel(src, bank.path()) + " to " +
                           presetId(bankNum, presetNum) + " in " + bank.path();
  SFPresetHandle copy = nullptr;
  // Returns the engine's code instead of throwing, so that copyWithFreeName can tell a used name
  // from a real failure. The handle it fills in is not needed afterwards.
  auto tryName = [&](const char field[20]) {
    return sfPresetCopy(bank.handle(), src, bankNum, presetNum, field, &copy);
  };
  // A name given by the user is tried once as it stands. If it is taken, the copy fails; no number
  // is added to it.
  if (ops.size() == 5) {
    char field[20];
    nameField(ops[4], field);
    check(tryName(field), what);
    return;
  }
  copyWithFreeName(presetNameOf(src, bank.path()), tryName, SF_ERR_PRESET_NAME_USED, what);
}

// Works as copyPreset does, but an instrument is known by its name alone, so there are no new
// numbers to read.
void copyInstrument(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 4, "copy");
  const auto &ops = args.operands();
  const SFInstrHandle src = selectInstrument(bank, ops[2]);
  const std::string srcName = instrNameOf(src, bank.path());
  const std::string what = "cannot copy instrument " + quotedName(srcName) + " in " + bank.path();
  SFInstrHandle copy = nullptr;
  auto tryName = [&](const char field[20]) {
    return sfInstrCopy(bank.handle(), src, field, &copy);
  };
  if (ops.size() == 4) {
    char field[20];
    nameField(ops[3], field);
    check(tryName(field), what);
    return;
  }
  copyWithFreeName(srcName, tryName, SF_ERR_INSTR_NAME_USED, what);
}

// A mono sample is copied under the name given (or a free one made from its own); a stereo
// sample is copied with its partner as a new pair, named base(L) and base(R) by the engine.
void copySample(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 4, "copy");
  const auto &ops = args.operands();
  const SFSmplHandle src = selectSample(bank, ops[2]);
  const std::string srcName = sampleNameOf(src, bank.path());
  const std::string what = "cannot copy sample " + quotedName(srcName) + " in " + bank.path();
  SFSmplHandle copy = nullptr;
  // Mono and stereo sources take the same call; the engine finds the partner and names the pair.
  auto tryName = [&](const char field[20]) {
    return sfSampleCopy(bank.handle(), src, field, &copy);
  };
  // As for the other kinds, a given name gets one try, and only a missing one starts the search
  // for a free name.
  if (ops.size() == 4) {
    char field[20];
    nameField(ops[3], field);
    check(tryName(field), what);
    return;
  }
  copyWithFreeName(srcName, tryName, SF_ERR_SMPL_NAME_USED, what);
}

// Picks the copier by the second operand. The count is checked here first because that operand is
// read before a copier can check its own exact number.
void editCopy(const Bank &bank, const ParsedArgs &args) {
  if (args.operands().size() < 2) throw UsageError("too few arguments; see 'tarvo copy --help'");
  const std::string &kind = args.operands()[1];
  if (kind == "preset") return copyPreset(bank, args);
  if (kind == "instrument") return copyInstrument(bank, args);
  if (kind == "sample") return copySample(bank, args);
  throw UsageError("unknown record kind '" + kind +
                   "' (expected preset, instrument or sample); see 'tarvo copy --help'");
}

// Passes the command's own entry to runEdit; the entry's last member is editCopy, which does the
// change.
int runCopy(const ParsedArgs &args) { return runEdit(kCopyCommand, args); }

}  // namespace

const Command kCopyCommand = {
    "copy",
    "copy a preset, an instrument or a sample within the bank",
    "tarvo copy BANK preset B:P B2:P2 [NAME] | instrument NAME [NEWNAME] | sample NAME [NEWNAME]",
    "Copies a preset to the numbers B2:P2, an instrument or a sample, within BANK and writes\n"
    "BANK back. A preset's or an instrument's copy holds copies of the zones (the current\n"
    "generators and modulators of each) and plays the same instruments or samples; a sample's\n"
    "copy holds a copy of its points. Without a new name the copy is named after its source\n"
    "with 1, 2, ... appended, the first that is free. A stereo sample is copied with its\n"
    "partner as a new pair named after the left sample with (L) and (R) appended.\n"
    "\n"
    "options:\n",
    writeBackOptions(),
    runCopy,
    editCopy,
};

}  // namespace tarvo::cli
