// tarvo where-used: the presets and instruments that use an instrument or a sample, with the
// zones through which they use it. The engine's searches find the records (one result per
// matching zone); the zones themselves are read with the zone queries.
#include <vector>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "json.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Answers a query in two passes: a search yields the records that match, then a walk over each
// record's own zones yields the positions and ranges. runWhereUsed selects the instrument or
// sample, the collecting functions turn it into UseRecord lists, and recordsText and recordsJson
// both render those same lists. The searches and range reads take the engine's calls as function
// pointers, so one body serves several kinds of record. Engine codes that mean the end of a list
// or a zone without a target are expected; other errors go to check.
struct Ranges {
  std::uint8_t keyLo, keyHi, velLo, velHi;
};

// One zone through which a record uses what is searched for. Positions count from 1 in the
// zone list, the global zone included, as 'tarvo show' numbers them.
struct UseZone {
  unsigned layer = 0;  // 0 for an instrument's split alone
  std::string instrument;
  unsigned split = 0;  // 0 for a preset's layer on an instrument
  Ranges ranges{};     // of the layer, or of the split when there is no layer
};

// bank and preset are filled in for presets alone and stay 0 for instruments, so recordsJson has
// to be told which kind a list holds.
struct UseRecord {
  std::string label;  // "000:001 "Piano"" or "\"Piano\""
  std::uint16_t bank = 0, preset = 0;
  std::string name;
  std::vector<UseZone> zones;
};

// The two getters are passed in so that layers and splits share this; both must take the handle
// type of `zone`.
template <class Zone>
Ranges rangesOf(Zone zone, SFErr (*keys)(Zone, SFGenRec *), SFErr (*vels)(Zone, SFGenRec *),
                const std::string &what) {
  SFGenRec k{}, v{};
  check(keys(zone, &k), what);
  check(vels(zone, &v), what);
  return Ranges{k.amount.range.lo, k.amount.range.hi, v.amount.range.lo, v.amount.range.hi};
}

// The splits of `instr` on `sample`, by position.
std::vector<std::pair<unsigned, Ranges>> splitsOn(SFInstrHandle instr, SFSmplHandle sample,
                                                  const std::string &what) {
  std::vector<std::pair<unsigned, Ranges>> out;
  SFSplitHandle split = nullptr;
  SFErr err = sfSplitGetFirst(instr, &split);
  // n counts each split, matching or not. With a global split first and the sample on the next
  // two, the result holds positions 2 and 3.
  for (unsigned n = 1; err == SF_OK; ++n) {
    SFSmplHandle s = nullptr;
    const SFErr got = sfSplitGetSample(split, &s);
    if (got != SF_ERR_SMPL_NOT_FOUND) check(got, what);  // 600: the global split
    if (got == SF_OK && s == sample) {
      out.emplace_back(n, rangesOf(split, sfSplitGetKeyRange, sfSplitGetVelRange, what));
    }
    err = sfSplitGetNext(split, &split);
  }
  // Either code is a normal end, so an instrument whose first call already reports one gives an
  // empty list.
  if (err != SF_ERR_SPLIT_END && err != SF_ERR_SPLIT_NOT_FOUND) check(err, what);
  return out;
}

// Calls `each(position, layer, instrument)` for the layers of `preset` that have an instrument.
template <class Each>
void forEachLayer(SFPresetHandle preset, const std::string &what, Each each) {
  SFLayerHandle layer = nullptr;
  SFErr err = sfLayerGetFirst(preset, &layer);
  // A layer without an instrument is not passed to `each` but still advances n: after a global
  // layer, the first call gets position 2.
  for (unsigned n = 1; err == SF_OK; ++n) {
    SFInstrHandle instr = nullptr;
    const SFErr got = sfLayerGetInstrument(layer, &instr);
    if (got != SF_ERR_INSTR_NOT_FOUND) check(got, what);  // 400: the global layer
    if (got == SF_OK) each(n, layer, instr);
    // The walk goes on from `layer` after the callback, so `each` must not delete it.
    err = sfLayerGetNext(layer, &layer);
  }
  if (err != SF_ERR_LAYER_END && err != SF_ERR_LAYER_NOT_FOUND) check(err, what);
}

// Every result of one search, in order; a record comes once per matching zone.
template <class Out, class Target>
std::vector<Out> searchAll(SFErr (*first)(SFBankHandle, Target, Out *),
                           SFErr (*next)(SFBankHandle, Target, Out *), SFBankHandle bank,
                           Target target, SFErr end, const std::string &what) {
  // `first` and `next` must belong to the same search, and `end` is the code with which it reports
  // no further match. That code on the first call gives an empty vector, so an unused instrument
  // or sample is no error.
  std::vector<Out> found;
  Out out = nullptr;
  SFErr err = first(bank, target, &out);
  while (err == SF_OK) {
    found.push_back(out);
    err = next(bank, target, &out);
  }
  if (err != end) check(err, what);
  return found;
}

// The distinct records of the results, in order (a record's repeats come one after another).
template <class H>
std::vector<H> distinct(const std::vector<H> &results) {
  std::vector<H> out;
  for (H h : results) {
    // Only the last handle kept is compared: A A B gives A B, while A B A would keep A twice.
    if (out.empty() || out.back() != h) out.push_back(h);
  }
  return out;
}

UseRecord presetRecord(SFPresetHandle preset, const std::string &path) {
  UseRecord r;
  // The 7 characters are cut by count, not searched for, so this depends on presetLabel beginning
  // its text with that word and a space.
  r.label = presetLabel(preset, path).substr(7);  // without "preset "
  r.name = presetNameOf(preset, path);
  const std::string what = "cannot read a preset of " + path;
  check(sfPresetGetBankID(preset, &r.bank), what);
  check(sfPresetGetPresetID(preset, &r.preset), what);
  return r;
}

// The search tells which presets match, and the walk finds the matching layers again by handle. A
// preset with layers 2 and 4 on the instrument comes twice from the search, once from distinct,
// and ends as one record with two zones.
std::vector<UseRecord> presetsUsingInstr(const Bank &bank, SFInstrHandle instr) {
  const std::string what = "cannot search " + bank.path();
  const auto results =
      searchAll(sfSearchPresetByInstrumentGetFirst, sfSearchPresetByInstrumentGetNext,
                bank.handle(), instr, SF_ERR_PRESET_NOT_FOUND, what);
  std::vector<UseRecord> out;
  for (SFPresetHandle p : distinct(results)) {
    UseRecord r = presetRecord(p, bank.path());
    forEachLayer(p, what, [&](unsigned n, SFLayerHandle layer, SFInstrHandle i) {
      if (i == instr) {
        // Split 0 marks a layer alone, and the instrument name stays empty because it is the one
        // searched for.
        r.zones.push_back(
            {n, {}, 0, rangesOf(layer, sfLayerGetKeyRange, sfLayerGetVelRange, what)});
      }
    });
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<UseRecord> instrsUsingSample(const Bank &bank, SFSmplHandle sample) {
  const std::string what = "cannot search " + bank.path();
  const auto results =
      searchAll(sfSearchInstrumentBySampleGetFirst, sfSearchInstrumentBySampleGetNext,
                bank.handle(), sample, SF_ERR_INSTR_NOT_FOUND, what);
  std::vector<UseRecord> out;
  for (SFInstrHandle i : distinct(results)) {
    UseRecord r;
    r.name = instrNameOf(i, bank.path());
    r.label = quotedName(r.name);
    for (const auto &[n, ranges] : splitsOn(i, sample, what)) {
      // Layer 0 makes zoneText and recordsJson treat the entry as a split, and the ranges are the
      // split's own.
      r.zones.push_back({0, {}, n, ranges});
    }
    out.push_back(std::move(r));
  }
  return out;
}

// Follows the sample through two levels and adds one zone for each pair of layer and split: two
// layers on an instrument with three splits on the sample give six zones.
std::vector<UseRecord> presetsUsingSample(const Bank &bank, SFSmplHandle sample) {
  const std::string what = "cannot search " + bank.path();
  const auto results = searchAll(sfSearchPresetBySampleGetFirst, sfSearchPresetBySampleGetNext,
                                 bank.handle(), sample, SF_ERR_PRESET_NOT_FOUND, what);
  std::vector<UseRecord> out;
  for (SFPresetHandle p : distinct(results)) {
    UseRecord r = presetRecord(p, bank.path());
    forEachLayer(p, what, [&](unsigned n, SFLayerHandle layer, SFInstrHandle i) {
      // These are the layer's ranges, stored with each pair; the split's own are reported by
      // instrsUsingSample. A layer whose instrument lacks the sample adds nothing, as splitsOn is
      // then empty.
      const Ranges ranges = rangesOf(layer, sfLayerGetKeyRange, sfLayerGetVelRange, what);
      const std::string name = instrNameOf(i, bank.path());
      for (const auto &[m, splitRanges] : splitsOn(i, sample, what)) {
        (void)splitRanges;
        r.zones.push_back({n, name, m, ranges});
      }
    });
    out.push_back(std::move(r));
  }
  return out;
}

std::size_t zoneCount(const std::vector<UseRecord> &records) {
  std::size_t n = 0;
  for (const UseRecord &r : records) n += r.zones.size();
  return n;
}

std::string rangesText(const Ranges &r) {
  return format("keys %u-%u  vels %u-%u", unsigned{r.keyLo}, unsigned{r.keyHi}, unsigned{r.velLo},
                unsigned{r.velHi});
}

// The zeros in layer and split choose the form: both set gives the path through an instrument, one
// set gives that position with its ranges. The path form leaves the ranges out, while recordsJson
// writes them for each zone.
std::string zoneText(const UseZone &z) {
  if (z.layer != 0 && z.split != 0) {
    return format("layer #%u -> ", z.layer) + quotedName(z.instrument) +
           format(" split #%u", z.split);
  }
  return format(z.layer != 0 ? "layer #%u  " : "split #%u  ", z.layer != 0 ? z.layer : z.split) +
         rangesText(z.ranges);
}

// The label stands on a record's first line only, and later lines are padded to the same width to
// keep the zones aligned. A record without zones prints nothing.
void recordsText(std::string &out, const std::vector<UseRecord> &records) {
  std::size_t width = 0;
  for (const UseRecord &r : records) width = std::max(width, forTerminal(r.label).size());
  for (const UseRecord &r : records) {
    bool first = true;
    for (const UseZone &z : r.zones) {
      out += "  " + padRight(first ? r.label : "", width) + "  " + zoneText(z) + "\n";
      first = false;
    }
  }
}

// Writes only the array, so the caller must have written its key. Zero positions and empty names
// are left out, not written as 0 or "".
void recordsJson(JsonWriter &j, const std::vector<UseRecord> &records, bool presets) {
  j.beginArray();
  for (const UseRecord &r : records) {
    j.beginObject();
    if (presets) {
      j.field("bank", static_cast<unsigned>(r.bank));
      j.field("preset", static_cast<unsigned>(r.preset));
    }
    j.field("name", r.name);
    j.key("zones").beginArray();
    for (const UseZone &z : r.zones) {
      j.beginObject();
      if (z.layer != 0) j.field("layer", z.layer);
      if (!z.instrument.empty()) j.field("instrument", z.instrument);
      if (z.split != 0) j.field("split", z.split);
      j.key("keyRange").beginArray().value(unsigned{z.ranges.keyLo});
      j.value(unsigned{z.ranges.keyHi}).endArray();
      j.key("velRange").beginArray().value(unsigned{z.ranges.velLo});
      j.value(unsigned{z.ranges.velHi}).endArray();
      j.endObject();
    }
    j.endArray().endObject();
  }
  j.endArray();
}

// The first count is of zones, the second of records: two presets with 2 and 1 matching layers
// count as 3 layers and 2 presets.
std::string usesText(const std::vector<UseRecord> &records, const char *zone, const char *zones,
                     const char *record, const char *recordsWord) {
  return countOf(zoneCount(records), zone, zones) + " of " +
         countOf(records.size(), record, recordsWord);
}

int runWhereUsed(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "where-used");
  const std::string &path = args.operands()[0];
  const std::string &kind = args.operands()[1];
  const std::string &which = args.operands()[2];
  // Checked before the bank is opened, so a mistyped kind fails without reading it. The plain else
  // below can then only mean sample.
  if (kind != "instrument" && kind != "sample") {
    throw UsageError("unknown record kind '" + kind +
                     "' (expected instrument or sample); see 'tarvo where-used --help'");
  }
  const bool json = args.has("json");
  const Bank bank = Bank::openForReading(path);
  // The JSON and the text are both built whatever the options say; `json` only picks which one is
  // written at the end.
  JsonWriter j;
  j.beginObject();
  std::string text;
  if (kind == "instrument") {
    const SFInstrHandle instr = selectInstrument(bank, which);
    const std::string name = instrNameOf(instr, path);
    const std::vector<UseRecord> presets = presetsUsingInstr(bank, instr);
    text =
        "instrument " + quotedName(name) + " in " + forTerminal(path) + ": " +
        (presets.empty() ? std::string("used by no preset")
                         : "used by " + usesText(presets, "layer", "layers", "preset", "presets")) +
        "\n";
    recordsText(text, presets);
    j.field("instrument", name);
    j.key("presets");
    recordsJson(j, presets, true);
  } else {
    const SFSmplHandle sample = selectSample(bank, which);
    const std::string name = sampleNameOf(sample, path);
    const std::vector<UseRecord> instrs = instrsUsingSample(bank, sample);
    const std::vector<UseRecord> presets = presetsUsingSample(bank, sample);
    text = "sample " + quotedName(name) + " in " + forTerminal(path) + ": ";
    // With no instrument found, the text ends here without a word on presets; the JSON gets both
    // arrays in either case.
    if (instrs.empty()) {
      text += "used by no instrument\n";
    } else {
      text += "used by " + usesText(instrs, "split", "splits", "instrument", "instruments") +
              ", played by " +
              (presets.empty() ? std::string("no preset")
                               : usesText(presets, "zone", "zones", "preset", "presets")) +
              "\n";
      text += "instruments:\n";
      recordsText(text, instrs);
      if (!presets.empty()) {
        text += "presets:\n";
        recordsText(text, presets);
      }
    }
    j.field("sample", name);
    j.key("instruments");
    recordsJson(j, instrs, false);
    j.key("presets");
    recordsJson(j, presets, true);
  }
  j.endObject();
  writeOut(json ? j.finish() : text);
  return kExitOk;
}

}  // namespace

// The extern declaration in commands.h gives this const object external linkage; without it, other
// source files could not refer to it. `edit` is not given and stays null, as the command only
// reads.
const Command kWhereUsedCommand = {
    "where-used",
    "list the presets and instruments that use an instrument or a sample",
    "tarvo where-used BANK instrument NAME | sample NAME [--json]",
    "Lists where BANK uses one instrument or one sample, chosen as 'tarvo show' chooses it (a\n"
    "name or a position such as \"#12\" or \"NAME#2\"). For an instrument: every preset with a\n"
    "layer on it, with those layers (position in the preset as 'tarvo show' numbers it, key\n"
    "and velocity range). For a sample: every instrument with a split on it, with those splits,\n"
    "and every preset that plays it, with each layer and split that lead to it.\n"
    "\n"
    "options:\n"
    "  --json   print one JSON document instead of text\n",
    {{"json", nullptr}},
    runWhereUsed,
};

}  // namespace tarvo::cli
