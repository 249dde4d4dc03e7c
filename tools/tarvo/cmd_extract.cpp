// tarvo extract: one sample's data written to a sample data file.
#include <cstdlib>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "progress.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Copies the data of one sample out of a bank into a file or a stream. The engine writes the data
// to a temporary file of its own, which this code takes over, syncs when the target is a regular
// file, and then puts in place of the output. Until that last step an existing output is
// untouched, and a failure on the way removes the temporary file.
int runExtract(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "extract");
  const std::string &path = args.operands()[0];
  const std::string &name = args.operands()[1];
  const std::string &out = args.operands()[2];
  // Checked before the bank is read, so a refusal costs no work.
  if (outputWouldReplace(out) && !args.has("force")) {
    throw ToolError("cannot write " + out + ": it exists already (--force replaces it)");
  }
  Progress progress;
  progress.phase("reading " + path);
  const Bank bank = Bank::openForReading(path);
  const SFSmplHandle sample = findSample(bank, name);
  std::uint16_t type = 0;
  check(sfSmplGetData(sample, 10, sizeof type, &type), "cannot read a sample header in " + path);
  // This bit marks a ROM sample, as kTypeRom does in cmd_export.cpp.
  if ((type & 0x8000) != 0) {
    throw ToolError(
        "cannot extract \"" + forTerminal(name) + "\" from " + path +
        ": it is a ROM sample, whose data lies in the synthesizer's ROM, not in the bank");
  }
  progress.phase("extracting \"" + forTerminal(name) + "\"");
  char *temp = nullptr;
  check(sfSmplExtract(bank.handle(), sample, &temp),
        "cannot extract \"" + forTerminal(name) + "\" from " + path);
  // The engine hands over a path made by the C runtime's allocator; the file and the string
  // are ours from here on.
  const std::string tempPath = temp;
  // Only the path string is released here; the file it names is still needed.
  std::free(temp);
  const bool stream = out == "-" || outputKindOf(out) == OutputKind::stream;
  try {
    // The engine's sample data file is complete but not yet durable.
    if (!stream) syncFiles({tempPath}, out);
    // The progress line is cleared first, so that it does not mix with data sent to standard
    // output.
    progress.clear();
    putOutputInPlace(tempPath, out);
    // A stream has no file size to report, so the closing message is skipped.
    if (stream) return kExitOk;
  } catch (...) {
    removeQuietly(tempPath);
    throw;
  }
  progress.done("extracted \"" + forTerminal(name) + "\" to " + out + " (" +
                humanBytes(fileSize(out)) + ")");
  return kExitOk;
}

}  // namespace

const Command kExtractCommand = {
    "extract",
    "write one sample's data to a sample data file",
    "tarvo extract BANK SAMPLE OUT [--force]",
    "Writes the data points of the sample named SAMPLE (as 'tarvo ls BANK samples' lists it) to\n"
    "OUT as a sample data file, the form in which the engine keeps imported sample data: a\n"
    "28-byte header of little-endian 32-bit words (0, number of points, sample rate, bits per\n"
    "point, original pitch, pitch correction, 0), then the points, 2 bytes each for 16-bit and\n"
    "3 bytes each for 24-bit samples (a final odd byte is padded with a zero).\n"
    "OUT '-' writes the file to standard output. SAMPLE is chosen by name or position as\n"
    "'tarvo show' chooses it.\n"
    "\n"
    "options:\n"
    "  --force   replace OUT when it exists\n",
    {{"force", nullptr}},
    runExtract,
};

}  // namespace tarvo::cli
