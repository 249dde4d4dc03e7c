// tarvo del-mod: one modulator taken out of one zone or several, and the bank written back.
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

// Whether the zone holds a modulator of exactly this identity.
bool holds(SFZone *zone, const SFModRec &m) {
  // One record is filled again at each step, and the walk goes on from the engine's last position
  // in the zone. Any code but SF_OK ends it, so an empty zone gives false.
  SFModRec rec;
  for (SFErr err = sfLayerGetFirstMod(zone, &rec); err == SF_OK;
       err = sfLayerGetNextMod(zone, &rec)) {
    // These four fields are a modulator's identity. The amount is not compared, so a modulator is
    // found whatever its amount.
    if (rec.srcOper == m.srcOper && rec.destOper == m.destOper && rec.amtSrcOper == m.amtSrcOper &&
        rec.transOper == m.transOper) {
      return true;
    }
  }
  return false;
}

void editDelMod(const Bank &bank, const ParsedArgs &args) {
  expectOperands(args, 3, 3, "del-mod");
  checkModOwner(args, 1, "del-mod");
  // The modulator is built from the options alone, before a zone is chosen, so errors in those
  // words come first.
  const SFModRec m = recordOf(args, "del-mod", true);
  const ModZones zones = chooseModZones(bank, args, 1, "del-mod", false, true);
  // Every zone must hold it before any is changed.
  for (std::size_t i = 0; i < zones.chosen.size(); ++i) {
    // Takes the zones one at a time and names the first that lacks the modulator. With zones 1 and
    // 3 chosen and only 1 holding it, the command stops at 3 and zone 1 keeps its modulator.
    if (!holds(zones.chosen[i], m)) {
      throw EngineError(SF_ERR_MOD_NOT_FOUND, "cannot remove modulator " + describe(m) + ": " +
                                                  (zones.layers ? "layer " : "split ") +
                                                  std::to_string(zones.numbers[i]) + " of " +
                                                  zones.label + " has none");
    }
  }
  // The zones are all layers or all splits, as they belong to one owner, so a single flag picks
  // the call for each of them.
  for (SFZone *zone : zones.chosen) {
    check(zones.layers ? sfLayerDelMod(zone, &m) : sfSplitDelMod(zone, &m),
          "cannot remove modulator " + describe(m) + " from " + zonesText(zones));
  }
}

// The entry passed on carries editDelMod, which runEdit needs for the change itself.
int runDelMod(const ParsedArgs &args) { return runEdit(kDelModCommand, args); }

}  // namespace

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
    "  --global           the global zone, alone or with others\n" TARVO_MOD_FIELD_HELP,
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
