// tarvo copy-sample: one sample, or a stereo pair, copied from one bank into another.
#include "bank.h"
#include "bank_copy.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Copies a sample, or a stereo pair, into another bank through the engine and reports the names it
// got. runCopySample and editCopySample hand copySample to the shared copy routines as a callback
// that takes a CopyJob. --pair and --name exclude each other; the rule is tested in runCopySample
// before any copying starts and again in copySample, since the edit path does not make that first
// test.
void checkPairName(const ParsedArgs &args) {
  if (args.has("pair") && args.has("name")) {
    throw UsageError("--pair names the new pair after the left sample; it takes no --name");
  }
}

std::string copySample(const CopyJob &job) {
  checkPairName(job.args);
  const bool pair = job.args.has("pair");
  const std::string &srcPath = job.src.path();
  const std::string &dstPath = job.dst.path();
  const SFSmplHandle sample = selectSample(job.src, job.which);
  const std::string label = sampleNameOf(sample, srcPath);
  char field[20] = {};
  copyField(job.args, label, field);  // by default the copy keeps the name it shows in SRC
  const std::string what =
      "cannot copy sample " + quotedName(label) + " from " + srcPath + " to " + dstPath;
  SFSmplHandle copy = nullptr;
  if (pair) {
    // A pair within one bank goes through sfSampleCopy, which takes a single bank handle; between
    // two banks sfSPImportSmplSF2 takes source and target. `sample` was selected in job.src in
    // both cases, so the first branch relies on job.sameBank being right.
    check(job.sameBank
              ? sfSampleCopy(job.dst.handle(), sample, field, &copy)
              : sfSPImportSmplSF2(job.src.handle(), sample, job.dst.handle(), field, &copy),
          what);
  } else {
    // Without --pair one function serves both cases, same bank or not.
    check(sfImportSmplSF2(job.src.handle(), sample, job.dst.handle(), field, &copy), what);
  }
  std::string line = "copied sample " + quotedName(label) + " to " + dstPath + " as " +
                     quotedName(sampleNameOf(copy, dstPath));
  SFSmplHandle partner = nullptr;
  // The partner is looked up from the copy, not the source, to give its name in the target. A
  // failed lookup is not an error here: a mono sample copied with --pair has no partner, and the
  // line then names one sample.
  if (pair && sfSmplGetLinkedSmpl(copy, &partner) == SF_OK && partner != nullptr) {
    line += " and " + quotedName(sampleNameOf(partner, dstPath));
  }
  return line;
}

int runCopySample(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "copy-sample");
  checkPairName(args);
  return runCopyCommand(args, "copy-sample", copySample);
}

void editCopySample(const Bank &bank, const ParsedArgs &args) {
  runCopyLine(bank, args, "copy-sample", copySample);
}

}  // namespace

const Command kCopySampleCommand = {
    "copy-sample",
    "copy a sample, or a stereo pair, from one bank into another",
    "tarvo copy-sample SRC SAMPLE DST [--pair] [--name NAME] [--no-duplicates] [--dry-run]\n"
    "       [--output OUT]",
    "Copies the sample SAMPLE of SRC (a name or a position, as 'tarvo show' takes it) into DST\n"
    "and writes DST back. The copy is a mono sample under SAMPLE's name, or under NAME; a name\n"
    "another sample of DST shows is refused. With --pair a stereo sample comes with its partner\n"
    "as a new linked pair named after the left sample, BASE(L) and BASE(R), the base changed\n"
    "with a number when DST has either name already (Strings1(L)); a mono sample is copied as\n"
    "without --pair. A ROM sample is copied only between banks that name the same ROM (irom),\n"
    "and shared with a ROM sample of DST at the same place. SRC and DST may be the same bank.\n"
    "\n"
    "options:\n"
    "  --pair           copy a stereo sample together with its partner\n"
    "  --name NAME      the name of the copy (without --pair)\n" TARVO_COPY_OPTIONS_HELP
    "                   (a sample DST holds already is then refused)\n",
    writeBackOptions(copyOptions({{"pair", nullptr}, {"name", "NAME"}})),
    runCopySample,
    editCopySample,
};

}  // namespace tarvo::cli
