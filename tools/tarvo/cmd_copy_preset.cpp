// tarvo copy-preset: a preset with its instruments and samples copied into another bank.
#include "bank.h"
#include "bank_copy.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// The numbers --as gives; nullopt without it. UsageError for a text that is no B:P.
std::optional<std::pair<std::uint16_t, std::uint16_t>> asNumbers(const ParsedArgs &args) {
  const std::optional<std::string> text = args.value("as");
  // Absence is kept apart from 0:0, which is a valid choice; "1:0" gives the pair 1 and 0.
  if (!text) return std::nullopt;
  std::uint16_t b = 0, p = 0;
  if (!parsePresetId(*text, &b, &p)) {
    throw UsageError("--as takes BANK:PRESET, e.g. 1:0, not '" + *text + "'");
  }
  // The engine refuses numbers outside its ranges with its own codes (254, 201).
  return std::make_pair(b, p);
}

// Callback for runCopyCommand and runCopyLine: selects the preset in the source, settles its name
// and numbers, imports it and returns the report line. The selector and --as are checked here too,
// because editCopyPreset does not make the checks that runCopyPreset does.
std::string copyPreset(const CopyJob &job) {
  checkPresetSelector(job.which);
  std::optional<std::pair<std::uint16_t, std::uint16_t>> as = asNumbers(job.args);
  const std::string &srcPath = job.src.path();
  const std::string &dstPath = job.dst.path();
  const SFPresetHandle preset = selectPreset(job.src, job.which);
  const std::string label = presetLabel(preset, srcPath);
  char field[20] = {};
  // copyField gets the preset's bare name, not `label`, which is worded for messages.
  copyField(job.args, presetNameOf(preset, srcPath), field);
  // Without --as the copy takes the source preset's own numbers: a preset at 0:5 is imported as
  // 0:5. After this block `as` holds a value, which the import and its error message rely on.
  if (!as) {
    std::uint16_t b = 0, p = 0;
    const std::string what = "cannot read " + label + " in " + srcPath;
    check(sfPresetGetBankID(preset, &b), what);
    check(sfPresetGetPresetID(preset, &p), what);
    as.emplace(b, p);
  }
  // Has to come before the import: comparing it with the later count gives what the copy added to
  // the target.
  const RecordCounts before = countRecords(job.dst);
  SFPresetHandle copy = nullptr;
  if (job.progress != nullptr) job.progress->phase("copying " + label);
  // Both engine functions take the same arguments, so --pair only picks which one runs.
  check((job.args.has("pair") ? sfSPImportPreset : sfImportPreset)(
            job.src.handle(), preset, job.dst.handle(), as->first, as->second, field, &copy),
        "cannot copy " + label + " from " + srcPath + " to " + dstPath + " as " +
            presetId(as->first, as->second));
  // The second label is asked of the copy, so the line shows the preset as the target bank now
  // holds it.
  return "copied " + label + " to " + dstPath + " as " + presetLabel(copy, dstPath) + " with " +
         addedText(before, countRecords(job.dst));
}

int runCopyPreset(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "copy-preset");
  // A bad selector fails here, ahead of the work in runCopyCommand.
  checkPresetSelector(args.operands()[1]);
  (void)asNumbers(args);  // a bad --as is refused before anything is read
  return runCopyCommand(args, "copy-preset", copyPreset);
}

// Works on a bank that is already open; checking the selector and --as is left to copyPreset.
void editCopyPreset(const Bank &bank, const ParsedArgs &args) {
  runCopyLine(bank, args, "copy-preset", copyPreset);
}

}  // namespace

const Command kCopyPresetCommand = {
    "copy-preset",
    "copy a preset with its instruments and samples from one bank into another",
    "tarvo copy-preset SRC B:P DST [--as B:P] [--name NAME] [--pair] [--no-duplicates]\n"
    "       [--dry-run] [--output OUT]",
    "Copies the preset B:P of SRC (or a preset chosen by name or position, as 'tarvo show'\n"
    "takes it) into DST with its layers, the instruments they use and their samples, and writes\n"
    "DST back. The copy keeps the preset's numbers and name unless --as and --name give others;\n"
    "numbers or a name another preset of DST has are refused. Within the copy each instrument\n"
    "and each sample is copied once and shared by the zones that use it; they keep their names,\n"
    "with a copy number where DST shows the name already (Piano becomes Piano1). Stereo halves\n"
    "that both come along stay a linked pair; --pair brings every stereo sample with its\n"
    "partner. ROM samples are copied only between banks that name the same ROM. SRC and DST may\n"
    "be the same bank.\n"
    "\n"
    "options:\n"
    "  --as B:P         the bank and preset numbers of the copy (bank 0-128 or 255, preset\n"
    "                   0-127)\n"
    "  --name NAME      the name of the copy\n"
    "  --pair           copy stereo samples as whole pairs\n" TARVO_COPY_OPTIONS_HELP,
    writeBackOptions(copyOptions({{"as", "B:P"}, {"name", "NAME"}, {"pair", nullptr}})),
    runCopyPreset,
    editCopyPreset,
};

}  // namespace tarvo::cli
