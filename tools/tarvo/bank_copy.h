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
  CopyBanks(const std::string &srcPath, const std::string &dstPath, const ParsedArgs &args,
            Progress &progress);
  const Bank &src() const { return src_ ? *src_ : dst_; }
  const Bank &dst() const { return dst_; }
  bool sameBank() const { return !src_.has_value(); }

 private:
  Bank dst_;
  std::optional<Bank> src_;
};

// The 20-byte field of a name given with --name; UsageError when it is empty or too long.
void copyNameField(const std::string &name, char field[20]);

// The 20-byte field of the copy's name: the one --name gives, or else `shown` (the name the
// record shows in SRC).
void copyField(const ParsedArgs &args, const std::string &shown, char field[20]);

// One copy once its banks are open: SRC and DST (one bank when both paths name the same file),
// the record of SRC as the command line names it, and the command's options. A copy command's
// run and its line in 'tarvo edit --script' share it.
struct CopyJob {
  const Bank &src;
  const Bank &dst;
  bool sameBank;
  const std::string &which;
  const ParsedArgs &args;
  Progress *progress;  // null in a script
};
// A copy command's own part: makes the copy in DST and returns the line that reports it.
using CopyCore = std::string (*)(const CopyJob &job);

// Runs a copy command "COMMAND SRC RECORD DST [options]": checks --name and where DST is
// written, loads the banks, applies --no-duplicates, makes the copy, writes DST back as the
// write-back options ask and prints the report (unless --dry-run).
int runCopyCommand(const ParsedArgs &args, const char *command, CopyCore core);

// A line "COMMAND SRC RECORD [options]" of 'tarvo edit --script' on BANK (operand 0, put first
// by the script): copies from SRC into BANK, which is written with the script's other edits.
// --no-duplicates holds for this line only; the report goes to standard error.
void runCopyLine(const Bank &bank, const ParsedArgs &args, const char *command, CopyCore core);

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
