// tarvo import: WAV files as new samples of a bank, which is then written back. The engine
// takes plain PCM WAV files (8, 16 or 24 bits, mono or stereo); any other file libsndfile can
// read (WAV of another format, AIFF, FLAC, ...) is first converted to a PCM WAV file of 16 or 24
// bits in a temporary file, keeping the loop and unity note libsndfile reads from it.
#if defined(TARVO_TOOL_SNDFILE)
#include <sndfile.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "progress.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// The file name without its directory and last extension, cut to 20 bytes at a character
// boundary: the name a sample gets when no --name is given.
std::string nameFromPath(const std::string &path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  if (name.size() > 20) {
    std::size_t cut = 20;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.erase(cut);
  }
  return name.empty() ? "Sample" : name;
}

#if defined(TARVO_TOOL_SNDFILE)
// libsndfile's name of a major format or a subtype ("WAV (Microsoft)", "32 bit float").
std::string formatName(int code) {
  SF_FORMAT_INFO info{};
  info.format = code;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) {
    return format("format 0x%06X", static_cast<unsigned>(code));
  }
  return info.name;
}

// Subtypes that hold no more than 16 bits of resolution; everything else (24 and 32-bit PCM,
// floating point) is written as 24-bit PCM.
bool fitsSixteenBits(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_G723_24:
    case SF_FORMAT_G723_40:
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_8:
    case SF_FORMAT_DPCM_16:
      return true;
    default:
      return false;
  }
}

// Closes a libsndfile handle on every path.
struct SndFile {
  SNDFILE *file = nullptr;
  ~SndFile() {
    if (file != nullptr) sf_close(file);
  }
};

// A temporary file for the converted data, removed on scope exit.
class TempWav {
 public:
  TempWav() {
    const char *dir = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/tarvo-import-XXXXXX.wav";
    const int fd = ::mkstemps(tmpl.data(), 4);
    if (fd < 0)
      throw ToolError("cannot make a temporary file for a conversion: " + systemError(errno));
    ::close(fd);
    path_ = tmpl;
  }
  ~TempWav() { removeQuietly(path_); }
  TempWav(const TempWav &) = delete;
  TempWav &operator=(const TempWav &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Converts `in` to a PCM WAV file at `out`. False when libsndfile cannot read `in` (the engine's
// refusal then stands); throws ToolError for a file with more than two channels or a failed
// write. `what` says what was converted to what.
bool convertToPcm(const std::string &in, const std::string &out, std::string *what) {
  SF_INFO info{};
  SndFile src;
  src.file = sf_open(in.c_str(), SFM_READ, &info);
  if (src.file == nullptr) return false;
  if (info.channels > 2) {
    throw ToolError("cannot import " + in + ": it has " + std::to_string(info.channels) +
                    " channels; a sample is mono or a stereo pair");
  }
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  const bool sixteen = fitsSixteenBits(subtype);
  SF_INFO outInfo{};
  outInfo.samplerate = info.samplerate;
  outInfo.channels = info.channels;
  outInfo.format = SF_FORMAT_WAV | (sixteen ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
  SndFile dst;
  dst.file = sf_open(out.c_str(), SFM_WRITE, &outInfo);
  if (dst.file == nullptr) {
    throw ToolError("cannot write the conversion of " + in + ": " + sf_strerror(nullptr));
  }
  // Floating point beyond full scale is clipped rather than wrapped round.
  sf_command(dst.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  SF_INSTRUMENT inst{};
  if (sf_command(src.file, SFC_GET_INSTRUMENT, &inst, sizeof inst) == SF_TRUE) {
    sf_command(dst.file, SFC_SET_INSTRUMENT, &inst, sizeof inst);
  }
  std::vector<double> frames(std::size_t{65536} * info.channels);
  for (;;) {
    const sf_count_t n = sf_readf_double(src.file, frames.data(), 65536);
    if (n <= 0) break;
    if (sf_writef_double(dst.file, frames.data(), n) != n) {
      throw ToolError("cannot write the conversion of " + in + ": " + sf_strerror(dst.file));
    }
  }
  if (sf_error(src.file) != SF_ERR_NO_ERROR) {
    throw ToolError("cannot read " + in + ": " + sf_strerror(src.file));
  }
  *what = "converted " + in + " (" + formatName(info.format & SF_FORMAT_TYPEMASK) + ", " +
          formatName(subtype) + ") to " + (sixteen ? "16" : "24") + "-bit PCM WAV for the import";
  return true;
}
#endif

// Imports one file; 609 (a duplicate, with --no-duplicates) is handed back, every other failure
// throws. A file the engine refuses as not plain PCM WAV is converted and imported again.
SFErr importFile(const Bank &bank, const std::string &file, const char field[20],
                 SFSmplHandle *out) {
  SFErr err = sfImportSmplWave(file.c_str(), bank.handle(), field, out);
#if defined(TARVO_TOOL_SNDFILE)
  if (err == SF_ERR_FORMAT) {
    TempWav temp;
    std::string what;
    if (convertToPcm(file, temp.path(), &what)) {
      note(forTerminal(what));
      err = sfImportSmplWave(temp.path().c_str(), bank.handle(), field, out);
    }
  }
#endif  // without libsndfile only the plain PCM WAV files the engine reads are taken
  if (err == SF_ERR_SMPL_DUPLICATE) return err;
  check(err, "cannot import " + file + " into " + bank.path());
  return SF_OK;
}

// The --name field, checked; nullopt when the samples are named after their files.
std::optional<std::string> givenName(const ParsedArgs &args, char field[20]) {
  const auto given = args.value("name");
  if (given) {
    if (given->empty()) throw UsageError("--name needs at least one character");
    if (!nameToField(*given, field)) {
      throw UsageError("names are at most 20 bytes; \"" + forTerminal(*given) + "\" has " +
                       std::to_string(given->size()));
    }
  }
  return given;
}

// Imports the files (operands 1...) into the open bank; returns how many were imported. The
// duplicate check asked for by --no-duplicates holds for these files only.
std::size_t importFiles(const Bank &bank, const ParsedArgs &args, Progress *progress) {
  expectOperands(args, 2, static_cast<std::size_t>(-1), "import");
  const std::string &path = bank.path();
  const std::vector<std::string> files(args.operands().begin() + 1, args.operands().end());
  char field[20];
  const auto given = givenName(args, field);
  const bool noDuplicates = args.has("no-duplicates");
  if (noDuplicates) check(sfCheckDuplicateSmpl(bank.handle(), 1), "cannot set the duplicate check");
  std::size_t made = 0;
  for (const std::string &file : files) {
    if (progress != nullptr) progress->phase("importing " + file);
    if (!given && !nameToField(nameFromPath(file), field)) throw ToolError("bad name for " + file);
    SFSmplHandle sample = nullptr;
    if (importFile(bank, file, field, &sample) == SF_ERR_SMPL_DUPLICATE) {
      note("skipped " + file + ": " + path + " already holds a sample with the same data");
      continue;
    }
    std::string shown = quotedName(sampleNameOf(sample, path));
    SFSmplHandle partner = nullptr;
    if (sfSmplGetLinkedSmpl(sample, &partner) == SF_OK && partner != nullptr) {
      shown += " + " + quotedName(sampleNameOf(partner, path));
    }
    ++made;
    note("imported " + file + " as " + forTerminal(shown));
  }
  if (noDuplicates) check(sfCheckDuplicateSmpl(bank.handle(), 0), "cannot set the duplicate check");
  return made;
}

// A line of 'tarvo edit --script': import IN.wav... [--name NAME] [--no-duplicates].
void editImport(const Bank &bank, const ParsedArgs &args) { importFiles(bank, args, nullptr); }

int runImport(const ParsedArgs &args) {
  expectOperands(args, 2, static_cast<std::size_t>(-1), "import");
  const std::string &path = args.operands()[0];
  char field[20];
  givenName(args, field);  // a bad name is refused before anything is read
  checkWriteBackTarget(args, path);
  Progress progress;
  const Bank bank = openForWriteBack(path, args, progress);
  if (importFiles(bank, args, &progress) == 0) {
    progress.clear();
    note("nothing imported; " + path + " is left as it was");
    return kExitOk;
  }
  writeBankBack(bank, args, progress);
  return kExitOk;
}

}  // namespace

const Command kImportCommand = {
    "import",
    "add samples to a bank from WAV (and other audio) files, then write the bank back",
    "tarvo import BANK IN.wav... [--name NAME] [--no-duplicates] [--dry-run] [--output OUT]",
    "Adds each file IN as a new sample of BANK and writes BANK back. A mono file gives one\n"
    "sample; a stereo file a linked pair NAME(L) and NAME(R). The sample is named NAME, or\n"
    "after the file (its name without directory and extension, cut to 20 bytes); a name that is\n"
    "taken gets the next free number (Pad, Pad1, ...). The first forward loop and the unity\n"
    "note of the file's sampler chunk become the sample's loop and original pitch; without one\n"
    "the loop runs from point 8 to 8 points before the end and the original pitch is 60.\n"
    "\n"
    "Plain PCM WAV files of 8, 16 or 24 bits go to the engine as they are. Any other file that\n"
    "libsndfile reads (WAV with floating point or WAVE_FORMAT_EXTENSIBLE, AIFF, FLAC, ...) is\n"
    "converted first to 16-bit PCM, or 24-bit for deeper and floating-point data, keeping its\n"
    "loop and unity note; the tool says so on standard error. Files of more than two channels\n"
    "are refused.\n"
    "\n"
    "options:\n"
    "  --name NAME       the name of the new samples (at most 20 bytes)\n"
    "  --no-duplicates   skip a file whose data BANK already holds in a sample\n",
    writeBackOptions({{"name", "NAME"}, {"no-duplicates", nullptr}}),
    runImport,
    editImport,
};

}  // namespace tarvo::cli
