// What the commands that copy records between banks share: the source and destination banks
// (one bank when both paths name the same file), new names typed by the user, the duplicate
// option and the summary of what came in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bank.h"
#include "cli_args.h"
#include "progress.h"

namespace tarvo::cli {

// SRC and DST of a copy command, loaded. When both name the same file it is loaded once and
// the copy is made within that bank.
class CopyBanks {
 public:
  CopyBanks(const std::string &srcPath, const std::string &dstPath, Progress &progress);
  const Bank &src() const { return src_ ? *src_ : dst_; }
  const Bank &dst() const { return dst_; }
  bool sameBank() const { return !src_.has_value(); }

 private:
  Bank dst_;
  std::optional<Bank> src_;
};

// The 20-byte field of a name given with --name; UsageError when it is empty or too long.
void copyNameField(const std::string &name, char field[20]);

// The three operands of a copy command: SRC, the record of SRC, DST.
struct CopyOperands {
  const std::string &srcPath;
  const std::string &which;
  const std::string &dstPath;
};
// UsageError unless exactly three operands were given.
CopyOperands copyOperands(const ParsedArgs &args, const char *command);

// One run of a copy command, after its own options are checked: the --name field (read and
// checked first), the check of where DST is written, both banks loaded and --no-duplicates
// applied, in that order.
class CopyRun {
 public:
  CopyRun(const ParsedArgs &args, const CopyOperands &operands);
  const Bank &src() const { return banks_.src(); }
  const Bank &dst() const { return banks_.dst(); }
  bool sameBank() const { return banks_.sameBank(); }
  Progress &progress() { return progress_; }
  // The copy's name: the one --name gave, or else `shown` (the name the record shows in SRC).
  char *field(const std::string &shown);
  // Writes DST back as the write-back options ask and prints `line` unless --dry-run.
  int finish(const std::string &line);

 private:
  static std::optional<std::string> checkedName(const ParsedArgs &args, const std::string &dst,
                                                char field[20]);
  const ParsedArgs &args_;
  char field_[20] = {};
  std::optional<std::string> newName_;
  Progress progress_;
  CopyBanks banks_;
};

// The copy options every copy command takes besides the write-back options.
std::vector<OptionSpec> copyOptions(std::vector<OptionSpec> own);
// Their help lines, for the end of a command's own option lines.
#define TARVO_COPY_OPTIONS_HELP                                                             \
  "  --no-duplicates  use a sample DST already holds (same length, rate, pitch, loop and\n" \
  "                   data) instead of copying it again\n"

// Turns the engine's duplicate check on in DST when --no-duplicates is given.
void applyDuplicateOption(const ParsedArgs &args, const Bank &dst);

// The counts of a bank's records, to tell what an import added.
struct RecordCounts {
  std::uint16_t presets = 0, instruments = 0, samples = 0;
};
RecordCounts countRecords(const Bank &bank);
// "2 instruments and 5 samples" for what `after` holds beyond `before`, "nothing else" when
// nothing.
std::string addedText(const RecordCounts &before, const RecordCounts &after);

}  // namespace tarvo::cli
