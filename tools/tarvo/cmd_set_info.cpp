// tarvo set-info: one INFO item of a bank.
#include <cstdlib>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "info_table.h"
#include "info_text.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// A save writes irom and iver only for a bank with ROM samples, and iver only beside an irom
// item: refuse a change the save would drop.
void checkRomItemKept(const Bank &bank, const InfoItemSpec &item) {
  // Called for items 2 and 3 before the value is set, so a refusal leaves the bank unchanged.
  const std::string what = std::string("cannot set ") + item.id + " of " + bank.path();
  bool hasRom = false;
  // Bit 0x8000 of the sample type marks a ROM sample in SoundFont 2: 0x8001, a mono ROM sample,
  // passes and 1, a mono sample in RAM, does not. One such sample is enough.
  for (const SampleRow &s : listSamples(bank)) hasRom = hasRom || (s.type & 0x8000) != 0;
  if (!hasRom) throw ToolError(what + ": the ROM items are kept only in a bank with ROM samples");
  std::uint32_t romNameSize = 0;
  check(sfGetINFOSize(bank.handle(), 2, &romNameSize), what);
  // A size of 0 means there is no ROM name. Setting irom itself is not held to this, so the two
  // items can be added in the order irom, iver.
  if (item.number == 3 && romNameSize == 0) {
    throw ToolError(what + ": the ROM version is kept only beside a ROM name (irom); set it first");
  }
}

// "2.1" or "2.01" style major.minor, each 0..65535.
bool parseVersion(const std::string &text, std::uint16_t words[2]) {
  // The split is at the first dot, so 1.2.3 leaves 2.3 as the second part, which fails the digit
  // test. The parts are whole numbers, not decimals: 2.1 and 2.01 both give 2 and 1, while 2.10
  // gives 2 and 10.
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
    // The words are stored one by one, so 1.x returns false with the first already set; the result
    // counts only when true is returned.
    words[i] = static_cast<std::uint16_t>(v);
  }
  return true;
}

// The item and its new value, checked before the bank is read.
struct InfoChange {
  const InfoItemSpec *item;
  // Stays 0, 0 for a text item, whose value is taken from the operands instead.
  std::uint16_t version[2] = {0, 0};
};

InfoChange parseInfoChange(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "set-info");
  const std::string &itemName = args.operands()[1];
  const std::string &text = args.operands()[2];
  // An unknown name gives a null item, which is refused at once; a returned change therefore has
  // an item that callers can use without a test.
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
  // A text is measured against its item's limit here, so one that is too long fails before any
  // change.
  if (!change.item->isVersion) checkTextFits(*change.item, text);
  return change;
}

void editSetInfo(const Bank &bank, const ParsedArgs &args) {
  // Parsed again here because an edit function receives only the bank and the arguments, not what
  // runSetInfo worked out.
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
  // The result is dropped; the call is made for the errors it throws.
  parseInfoChange(args);  // a wrong item or text is refused before the bank is read
  return runEdit(kSetInfoCommand, args);
}

}  // namespace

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
