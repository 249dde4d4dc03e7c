// tarvo new-instrument: an instrument, empty or with a split on a sample (looped when the
// sample has a loop).
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "record_args.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// True when the sample's header has a loop: a loop end past its loop start.
bool sampleHasLoop(SFSmplHandle sample, const std::string &path) {
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
  check(sfSmplGetData(sample, 4, sizeof loopStart, &loopStart),
        "cannot read a sample header in " + path);
  check(sfSmplGetData(sample, 5, sizeof loopEnd, &loopEnd),
        "cannot read a sample header in " + path);
  return loopEnd > loopStart;
}

void editNewInstrument(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 2, 2, "new-instrument");
  if (args.has("no-loop") && !args.has("sample")) {
    throw UsageError("--no-loop goes with --sample; see 'tarvo new-instrument --help'");
  }
  char field[20];
  nameField(args.operands()[1], field);
  SFSmplHandle sample = nullptr;
  if (const auto name = args.value("sample")) sample = selectSample(bank, *name);
  const std::string what =
      "cannot make instrument " + quotedName(args.operands()[1]) + " in " + bank.path();
  SFInstrHandle instr = nullptr;
  check(sfInstrNew(bank.handle(), field, sample, &instr), what);
  // A split on a looped sample plays the loop, as the sample's maker meant it; without
  // sampleModes the note would stop where the sample data ends.
  if (sample == nullptr || args.has("no-loop") || !sampleHasLoop(sample, bank.path())) return;
  SFSplitHandle split = nullptr;
  check(sfSplitGetFirst(instr, &split), what);
  SFGenRec modes{};
  modes.oper = 54;           // sampleModes
  modes.amount.wAmount = 1;  // loop continuously
  check(sfSplitSetGen(split, &modes), what);
}

int runNewInstrument(const ParsedArgs &args) { return runEdit(kNewInstrumentCommand, args); }

}  // namespace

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

}  // namespace tarvo::cli
