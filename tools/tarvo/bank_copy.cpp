// Shared parts of copy-sample, copy-instrument and copy-preset.
#include "bank_copy.h"

#include <cstdio>

#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "progress.h"
#include "text.h"

namespace tarvo::cli {
namespace {

Bank openShowing(const std::string &path, Progress &progress) {
  progress.phase("reading " + path);
  return Bank::open(path);
}

}  // namespace

// The destination is opened first, through openForWriteBack. When both paths name one file, src_
// stays empty and src() returns dst_, so the copy reads and writes the same loaded bank.
CopyBanks::CopyBanks(const std::string &srcPath, const std::string &dstPath, const ParsedArgs &args,
                     Progress &progress)
    : dst_(openForWriteBack(dstPath, args, progress)) {
  if (!sameFile(srcPath, dstPath)) src_.emplace(openShowing(srcPath, progress));
}

// Rejects an empty name itself and leaves the length limit to nameToField, whose false result
// becomes the 20-byte error. A name of 21 bytes is refused, not cut short.
void copyNameField(const std::string &name, char field[20]) {
  if (name.empty()) throw UsageError("a name needs at least one character");
  if (!nameToField(name, field)) {
    throw UsageError("names are at most 20 bytes; \"" + forTerminal(name) + "\" has " +
                     std::to_string(name.size()));
  }
}

void copyField(const ParsedArgs &args, const std::string &shown, char field[20]) {
  // An empty --name still counts as given, so it throws instead of falling back to `shown`. The
  // fallback name passes the same checks.
  const std::optional<std::string> given = args.value("name");
  copyNameField(given ? *given : shown, field);
}

int runCopyCommand(const ParsedArgs &args, const char *command, CopyCore core) {
  expectOperands(args, 3, 3, command);
  const std::string &srcPath = args.operands()[0];
  const std::string &dstPath = args.operands()[2];
  char field[20] = {};
  // The field filled here is thrown away. The call only makes a bad --name fail before any bank is
  // loaded.
  if (const std::optional<std::string> name = args.value("name")) copyNameField(*name, field);
  checkWriteBackTarget(args, dstPath);
  Progress progress;
  const CopyBanks banks(srcPath, dstPath, args, progress);
  // Must come before core, because the engine's check has to be on while the samples are copied.
  applyDuplicateOption(args, banks.dst());
  const std::string line = core(
      CopyJob{banks.src(), banks.dst(), banks.sameBank(), args.operands()[1], args, &progress});
  writeBankBack(banks.dst(), args, progress);
  // Comes after the write-back, so an exception there leaves no report of a copy on standard
  // output.
  if (!args.has("dry-run")) writeOut(line + "\n");
  return kExitOk;
}

void runCopyLine(const Bank &bank, const ParsedArgs &args, const char *command, CopyCore core) {
  expectOperands(args, 3, 3, command);
  const std::string &srcPath = args.operands()[1];
  const std::string &which = args.operands()[2];
  // Declared outside the branch because `src` may refer to the bank inside it until core returns.
  std::optional<Bank> other;
  const bool same = sameFile(srcPath, bank.path());
  if (!same) other.emplace(Bank::open(srcPath));
  const Bank &src = same ? bank : *other;
  applyDuplicateOption(args, bank);
  const std::string line = core(CopyJob{src, bank, same, which, args, nullptr});
  // The script's later lines work on this same bank handle, so the check is switched off again to
  // keep the option to this line.
  if (args.has("no-duplicates")) {
    check(sfCheckDuplicateSmpl(bank.handle(), 0),
          "cannot set the duplicate check of " + bank.path());
  }
  note(forTerminal(line));
}

std::vector<OptionSpec> copyOptions(std::vector<OptionSpec> own) {
  own.push_back({"no-duplicates", nullptr});
  return own;
}

void applyDuplicateOption(const ParsedArgs &args, const Bank &dst) {
  if (args.has("no-duplicates")) {
    check(sfCheckDuplicateSmpl(dst.handle(), 1), "cannot set the duplicate check of " + dst.path());
  }
}

RecordCounts countRecords(const Bank &bank) {
  RecordCounts c;
  const std::string what = "cannot count the records of " + bank.path();
  check(sfPresetCount(bank.handle(), &c.presets), what);
  check(sfInstrCount(bank.handle(), &c.instruments), what);
  check(sfSmplCount(bank.handle(), &c.samples), what);
  return c;
}

// Presets are left out even if their count grew. Comparing before subtracting keeps a smaller
// `after` from giving a bogus difference. Going from 4 to 6 instruments with samples still at 10
// gives "2 instruments"; if neither grew, the text is "no other record".
std::string addedText(const RecordCounts &before, const RecordCounts &after) {
  std::vector<std::string> parts;
  if (after.instruments > before.instruments) {
    parts.push_back(countOf(after.instruments - before.instruments, "instrument", "instruments"));
  }
  if (after.samples > before.samples) {
    parts.push_back(countOf(after.samples - before.samples, "sample", "samples"));
  }
  if (parts.empty()) return "no other record";
  return parts.size() == 1 ? parts[0] : parts[0] + " and " + parts[1];
}

}  // namespace tarvo::cli
