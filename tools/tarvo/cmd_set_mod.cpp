// tarvo set-mod and tarvo del-mod: one modulator of one zone, or of several zones at once, set
// or removed, and the bank written back.
#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "mod_words.h"
#include "mod_zones.h"
#include "progress.h"
#include "text.h"

// The option lines of the modulator fields, shared by both commands' help.
#define TARVO_MOD_FIELD_HELP                                                                  \
  "  --source S         the source: NAME [bipolar] [[-]CURVE] (default none), e.g. cc1,\n"    \
  "                     \"velocity -concave\", \"pitchwheel bipolar\", or its number; see\n" \
  "                     'tarvo mods --help' for the words\n"                                 \
  "  --dest D           the generator it acts on: a name such as initialFilterFc, or a number\n" \
  "  --amount-source S  the source that scales the amount (default none)\n"                  \
  "  --transform T      linear (default), abs, or a number\n"

namespace tarvo::cli {
namespace {

// The position of a name is the destination generator number that editSetMod stores: SoundFont
// numbers the fine offsets for start, end, loop start and loop end 0 to 3. Keep the order, and
// keep the bound in offsetOption equal to the length.
constexpr const char *kOffsets[] = {"start", "end", "loopstart", "loopend"};

// Reads one modulator field as its 16-bit number. A null fallback makes the option compulsory;
// otherwise the fallback goes through the same parser as typed text, so it has to be a word that
// parser knows.
std::uint16_t fieldOption(const ParsedArgs &args, const char *option, const char *fallback,
                          std::optional<std::uint16_t> (*parse)(const std::string &),
                          const std::string &command) {
  const std::optional<std::string> text = args.value(option);
  if (!text && fallback == nullptr) {
    throw UsageError(std::string("--") + option + " is needed; see 'tarvo " + command +
                     " --help'");
  }
  const std::optional<std::uint16_t> v = parse(text ? *text : fallback);
  if (!v) {
    throw UsageError(std::string("--") + option + " '" + forTerminal(*text) +
                     "' is not a modulator field; see 'tarvo " + command + " --help'");
  }
  return *v;
}

// The range is 64 bits wide so that one function serves both the 16-bit amount of a single
// modulator and the 32-bit amount of an offset pair. Callers may narrow the result without loss,
// as it lies between min and max.
std::int64_t amountOption(const ParsedArgs &args, std::int64_t min, std::int64_t max,
                          const std::string &command) {
  const std::optional<std::string> text = args.value("amount");
  if (!text) throw UsageError("--amount is needed; see 'tarvo " + command + " --help'");
  std::size_t used = 0;
  long long v = 0;
  try {
    // stoll throws on text with no number, the empty text included, and on values beyond long
    // long. Both end as used = 0 and get the same message as other bad amounts.
    v = std::stoll(*text, &used, 10);
  } catch (const std::exception &) {
    used = 0;
  }
  // Comparing used with the length refuses trailing characters: for "12x" stoll returns 12 with
  // used 2, while the text has 3 characters.
  if (used == 0 || used != text->size() || v < min || v > max) {
    throw UsageError("--amount takes a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + "; '" + forTerminal(*text) + "' is not one");
  }
  return v;
}

// The record the options describe; the amount stays 0.
SFModRec recordOf(const ParsedArgs &args, const std::string &command, bool destNeeded) {
  // Zeroed first, so that without destNeeded the destination is a defined 0 until editSetMod puts
  // the offset's number there.
  SFModRec m{};
  m.srcOper = fieldOption(args, "source", "none", parseModSource, command);
  m.amtSrcOper = fieldOption(args, "amount-source", "none", parseModSource, command);
  m.transOper = fieldOption(args, "transform", "linear", parseModTransform, command);
  if (destNeeded) m.destOper = fieldOption(args, "dest", nullptr, parseModDest, command);
  return m;
}

// No value means that --offset was not given, which is different from a value of 0 for start.
// Callers must test the optional itself and not the number in it.
std::optional<std::uint16_t> offsetOption(const ParsedArgs &args) {
  const std::optional<std::string> text = args.value("offset");
  if (!text) return std::nullopt;
  for (std::uint16_t i = 0; i < 4; ++i) {
    if (*text == kOffsets[i]) return i;
  }
  throw UsageError("--offset takes start, end, loopstart or loopend; '" + forTerminal(*text) +
                   "' is not one");
}

// Names the four fields that identify a modulator and leaves out the amount, which plays no part
// in finding one.
std::string describe(const SFModRec &m) {
  return modSourceWords(m.srcOper) + " -> " + modDestWords(m.destOper) + " (amount source " +
         modSourceWords(m.amtSrcOper) + ", transform " + modTransformWords(m.transOper) + ")";
}

// Gives, for zones 2 and 5 of a preset, "layers 2, 5 of" and then the label. The numbers are those
// the user counts by, not positions in the chosen list.
std::string zonesText(const ModZones &z) {
  std::string text = z.layers ? "layer" : "split";
  if (z.chosen.size() > 1) text += "s";
  for (std::size_t i = 0; i < z.numbers.size(); ++i) {
    text += (i == 0 ? " " : ", ") + std::to_string(z.numbers[i]);
  }
  return text + " of " + z.label;
}

void checkSetOptions(const ParsedArgs &args) {
  // An offset fixes the destination itself, so a --dest beside it would have no effect; it is
  // refused and not silently dropped.
  if (args.has("offset") && args.has("dest")) {
    throw UsageError("--offset sets a sample offset's two modulators; give it without --dest");
  }
  // Operand 1 is the owner kind, after BANK.
  if (args.has("offset") && args.operands().size() > 1 && args.operands()[1] == "preset") {
    throw UsageError("--offset sets splits: sample offsets belong to instrument zones");
  }
}

// Checks operands and options before it looks for zones, so a mistake in the words is reported
// before the bank is searched. It changes the open bank only; runEdit, or the end of an edit
// script, sees to the writing.
void editSetMod(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "set-mod");
  checkModOwner(args, 1, "set-mod");
  checkSetOptions(args);
  const std::optional<std::uint16_t> offset = offsetOption(args);
  // The destination is asked for only without --offset; with it, the offset's number is filled in
  // below.
  SFModRec m = recordOf(args, "set-mod", !offset);
  // An offset amount is split over two modulators and so may need 32 bits: 40000 is coarse 1 and
  // fine 7232, as 1 x 32768 + 7232. A single modulator stores its amount in 16 bits.
  const std::int64_t amount =
      offset ? amountOption(args, INT32_MIN, INT32_MAX, "set-mod")
             : amountOption(args, INT16_MIN, INT16_MAX, "set-mod");
  const ModZones zones = chooseModZones(bank, args, 1, "set-mod", false, true);
  const auto count = static_cast<std::uint16_t>(zones.chosen.size());
  if (offset) {
    // For a pair the record carries the fine generator's number, and the amount goes in a separate
    // argument because it may not fit the record's 16-bit field.
    m.destOper = *offset;
    const std::string what = "cannot set the " + std::string(kOffsets[*offset]) +
                             " offset modulator " + modSourceWords(m.srcOper) + " on " +
                             zonesText(zones);
    check(sfSplitSetPairModEx(zones.chosen.data(), count, &m, static_cast<std::int32_t>(amount)),
          what);
  } else {
    // The cast loses nothing, since amountOption has held the value to the 16-bit range.
    m.amount = static_cast<std::int16_t>(amount);
    const std::string what = "cannot set modulator " + describe(m) + " on " + zonesText(zones);
    SFErr err;
    // One zone takes the plain call, which may add the modulator or change its amount. Several
    // zones take the Ex call, which shifts amounts that are already there and so needs the
    // modulator in each zone.
    if (count == 1) {
      err = zones.layers ? sfLayerSetMod(zones.chosen[0], &m) : sfSplitSetMod(zones.chosen[0], &m);
    } else {
      err = zones.layers ? sfLayerSetModEx(zones.chosen.data(), count, &m)
                         : sfSplitSetModEx(zones.chosen.data(), count, &m);
      // Gets its own message because the plain error text would not name the rules for several
      // zones. For example, amounts 0 and 400 set to 32700 have the average 200 and shift by
      // 32500; the second would become 32900, past 32767.
      if (err == SF_ERR_FAILED) {
        throw ToolError(what + ": every zone must hold it already, not all with amount 0, and "
                               "the shifted amounts must stay within -32768 to 32767");
      }
    }
    check(err, what);
  }
}

// Whether the zone holds a modulator of exactly this identity.
bool holds(SFZone *zone, const SFModRec &m) {
  SFModRec rec;
  // The same iteration serves layers and splits, as both come as SFZone. It stops at the first
  // status other than SF_OK, so the end of the list and a failed read both count as not found.
  for (SFErr err = sfLayerGetFirstMod(zone, &rec); err == SF_OK;
       err = sfLayerGetNextMod(zone, &rec)) {
    // All four fields must agree, because modulators that share a source and destination may still
    // differ in amount source or transform. The amount is not compared.
    if (rec.srcOper == m.srcOper && rec.destOper == m.destOper &&
        rec.amtSrcOper == m.amtSrcOper && rec.transOper == m.transOper) {
      return true;
    }
  }
  return false;
}

void editDelMod(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "del-mod");
  checkModOwner(args, 1, "del-mod");
  // The destination is compulsory here, while the other fields fall back to none, none and linear.
  // A modulator with another transform is therefore not matched unless --transform says so.
  const SFModRec m = recordOf(args, "del-mod", true);
  const ModZones zones = chooseModZones(bank, args, 1, "del-mod", false, true);
  // Every zone must hold it before any is changed.
  for (std::size_t i = 0; i < zones.chosen.size(); ++i) {
    // The numbers and chosen lists run in parallel, so index i gives the zone to test and the
    // number to show for it.
    if (!holds(zones.chosen[i], m)) {
      throw EngineError(SF_ERR_MOD_NOT_FOUND,
                        "cannot remove modulator " + describe(m) + ": " +
                            (zones.layers ? "layer " : "split ") +
                            std::to_string(zones.numbers[i]) + " of " + zones.label +
                            " has none");
    }
  }
  // A separate pass after the checks: removing in the first loop would leave earlier zones changed
  // when a later one lacks the modulator.
  for (SFZone *zone : zones.chosen) {
    check(zones.layers ? sfLayerDelMod(zone, &m) : sfSplitDelMod(zone, &m),
          "cannot remove modulator " + describe(m) + " from " + zonesText(zones));
  }
}

// runEdit is handed the whole command and not just a function, so the edit function it carries is
// the one a script line runs too.
int runSetMod(const ParsedArgs &args) { return runEdit(kSetModCommand, args); }
int runDelMod(const ParsedArgs &args) { return runEdit(kDelModCommand, args); }

}  // namespace

// The last two entries are the two ways in: runSetMod for a command line of its own, editSetMod
// for a line of an edit script. Without the second, parseLine would refuse set-mod in scripts.
const Command kSetModCommand = {
    "set-mod",
    "set a modulator on zones of a preset or an instrument",
    "tarvo set-mod BANK preset B:P|instrument NAME --zone N [--zone N]... --dest D --amount A\n"
    "       [--source S] [--amount-source S] [--transform T] [--offset O] [--dry-run] [--output OUT]",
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
    "  --offset O         start, end, loopstart or loopend, in place of --dest\n"
    TARVO_MOD_FIELD_HELP,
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

// There is no amount among the options, because a modulator is found by its other fields whatever
// its amount is.
const Command kDelModCommand = {
    "del-mod",
    "remove a modulator from zones of a preset or an instrument",
    "tarvo del-mod BANK preset B:P|instrument NAME --zone N [--zone N]... --dest D\n"
    "       [--source S] [--amount-source S] [--transform T] [--dry-run] [--output OUT]",
    "Removes the modulator with this source, destination, amount source and transform from\n"
    "each chosen zone and writes BANK back. Every zone must hold it; otherwise nothing is\n"
    "changed. Zones are numbered as 'tarvo show' numbers them.\n"
    "\n"
    "options:\n"
    "  --zone N           a zone to change (repeat for several)\n"
    "  --global           the global zone, alone or with others\n"
    TARVO_MOD_FIELD_HELP,
    writeBackOptions({{"zone", "N"},
                      {"global", nullptr},
                      {"source", "S"},
                      {"dest", "D"},
                      {"amount-source", "S"},
                      {"transform", "T"}}),
    runDelMod,
    editDelMod,
};

}  // namespace tarvo::cli
