// tarvo save: a bank written to a file, in the version it keeps or the one asked for.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "progress.h"
#include "save_args.h"

namespace tarvo::cli {
namespace {

int runSave(const ParsedArgs &args) {
  expectOperands(args, 2, 2, "save");
  const std::string &in = args.operands()[0];
  const std::string &out = args.operands()[1];
  const bool versionAsked = args.has("version");
  const std::uint32_t askedCode = versionAsked ? versionOption(args, "save") : 0;
  const bool backup = keepsBackup(args);
  Progress progress;
  // Saved over itself, the bank is written back as an edit writes it, under its lock.
  std::unique_ptr<FileLock> lock;
  if (out != "-" && sameFile(in, out)) lock = lockForWriteBack(in, true, progress);
  progress.phase("reading " + in);
  Bank bank = Bank::open(in);
  bank.holdLock(std::move(lock));
  // Saving over the bank itself is what the command is for; any other existing file is kept
  // unless asked.
  if (outputWouldReplace(out) && !sameFile(in, out) && !args.has("force")) {
    throw ToolError("cannot write " + out + ": it exists already (--force replaces it)");
  }
  const std::uint32_t code = versionAsked ? askedCode : keptVersionCode(bank);
  // Read before the save, which gives the bank in memory the version it wrote.
  const std::string versionNote = versionChangeNote(bank, out, code);
  saveBank(bank, out, backup, code, progress);
  if (out != "-") progress.done(savedLine(out, code));
  if (!versionNote.empty()) note(versionNote);
  return kExitOk;
}

}  // namespace

const Command kSaveCommand = {
    "save",
    "write a bank to a file, in SoundFont version 2.00, 2.01 or 2.04",
    "tarvo save BANK OUT [--version 2.00|2.01|2.04] [--force] [--backup|--no-backup]",
    "Reads BANK and writes it to OUT. Without --version the bank keeps its version: 2.04 for a\n"
    "2.04 bank or one with 24-bit samples, else 2.01 (a 2.00 bank is brought up to 2.01).\n"
    "Version 2.00 has no modulators: saving as 2.00 drops every modulator. 2.01 writes 16-bit\n"
    "sample data only; 2.04 keeps the low byte of 24-bit samples. Every save stamps the ISFT "
    "item.\n"
    "\n"
    "OUT is written under a temporary name beside it and put in place when complete, so a failed\n"
    "save leaves an existing OUT as it was; an existing OUT other than BANK is replaced only\n"
    "with --force; OUT '-' writes the bank to standard output. With --backup the file written\n"
    "over (BANK itself, or the OUT replaced) is kept with the extension .bak. A file replaced\n"
    "keeps its permissions, and a symbolic link stays a link to the file written.\n"
    "\n"
    "options:\n"
    "  --version V   the SoundFont version to write: 2.00, 2.01 or 2.04\n"
    "  --force       replace OUT when it exists\n"
    "  --backup      keep the file written over as NAME.bak\n"
    "  --no-backup   keep no backup (the default)\n",
    {{"version", "V"}, {"force", nullptr}, {"backup", nullptr}, {"no-backup", nullptr}},
    runSave,
};

}  // namespace tarvo::cli
