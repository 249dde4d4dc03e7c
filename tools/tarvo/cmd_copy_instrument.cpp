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

// Copies one instrument between two banks by handing the work to the engine. Both entry points,
// runCopyInstrument for a whole command line and editCopyInstrument for a bank already open, pass
// copyInstrument as a callback, which receives the banks and arguments in a CopyJob. It finds the
// instrument in the source, settles the name, counts the target's records, imports, and returns
// the line that reports the result.
std::string copyInstrument(const CopyJob &job) {
  const std::string &srcPath = job.src.path();
  const std::string &dstPath = job.dst.path();
  const SFInstrHandle instr = selectInstrument(job.src, job.which);
  const std::string label = instrNameOf(instr, srcPath);
  char field[20] = {};
  copyField(job.args, label, field);
  // Taken before the import, since the records added are worked out from the counts before and
  // after.
  const RecordCounts before = countRecords(job.dst);
  SFInstrHandle copy = nullptr;
  if (job.progress != nullptr) job.progress->phase("copying instrument " + quotedName(label));
  // --pair only changes which engine function is called; both take the same arguments and set
  // `copy`.
  check((job.args.has("pair") ? sfSPImportInstr : sfImportInstr)(job.src.handle(), instr,
                                                                 job.dst.handle(), field, &copy),
        "cannot copy instrument " + quotedName(label) + " from " + srcPath + " to " + dstPath);
  // The name is read back from the copy, so the line shows what the target bank holds, not what
  // was asked for.
  return "copied instrument " + quotedName(label) + " to " + dstPath + " as " +
         quotedName(instrNameOf(copy, dstPath)) + " with " +
         addedText(before, countRecords(job.dst));
}

int runCopyInstrument(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "copy-instrument");
  return runCopyCommand(args, "copy-instrument", copyInstrument);
}

void editCopyInstrument(const Bank &bank, const ParsedArgs &args) {
  runCopyLine(bank, args, "copy-instrument", copyInstrument);
}

}  // namespace

// copyOptions and writeBackOptions wrap the command's own options; apart from help, parseArgs
// refuses a name that is not in the list it is given.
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
    editCopyInstrument,
};

}  // namespace tarvo::cli
