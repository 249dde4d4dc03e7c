// tarvo new: an empty bank.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "info_table.h"
#include "info_text.h"
#include "progress.h"
#include "save_args.h"

namespace tarvo::cli {
namespace {

// Makes an empty bank, fills in its name and sound engine, and saves it under the given path. The
// option texts and the output path are checked before the bank is created, so a bad argument stops
// the command with no file written.
int runNew(const ParsedArgs &args) {
  expectOperands(args, 1, 1, "new");
  const std::string &out = args.operands()[0];
  // The major number sits in the upper 16 bits and the minor in the lower: 0x20001 is 2.01.
  const std::uint32_t code = args.has("version") ? versionOption(args, "new") : 0x20001;
  const std::optional<std::string> name = args.value("name");
  if (name) checkTextFits(*findInfoItem("INAM"), *name);
  // An existing output stops the command unless --force is given.
  if (outputWouldReplace(out) && !args.has("force")) {
    throw ToolError("cannot make " + out + ": it exists already (--force replaces it)");
  }
  // The default applies just when the option is absent; an empty text given by the user stays
  // empty and makes the step below skip the item.
  const std::string engine = args.value("engine").value_or("EMU8000");
  checkTextFits(*findInfoItem("isng"), engine);
  const Bank bank = Bank::create();
  // Without --name the bank keeps the INAM it was created with.
  if (name) setTextItem(bank, *findInfoItem("INAM"), *name);
  // The sound engine an ordinary SoundFont 2 bank names; players read an empty one as it.
  if (!engine.empty()) setTextItem(bank, *findInfoItem("isng"), engine);
  Progress progress;
  saveBank(bank, out, keepsBackup(args), code, progress);
  // Reported after saveBank returns, so a save that throws prints no success line.
  progress.done(savedLine(out, code));
  return kExitOk;
}

}  // namespace

const Command kNewCommand = {
    "new",
    "make an empty bank",
    "tarvo new OUT [--name TEXT] [--engine TEXT] [--version 2.00|2.01|2.04] [--force]\n"
    "       [--backup|--no-backup]",
    "Writes a new bank without presets, instruments or samples to OUT. Its INAM is \"User Bank\"\n"
    "unless --name gives another (at most 255 bytes); its isng (the sound engine it is made\n"
    "for) is \"EMU8000\", that of an ordinary SoundFont 2 bank, unless --engine gives another\n"
    "(an empty text leaves the item out).\n"
    "\n"
    "options:\n"
    "  --name TEXT   the bank's name (INAM)\n"
    "  --engine TEXT the sound engine (isng)\n"
    "  --version V   the SoundFont version to write (default 2.01)\n"
    "  --force       replace OUT when it exists\n"
    "  --backup      keep the file replaced as NAME.bak\n"
    "  --no-backup   keep no backup (the default)\n",
    {{"name", "TEXT"},
     {"engine", "TEXT"},
     {"version", "V"},
     {"force", nullptr},
     {"backup", nullptr},
     {"no-backup", nullptr}},
    runNew,
};

}  // namespace tarvo::cli
