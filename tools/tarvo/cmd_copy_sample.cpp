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

int runCopySample(const ParsedArgs &args) {
  const CopyOperands operands = copyOperands(args, "copy-sample");
  const std::string &srcPath = operands.srcPath;
  const std::string &dstPath = operands.dstPath;
  const bool pair = args.has("pair");
  if (pair && args.value("name")) {
    throw UsageError("--pair names the new pair after the left sample; it takes no --name");
  }
  CopyRun run(args, operands);
  const Bank &src = run.src();
  const Bank &dst = run.dst();
  const SFSmplHandle sample = selectSample(src, operands.which);
  const std::string label = sampleNameOf(sample, srcPath);
  // The copy keeps the name the sample shows in SRC, unless --name gives one.
  const char *field = run.field(label);
  const std::string what =
      "cannot copy sample " + quotedName(label) + " from " + srcPath + " to " + dstPath;
  SFSmplHandle copy = nullptr;
  if (pair) {
    check(run.sameBank() ? sfSampleCopy(dst.handle(), sample, field, &copy)
                         : sfSPImportSmplSF2(src.handle(), sample, dst.handle(), field, &copy),
          what);
  } else {
    check(sfImportSmplSF2(src.handle(), sample, dst.handle(), field, &copy), what);
  }
  std::string line = "copied sample " + quotedName(label) + " to " + dstPath + " as " +
                     quotedName(sampleNameOf(copy, dstPath));
  SFSmplHandle partner = nullptr;
  if (pair && sfSmplGetLinkedSmpl(copy, &partner) == SF_OK && partner != nullptr) {
    line += " and " + quotedName(sampleNameOf(partner, dstPath));
  }
  return run.finish(line);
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
};

}  // namespace tarvo::cli
