// tarvo show: one preset, instrument or sample with its zones, generators and modulators.
#include <cstdlib>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "gen_names.h"
#include "json.h"
#include "low_bytes.h"
#include "mod_desc.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Looks up one preset, instrument or sample of a bank and prints it as text or as JSON. runShow
// checks the operands, opens the bank, turns the record into a view and builds both forms from
// that view before writing the one asked for. Presets and instruments share zoneText and zoneJson;
// the word they pass, "instrument" or "sample", is at once the printed label, the JSON key and,
// through levelOf, the choice of the level at which generator amounts are read. A zone that points
// at an instrument is a preset zone, hence the seemingly crossed mapping.
ZoneLevel levelOf(const char *targetKind) {
  return std::string(targetKind) == "instrument" ? ZoneLevel::kPreset : ZoneLevel::kInstrument;
}

// Appends one zone to out. The number n is printed as given, so the caller counts from 1; kind is
// the zone's own word (layer or split) and targetKind the word for what it plays.
void zoneText(std::string &out, const ZoneView &z, const char *kind, std::size_t n,
              const char *targetKind) {
  out += format("%s %zu: ", kind, n);
  out += z.global ? std::string("global") : std::string(targetKind) + " " + quotedName(z.target);
  out += "\n";
  out += format("  keys %u-%u, velocities %u-%u\n", static_cast<unsigned>(z.keyLo),
                static_cast<unsigned>(z.keyHi), static_cast<unsigned>(z.velLo),
                static_cast<unsigned>(z.velHi));
  if (z.gens.empty()) {
    out += "  no generators\n";
  } else {
    out += "  generators:\n";
    for (const SFGenRec &g : z.gens) {
      // The level matters to the reading: a preset's amounts add to those of the instrument, so
      // times and frequencies come out as factors there and as absolute values in an instrument.
      const GenReading r = readGen(g, levelOf(targetKind));
      out += format("    %2u %-26s %s\n", static_cast<unsigned>(g.oper), r.name.c_str(),
                    r.text.c_str());
    }
  }
  if (z.mods.empty()) {
    out += "  no modulators\n";
    // Modulators are the last section, so the function can leave here; a section added after them
    // would be skipped for zones without modulators.
    return;
  }
  out += "  modulators:\n";
  std::size_t m = 0;
  for (const SFModRec &mod : z.mods) {
    out += format("    modulator %zu: amount %d\n", ++m, static_cast<int>(mod.amount));
    out += format("      source         0x%04X %s\n", static_cast<unsigned>(mod.srcOper),
                  describeModSource(mod.srcOper).c_str());
    out += format("      destination    %u %s\n", static_cast<unsigned>(mod.destOper),
                  describeModDest(mod.destOper).c_str());
    out += format("      amount source  0x%04X %s\n", static_cast<unsigned>(mod.amtSrcOper),
                  describeModSource(mod.amtSrcOper).c_str());
    out += format("      transform      %u %s\n", static_cast<unsigned>(mod.transOper),
                  describeModTransform(mod.transOper).c_str());
  }
}

// Writes one complete object, so the caller must have an array open or a key waiting for its
// value.
void zoneJson(JsonWriter &j, const ZoneView &z, const char *targetKind) {
  j.beginObject();
  j.field("global", z.global);
  j.key(targetKind);
  if (z.global) {
    // A global zone plays no target of its own. The key is still written, with null, so that each
    // zone object has the same set of keys.
    j.null();
  } else {
    j.value(z.target);
  }
  j.key("keyRange").beginArray().value(static_cast<unsigned>(z.keyLo));
  j.value(static_cast<unsigned>(z.keyHi)).endArray();
  j.key("velRange").beginArray().value(static_cast<unsigned>(z.velLo));
  j.value(static_cast<unsigned>(z.velHi)).endArray();
  j.key("generators").beginArray();
  for (const SFGenRec &g : z.gens) {
    const GenReading r = readGen(g, levelOf(targetKind));
    j.beginObject();
    j.field("oper", static_cast<unsigned>(g.oper));
    j.field("name", r.name);
    j.field("amount", static_cast<std::int64_t>(r.amount));
    j.field("unit", r.unit);
    // These five members appear just for generators that have such a reading, so a consumer must
    // expect them to be absent. The tests ask whether a value is there, not whether it is 0: a low
    // end of 0 is still written.
    if (r.seconds) j.field("seconds", *r.seconds);
    if (r.hertz) j.field("hertz", *r.hertz);
    if (r.factor) j.field("factor", *r.factor);
    if (r.lo) j.field("lo", static_cast<unsigned>(*r.lo));
    if (r.hi) j.field("hi", static_cast<unsigned>(*r.hi));
    j.field("text", r.text);
    j.endObject();
  }
  j.endArray();
  j.key("modulators").beginArray();
  for (const SFModRec &m : z.mods) {
    j.beginObject();
    // Each coded field is given twice, as the stored number and as its decoded text, so a consumer
    // need not parse the wording.
    j.field("src", static_cast<unsigned>(m.srcOper));
    j.field("srcText", describeModSource(m.srcOper));
    j.field("dest", static_cast<unsigned>(m.destOper));
    j.field("destText", describeModDest(m.destOper));
    j.field("amount", static_cast<int>(m.amount));
    j.field("amtSrc", static_cast<unsigned>(m.amtSrcOper));
    j.field("amtSrcText", describeModSource(m.amtSrcOper));
    j.field("trans", static_cast<unsigned>(m.transOper));
    j.field("transText", describeModTransform(m.transOper));
    j.endObject();
  }
  j.endArray();
  j.endObject();
}

std::string presetText(const PresetView &v) {
  std::string out =
      "preset " + presetId(v.row.bank, v.row.preset) + " " + quotedName(v.row.name) + "\n";
  out += countOf(v.row.layers, "layer", "layers") + "\n";
  std::size_t n = 0;
  // The global zone takes a number like the others. The --zone option of the editing commands
  // relies on this numbering, so the count must start at 1 and skip nothing.
  for (const ZoneView &z : v.layers) zoneText(out, z, "layer", ++n, "instrument");
  return out;
}

std::string instrumentText(const InstrView &v) {
  std::string out = "instrument " + quotedName(v.row.name) + "\n";
  out += countOf(v.row.splits, "split", "splits") + "\n";
  // The count is of layers, but the list that follows is of presets, so the number need not match
  // the length of the list. With no presets the line ends after the count.
  out += "used by " + countOf(v.row.uses, "layer", "layers");
  for (std::size_t i = 0; i < v.usedBy.size(); ++i) {
    out += i == 0 ? " in " : ", ";
    out += presetId(v.usedBy[i].bank, v.usedBy[i].preset) + " " + quotedName(v.usedBy[i].name);
  }
  out += "\n";
  std::size_t n = 0;
  for (const ZoneView &z : v.splits) zoneText(out, z, "split", ++n, "sample");
  return out;
}

std::string sampleText(const SampleView &v) {
  const SampleRow &s = v.row;
  std::string out = "sample " + quotedName(s.name) + "\n";
  // Held in a signed 64-bit type so that the differences below can be negative: a loop start of
  // 900 with a start of 1000 prints -100, where 32-bit unsigned arithmetic would give 4294967196.
  const long long start = s.start;
  out += format("  start           %u\n", s.start);
  out += format("  end             %u\n", s.end);
  out += format("  length          %lld points\n", static_cast<long long>(s.end) - start);
  out += format("  loop start      %u (%lld from the start)\n", s.loopStart,
                static_cast<long long>(s.loopStart) - start);
  out += format("  loop end        %u (%lld from the start)\n", s.loopEnd,
                static_cast<long long>(s.loopEnd) - start);
  out += format("  sample rate     %u Hz\n", s.rate);
  out += format("  original pitch  %u\n", static_cast<unsigned>(s.pitch));
  out += format("  correction      %d cents\n", static_cast<int>(s.correction));
  out += format("  sample link     %u\n", static_cast<unsigned>(s.link));
  out += format("  sample type     %s (0x%04X)\n", sampleTypeText(s.type).c_str(),
                static_cast<unsigned>(s.type));
  // The remark depends on lowBytesZero, which runShow has filled in through markZeroLowBytes
  // before it calls this function.
  out += "  bit depth       " + std::to_string(s.bits) +
         (s.lowBytesZero ? " (its low bytes are all 0: 16-bit data)" : "") + "\n";
  out += "  linked to       " + (s.linked ? quotedName(*s.linked) : std::string("none")) + "\n";
  out += "  used by         ";
  if (v.usedBy.empty()) out += "no instrument";
  for (std::size_t i = 0; i < v.usedBy.size(); ++i) {
    out += (i == 0 ? "" : ", ") + quotedName(v.usedBy[i]);
  }
  out += "\n";
  return out;
}

int runShow(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "show");
  const std::string &path = args.operands()[0];
  const std::string &kind = args.operands()[1];
  const std::string &what = args.operands()[2];
  const bool json = args.has("json");
  if (kind == "preset") {
    // A preset selector can be checked for its form before the bank is opened, so a mistyped one
    // is reported without reading the file. Instrument and sample names are looked up later, in
    // the bank.
    checkPresetSelector(what);
  } else if (kind != "instrument" && kind != "sample") {
    throw UsageError("unknown record kind '" + kind +
                     "' (expected preset, instrument or sample); see 'tarvo show --help'");
  }
  const Bank bank = Bank::openForReading(path);
  // The JSON document is built even when text is wanted; each branch below must leave the writer
  // with just this outer object open.
  JsonWriter j;
  j.beginObject();
  j.field("file", path);
  std::string text;
  if (kind == "preset") {
    const PresetView v = showPreset(bank, selectPreset(bank, what));
    text = presetText(v);
    j.key("preset").beginObject();
    // presetJson adds members to an object that is open already, which lets the same function
    // serve the shown preset here and the entries of "usedBy" below.
    presetJson(j, v.row);
    j.key("zones").beginArray();
    for (const ZoneView &z : v.layers) zoneJson(j, z, "instrument");
    j.endArray().endObject();
  } else if (kind == "instrument") {
    const InstrView v = showInstrument(bank, what);
    text = instrumentText(v);
    j.key("instrument").beginObject();
    instrumentJson(j, v.row);
    j.key("usedBy").beginArray();
    for (const PresetRow &p : v.usedBy) {
      j.beginObject();
      presetJson(j, p);
      j.endObject();
    }
    j.endArray();
    j.key("zones").beginArray();
    for (const ZoneView &z : v.splits) zoneJson(j, z, "sample");
    j.endArray().endObject();
  } else {
    // Not const, unlike the other two views: the next call marks the row, and it has to come
    // before both the text and the JSON are made from it.
    SampleView v = showSample(bank, what);
    markZeroLowBytes(bank, v.row);
    text = sampleText(v);
    j.key("sample").beginObject();
    sampleJson(j, v.row);
    j.key("usedBy").beginArray();
    for (const std::string &name : v.usedBy) j.value(name);
    j.endArray().endObject();
  }
  j.endObject();
  writeOut(json ? j.finish() : text);
  return kExitOk;
}

}  // namespace

// Gives no edit function after runShow, unlike the commands that change a bank.
const Command kShowCommand = {
    "show",
    "show one preset, instrument or sample with its zones",
    "tarvo show BANK preset B:P | instrument NAME | sample NAME [--json]",
    "Shows one record of BANK. A preset is named by its bank and preset numbers (0:25); an\n"
    "instrument or a sample by its name as 'tarvo ls' lists it (exact, case-sensitive). Any\n"
    "record is also named by its position as 'tarvo ls' shows it: \"#12\" is the twelfth of\n"
    "its list, \"NAME#2\" the second record named NAME.\n"
    "\n"
    "For a preset or an instrument, each zone (layer or split) is shown with its target, its key\n"
    "and velocity ranges, its generators with their SoundFont 2 names and units (timecents also\n"
    "as seconds, absolute cents also as hertz, centibels also as decibels; in a preset, where\n"
    "amounts add to the instrument's, times and frequencies as factors) and its modulators\n"
    "(source, destination, amount, amount source and transform, decoded). An instrument also\n"
    "shows the presets that play it, a sample its header and the instruments that play it.\n"
    "\n"
    "options:\n"
    "  --json   print one JSON document instead of text\n",
    {{"json", nullptr}},
    runShow,
};

}  // namespace tarvo::cli
