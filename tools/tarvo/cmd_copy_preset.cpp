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

int runCopyPreset(const ParsedArgs &args) {
  const CopyOperands operands = copyOperands(args, "copy-preset");
  const std::string &srcPath = operands.srcPath;
  const std::string &dstPath = operands.dstPath;
  checkPresetSelector(operands.which);
  std::optional<std::pair<std::uint16_t, std::uint16_t>> as;
  if (const std::optional<std::string> text = args.value("as")) {
    std::uint16_t b = 0, p = 0;
    if (!parsePresetId(*text, &b, &p)) {
      throw UsageError("--as takes BANK:PRESET, e.g. 1:0, not '" + *text + "'");
    }
    // The engine refuses numbers outside its ranges with its own codes (254, 201).
    as.emplace(b, p);
  }
  CopyRun run(args, operands);
  const Bank &src = run.src();
  const Bank &dst = run.dst();
  const SFPresetHandle preset = selectPreset(src, operands.which);
  const std::string label = presetLabel(preset, srcPath);
  const char *field = run.field(presetNameOf(preset, srcPath));
  if (!as) {
    std::uint16_t b = 0, p = 0;
    const std::string what = "cannot read " + label + " in " + srcPath;
    check(sfPresetGetBankID(preset, &b), what);
    check(sfPresetGetPresetID(preset, &p), what);
    as.emplace(b, p);
  }
  const RecordCounts before = countRecords(dst);
  SFPresetHandle copy = nullptr;
  run.progress().phase("copying " + label);
  check((args.has("pair") ? sfSPImportPreset : sfImportPreset)(src.handle(), preset, dst.handle(),
                                                               as->first, as->second, field, &copy),
        "cannot copy " + label + " from " + srcPath + " to " + dstPath + " as " +
            presetId(as->first, as->second));
  const std::string line = "copied " + label + " to " + dstPath + " as " +
                           presetLabel(copy, dstPath) + " with " +
                           addedText(before, countRecords(dst));
  return run.finish(line);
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
};

}  // namespace tarvo::cli
