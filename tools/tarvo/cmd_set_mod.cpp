// tarvo set-mod: one modulator of one zone, or of several zones at once, set (or a sample
// offset's two), and the bank written back.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "mod_fields.h"
#include "mod_words.h"
#include "mod_zones.h"
#include "progress.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Sets one modulator, or the fine and coarse pair of a sample offset, on the chosen zones of a
// bank. runSetMod hands the command record to runEdit, and that record also carries editSetMod,
// which works on a loaded bank: it checks the options, builds the modulator record, parses the
// amount, picks the zones and ends in an engine call. Whether --offset was given decides the
// amount's range, the destination and the call. The words below stand in the order of SoundFont
// generators 0 to 3, because a word's index becomes the destination.
constexpr const char *kOffsets[] = {"start", "end", "loopstart", "loopend"};

// Throws a UsageError unless the whole text of --amount is one decimal number within min to max.
// The count of characters stoll consumed is compared with the length: "12x" stops after 2 of 3 and
// is refused.
std::int64_t amountOption(const ParsedArgs &args, std::int64_t min, std::int64_t max,
                          const std::string &command) {
  const std::optional<std::string> text = args.value("amount");
  if (!text) throw UsageError("--amount is needed; see 'tarvo " + command + " --help'");
  std::size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(*text, &used, 10);
  } catch (const std::exception &) {
    // Text that is no number and numbers beyond long long both end here; a count of 0 sends them
    // to the same message as a number out of range.
    used = 0;
  }
  if (used == 0 || used != text->size() || v < min || v > max) {
    throw UsageError("--amount takes a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + "; '" + forTerminal(*text) + "' is not one");
  }
  return v;
}

// Gives the word's index in kOffsets, or nullopt without the option. Index 0 (start) is a valid
// result, so callers must test the optional and not the number.
std::optional<std::uint16_t> offsetOption(const ParsedArgs &args) {
  const std::optional<std::string> text = args.value("offset");
  if (!text) return std::nullopt;
  for (std::uint16_t i = 0; i < 4; ++i) {
    if (*text == kOffsets[i]) return i;
  }
  throw UsageError("--offset takes start, end, loopstart or loopend; '" + forTerminal(*text) +
                   "' is not one");
}

void checkSetOptions(const ParsedArgs &args) {
  if (args.has("offset") && args.has("dest")) {
    throw UsageError("--offset sets a sample offset's two modulators; give it without --dest");
  }
  if (args.has("offset") && args.operands().size() > 1 && args.operands()[1] == "preset") {
    throw UsageError("--offset sets splits: sample offsets belong to instrument zones");
  }
}

void editSetMod(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "set-mod");
  checkModOwner(args, 1, "set-mod");
  checkSetOptions(args);
  const std::optional<std::uint16_t> offset = offsetOption(args);
  SFModRec m = recordOf(args, "set-mod", !offset);
  // A plain amount is stored in 16 bits, while an offset amount is spread over two modulators: the
  // largest is 32767 x 32768 + 32767 = 1073741823. The 32-bit range taken here is wider than that,
  // so the engine's answer below still matters.
  const std::int64_t amount = offset ? amountOption(args, INT32_MIN, INT32_MAX, "set-mod")
                                     : amountOption(args, INT16_MIN, INT16_MAX, "set-mod");
  const ModZones zones = chooseModZones(bank, args, 1, "set-mod", false, true);
  const auto count = static_cast<std::uint16_t>(zones.chosen.size());
  if (offset) {
    m.destOper = *offset;
    const std::string what = "cannot set the " + std::string(kOffsets[*offset]) +
                             " offset modulator " + modSourceWords(m.srcOper) + " on " +
                             zonesText(zones);
    // One call serves one zone or several. It needs no layer counterpart, because checkSetOptions
    // refuses --offset for a preset.
    check(sfSplitSetPairModEx(zones.chosen.data(), count, &m, static_cast<std::int32_t>(amount)),
          what);
  } else {
    m.amount = static_cast<std::int16_t>(amount);
    const std::string what = "cannot set modulator " + describe(m) + " on " + zonesText(zones);
    SFErr err;
    // A single zone goes through the plain call, which may add the modulator; the Ex calls change
    // one that every zone holds already.
    if (count == 1) {
      err = zones.layers ? sfLayerSetMod(zones.chosen[0], &m) : sfSplitSetMod(zones.chosen[0], &m);
    } else {
      err = zones.layers ? sfLayerSetModEx(zones.chosen.data(), count, &m)
                         : sfSplitSetModEx(zones.chosen.data(), count, &m);
      // The explanation fits the rules for several zones, so the same code from a single zone goes
      // to check instead.
      if (err == SF_ERR_FAILED) {
        throw ToolError(what +
                        ": every zone must hold it already, not all with amount 0, and "
                        "the shifted amounts must stay within -32768 to 32767");
      }
    }
    check(err, what);
  }
}

int runSetMod(const ParsedArgs &args) { return runEdit(kSetModCommand, args); }

}  // namespace

const Command kSetModCommand = {
    "set-mod",
    "set a modulator on zones of a preset or an instrument",
    "tarvo set-mod BANK preset B:P|instrument NAME --zone N [--zone N]... --dest D --amount A\n"
    "       [--source S] [--amount-source S] [--transform T] [--offset O] [--dry-run] [--output "
    "OUT]",
    "Sets one modulator on the chosen zones and writes BANK back. A zone's modulator is the\n"
    "one with the same source, destination, amount source and transform: setting it again\n"
    "changes its amount; otherwise a new modulator is added. Zones are numbered as 'tarvo show'\n"
    "numbers them; the global zone may be chosen too (--global).\n"
    "With several --zone every zone must hold the modulator already: their average becomes\n"
    "the amount and each keeps its distance from the others (amounts 100 and 300 set to 500\n"
    "become 400 and 600), as 'tarvo mods' shows the average.\n"
    "With --offset (instruments only) the amount is a whole sample offset, set as its fine\n"
    "and coarse modulators (amount = coarse x 32768 + fine), as 'tarvo mods --pairs' shows it.\n"
    "\n"
    "options:\n"
    "  --zone N           a zone to change (repeat for several)\n"
    "  --global           the global zone, alone or with others\n"
    "  --amount A         -32768 to 32767; with --offset a 32-bit amount whose coarse part\n"
    "                     fits in 16 bits (-1073774591 to 1073741823)\n"
    "  --offset O         start, end, loopstart or loopend, in place of "
    "--dest\n" TARVO_MOD_FIELD_HELP,
    writeBackOptions({{"zone", "N"},
                      {"global", nullptr},
                      {"source", "S"},
                      {"dest", "D"},
                      {"amount", "A"},
                      {"amount-source", "S"},
                      {"transform", "T"},
                      {"offset", "O"}}),
    runSetMod,
    editSetMod,
};

}  // namespace tarvo::cli
