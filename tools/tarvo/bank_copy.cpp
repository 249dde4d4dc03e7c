// Shared parts of copy-sample, copy-instrument and copy-preset.
#include "bank_copy.h"

#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "text.h"

namespace tarvo::cli {
namespace {

Bank openShowing(const std::string &path, Progress &progress) {
  progress.phase("reading " + path);
  return Bank::open(path);
}

}  // namespace

CopyBanks::CopyBanks(const std::string &srcPath, const std::string &dstPath, Progress &progress)
    : dst_(openShowing(dstPath, progress)) {
  if (!sameFile(srcPath, dstPath)) src_.emplace(openShowing(srcPath, progress));
}

void copyNameField(const std::string &name, char field[20]) {
  if (name.empty()) throw UsageError("a name needs at least one character");
  if (!nameToField(name, field)) {
    throw UsageError("names are at most 20 bytes; \"" + forTerminal(name) + "\" has " +
                     std::to_string(name.size()));
  }
}

CopyOperands copyOperands(const ParsedArgs &args, const char *command) {
  expectOperands(args, 3, 3, command);
  return CopyOperands{args.operands()[0], args.operands()[1], args.operands()[2]};
}

std::optional<std::string> CopyRun::checkedName(const ParsedArgs &args, const std::string &dst,
                                                char field[20]) {
  std::optional<std::string> name = args.value("name");
  if (name) copyNameField(*name, field);
  checkWriteBackTarget(args, dst);
  return name;
}

CopyRun::CopyRun(const ParsedArgs &args, const CopyOperands &operands)
    : args_(args),
      newName_(checkedName(args, operands.dstPath, field_)),
      banks_(operands.srcPath, operands.dstPath, progress_) {
  applyDuplicateOption(args, banks_.dst());
}

char *CopyRun::field(const std::string &shown) {
  if (!newName_) copyNameField(shown, field_);
  return field_;
}

int CopyRun::finish(const std::string &line) {
  writeBankBack(banks_.dst(), args_, progress_);
  if (!args_.has("dry-run")) writeOut(line + "\n");
  return kExitOk;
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
