// tarvo convert: a bank in another format (SoundFont 3 both ways).
#include <string>

#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "progress.h"
#include "tarvo/kit.h"
#include "text.h"

namespace tarvo::cli {
namespace {

enum class BankFormat { kSf2, kSf3 };

std::string lowerExtension(const std::string &path) {
  std::size_t slash = lastSeparator(path);
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char &c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

BankFormat inputFormat(const std::string &path) {
  std::uint16_t major = 0, minor = 0;
  char *message = nullptr;
  TKErr code = tkSoundFontVersion(path.c_str(), &major, &minor, &message);
  std::string reason = message ? message : "";
  tkFree(message);
  if (code != TK_OK)
    throw ToolError("cannot convert " + path + ": " + (reason.empty() ? tkCodeText(code) : reason));
  if (major == 3) return BankFormat::kSf3;
  if (major == 2) return BankFormat::kSf2;
  throw ToolError("cannot convert " + path + ": SoundFont version " + std::to_string(major) + "." +
                  std::to_string(minor) + " is neither 2 nor 3");
}

BankFormat outputFormat(const std::string &path) {
  std::string ext = lowerExtension(path);
  if (ext == "sf2") return BankFormat::kSf2;
  if (ext == "sf3") return BankFormat::kSf3;
  throw UsageError("convert: the format of " + path + " is told by its extension: .sf2 or .sf3");
}

double qualityOf(const ParsedArgs &args) {
  auto text = args.value("quality");
  if (!text) return TK_SF3_DEFAULT_QUALITY;
  char *end = nullptr;
  double q = std::strtod(text->c_str(), &end);
  if (end == text->c_str() || *end != '\0' || !(q >= 0 && q <= 10))
    throw UsageError("convert: --quality takes a number from 0 to 10, not \"" + forTerminal(*text) +
                     "\"");
  return q;
}

struct ProgressContext {
  Progress *progress;
  std::string label;
  std::string watch;
};

void showProgress(void *context, std::uint32_t done, std::uint32_t total) {
  auto *c = static_cast<ProgressContext *>(context);
  c->progress->phase(
      c->label + ": " + std::to_string(done) + " of " + std::to_string(total) + " samples",
      c->watch);
}

int runConvert(const ParsedArgs &args) {
  expectOperands(args, 2, 2, "convert");
  const std::string &in = args.operands()[0];
  const std::string &out = args.operands()[1];
  const BankFormat to = outputFormat(out);
  const BankFormat from = inputFormat(in);
  if (from == to)
    throw ToolError("cannot convert " + in + " to " + out + ": both are SoundFont " +
                    (to == BankFormat::kSf3 ? "3" : "2") +
                    (to == BankFormat::kSf2 ? " ('tarvo save' writes a copy)" : ""));
  if (args.has("quality") && to != BankFormat::kSf3)
    throw UsageError("convert: --quality is for a SoundFont 3 output");
  const double quality = qualityOf(args);
  if (pathExists(out) && !args.has("force"))
    throw ToolError("cannot write " + out + ": it exists already (--force replaces it)");
  if (sameFile(in, out)) throw ToolError("cannot convert " + in + " onto itself");

  const std::string target = writeTargetOf(out);
  const std::string temp = makeTempBeside(target);
  Progress progress;
  ProgressContext context{&progress, "converting " + in, temp};
  TKConvertOptions options{sizeof(TKConvertOptions), quality, 0, showProgress, &context};
  char *message = nullptr;
  TKErr code = to == BankFormat::kSf3 ? tkSf2ToSf3(in.c_str(), temp.c_str(), &options, &message)
                                      : tkSf3ToSf2(in.c_str(), temp.c_str(), &options, &message);
  std::string reason = message ? message : "";
  tkFree(message);
  try {
    if (code != TK_OK)
      throw ToolError("cannot convert " + in + ": " +
                      (reason.empty() ? std::string(tkCodeText(code)) : reason));
    if (pathExists(target)) copyOwnerAndMode(target, temp);
    syncFiles({temp}, out);
    moveFile(temp, target);
  } catch (...) {
    removeQuietly(temp);
    throw;
  }
  progress.done("converted " + in + " to " + out + " (" + humanBytes(fileSize(target)) + ")");
  return kExitOk;
}

}  // namespace

const Command kConvertCommand = {
    "convert",
    "convert a bank between SoundFont 2 and SoundFont 3",
    "tarvo convert IN OUT [--quality Q] [--force]",
    "Writes the bank IN to OUT in the format OUT's extension names: .sf2 for SoundFont 2,\n"
    ".sf3 for SoundFont 3 (each sample one Ogg Vorbis stream, as MuseScore and FluidSynth read\n"
    "it). IN is read by its content. A SoundFont 3 bank becomes a SoundFont 2.01 bank with every\n"
    "sample decoded (as FluidSynth decodes it, so it plays the same); a SoundFont 2 bank becomes\n"
    "a SoundFont 3 bank with every RAM sample encoded (24-bit samples from all 24 bits). Every\n"
    "other part of the bank is copied as it stands. Samples are coded on every processor.\n"
    "\n"
    "options:\n"
    "  --quality Q  Ogg Vorbis quality on oggenc's scale, 0 to 10 (default 2.8: FluidR3_GM,\n"
    "               148 MB, becomes 19.7 MB)\n"
    "  --force      replace OUT when it exists\n",
    {{"quality", "Q"}, {"force", nullptr}},
    runConvert,
};

}  // namespace tarvo::cli
