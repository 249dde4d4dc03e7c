// tarvo save, tarvo new and tarvo set-info: the commands that write banks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "info_table.h"
#include "progress.h"
#include "text.h"

namespace tarvo::cli {
namespace {

std::uint32_t versionOption(const ParsedArgs &args, const std::string &command) {
  const auto text = args.value("version");
  const auto code = saveVersionCode(*text);
  if (!code) {
    throw UsageError("unknown SoundFont version '" + *text +
                     "' (expected 2.00, 2.01 or 2.04); see 'tarvo " + command + " --help'");
  }
  return *code;
}

std::string savedLine(const std::string &out, std::uint32_t code) {
  return "saved " + out + " (" + humanBytes(fileSize(out)) + ", version " + saveVersionText(code) +
         ")";
}

// Refuses a text the engine would cut short, before anything is read or written.
void checkTextFits(const InfoItemSpec &item, const std::string &text) {
  if (text.size() + 1 > item.maxBytes) {
    throw UsageError(format("%s holds at most %u bytes of text; this text has %zu", item.id,
                            item.maxBytes - 1, text.size()));
  }
}

void setTextItem(const Bank &bank, const InfoItemSpec &item, const std::string &text) {
  checkTextFits(item, text);
  check(sfSetINFO(bank.handle(), item.number, text.c_str()),
        std::string("cannot set ") + item.id + " of " +
            (bank.path().empty() ? std::string("the new bank") : bank.path()));
}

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

int runNew(const ParsedArgs &args) {
  expectOperands(args, 1, 1, "new");
  const std::string &out = args.operands()[0];
  const std::uint32_t code = args.has("version") ? versionOption(args, "new") : 0x20001;
  const std::optional<std::string> name = args.value("name");
  if (name) checkTextFits(*findInfoItem("INAM"), *name);
  if (outputWouldReplace(out) && !args.has("force")) {
    throw ToolError("cannot make " + out + ": it exists already (--force replaces it)");
  }
  const std::string engine = args.value("engine").value_or("EMU8000");
  checkTextFits(*findInfoItem("isng"), engine);
  const Bank bank = Bank::create();
  if (name) setTextItem(bank, *findInfoItem("INAM"), *name);
  // The sound engine an ordinary SoundFont 2 bank names; players read an empty one as it.
  if (!engine.empty()) setTextItem(bank, *findInfoItem("isng"), engine);
  Progress progress;
  saveBank(bank, out, keepsBackup(args), code, progress);
  progress.done(savedLine(out, code));
  return kExitOk;
}

// A save writes irom and iver only for a bank with ROM samples, and iver only beside an irom
// item: refuse a change the save would drop.
void checkRomItemKept(const Bank &bank, const InfoItemSpec &item) {
  const std::string what = std::string("cannot set ") + item.id + " of " + bank.path();
  bool hasRom = false;
  for (const SampleRow &s : listSamples(bank)) hasRom = hasRom || (s.type & 0x8000) != 0;
  if (!hasRom) throw ToolError(what + ": the ROM items are kept only in a bank with ROM samples");
  std::uint32_t romNameSize = 0;
  check(sfGetINFOSize(bank.handle(), 2, &romNameSize), what);
  if (item.number == 3 && romNameSize == 0) {
    throw ToolError(what + ": the ROM version is kept only beside a ROM name (irom); set it first");
  }
}

// "2.1" or "2.01" style major.minor, each 0..65535.
bool parseVersion(const std::string &text, std::uint16_t words[2]) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) return false;
  const std::string parts[2] = {text.substr(0, dot), text.substr(dot + 1)};
  for (int i = 0; i < 2; ++i) {
    if (parts[i].empty() || parts[i].size() > 5 ||
        parts[i].find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    const unsigned long v = std::strtoul(parts[i].c_str(), nullptr, 10);
    if (v > 65535) return false;
    words[i] = static_cast<std::uint16_t>(v);
  }
  return true;
}

// The item and its new value, checked before the bank is read.
struct InfoChange {
  const InfoItemSpec *item;
  std::uint16_t version[2] = {0, 0};
};

InfoChange parseInfoChange(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "set-info");
  const std::string &itemName = args.operands()[1];
  const std::string &text = args.operands()[2];
  InfoChange change{findInfoItem(itemName)};
  if (change.item == nullptr) {
    throw UsageError("unknown INFO item '" + itemName + "'; see 'tarvo set-info --help'");
  }
  if (change.item->number == 1) {
    throw UsageError("ifil is the version a save writes; use 'tarvo save BANK OUT --version V'");
  }
  if (change.item->isVersion && !parseVersion(text, change.version)) {
    throw UsageError(std::string(change.item->id) + " is a version: MAJOR.MINOR, e.g. 1.0, not '" +
                     text + "'");
  }
  if (!change.item->isVersion) checkTextFits(*change.item, text);
  return change;
}

void editSetInfo(const Bank &bank, const ParsedArgs &args) {
  const InfoChange change = parseInfoChange(args);
  const InfoItemSpec &item = *change.item;
  if (item.number == 2 || item.number == 3) checkRomItemKept(bank, item);
  if (item.isVersion) {
    check(sfSetINFO(bank.handle(), item.number, change.version),
          std::string("cannot set ") + item.id + " of " + bank.path());
  } else {
    setTextItem(bank, item, args.operands()[2]);
  }
}

int runSetInfo(const ParsedArgs &args) {
  parseInfoChange(args);  // a wrong item or text is refused before the bank is read
  return runEdit(kSetInfoCommand, args);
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

const Command kSetInfoCommand = {
    "set-info",
    "change one INFO item of a bank and write the bank back",
    "tarvo set-info BANK ITEM TEXT [--dry-run] [--output OUT] [--force] [--backup|--no-backup]",
    "Sets one INFO item of BANK and writes BANK back, keeping its version; as every editing\n"
    "command it keeps the old file as .bak only with --backup.\n"
    "\n"
    "ITEM is the item's id (in any letter case) or its number:\n"
    "   2 irom  ROM name           7 IENG  engineers       10 ICMT  comment (32765 bytes)\n"
    "   3 iver  ROM version (M.m)  8 ISFT  software        11 ICOP  copyright\n"
    "   4 isng  sound engine       9 ICRD  creation date\n"
    "   5 INAM  name               6 IPRD  product\n"
    "Texts hold at most 255 bytes except ICMT. The version (ifil, item 1) is chosen with\n"
    "'tarvo save --version'. A save merges its own software stamp into ISFT.\n"
    "\n"
    "options:\n",
    writeBackOptions(),
    runSetInfo,
    editSetInfo,
};

}  // namespace tarvo::cli
