// tarvo export: samples written as WAV files, one sample, a stereo pair, or every sample of a
// bank into a directory.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "progress.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

constexpr std::uint16_t kTypeRight = 2;
constexpr std::uint16_t kTypeLeft = 4;
constexpr std::uint16_t kTypeRom = 0x8000;

std::uint16_t typeOf(SFSmplHandle sample) {
  std::uint16_t type = 0;
  check(sfSmplGetData(sample, 10, sizeof type, &type), "cannot read a sample header");
  return type;
}

// The partner when the sample is one half of a pair whose halves name each other.
SFSmplHandle partnerOf(SFSmplHandle sample) {
  const std::uint16_t type = typeOf(sample);
  if ((type & (kTypeLeft | kTypeRight)) == 0) return nullptr;
  SFSmplHandle partner = nullptr;
  if (sfSmplGetLinkedSmpl(sample, &partner) != SF_OK || partner == nullptr) return nullptr;
  SFSmplHandle back = nullptr;
  if (sfSmplGetLinkedSmpl(partner, &back) != SF_OK || back != sample) return nullptr;
  return partner;
}

// Writes the WAV file under a temporary name (beside the file `out` stands for, or in TMP for a
// stream) and returns that name: a failed export leaves an existing `out` as it was (the
// engine itself truncates and removes).
std::string exportToTemp(const Bank &bank, SFSmplHandle sample, bool pair, const std::string &out,
                         const std::string &label) {
  const std::string temp = makeTempFor(out);
  const SFErr err = pair ? sfSPSmplExport2Wave(bank.handle(), sample, temp.c_str())
                         : sfSmplExport2Wave(bank.handle(), sample, temp.c_str());
  if (err != SF_OK) removeQuietly(temp);
  check(err, "cannot export " + label + " to " + out);
  return temp;
}

// Temporary files not yet in place; whatever is left when the export stops is removed.
class PendingFiles {
 public:
  PendingFiles() = default;
  PendingFiles(const PendingFiles &) = delete;
  PendingFiles &operator=(const PendingFiles &) = delete;
  ~PendingFiles() {
    for (const std::string &temp : temps_) {
      if (!temp.empty()) removeQuietly(temp);
    }
  }

  // `target` is an output as outputKindOf takes it (a stream, a file or a link to one).
  void add(std::string temp, std::string target) {
    temps_.push_back(std::move(temp));
    targets_.push_back(std::move(target));
  }
  std::size_t size() const { return temps_.size(); }

  // Makes the files durable, then puts each in its place; the directory's sync is the
  // caller's when `sync` says so.
  void moveIntoPlace(const std::string &what, DirectorySync sync) {
    syncFiles(temps_, what);
    for (std::size_t i = 0; i < temps_.size(); ++i) {
      putOutputInPlace(temps_[i], targets_[i], sync);
      temps_[i].clear();
    }
    temps_.clear();
    targets_.clear();
  }

 private:
  std::vector<std::string> temps_;
  std::vector<std::string> targets_;
};

void exportTo(const Bank &bank, SFSmplHandle sample, bool pair, const std::string &out,
              const std::string &label) {
  PendingFiles pending;
  pending.add(exportToTemp(bank, sample, pair, out, label), out);
  pending.moveIntoPlace(out, DirectorySync::now);
}

void refuseRom(SFSmplHandle sample, const std::string &label, const std::string &path) {
  if ((typeOf(sample) & kTypeRom) != 0) {
    throw ToolError("cannot export " + label + " from " + path +
                    ": it is a ROM sample, whose data lies in the synthesizer's ROM, not in the "
                    "bank");
  }
}

// A file name from a sample name: every byte that a file system or a shell would take for
// something else (separators, the characters Windows refuses, control bytes) becomes '_'; a
// name of dots alone, or none, becomes "_".
std::string safeFileName(const std::string &name) {
  std::string out;
  for (unsigned char c : name) {
    const bool bad =
        c < 0x20 || c == 0x7F ||
        std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
    out += bad ? '_' : static_cast<char>(c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.find_first_not_of('.') == std::string::npos) out = "_";
  return out;
}

// The name of a stereo file: the halves' common name, without the L and R that tell them apart
// ("Piano(L)" and "Piano(R)" give "Piano", "Str L" and "Str R" give "Str"); the left name when
// they differ otherwise.
std::string pairName(const std::string &left, const std::string &right) {
  if (left.size() != right.size()) return left;
  std::size_t at = std::string::npos;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (left[i] == right[i]) continue;
    if (at != std::string::npos || (left[i] != 'L' && left[i] != 'l') ||
        (right[i] != 'R' && right[i] != 'r')) {
      return left;
    }
    at = i;
  }
  if (at == std::string::npos) return left;
  std::string base = left.substr(0, at) + left.substr(at + 1);
  // "Piano()" -> "Piano"; "Str " / "Str_" / "Str-" -> "Str".
  const std::size_t paren = base.rfind("()");
  if (paren != std::string::npos && paren == at - 1) base.erase(paren, 2);
  while (!base.empty() && (base.back() == ' ' || base.back() == '_' || base.back() == '-')) {
    base.pop_back();
  }
  return base.empty() ? left : base;
}

void makeDirectory(const std::string &dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) throw ToolError(dir + " exists and is not a directory");
    return;
  }
#if defined(_WIN32)
  if (::mkdir(dir.c_str()) != 0) {
#else
  if (::mkdir(dir.c_str(), 0777) != 0) {
#endif
    // Another export may have made it in the meantime: a directory there is all that is asked.
    const int err = errno;
    if (err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    throw ToolError("cannot make the directory " + dir + ": " + systemError(err));
  }
}

// An export replaces an existing file only with --force, as every command that writes does.
void refuseExisting(const std::string &out, bool force) {
  if (!force && outputWouldReplace(out)) {
    throw ToolError("cannot write " + out + ": it exists already (--force replaces it)");
  }
}

int exportAll(const Bank &bank, const std::string &dir, bool force, Progress &progress) {
  makeDirectory(dir);
  const std::vector<SampleRow> rows = listSamples(bank);
  struct Job {
    SFSmplHandle sample;
    bool pair;
    std::string label, file;
  };
  std::vector<Job> jobs;
  std::set<SFSmplHandle> done;
  std::set<std::string> taken;
  std::size_t roms = 0;
  for (const SampleRow &row : rows) {
    if (done.count(row.handle) != 0) continue;
    if ((row.type & kTypeRom) != 0) {
      ++roms;
      continue;
    }
    SFSmplHandle partner = partnerOf(row.handle);
    std::string name = row.name;
    std::string label = "sample " + quotedName(row.name);
    if (partner != nullptr) {
      done.insert(partner);
      const std::string other = sampleNameOf(partner, bank.path());
      const bool isLeft = (row.type & kTypeLeft) != 0;
      name = isLeft ? pairName(row.name, other) : pairName(other, row.name);
      label = "pair " + quotedName(isLeft ? row.name : other) + " + " +
              quotedName(isLeft ? other : row.name);
    }
    // Names that come out alike after cleaning get " (2)", " (3)", ...
    const std::string base = safeFileName(name);
    std::string file = base;
    for (int n = 2; taken.count(file) != 0; ++n) file = base + " (" + std::to_string(n) + ")";
    taken.insert(file);
    jobs.push_back({row.handle, partner != nullptr, label, dir + "/" + file + ".wav"});
  }
  // Every file is checked before the first is written, so a refusal writes nothing.
  for (const Job &j : jobs) refuseExisting(j.file, force);
  // Files are written in batches, each made durable by one sync and then renamed into place:
  // a sync per file would cost more than the export itself, and a crash can still leave at
  // most one batch of temporary files behind, never an empty file under a final name.
  constexpr std::size_t kBatch = 256;
  std::size_t pairs = 0;
  PendingFiles pending;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job &j = jobs[i];
    progress.phase(format("exporting %zu/%zu: ", i + 1, jobs.size()) + forTerminal(j.label),
                   j.file);
    pending.add(exportToTemp(bank, j.sample, j.pair, j.file, j.label), j.file);
    if (j.pair) ++pairs;
    if (pending.size() == kBatch || i + 1 == jobs.size()) {
      pending.moveIntoPlace("into " + dir, DirectorySync::byCaller);
    }
  }
  syncDirectory(dir);
  std::string line = "exported " + countOf(jobs.size(), "file", "files") + " to " + dir + " (" +
                     countOf(pairs, "stereo pair", "stereo pairs") + ")";
  if (roms != 0) line += "; " + countOf(roms, "ROM sample", "ROM samples") + " left out";
  progress.done(line);
  return kExitOk;
}

int runExport(const ParsedArgs &args) {
  const auto all = args.value("all");
  if (all) {
    expectOperands(args, 1, 1, "export");
    if (args.has("pair"))
      throw UsageError("--all writes pairs as stereo files already; drop --pair");
  } else {
    expectOperands(args, 3, 3, "export");
  }
  const std::string &path = args.operands()[0];
  Progress progress;
  progress.phase("reading " + path);
  const Bank bank = Bank::openForReading(path);
  const bool force = args.has("force");
  if (all) return exportAll(bank, withoutTrailingSeparators(*all), force, progress);

  const std::string &which = args.operands()[1];
  const std::string &out = args.operands()[2];
  const SFSmplHandle sample = selectSample(bank, which);
  const std::string label = "sample " + quotedName(which);
  refuseRom(sample, label, path);
  const bool pair = args.has("pair");
  if (pair && (typeOf(sample) & (kTypeLeft | kTypeRight)) != 0 && partnerOf(sample) == nullptr) {
    throw ToolError("cannot export " + label + " as a pair: it has no partner that links back");
  }
  if (out == "-" || outputKindOf(out) == OutputKind::stream) {
    // Standard output, a device or a FIFO: the WAV file is written to a temporary file, then
    // copied out.
    PendingFiles pending;
    pending.add(exportToTemp(bank, sample, pair, out, label), out);
    progress.clear();
    pending.moveIntoPlace(out, DirectorySync::now);
    return kExitOk;
  }
  refuseExisting(out, force);
  progress.phase("exporting " + forTerminal(label), out);
  exportTo(bank, sample, pair, out, label);
  progress.done("exported " + forTerminal(label) +
                (pair && partnerOf(sample) ? " with its partner" : "") + " to " + out + " (" +
                humanBytes(fileSize(out)) + ")");
  return kExitOk;
}

}  // namespace

const Command kExportCommand = {
    "export",
    "write samples as WAV files: one, a stereo pair, or all of a bank",
    "tarvo export BANK SAMPLE OUT.wav [--pair] [--force] | tarvo export BANK --all DIR [--force]",
    "Writes the sample SAMPLE of BANK (chosen as 'tarvo show' chooses it: a name, or a position\n"
    "such as \"#12\") to OUT.wav: PCM in the sample's own depth (16 or 24 bits), and a sampler\n"
    "chunk with the original pitch as unity note and the sample's loop. With --pair a left or\n"
    "right sample is written together with its partner as one two-channel file, left channel\n"
    "first; the unity note and loop then come from the right sample. OUT.wav '-' writes the\n"
    "file to standard output.\n"
    "\n"
    "With --all DIR every sample of BANK is written to DIR (made when missing), pairs as stereo\n"
    "files named after the halves' common name ('Piano(L)' and 'Piano(R)' give 'Piano.wav').\n"
    "File names are the sample names with '/', '\\', control bytes and the characters ':*?\"<>|'\n"
    "turned into '_'; names that come out alike get ' (2)', ' (3)', .... An existing file of one\n"
    "of those names is replaced only with --force (without it nothing is written). ROM samples\n"
    "have no data in the bank and are left out.\n"
    "\n"
    "Each file is written under a temporary name beside its target and put in place when\n"
    "complete, so a failed export leaves an existing file as it was. On a terminal a long export\n"
    "shows its progress.\n"
    "\n"
    "options:\n"
    "  --pair      write a left or right sample together with its partner\n"
    "  --all DIR   write every sample of BANK into DIR\n"
    "  --force     replace files that exist\n",
    {{"pair", nullptr}, {"all", "DIR"}, {"force", nullptr}},
    runExport,
};

}  // namespace tarvo::cli
