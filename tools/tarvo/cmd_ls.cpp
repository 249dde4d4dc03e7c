// tarvo ls: one line per preset, instrument or sample, in the order the bank lists them.
#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "json.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

struct Kinds {
  bool presets = false, instruments = false, samples = false;
};

Kinds parseKinds(const ParsedArgs &args) {
  Kinds k;
  if (args.operands().size() < 2) return {true, true, true};
  const std::string &kind = args.operands()[1];
  if (kind == "presets" || kind == "preset") {
    k.presets = true;
  } else if (kind == "instruments" || kind == "instrument") {
    k.instruments = true;
  } else if (kind == "samples" || kind == "sample") {
    k.samples = true;
  } else {
    throw UsageError("unknown record kind '" + kind +
                     "' (expected presets, instruments or samples); see 'tarvo ls --help'");
  }
  return k;
}

template <class Row, class Line>
void addSection(std::string &out, const char *title, const std::vector<Row> &rows, bool headed,
                Line line) {
  if (headed) {
    if (!out.empty()) out += "\n";
    out += format("%s (%zu):\n", title, rows.size());
  }
  for (const Row &r : rows) out += (headed ? "  " : "") + line(r) + "\n";
}

template <class Row, class Obj>
void addJsonSection(JsonWriter &j, const char *title, const std::vector<Row> &rows, Obj obj) {
  j.key(title).beginArray();
  for (const Row &r : rows) {
    j.beginObject();
    obj(j, r);
    j.endObject();
  }
  j.endArray();
}

int runLs(const ParsedArgs &args) {
  expectOperands(args, 1, 2, "ls");
  const std::string &path = args.operands()[0];
  const Kinds kinds = parseKinds(args);
  const Bank bank = Bank::open(path);
  std::vector<PresetRow> presets;
  std::vector<InstrRow> instruments;
  std::vector<SampleRow> samples;
  if (kinds.presets) presets = listPresets(bank);
  if (kinds.instruments) instruments = listInstruments(bank);
  if (kinds.samples) samples = listSamples(bank);

  if (args.has("json")) {
    JsonWriter j;
    j.beginObject();
    j.field("file", path);
    if (kinds.presets) addJsonSection(j, "presets", presets, presetJson);
    if (kinds.instruments) addJsonSection(j, "instruments", instruments, instrumentJson);
    if (kinds.samples) addJsonSection(j, "samples", samples, sampleJson);
    j.endObject();
    writeOut(j.finish());
    return kExitOk;
  }
  const bool headed = kinds.presets && kinds.instruments && kinds.samples;
  std::string out;
  if (kinds.presets) addSection(out, "presets", presets, headed, presetLine);
  if (kinds.instruments) addSection(out, "instruments", instruments, headed, instrumentLine);
  if (kinds.samples) addSection(out, "samples", samples, headed, sampleLine);
  writeOut(out);
  return kExitOk;
}

}  // namespace

const Command kLsCommand = {
    "ls",
    "list a bank's presets, instruments or samples",
    "tarvo ls BANK [presets|instruments|samples] [--json]",
    "Lists the records of BANK in the order the bank holds them, one line each; without a kind,\n"
    "all three lists under headings.\n"
    "\n"
    "  presets      BANK:PRESET numbers, name, number of layers (the global layer included)\n"
    "  instruments  name, number of splits, number of layers that play the instrument\n"
    "  samples      name, length in points, sample rate, original pitch (and correction in\n"
    "               cents), loop start-end counted from the sample's start, type (mono, left,\n"
    "               right, linked; rom for ROM samples), bit depth and the linked partner\n"
    "\n"
    "options:\n"
    "  --json   print one JSON document instead of text (sample positions there are the\n"
    "           bank's own: start, end, loopStart and loopEnd as stored in the sample header)\n",
    {{"json", nullptr}},
    runLs,
};

}  // namespace tarvo::cli
