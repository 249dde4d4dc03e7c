// tarvo new-preset, new-instrument, copy, delete, move and bank: whole presets, instruments
// and samples, and the presets of one bank number.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Turns a name into the 20-byte field the engine calls take, or throws. The limit counts bytes,
// not characters, so a UTF-8 letter of two bytes uses two of the 20. The compiler does not check
// the array size of a parameter: the caller must pass room for 20 bytes.
void nameField(const std::string &name, char field[20]) {
  if (name.empty()) throw UsageError("a name needs at least one character");
  if (!nameToField(name, field)) {
    throw UsageError("names are at most 20 bytes; \"" + forTerminal(name) + "\" has " +
                     std::to_string(name.size()));
  }
}

// Fills both numbers or throws, so callers use them without a test. Only the form and the 16-bit
// range are judged here; the narrower limits in the help texts are not checked in this function.
void presetNumbers(const std::string &text, std::uint16_t *bankNum, std::uint16_t *presetNum) {
  if (!parsePresetId(text, bankNum, presetNum)) {
    throw UsageError(
        "a preset is named BANK:PRESET, two numbers from 0 to 65535 (e.g. 0:25), not '" + text +
        "'");
  }
}

std::string idText(std::uint16_t bankNum, std::uint16_t presetNum) {
  return presetId(bankNum, presetNum);
}

// The name a copy gets when none is given: the source's name followed by 1, 2, ... (the first
// that `taken` does not refuse), cut to 20 bytes before the number where it must be.
template <class Try>
void copyWithFreeName(const std::string &source, Try tryName, SFErr nameUsed,
                      const std::string &what) {
  // The copy attempt is itself the test for a free name, so no separate search through the bank's
  // names is needed.
  for (int k = 1; k <= 999; ++k) {
    const std::string number = std::to_string(k);
    // The room left for the source's name shrinks as the number grows: a 20-byte name is cut to 19
    // bytes before 1 to 9, to 18 before 10 to 99 and to 17 before 100 to 999. The sum therefore
    // fits the field, and nameField does not throw here for length or for an empty name.
    const std::string base =
        source.substr(0, std::min<std::size_t>(source.size(), 20 - number.size()));
    char field[20];
    nameField(base + number, field);
    const SFErr err = tryName(field);
    if (err == SF_OK) return;
    // Another number can cure only a name that is taken. Any other error, such as a preset number
    // in use, ends the loop at the first attempt.
    if (err != nameUsed) throw EngineError(err, what);
  }
  // Reached when all 999 numbered names were refused as taken.
  throw EngineError(nameUsed, what);
}

void editNewPreset(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "new-preset");
  std::uint16_t bankNum = 0;
  std::uint16_t presetNum = 0;
  presetNumbers(args.operands()[1], &bankNum, &presetNum);
  char field[20];
  nameField(args.operands()[2], field);
  SFInstrHandle instr = nullptr;
  // Without --instrument the handle stays null, and the engine is asked for a preset with no
  // layer.
  if (const auto name = args.value("instrument")) instr = selectInstrument(bank, *name);
  SFPresetHandle preset = nullptr;
  check(sfPresetNew(bank.handle(), field, bankNum, presetNum, instr, &preset),
        "cannot make preset " + idText(bankNum, presetNum) + " " + quotedName(args.operands()[2]) +
            " in " + bank.path());
}

// True when the sample's header has a loop: a loop end past its loop start.
bool sampleHasLoop(SFSmplHandle sample, const std::string &path) {
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
  check(sfSmplGetData(sample, 4, sizeof loopStart, &loopStart),
        "cannot read a sample header in " + path);
  check(sfSmplGetData(sample, 5, sizeof loopEnd, &loopEnd),
        "cannot read a sample header in " + path);
  // Equal points, such as 0 and 0, count as no loop. The values are compared, not subtracted,
  // because they are unsigned: an end of 40 before a start of 100 gives false, where a difference
  // would wrap to a large number.
  return loopEnd > loopStart;
}

void editNewInstrument(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 2, 2, "new-instrument");
  // Refused before the bank is touched, since without a sample there is no split whose looping
  // could be left off.
  if (args.has("no-loop") && !args.has("sample")) {
    throw UsageError("--no-loop goes with --sample; see 'tarvo new-instrument --help'");
  }
  char field[20];
  nameField(args.operands()[1], field);
  SFSmplHandle sample = nullptr;
  // A null sample makes an empty instrument; the early return below then skips the loop setting,
  // which needs a split.
  if (const auto name = args.value("sample")) sample = selectSample(bank, *name);
  const std::string what =
      "cannot make instrument " + quotedName(args.operands()[1]) + " in " + bank.path();
  SFInstrHandle instr = nullptr;
  check(sfInstrNew(bank.handle(), field, sample, &instr), what);
  // A split on a looped sample plays the loop, as the sample's maker meant it; without
  // sampleModes the note would stop where the sample data ends.
  if (sample == nullptr || args.has("no-loop") || !sampleHasLoop(sample, bank.path())) return;
  SFSplitHandle split = nullptr;
  // The instrument is new and was made with a sample, so its first split is the one that plays
  // that sample.
  check(sfSplitGetFirst(instr, &split), what);
  SFGenRec modes{};
  modes.oper = 54;           // sampleModes
  modes.amount.wAmount = 1;  // loop continuously
  check(sfSplitSetGen(split, &modes), what);
}

// The operands are BANK, the word preset, the source, the new numbers and perhaps a name, hence 4
// or 5. The source and the numbers are settled before the copy, so only the name can vary between
// attempts.
void copyPreset(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 4, 5, "copy");
  const auto &ops = args.operands();
  checkPresetSelector(ops[2]);
  const SFPresetHandle src = selectPreset(bank, ops[2]);
  std::uint16_t bankNum = 0;
  std::uint16_t presetNum = 0;
  presetNumbers(ops[3], &bankNum, &presetNum);
  const std::string what = "cannot copy " + presetLabel(src, bank.path()) + " to " +
                           idText(bankNum, presetNum) + " in " + bank.path();
  SFPresetHandle copy = nullptr;
  // The lambda holds the source and the target numbers fixed and takes only the name, which is the
  // shape copyWithFreeName calls. The given name and the numbered ones thus go through the same
  // engine call.
  auto tryName = [&](const char field[20]) {
    return sfPresetCopy(bank.handle(), src, bankNum, presetNum, field, &copy);
  };
  // A name the user gave is tried once, and if it is taken the command fails; numbers are appended
  // only when no name was given.
  if (ops.size() == 5) {
    char field[20];
    nameField(ops[4], field);
    check(tryName(field), what);
    return;
  }
  copyWithFreeName(presetNameOf(src, bank.path()), tryName, SF_ERR_PRESET_NAME_USED, what);
}

// Works as copyPreset does, but an instrument has no numbers to give, so the optional name is
// already the fourth operand. The error to retry on is the instrument one: with the wrong code,
// the first taken name would end the search.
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
  // Receives the handle of the new sample from the engine; the command is finished once the copy
  // exists and does not read it.
  SFSmplHandle copy = nullptr;
  auto tryName = [&](const char field[20]) {
    return sfSampleCopy(bank.handle(), src, field, &copy);
  };
  if (ops.size() == 4) {
    char field[20];
    nameField(ops[3], field);
    check(tryName(field), what);
    return;
  }
  copyWithFreeName(srcName, tryName, SF_ERR_SMPL_NAME_USED, what);
}

void editCopy(const Bank &bank, const ParsedArgs &args) {
  // The kind is the second operand, so the count is checked before it is read. The exact count
  // depends on the kind and is checked in the function chosen below.
  if (args.operands().size() < 2) throw UsageError("too few arguments; see 'tarvo copy --help'");
  const std::string &kind = args.operands()[1];
  if (kind == "preset") return copyPreset(bank, args);
  if (kind == "instrument") return copyInstrument(bank, args);
  if (kind == "sample") return copySample(bank, args);
  throw UsageError("unknown record kind '" + kind +
                   "' (expected preset, instrument or sample); see 'tarvo copy --help'");
}

void editDelete(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "delete");
  const std::string &kind = args.operands()[1];
  const std::string &which = args.operands()[2];
  if (kind == "preset") {
    // The form of the selector is checked before the bank is searched for the preset.
    checkPresetSelector(which);
    const SFPresetHandle p = selectPreset(bank, which);
    check(sfPresetDelete(bank.handle(), p),
          "cannot delete " + presetLabel(p, bank.path()) + " in " + bank.path());
  } else if (kind == "instrument") {
    const SFInstrHandle i = selectInstrument(bank, which);
    // The message is built before the deletion, while the handle still stands for an instrument
    // whose name can be read.
    const std::string what = "cannot delete instrument " + quotedName(instrNameOf(i, bank.path())) +
                             " in " + bank.path();
    const SFErr err = sfInstrDelete(bank.handle(), i);
    // An instrument in use gets a longer message that tells the user how to find the presets
    // playing it. Other errors fall through to check with the plain message.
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
    // With --pair the engine is asked to delete both halves in one call. Either call may report
    // that splits still play a sample, so both in-use codes lead to the same hint below.
    const SFErr err =
        args.has("pair") ? sfSPSmplDelete(bank.handle(), s) : sfSmplDelete(bank.handle(), s);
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

// Gives a preset new numbers through engine calls that change one number at a time. When both
// change, the preset stands for a moment at a mixed address, and the code below picks an order and
// undoes a half-finished move before it throws.
void editMove(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "move");
  checkPresetSelector(args.operands()[1]);
  const SFPresetHandle p = selectPreset(bank, args.operands()[1]);
  std::uint16_t bankNum = 0;
  std::uint16_t presetNum = 0;
  presetNumbers(args.operands()[2], &bankNum, &presetNum);
  const std::string what = "cannot move " + presetLabel(p, bank.path()) + " to " +
                           idText(bankNum, presetNum) + " in " + bank.path();
  std::uint16_t oldBank = 0;
  std::uint16_t oldPreset = 0;
  check(sfPresetGetBankID(p, &oldBank), what);
  check(sfPresetGetPresetID(p, &oldPreset), what);
  // Moving a preset to where it is already succeeds without an engine call.
  if (oldBank == bankNum && oldPreset == presetNum) return;
  // With one number to change there is no step between, so a single call decides and an error
  // leaves nothing to undo.
  if (oldBank == bankNum) return check(sfPresetSetPresetID(bank.handle(), p, presetNum), what);
  if (oldPreset == presetNum) return check(sfPresetSetBankID(bank.handle(), p, bankNum), what);
  // Both numbers change: the step between may meet another preset where the end does not
  // (0:1 to 1:0 with 1:1 taken), so the other order is tried before giving up.
  SFErr err = sfPresetSetBankID(bank.handle(), p, bankNum);
  // Bank first: 0:1 to 1:0 passes through 1:1. If that step succeeds but the preset number is
  // refused, the old bank number is put back, so the second order starts from 0:1 again. If the
  // bank step itself fails, the preset has not moved.
  if (err == SF_OK) {
    err = sfPresetSetPresetID(bank.handle(), p, presetNum);
    if (err == SF_OK) return;
    check(sfPresetSetBankID(bank.handle(), p, oldBank), what);
  }
  // Only an address in use can depend on the order of the steps; any other error is reported at
  // once.
  if (err != SF_ERR_PRESET_ID_USED) throw EngineError(err, what);
  // Preset number first: the same move now passes through 0:0. A failure here throws with the
  // preset still at its old numbers.
  check(sfPresetSetPresetID(bank.handle(), p, presetNum), what);
  err = sfPresetSetBankID(bank.handle(), p, bankNum);
  if (err != SF_OK) {
    // The old preset number is restored before the throw, so a refused move does not leave the
    // preset at the mixed address. The error thrown is the one from the bank step, unless the
    // restoring call fails too.
    check(sfPresetSetPresetID(bank.handle(), p, oldPreset), what);
    throw EngineError(err, what);
  }
}

// The digit test refuses the signs and leading spaces that strtoul would accept, and the limit of
// five characters keeps the value far from overflow. The cap at 65535 means the cast loses
// nothing. Leading zeros are allowed: 00012 gives 12.
std::uint16_t bankNumber(const std::string &text) {
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos ||
      std::strtoul(text.c_str(), nullptr, 10) > 65535) {
    throw UsageError("a bank number is a number from 0 to 128, not '" + text + "'");
  }
  return static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// Each operation takes its own number of operands, so only the presence of the operation is
// checked first. The work on the presets is done by one engine call for each operation.
void editBank(const Bank &bank, const ParsedArgs &args) {
  if (args.operands().size() < 2) throw UsageError("too few arguments; see 'tarvo bank --help'");
  const std::string &op = args.operands()[1];
  if (op == "delete") {
    expectOperands(args, 3, 3, "bank");
    const std::uint16_t n = bankNumber(args.operands()[2]);
    check(sfBankDelete(bank.handle(), n),
          format("cannot delete bank number %u in ", static_cast<unsigned>(n)) + bank.path());
  } else if (op == "copy") {
    expectOperands(args, 4, 4, "bank");
    const std::uint16_t from = bankNumber(args.operands()[2]);
    const std::uint16_t to = bankNumber(args.operands()[3]);
    check(sfBankCopy(bank.handle(), from, to),
          format("cannot copy bank number %u to %u in ", static_cast<unsigned>(from),
                 static_cast<unsigned>(to)) +
              bank.path());
  } else if (op == "count") {
    // runBank answers count itself, so this branch is met only when editBank is called by another
    // route.
    throw UsageError("'bank count' reads the bank and changes nothing; run it on its own");
  } else {
    throw UsageError("unknown bank operation '" + op +
                     "' (expected count, delete or copy); see 'tarvo bank --help'");
  }
}

int runBank(const ParsedArgs &args) {
  // Counting changes nothing, so it opens the bank directly and does not go through runEdit, which
  // the other operations use.
  if (args.operands().size() >= 2 && args.operands()[1] == "count") {
    expectOperands(args, 2, 2, "bank");
    const Bank bank = Bank::open(args.operands()[0]);
    std::uint16_t count = 0;
    check(sfBankIDCount(bank.handle(), &count), "cannot count the bank numbers of " + bank.path());
    // A map keeps its keys in order, so the lines come out by rising bank number whatever the
    // order of the presets.
    std::map<std::uint16_t, std::size_t> perBank;
    for (const PresetRow &p : listPresets(bank)) {
      // Presets above bank 128 are left out, in line with the range of 0 to 128 that the help
      // gives for count.
      if (p.bank <= 128) ++perBank[p.bank];
    }
    std::string out = countOf(count, "bank number", "bank numbers") + "\n";
    for (const auto &[n, presets] : perBank) {
      // Bank numbers are padded to three digits: bank 0 prints as 000 and bank 128 as 128, so the
      // columns line up.
      out += format("  %03u  ", static_cast<unsigned>(n)) + countOf(presets, "preset", "presets") +
             "\n";
    }
    writeOut(out);
    return kExitOk;
  }
  return runEdit(kBankCommand, args);
}

// These functions and the command objects below refer to each other: an object holds a pointer to
// its run function, and that function passes the object to runEdit.
int runNewPreset(const ParsedArgs &args) { return runEdit(kNewPresetCommand, args); }
int runNewInstrument(const ParsedArgs &args) { return runEdit(kNewInstrumentCommand, args); }
int runCopy(const ParsedArgs &args) { return runEdit(kCopyCommand, args); }
int runDelete(const ParsedArgs &args) { return runEdit(kDeleteCommand, args); }
int runMove(const ParsedArgs &args) { return runEdit(kMoveCommand, args); }

}  // namespace

// The instrument option carries a value name, and editNewPreset reads it with args.value.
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

// An option whose second entry is nullptr takes no value and is tested with args.has, as no-loop
// is; sample takes a NAME.
const Command kNewInstrumentCommand = {
    "new-instrument",
    "add an instrument, empty or with a split on a sample",
    "tarvo new-instrument BANK NAME [--sample NAME [--no-loop]]",
    "Adds an instrument named NAME (at most 20 bytes, not the name of another instrument) and\n"
    "writes BANK back. With --sample it gets one split playing that sample over all keys and\n"
    "velocities; when the sample has a loop (a loop end past its loop start), the split loops\n"
    "it (sampleModes 1, so a held note sounds on), unless --no-loop keeps looping off.\n"
    "\n"
    "options:\n"
    "  --sample NAME  the sample its first split plays\n"
    "  --no-loop      with --sample, leave the split's looping off\n",
    writeBackOptions({{"sample", "NAME"}, {"no-loop", nullptr}}),
    runNewInstrument,
    editNewInstrument,
};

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

// The pair option matters only in the sample branch of editDelete.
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

// Both function pointers are needed in full here: runBank handles count by itself, and editBank
// holds the operations that change the bank.
const Command kBankCommand = {
    "bank",
    "count, delete or copy the presets of a bank number",
    "tarvo bank BANK count | delete N | copy N TO",
    "Works on MIDI bank numbers, the groups of presets that share a bank number:\n"
    "  count       prints how many bank numbers from 0 to 128 the presets use, and the presets\n"
    "              of each\n"
    "  delete N    deletes every preset of bank number N\n"
    "  copy N TO   copies every preset of bank number N to bank number TO (0 to 128), with the\n"
    "              same preset numbers; each copy is named after its source with 1, 2, ...\n"
    "              appended\n"
    "delete and copy write BANK back.\n"
    "\n"
    "options:\n",
    writeBackOptions(),
    runBank,
    editBank,
};

}  // namespace tarvo::cli
