// Saving banks: version codes, saving over the source or to a new file.
#include "bank_writer.h"

#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "diff.h"
#include "errors.h"
#include "file_ops.h"
#include "text.h"

namespace tarvo::cli {

// Turns a bank in memory into a file: picks the version code, has the engine write a temporary
// file, then moves that over the destination or copies it into a stream. An edit starts in
// openForWriteBack and ends in writeBankBack, which checks the target, prepares the version note,
// and then prints the dry-run report or calls saveBank. The lock taken at opening travels inside
// the Bank and carries the stamp that saveBank compares before replacing the file; a bank without
// a lock skips that comparison. A version code holds the major number in its high 16 bits and the
// minor in its low 16.
std::optional<std::uint32_t> saveVersionCode(const std::string &text) {
  if (text == "2.00") return 0x20000;
  if (text == "2.01") return 0x20001;
  if (text == "2.04") return 0x20004;
  return std::nullopt;
}

// Splits the code into its halves and pads the minor to two digits: 0x20004 gives 2 and 4, hence
// "2.04".
std::string saveVersionText(std::uint32_t code) {
  return format("%u.%02u", code >> 16, code & 0xFFFF);
}

// One 24-bit sample is enough to raise the result to 2.04, whatever version the bank has. 0x20000
// is never returned, so a 2.00 bank with only 16-bit samples becomes 2.01.
std::uint32_t keptVersionCode(const Bank &bank) {
  std::uint16_t version[2] = {0, 0};
  check(sfGetINFO(bank.handle(), 1, sizeof version, version),
        "cannot read the version of " + bank.path());
  if (version[0] == 2 && version[1] == 4) return 0x20004;
  for (const SampleRow &s : listSamples(bank)) {
    if (s.bits == 24) return 0x20004;
  }
  return 0x20001;
}

namespace {

// Refuses to put a new bank in place of one that changed since it was read: another program
// (one that takes no lock) wrote or replaced it, and its change would be lost.
void checkUnchangedSinceRead(const FileLock &lock, const std::string &target) {
  // Has to stay ahead of the stamp read, so that a change made to the file during this call is
  // still noticed.
  testHold("TARVO_TEST_HOLD_BEFORE_RENAME");
  const std::optional<FileStamp> now = fileStampOf(target);
  // A missing stamp counts as a change too, so the save is refused then as well.
  if (now && *now == lock.stamp()) return;
  throw ToolError("cannot write " + lock.path() +
                  ": it changed while it was being edited (another program wrote it); nothing "
                  "written, run the command again");
}

}  // namespace

std::string versionChangeNote(const Bank &bank, const std::string &out, std::uint32_t code) {
  std::uint16_t version[2] = {0, 0};
  check(sfGetINFO(bank.handle(), 1, sizeof version, version),
        "cannot read the version of " + bank.path());
  // Packs the two words the way save codes are packed, so they compare directly: 2 and 1 give
  // 0x20001. The cast widens the major number before the shift.
  const std::uint32_t was = static_cast<std::uint32_t>(version[0]) << 16 | version[1];
  if (was == code) return {};
  std::string note = (out == "-" ? std::string("the bank") : out) + " is written as version " +
                     saveVersionText(code) + "; " +
                     (bank.path().empty() ? std::string("the bank") : bank.path()) +
                     " was version " + saveVersionText(was);
  bool has24 = false;
  for (const SampleRow &s : listSamples(bank)) has24 = has24 || s.bits == 24;
  std::uint32_t bytes16 = 0;
  std::uint32_t bytes24 = 0;
  // The two sizes differ by the low bytes alone, so their difference is what a 2.04 file adds to a
  // bank of 16-bit samples.
  check(sfGetSFBankSize(bank.handle(), 16, &bytes16), "cannot read the sample memory");
  check(sfGetSFBankSize(bank.handle(), 24, &bytes24), "cannot read the sample memory");
  // A 2.01 bank with a 24-bit sample comes here through keptVersionCode, which raises it to
  // 0x20004, and gets the first wording.
  if (code == 0x20004 && was != 0x20004) {
    note += has24
                ? " (it holds 24-bit samples, whose low bytes only 2.04 keeps)"
                : " (every sample gets " + humanBytes(bytes24 - bytes16) + " of low bytes, all 0)";
  } else if (was == 0x20004 && has24) {
    // Needs a caller that passes a lower code itself, since keptVersionCode leaves a 2.04 bank at
    // 2.04.
    note += " (the low bytes of its 24-bit samples are dropped)";
  } else if (was < 0x20001 && code == 0x20001) {
    note += " (a 2.00 bank is written as 2.01)";
  }
  // Kept apart from the chain above because it can apply as well: going from 2.04 to 2.00 with
  // 24-bit samples reports both losses.
  if (code == 0x20000) note += "; version 2.00 has no modulators";
  return note;
}

void saveBank(const Bank &bank, const std::string &out, bool keepBackup, std::uint32_t versionCode,
              Progress &progress) {
  const std::string what = "cannot save " + out;
  // The file that is replaced is the one a link leads to; the engine always writes a new file
  // of its own (never the one it reads sample data from) and the tool puts it in place. A
  // device or FIFO is no file to replace: the saved bank is written into it.
  const bool stream = out == "-" || outputKindOf(out) == OutputKind::stream;
  const std::string target = stream ? out : writeTargetOf(out);
  // False for a stream, where there is no old file to take an owner, a mode or a backup from.
  const bool replacing = !stream && pathExists(target);
  // Made before the try block: if this throws, there is no temporary name to clean up.
  const std::string temp = makeTempFor(out);
  progress.phase(out == "-" ? std::string("saving to standard output") : "saving " + out, temp);
  try {
    const SFErr err = sfSaveAsToOrg(bank.handle(), temp.c_str(), 1, versionCode);
    if (err != SF_OK) throw EngineError(err, what);
    if (stream) {
      // The progress display goes first, so that it does not mix with the bank's bytes when both
      // reach the same terminal.
      progress.clear();
      copyToStream(temp, out);
      removeQuietly(temp);
      return;
    }
    // Applied to the temporary file, so the new bank already has the old owner and mode when it
    // appears under its final name.
    if (replacing) copyOwnerAndMode(target, temp);
    // Done late, to keep the time between comparison and rename short, but before the backup, so
    // that a refusal leaves an earlier NAME.bak untouched.
    if (bank.lock() != nullptr) checkUnchangedSinceRead(*bank.lock(), target);
    if (replacing && keepBackup) keepAsBackup(target, backupPathOf(target));
    // The lock covers the comparison and the backup, and is given up only when the rename is next.
    if (bank.lock() != nullptr) bank.lock()->releaseForReplace();
    moveFile(temp, target);
  } catch (...) {
    removeQuietly(temp);
    throw;
  }
}

// Passes `out` rather than the resolved target to saveBank, which resolves links itself. No backup
// is kept on that path.
void saveNewBank(const Bank &bank, const std::string &out, std::uint32_t versionCode,
                 Progress &progress) {
  const std::string target = writeTargetOf(out);
  if (pathExists(target)) {
    saveBank(bank, out, false, versionCode, progress);
    return;
  }
  progress.phase("saving " + out);
  check(sfSaveAsToOrg(bank.handle(), target.c_str(), 0, versionCode), "cannot save " + out);
}

// Only "output" takes a value; a null second member makes a flag. parseArgs finds the short forms
// -n, -o and -f by these names, so renaming one here loses its short form.
std::vector<OptionSpec> writeBackOptions(std::vector<OptionSpec> own) {
  own.push_back({"dry-run", nullptr});
  own.push_back({"output", "OUT"});
  own.push_back({"force", nullptr});
  own.push_back({"backup", nullptr});
  own.push_back({"no-wait", nullptr});
  own.push_back({"no-backup", nullptr});
  return own;
}

// Plain text, not built from writeBackOptions: an option added there needs its line here too.
const char kWriteBackHelp[] =
    "  --dry-run     show what would change and write nothing\n"
    "  --output OUT  write the edited bank to OUT ('-': standard output), leave BANK as it is\n"
    "  --force       with --output, replace OUT when it exists\n"
    "  --backup      keep the file written over (BANK, or OUT with --force) as NAME.bak\n"
    "  --no-backup   keep no backup (the default)\n"
    "  --no-wait     fail at once when another tarvo is writing BANK back, instead of waiting\n";

const char kWritePolicy[] =
    "A command that writes a bank over an existing file (BANK itself, or an OUT replaced\n"
    "with --force) keeps the old file as NAME.bak only with --backup (--no-backup, the\n"
    "default, says so). A command replaces an existing file other than the bank it edits (save\n"
    "OUT, new, --output, extract, export, split, pack) only with --force. Every file is written\n"
    "under a temporary name and put in place when complete, so a failed command leaves\n"
    "existing files as they were. --backup with --no-backup is a usage error.\n";

// --no-backup alone gives the same result as neither option; it matters only for detecting the
// contradiction.
bool keepsBackup(const ParsedArgs &args) {
  if (args.has("backup") && args.has("no-backup")) {
    throw UsageError("--backup and --no-backup contradict each other: give one of them");
  }
  return args.has("backup");
}

namespace {

std::string writeBackPath(const ParsedArgs &args, const std::string &bankPath) {
  const std::optional<std::string> out = args.value("output");
  return out ? *out : bankPath;
}

// What --dry-run prints instead of writing.
// The edited bank is compared with its file as it is; sample points are left alone (no edit
// of the tool changes the points of a sample that stays).
void writeDryRunReport(const Bank &bank, const std::string &out, std::uint32_t code) {
  // The bank in memory already carries the edits, so the unedited side is read again from disk.
  const Bank before = Bank::open(bank.path());
  const std::vector<Difference> diffs = diffBanks(before, bank, false);
  std::string text = "dry run: " + out + " not written (it would be saved as version " +
                     saveVersionText(code) + "); ";
  text += diffs.empty() ? std::string("nothing would change\n")
                        : countOf(diffs.size(), "change", "changes") + ":\n";
  writeOut(text + differenceLines(diffs));
}

}  // namespace

void checkWriteBackTarget(const ParsedArgs &args, const std::string &bankPath) {
  // Called for its exception only, so contradictory backup options are refused even in a dry run.
  keepsBackup(args);
  if (bankPath == "-") {
    throw UsageError(
        "'-' (standard input) is a bank to read; an edit writes its bank back, so "
        "it needs a file ('tarvo save - FILE' makes one)");
  }
  const std::optional<std::string> out = args.value("output");
  if (!out || *out == "-" || args.has("dry-run")) return;
  if (out->empty()) throw UsageError("--output needs a file name");
  // An --output that names BANK itself is an edit in place and needs no --force.
  if (outputWouldReplace(*out) && !args.has("force") && !sameFile(*out, bankPath)) {
    throw ToolError("cannot write " + *out + ": it exists already (--force replaces it)");
  }
}

Bank openForWriteBack(const std::string &path, const ParsedArgs &args, Progress &progress) {
  const std::optional<std::string> out = args.value("output");
  // An --output that leads to the same file counts as writing back, so it takes the lock too.
  const bool writesItself = !args.has("dry-run") && (!out || sameFile(*out, path));
  std::unique_ptr<FileLock> lock;
  // The lock comes before the read. The other way round, another tarvo could save between the two,
  // and this edit would then start from old content.
  if (writesItself) lock = lockForWriteBack(path, !args.has("no-wait"), progress);
  progress.phase("reading " + path);
  Bank bank = Bank::open(path);
  // The Bank owns the lock from here on. It is null when the command writes elsewhere or nowhere.
  bank.holdLock(std::move(lock));
  return bank;
}

std::unique_ptr<FileLock> lockForWriteBack(const std::string &path, bool wait, Progress &progress) {
  return FileLock::take(path, wait, [&](const std::string &holder) {
    progress.phase("waiting for " + holder + ", which is writing " + path);
  });
}

void writeBankBack(const Bank &bank, const ParsedArgs &args, Progress &progress) {
  checkWriteBackTarget(args, bank.path());
  const std::string out = writeBackPath(args, bank.path());
  const std::uint32_t code = keptVersionCode(bank);
  // Read before the save, which gives the bank in memory the version it wrote.
  const std::string versionNote = versionChangeNote(bank, out, code);
  if (args.has("dry-run")) {
    progress.clear();
    writeDryRunReport(bank, out, code);
    return;
  }
  saveBank(bank, out, keepsBackup(args), code, progress);
  // Standard output has no file whose size could be reported.
  if (out != "-") {
    progress.done("saved " + out + " (" + humanBytes(fileSize(out)) + ", version " +
                  saveVersionText(code) + ")");
  }
  // Told only after the save succeeded. A dry run returns earlier, as its report names the version
  // itself.
  if (!versionNote.empty()) note(versionNote);
}

}  // namespace tarvo::cli
