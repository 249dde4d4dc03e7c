// tarvo copy-instrument: an instrument with its splits and samples copied into another bank.
#include "bank.h"
#include "bank_copy.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

int runCopyInstrument(const ParsedArgs &args) {
  const CopyOperands operands = copyOperands(args, "copy-instrument");
  const std::string &srcPath = operands.srcPath;
  const std::string &dstPath = operands.dstPath;
  CopyRun run(args, operands);
  const Bank &src = run.src();
  const Bank &dst = run.dst();
  const SFInstrHandle instr = selectInstrument(src, operands.which);
  const std::string label = instrNameOf(instr, srcPath);
  const char *field = run.field(label);
  const RecordCounts before = countRecords(dst);
  SFInstrHandle copy = nullptr;
  run.progress().phase("copying instrument " + quotedName(label));
  check((args.has("pair") ? sfSPImportInstr : sfImportInstr)(src.handle(), instr, dst.handle(),
                                                             field, &copy),
        "cannot copy instrument " + quotedName(label) + " from " + srcPath + " to " + dstPath);
  const std::string line = "copied instrument " + quotedName(label) + " to " + dstPath + " as " +
                           quotedName(instrNameOf(copy, dstPath)) + " with " +
                           addedText(before, countRecords(dst));
  return run.finish(line);
}

}  // namespace

const Command kCopyInstrumentCommand = {
    "copy-instrument",
    "copy an instrument with its samples from one bank into another",
    "tarvo copy-instrument SRC INSTRUMENT DST [--name NAME] [--pair] [--no-duplicates]\n"
    "       [--dry-run] [--output OUT]",
    "Copies the instrument INSTRUMENT of SRC (a name or a position, as 'tarvo show' takes it)\n"
    "into DST with its splits and the samples they use, and writes DST back. The copy keeps\n"
    "INSTRUMENT's name, or takes NAME; a name another instrument of DST shows is refused. Each\n"
    "sample is copied once under its own name, with a copy number when DST shows that name\n"
    "already (Piano C4 becomes Piano C41). Stereo halves that both come along stay a linked\n"
    "pair; a half whose partner stays behind becomes mono, unless --pair brings every stereo\n"
    "sample with its partner. ROM samples are copied only between banks that name the same ROM.\n"
    "SRC and DST may be the same bank.\n"
    "\n"
    "options:\n"
    "  --name NAME      the name of the copy\n"
    "  --pair           copy stereo samples as whole pairs\n" TARVO_COPY_OPTIONS_HELP,
    writeBackOptions(copyOptions({{"name", "NAME"}, {"pair", nullptr}})),
    runCopyInstrument,
};

}  // namespace tarvo::cli
