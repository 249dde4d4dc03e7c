// tarvo bank: the presets of one bank number, counted, deleted or copied to another.
#include <cstdlib>
#include <map>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "record_args.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Counts, deletes or copies the presets that share a bank number. runBank answers "count" itself
// from a bank it opens for reading, and sends everything else through runEdit, with editBank as
// the edit step in the command's table entry. editBank has the engine change the open bank and
// does not save it.
std::uint16_t bankNumber(const std::string &text) {
  // The digit test refuses signs and spaces, which strtoul would accept. "65536" passes the length
  // and digit tests but fails the last one, so the cast to 16 bits cannot cut a number short.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos ||
      std::strtoul(text.c_str(), nullptr, 10) > 65535) {
    throw UsageError("a bank number is a number from 0 to 128, not '" + text + "'");
  }
  return static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
}

void editBank(const Bank &bank, const ParsedArgs &args) {
  // Checked before operand 1 is read, since runBank passes short command lines on as they are.
  if (args.operands().size() < 2) throw UsageError("too few arguments; see 'tarvo bank --help'");
  const std::string &op = args.operands()[1];
  if (op == "delete") {
    expectOperands(args, 3, 3, "bank");
    const std::uint16_t n = bankNumber(args.operands()[2]);
    check(sfBankDelete(bank.handle(), n),
          format("cannot delete bank number %u in ", static_cast<unsigned>(n)) + bank.path());
  } else if (op == "copy") {
    expectOperands(args, 4, 4, "bank");
    const std::uint16_t from = bankNumber(args.operands()[2]);
    const std::uint16_t to = bankNumber(args.operands()[3]);
    check(sfBankCopy(bank.handle(), from, to),
          format("cannot copy bank number %u to %u in ", static_cast<unsigned>(from),
                 static_cast<unsigned>(to)) +
              bank.path());
  } else if (op == "count") {
    // runBank handles "count" before it calls runEdit, so this is met only when editBank is
    // reached by another route.
    throw UsageError("'bank count' reads the bank and changes nothing; run it on its own");
  } else {
    throw UsageError("unknown bank operation '" + op +
                     "' (expected count, delete or copy); see 'tarvo bank --help'");
  }
}

int runBank(const ParsedArgs &args) {
  // The size test guards the index; a line without an operation falls through to runEdit.
  if (args.operands().size() >= 2 && args.operands()[1] == "count") {
    expectOperands(args, 2, 2, "bank");
    const Bank bank = Bank::open(args.operands()[0]);
    std::uint16_t count = 0;
    check(sfBankIDCount(bank.handle(), &count), "cannot count the bank numbers of " + bank.path());
    std::map<std::uint16_t, std::size_t> perBank;
    for (const PresetRow &p : listPresets(bank)) {
      // Keeps the list to bank numbers 0 to 128. Presets numbered 0, 0 and 128 give two entries, 0
      // with 2 presets and 128 with 1, and the map prints them in ascending order.
      if (p.bank <= 128) ++perBank[p.bank];
    }
    std::string out = countOf(count, "bank number", "bank numbers") + "\n";
    for (const auto &[n, presets] : perBank) {
      out += format("  %03u  ", static_cast<unsigned>(n)) + countOf(presets, "preset", "presets") +
             "\n";
    }
    writeOut(out);
    return kExitOk;
  }
  return runEdit(kBankCommand, args);
}

}  // namespace

// The help text ends at a bare "options:" heading because the command has no options of its own;
// the lines of kWriteBackHelp follow it.
const Command kBankCommand = {
    "bank",
    "count, delete or copy the presets of a bank number",
    "tarvo bank BANK count | delete N | copy N TO",
    "Works on MIDI bank numbers, the groups of presets that share a bank number:\n"
    "  count       prints how many bank numbers from 0 to 128 the presets use, and the presets\n"
    "              of each\n"
    "  delete N    deletes every preset of bank number N\n"
    "  copy N TO   copies every preset of bank number N to bank number TO (0 to 128), with the\n"
    "              same preset numbers; each copy is named after its source with 1, 2, ...\n"
    "              appended\n"
    "delete and copy write BANK back.\n"
    "\n"
    "options:\n",
    writeBackOptions(),
    runBank,
    editBank,
};

}  // namespace tarvo::cli
