// tarvo convert: a bank in another format (SoundFont 3 both ways, SFZ out).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "progress.h"
#include "tarvo/kit.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Converts a bank along one of two paths that runConvert chooses between. A second operand ending
// in .sfz, or --per-preset, leads to convertToSfz, which reads the bank through the engine and
// writes a set of files. Otherwise one file is converted between SoundFont 2 and 3, where the
// input's version comes from its content and the output's from its extension. Both paths write to
// a temporary place first, sync it, and only then move the result to its final name. Messages the
// library hands back are copied into strings and freed before any error is thrown.
enum class BankFormat { kSf2, kSf3, kSfz };

// Takes what follows the last dot, in lower case, so "a/Piano.SF2" gives "sf2". A dot before the
// last separator belongs to a directory name: "my.banks/piano" gives an empty string, as does a
// path with no dot.
std::string lowerExtension(const std::string &path) {
  std::size_t slash = lastSeparator(path);
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  // Only A to Z are changed, whatever the locale; other bytes pass through as they are.
  for (char &c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

// Decides by the version stored in the file, not by its extension, so a SoundFont 3 bank named
// .sf2 is still taken as SoundFont 3. Any major version but 2 and 3 is refused; the minor one only
// appears in the message.
BankFormat inputFormat(const std::string &path) {
  std::uint16_t major = 0, minor = 0;
  char *message = nullptr;
  TKErr code = tkSoundFontVersion(path.c_str(), &major, &minor, &message);
  // The message may be null, and it is ours to free. Copying it first lets the throw below use it
  // without leaking.
  std::string reason = message ? message : "";
  tkFree(message);
  if (code != TK_OK)
    throw ToolError("cannot convert " + path + ": " + (reason.empty() ? tkCodeText(code) : reason));
  if (major == 3) return BankFormat::kSf3;
  if (major == 2) return BankFormat::kSf2;
  throw ToolError("cannot convert " + path + ": SoundFont version " + std::to_string(major) + "." +
                  std::to_string(minor) + " is neither 2 nor 3");
}

// The output may not exist yet, so its extension is all there is to go by. An unknown one is a
// usage error, unlike the ToolError inputFormat throws for a file it cannot use.
BankFormat outputFormat(const std::string &path) {
  std::string ext = lowerExtension(path);
  if (ext == "sf2") return BankFormat::kSf2;
  if (ext == "sf3") return BankFormat::kSf3;
  if (ext == "sfz") return BankFormat::kSfz;
  throw UsageError("convert: the format of " + path +
                   " is told by its extension: .sf2, .sf3 or .sfz");
}

double qualityOf(const ParsedArgs &args) {
  auto text = args.value("quality");
  if (!text) return TK_SF3_DEFAULT_QUALITY;
  char *end = nullptr;
  double q = std::strtod(text->c_str(), &end);
  // Refuses text with no number in it, text with something after the number ("5x"), and values
  // outside 0 to 10. The range is written as a negated test because strtod accepts "nan": every
  // comparison with it is false, so the negation refuses it, where q < 0 || q > 10 would let it
  // pass.
  if (end == text->c_str() || *end != '\0' || !(q >= 0 && q <= 10))
    throw UsageError("convert: --quality takes a number from 0 to 10, not \"" + forTerminal(*text) +
                     "\"");
  return q;
}

// Travels through the library as an untyped pointer and comes back in showProgress. It does not
// own the Progress, so both must outlive the conversion call.
struct ProgressContext {
  Progress *progress;
  std::string label;
  std::string watch;
};

// Matches the callback type of TKConvertOptions; context must point to a ProgressContext. It
// shows, for instance, "converting a.sf2: 3 of 40 samples".
void showProgress(void *context, std::uint32_t done, std::uint32_t total) {
  auto *c = static_cast<ProgressContext *>(context);
  c->progress->phase(
      c->label + ": " + std::to_string(done) + " of " + std::to_string(total) + " samples",
      c->watch);
}

// The files of `dir` and its subdirectories, relative to it.
std::vector<std::string> filesUnder(const std::string &dir) {
  std::vector<std::string> files;
  // Directories themselves are skipped. Relative paths let the caller append the same name to the
  // staging directory and to the target.
  for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), dir).string());
  return files;
}

// SFZ out: the files are made in a directory of their own beside the target and moved into
// place once all are complete, so a failure leaves the target directory as it was.
int convertToSfz(const ParsedArgs &args, const std::string &in) {
  const auto perPreset = args.value("per-preset");
  // With --per-preset the only operand is IN, as DIR is the option's value; without it both IN and
  // OUT are needed. runConvert lets one or two through, so the exact count is settled here.
  if (perPreset ? args.operands().size() != 1 : args.operands().size() != 2)
    throw UsageError(perPreset ? "convert: with --per-preset DIR, give no OUT: the files go to DIR"
                               : "convert: give IN and OUT");
  const std::string out = perPreset ? *perPreset : args.operands()[1];
  if (args.has("quality")) throw UsageError("convert: --quality is for a SoundFont 3 output");
  std::string dir = out;
  std::string bankFile;
  if (!perPreset) {
    if (outputFormat(out) != BankFormat::kSfz)
      throw UsageError("convert: " + out + " is not an SFZ file (.sfz)");
    const std::size_t slash = lastSeparator(out);
    // Splits OUT into directory and file name: "out/bank.sfz" gives "out" and "bank.sfz", and
    // "bank.sfz" alone gives ".". For "/bank.sfz" the slash is at 0, and one character is kept so
    // that the directory is "/" and not empty.
    dir = slash == std::string::npos ? "." : out.substr(0, slash == 0 ? 1 : slash);
    bankFile = out.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  std::error_code ec;
  // The error code is not looked at, since the test that follows decides: what matters is that dir
  // is a directory now, whether or not this call made it.
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir))
    throw ToolError("cannot write into " + dir + ": it is not a directory");

  Progress progress;
  progress.phase("reading " + in);
  // Opened before the staging directory is made, so a bank that cannot be read ends the command
  // with nothing staged.
  const Bank bank = Bank::openForReading(in);
  const PrivateStaging staging(dir);
  progress.phase("writing SFZ of " + in, "");
  char *report = nullptr, *message = nullptr;
  // A null file name asks for one SFZ file per preset; otherwise the whole bank goes into
  // bankFile.
  const TKErr code = tkBankToSfz(bank.handle(), staging.path().c_str(),
                                 perPreset ? nullptr : bankFile.c_str(), &report, &message);
  const std::string lost = report ? report : "", reason = message ? message : "";
  tkFree(report);
  tkFree(message);
  // Codes below TK_ERR_ARGUMENT are passed on as EngineError, keeping the code; the others become
  // a ToolError with the library's message, or the code's text when there is none.
  if (code != TK_OK && code < TK_ERR_ARGUMENT)
    throw EngineError(code, "cannot write SFZ of " + in, reason);
  if (code != TK_OK)
    throw ToolError("cannot write SFZ of " + in + ": " +
                    (reason.empty() ? tkCodeText(code) : reason));
  const std::vector<std::string> files = filesUnder(staging.path());
  // All names are checked before the first file is moved, so one clash stops the command with none
  // of the existing files replaced.
  if (!args.has("force"))
    for (const std::string &f : files)
      if (outputWouldReplace(dir + "/" + f))
        throw ToolError("cannot write " + dir + "/" + f +
                        ": it exists already (--force replaces it)");
  std::vector<std::string> staged;
  for (const std::string &f : files) staged.push_back(staging.path() + "/" + f);
  // The contents are synced before any file gets its final name, so that a crash should not leave
  // a finished name on unfinished data.
  syncFiles(staged, out);
  for (const std::string &f : files) {
    // The relative name may contain a subdirectory, such as samples/, which has to exist before
    // the file can be moved there.
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + f).parent_path(), ec);
    // byCaller leaves the directory sync to the two calls after the loop, once per directory
    // instead of once per file.
    putOutputInPlace(staging.path() + "/" + f, dir + "/" + f, DirectorySync::byCaller);
  }
  syncDirectory(dir + "/samples");
  syncDirectory(dir);
  progress.done("wrote " + std::to_string(files.size()) + " files of SFZ to " + dir);
  // What SFZ cannot express, per preset, after the done line.
  std::size_t at = 0;
  // Prints one line for each newline-ended line of the report; an empty report prints nothing.
  for (std::size_t end; (end = lost.find('\n', at)) != std::string::npos; at = end + 1)
    std::fprintf(stderr, "tarvo: %s\n", forTerminal(lost.substr(at, end - at)).c_str());
  return kExitOk;
}

int runConvert(const ParsedArgs &args) {
  // SFZ is split off here because it yields many files and cannot use the single temporary file
  // below.
  if (args.has("per-preset") ||
      (args.operands().size() == 2 && lowerExtension(args.operands()[1]) == "sfz")) {
    expectOperands(args, 1, 2, "convert");
    return convertToSfz(args, args.operands()[0]);
  }
  expectOperands(args, 2, 2, "convert");
  const std::string &in = args.operands()[0];
  const std::string &out = args.operands()[1];
  // Comes before inputFormat so that a bad extension is reported without reading IN.
  const BankFormat to = outputFormat(out);
  const BankFormat from = inputFormat(in);
  // Past this test the two formats differ, and .sfz has already been routed away, so the target
  // alone tells which of the two converters to call.
  if (from == to)
    throw ToolError("cannot convert " + in + " to " + out + ": both are SoundFont " +
                    (to == BankFormat::kSf3 ? "3" : "2") +
                    (to == BankFormat::kSf2 ? " ('tarvo save' writes a copy)" : ""));
  if (args.has("quality") && to != BankFormat::kSf3)
    throw UsageError("convert: --quality is for a SoundFont 3 output");
  const double quality = qualityOf(args);
  if (outputWouldReplace(out) && !args.has("force"))
    throw ToolError("cannot write " + out + ": it exists already (--force replaces it)");
  // With --force the test above lets an existing OUT through, so this one is what keeps the input
  // from being replaced by its own conversion.
  if (sameFile(in, out)) throw ToolError("cannot convert " + in + " onto itself");

  const std::string temp = makeTempFor(out);
  Progress progress;
  ProgressContext context{&progress, "converting " + in, temp};
  // The first member gives the library the size of the structure. The context is a local passed by
  // address, which is enough because it is used only while the call runs.
  TKConvertOptions options{sizeof(TKConvertOptions), quality, 0, showProgress, &context};
  char *message = nullptr;
  TKErr code = to == BankFormat::kSf3 ? tkSf2ToSf3(in.c_str(), temp.c_str(), &options, &message)
                                      : tkSf3ToSf2(in.c_str(), temp.c_str(), &options, &message);
  std::string reason = message ? message : "";
  tkFree(message);
  // From here on a failure, whether of the conversion, the sync or the move, removes the temporary
  // file and is then passed on unchanged.
  try {
    if (code != TK_OK)
      throw ToolError("cannot convert " + in + ": " +
                      (reason.empty() ? std::string(tkCodeText(code)) : reason));
    syncFiles({temp}, out);
    putOutputInPlace(temp, out);
  } catch (...) {
    removeQuietly(temp);
    throw;
  }
  progress.done("converted " + in + " to " + out + " (" + humanBytes(fileSize(out)) + ")");
  return kExitOk;
}

}  // namespace

// A null second entry marks an option that takes no value, as for --force.
const Command kConvertCommand = {
    "convert",
    "convert a bank between SoundFont 2 and SoundFont 3, or to SFZ",
    "tarvo convert IN OUT [--quality Q] [--force] | tarvo convert IN --per-preset DIR [--force]",
    "Writes the bank IN to OUT in the format OUT's extension names: .sf2 for SoundFont 2,\n"
    ".sf3 for SoundFont 3 (each sample one Ogg Vorbis stream, as MuseScore and FluidSynth read\n"
    "it). IN is read by its content. A SoundFont 3 bank becomes a SoundFont 2.01 bank with every\n"
    "sample decoded (as FluidSynth decodes it, so it plays the same); a SoundFont 2 bank becomes\n"
    "a SoundFont 3 bank with every RAM sample encoded (24-bit samples from all 24 bits). Every\n"
    "other part of the bank is copied as it stands. Samples are coded on every processor.\n"
    "\n"
    "OUT.sfz writes the bank as SFZ: every preset under a <master> header of OUT, its samples as\n"
    "WAV files in samples/ beside OUT; --per-preset DIR writes one SFZ file per preset into DIR\n"
    "(\"BBB-PPP NAME.sfz\", samples in DIR/samples/). Each region is one split a layer reaches,\n"
    "with both levels' generators combined as SoundFont 2 players combine them. What SFZ cannot\n"
    "carry (modulators, keynumTo... generators, fixed keys and velocities, modLfoToPitch, ROM\n"
    "samples) is listed per preset on standard error.\n"
    "\n"
    "options:\n"
    "  --quality Q  Ogg Vorbis quality on oggenc's scale, 0 to 10 (default 2.8: FluidR3_GM,\n"
    "               148 MB, becomes 19.7 MB)\n"
    "  --per-preset DIR  one SFZ file per preset, into DIR\n"
    "  --force      replace OUT (or files of the SFZ output) when it exists\n",
    {{"quality", "Q"}, {"per-preset", "DIR"}, {"force", nullptr}},
    runConvert,
};

}  // namespace tarvo::cli
