// Saving a bank through the engine: the version to write and where the file goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bank.h"
#include "cli_args.h"
#include "progress.h"

namespace tarvo::cli {

// The engine's save version code for "2.00", "2.01" or "2.04"; nullopt for anything else.
std::optional<std::uint32_t> saveVersionCode(const std::string &text);
// "2.01" for 0x20001.
std::string saveVersionText(std::uint32_t code);

// The version a bank keeps when no version is asked for: 2.04 when it is a 2.04 bank or holds
// 24-bit samples (so no low byte is lost), else 2.01.
std::uint32_t keptVersionCode(const Bank &bank);

// What a save of `bank` to `out` as version `code` changes, as a line for standard error
// ("out.sf2 is written as version 2.04; bank.sf2 was version 2.01 (...)"); empty when the
// file keeps the bank's version.
std::string versionChangeNote(const Bank &bank, const std::string &out, std::uint32_t code);

// Saves `bank` to `out`: the file is written under a temporary name beside the file `out`
// stands for (the target of a symbolic link, which stays a link) and renamed into place only
// once complete, so a failed save leaves an existing file as it was. A file replaced keeps its
// permissions and, where the user may keep them, its owner and group; with `keepBackup` its old
// content stays as its backup name (bank.bak). "-" is standard output; a character device or
// FIFO is written into as a stream, never replaced; a directory is refused. When the bank holds
// its file's lock, a file that changed since it was read is not replaced (ToolError).
void saveBank(const Bank &bank, const std::string &out, bool keepBackup, std::uint32_t versionCode,
              Progress &progress);

// Saves `bank` as the new file `out` (the target of a symbolic link, which stays a link) with
// the engine's own save alone: it writes the file beside `out` under a temporary name, syncs it,
// renames it into place and syncs the directory, so a command that writes many new files pays
// one sync of each and none of the tool's. A file that is there already is replaced through
// saveBank, which keeps its owner and group. Throws EngineError or ToolError.
void saveNewBank(const Bank &bank, const std::string &out, std::uint32_t versionCode,
                 Progress &progress);

// ---- Writing an edited bank back ----
// Every command that changes a bank takes the same options and writes through one routine:
//   --dry-run     show what would change and write nothing
//   --output OUT  write the edited bank to OUT, leaving BANK as it is
//   --force       with --output, replace OUT when it exists
//   --backup      keep the file written over (BANK, or OUT with --force) as NAME.bak
//   --no-backup   keep none (the default; given with --backup it is a usage error)
//   --no-wait     fail at once when another tarvo holds BANK's lock
// A command adds writeBackOptions() to its own options and ends its help with its own option
// lines under "options:"; `tarvo CMD --help` appends the lines of kWriteBackHelp.

// `own` followed by the write-back options.
std::vector<OptionSpec> writeBackOptions(std::vector<OptionSpec> own = {});
// The help lines of the write-back options (the "options:" heading is the command's).
extern const char kWriteBackHelp[];

// The one rule of every command that writes, as `tarvo --help` states it.
extern const char kWritePolicy[];

// Whether the options ask for a backup of the file written over; throws UsageError when both
// --backup and --no-backup are given.
bool keepsBackup(const ParsedArgs &args);

// Refuses an --output that would be replaced without --force; call before editing, so that a
// refused command line costs no work. writeBankBack checks again.
void checkWriteBackTarget(const ParsedArgs &args, const std::string &bankPath);

// Opens the bank a command edits. When the command writes it back to its own file (no
// --dry-run, no --output elsewhere), the bank's lock is taken first and held by the Bank until
// it is released: another edit of the same bank waits for it (or, with --no-wait, fails at
// once), and saveBank refuses to replace a file that changed after it was read.
Bank openForWriteBack(const std::string &path, const ParsedArgs &args, Progress &progress);
// The lock alone, for commands that open the bank themselves: waits for another holder (showing
// whom it waits for) when `wait`, else throws ToolError naming the holder.
std::unique_ptr<FileLock> lockForWriteBack(const std::string &path, bool wait, Progress &progress);

// Writes the edited `bank` back as the options of `args` ask: to its own file (bank.path())
// or to --output, in the version the bank keeps (keptVersionCode), saying on standard error
// when that is not the version it had (versionChangeNote); with --dry-run prints on
// standard output what differs from the file as it is and writes nothing. On a terminal the
// save shows its progress and a done line.
void writeBankBack(const Bank &bank, const ParsedArgs &args, Progress &progress);

}  // namespace tarvo::cli
