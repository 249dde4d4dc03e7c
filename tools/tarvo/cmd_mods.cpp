// tarvo mods: the modulators that act on chosen zones of a preset or an instrument, once the
// SoundFont 2 default modulators, the global zone and what the zones share are taken into
// account; with --pairs, the sample-offset modulators with their fine and coarse parts joined.
#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "json.h"
#include "mod_words.h"
#include "mod_zones.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Shows the modulators in effect on chosen zones, read from the engine's combined view. runMods
// checks the arguments, has chooseModZones resolve the owner and its zones, and collects the view
// through readView or, with --pairs, readPairs. Both return a list of Entry in the engine's order,
// so viewText and viewJson need not know which calls produced it, apart from the columns or fields
// that differ for pairs. ModZones also supplies the labels and numbers for the output, and its
// layers flag tells presets from instruments.
struct Entry {
  SFModRec mod;
  std::uint32_t kind;
  std::int32_t amount;  // the modulator's amount, or a pair's combined amount
};

const char *kindWord(std::uint32_t kind) {
  switch (kind) {
    case SF_MODKIND_DEFAULT:
      return "default";
    case SF_MODKIND_GLOBAL:
      return "global";
    // Any kind other than the two above reads as shared, so a new kind value would need its own
    // case here.
    default:
      return "shared";
  }
}

// The view to its end. An empty view is no entry; any other code is a failure.
std::vector<Entry> readView(const ModZones &z, const std::string &what) {
  std::vector<Entry> out;
  Entry e{};
  SFModViewHandle state = nullptr;
  const auto count = static_cast<std::uint16_t>(z.chosen.size());
  // Layers and splits have separate engine calls with matching parameters, so picking the function
  // once lets a single loop serve presets and instruments.
  auto first = z.layers ? sfLayerGetFirstModEx : sfSplitGetFirstModEx;
  auto next = z.layers ? sfLayerGetNextModEx : sfSplitGetNextModEx;
  // The first call fills the state handle and the later ones take it to go on from there. Zones
  // and count must therefore be the same in each call.
  SFErr err = first(z.global, z.chosen.data(), count, &e.mod, &e.kind, &state);
  while (err == SF_OK) {
    // Widened into the field the pairs also use, so the output code reads e.amount in both modes.
    e.amount = e.mod.amount;
    out.push_back(e);
    err = next(z.global, z.chosen.data(), count, &e.mod, &e.kind, state);
  }
  // The loop stops on any code but SF_OK. These two mean that the view ran out or held nothing,
  // and the entries gathered so far, perhaps none, are the result.
  if (err != SF_ERR_MOD_END && err != SF_ERR_MOD_NOT_FOUND) check(err, what);
  return out;
}

// Counterpart of readView for joined offsets. The engine writes the combined amount straight into
// e.amount, so e.mod.amount is not consulted. It uses the split calls alone, which holds because
// runMods refuses --pairs for a preset.
std::vector<Entry> readPairs(const ModZones &z, const std::string &what) {
  std::vector<Entry> out;
  Entry e{};
  SFPairViewHandle state = nullptr;
  const auto count = static_cast<std::uint16_t>(z.chosen.size());
  SFErr err = sfSplitGetFirstPairModEx(z.global, z.chosen.data(), count, &e.mod, &e.amount, &e.kind,
                                       &state);
  while (err == SF_OK) {
    out.push_back(e);
    err = sfSplitGetNextPairModEx(z.global, z.chosen.data(), count, &e.mod, &e.amount, &e.kind);
  }
  if (err != SF_ERR_MOD_END && err != SF_ERR_MOD_NOT_FOUND) check(err, what);
  return out;
}

std::string numbersText(const std::vector<std::size_t> &numbers) {
  std::string text;
  // The separator goes before each number but the first: 2, 3 and 5 give "2, 3, 5", and an empty
  // list gives an empty text.
  for (std::size_t n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

std::string heading(const ModZones &z) {
  const char *kind = z.layers ? "layer" : "split";
  std::string text = z.label + ": ";
  // With no zone chosen the line can still name a global one. For zones 2 and 3 with global zone 1
  // an instrument's heading ends in "splits 2, 3 (global split 1)".
  if (z.chosen.empty()) {
    text += std::string("no ") + kind + "s";
  } else {
    text += std::string(kind) + (z.chosen.size() == 1 ? " " : "s ") + numbersText(z.numbers);
  }
  if (z.global != nullptr) {
    text += std::string(" (global ") + kind + " " + std::to_string(z.globalNumber) + ")";
  }
  return text + "\n";
}

std::string viewText(const ModZones &z, const std::vector<Entry> &entries, bool pairs) {
  std::string out = heading(z);
  if (entries.empty()) {
    out += pairs ? "no sample-offset modulators\n" : "no modulators\n";
    return out;
  }
  // The widths must match those of the row formats below. A signed 16-bit amount needs at most 6
  // characters (-32768), while a combined 32-bit one can need 11 (-2147483648). Words longer than
  // their column are not cut; they push the rest of the row to the right.
  out += pairs ? format("%-8s %11s  %-10s %-22s %-22s %s\n", "kind", "amount", "offset", "source",
                        "amount source", "transform")
               : format("%-8s %6s  %-22s %-22s %-22s %s\n", "kind", "amount", "source",
                        "destination", "amount source", "transform");
  for (const Entry &e : entries) {
    if (pairs) {
      // The strings whose c_str() is passed are temporaries that live until the end of this full
      // expression, so the pointers stay valid while format runs.
      out += format("%-8s %11d  %-10s %-22s %-22s %s\n", kindWord(e.kind), e.amount,
                    pairOffsetWord(e.mod.destOper), modSourceWords(e.mod.srcOper).c_str(),
                    modSourceWords(e.mod.amtSrcOper).c_str(),
                    modTransformWords(e.mod.transOper).c_str());
    } else {
      out += format("%-8s %6d  %-22s %-22s %-22s %s\n", kindWord(e.kind), e.amount,
                    modSourceWords(e.mod.srcOper).c_str(), modDestWords(e.mod.destOper).c_str(),
                    modSourceWords(e.mod.amtSrcOper).c_str(),
                    modTransformWords(e.mod.transOper).c_str());
    }
  }
  return out;
}

// Gives a raw modulator word and its reading side by side, as name: {"value": number, "text":
// words}, so scripts can use the number without parsing the words.
void wordField(JsonWriter &j, const char *name, unsigned value, const std::string &text) {
  j.key(name).beginObject().field("value", value).field("text", text).endObject();
}

std::string viewJson(const ModZones &z, const std::vector<Entry> &entries, bool pairs) {
  JsonWriter j;
  j.beginObject();
  j.key(z.layers ? "preset" : "instrument").beginObject();
  j.field("name", z.name);
  // Bank and preset numbers belong to presets alone; an instrument is identified by its name.
  if (z.layers) {
    j.field("bank", static_cast<unsigned>(z.bankNum));
    j.field("preset", static_cast<unsigned>(z.presetNum));
  }
  j.endObject();
  j.key("zones").beginArray();
  for (std::size_t n : z.numbers) j.value(static_cast<std::uint64_t>(n));
  j.endArray();
  // The key is present in either case, with null when there is no global zone, so readers need not
  // test for it.
  j.key("global");
  if (z.global != nullptr) {
    j.value(static_cast<std::uint64_t>(z.globalNumber));
  } else {
    j.null();
  }
  j.key(pairs ? "pairs" : "modulators").beginArray();
  for (const Entry &e : entries) {
    j.beginObject();
    j.field("kind", kindWord(e.kind));
    j.field("amount", static_cast<std::int64_t>(e.amount));
    if (pairs) {
      j.field("offset", pairOffsetWord(e.mod.destOper));
      // In pair mode these two fields, the word and the raw number behind it, take the place of
      // the destination object left out below.
      j.field("pair", static_cast<unsigned>(e.mod.destOper));
    }
    wordField(j, "source", e.mod.srcOper, modSourceWords(e.mod.srcOper));
    if (!pairs) wordField(j, "destination", e.mod.destOper, modDestWords(e.mod.destOper));
    wordField(j, "amountSource", e.mod.amtSrcOper, modSourceWords(e.mod.amtSrcOper));
    wordField(j, "transform", e.mod.transOper, modTransformWords(e.mod.transOper));
    j.endObject();
  }
  j.endArray();
  j.endObject();
  return j.finish();
}

int runMods(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "mods");
  checkModOwner(args, 1, "mods");
  const bool pairs = args.has("pairs");
  const std::string &path = args.operands()[0];
  // Refused before the bank is opened. checkModOwner has already looked at the owner operand by
  // this point.
  if (pairs && args.operands()[1] == "preset") {
    throw UsageError("--pairs shows instrument zones: sample offsets are set in splits");
  }
  const Bank bank = Bank::openForReading(path);
  const ModZones zones = chooseModZones(bank, args, 1, "mods", true, false);
  std::vector<Entry> entries;
  // With neither a chosen nor a global zone there is nothing to ask the engine, and the empty list
  // prints as no modulators. A global zone alone is still read, as its modulators can be in
  // effect.
  if (!zones.chosen.empty() || zones.global != nullptr) {
    const std::string what = "cannot read the modulators of " + zones.label + " in " + path;
    entries = pairs ? readPairs(zones, what) : readView(zones, what);
  }
  writeOut(args.has("json") ? viewJson(zones, entries, pairs) : viewText(zones, entries, pairs));
  return kExitOk;
}

}  // namespace

const Command kModsCommand = {
    "mods",
    "the modulators acting on zones, defaults and global zone included",
    "tarvo mods BANK preset B:P|instrument NAME [--zone N]... [--pairs] [--json]",
    "Shows the modulators that act on the chosen zones of a preset (its layers) or an\n"
    "instrument (its splits). Zones are numbered as 'tarvo show' numbers them; without --zone\n"
    "every zone but the global one is chosen. The view lists, in this order:\n"
    "  default  the SoundFont 2 default modulators (instruments only) that neither the global\n"
    "           zone nor a chosen zone overrides, with their standard amounts;\n"
    "  global   the global zone's modulators that no chosen zone overrides;\n"
    "  shared   the modulators every chosen zone holds, with their average amount.\n"
    "Instrument zones match modulators loosely: sources without a controller match whatever\n"
    "their direction, polarity and curve. A modulator with amount 0 is not shown.\n"
    "\n"
    "Sources read as NAME [bipolar] [[-]CURVE]: none, velocity, key, polypressure, pressure,\n"
    "pitchwheel, wheelrange (pitch-wheel sensitivity), link, ccN (MIDI controller N), gcN\n"
    "(another general controller); CURVE is linear, concave, convex or switch, '-' running\n"
    "from the maximum down. Destinations are generator names, transforms linear or abs.\n"
    "\n"
    "options:\n"
    "  --zone N   a zone to view (repeat it to view what several zones share)\n"
    "  --pairs    the sample-offset modulators: fine and coarse parts joined into one amount\n"
    "             (coarse x 32768 + fine) per offset: start, end, loopstart, loopend\n"
    "  --json     one JSON document: the owner, the zones, and each entry with its fields as\n"
    "             numbers and words\n",
    {{"zone", "N"}, {"pairs", nullptr}, {"json", nullptr}},
    runMods,
};

}  // namespace tarvo::cli
