// tarvo ls: one line per preset, instrument or sample, in the order the bank lists them.
#include <algorithm>
#include <type_traits>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "json.h"
#include "low_bytes.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Lists a bank's presets, instruments or samples as text lines or as JSON. runLs settles the
// arguments first, then fills a vector of rows per kind asked for, filters and sorts it in
// arrange, and renders it through one template per output form, which takes the part peculiar to a
// kind as a callable. Kinds carries the choice: parseKinds sets one flag or all three, and the
// vectors of kinds not asked for stay empty. Rows keep the position they were listed with, so
// filtering and sorting do not renumber them.
struct Kinds {
  bool presets = false, instruments = false, samples = false;
};

Kinds parseKinds(const ParsedArgs &args) {
  Kinds k;
  // The bank's path is operand 0, so fewer than two operands means that no kind was named.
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

std::string lowered(std::string text) {
  // Changes just the ASCII letters, whatever the locale; other bytes, such as those of accented
  // letters, stay as they are and must match exactly in a filter.
  for (char &c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// Keeps the rows whose name holds `filter` (letter case aside) and puts them in the order asked:
// the bank's own order, by number (presets by bank and preset number; the other lists by
// position, which is their own order) or by name.
template <class Row>
void arrange(std::vector<Row> &rows, const ParsedArgs &args) {
  if (const auto filter = args.value("filter")) {
    const std::string wanted = lowered(*filter);
    // An empty filter text is found at offset 0 of any name, so it removes nothing.
    std::erase_if(rows,
                  [&](const Row &r) { return lowered(r.name).find(wanted) == std::string::npos; });
  }
  const auto sort = args.value("sort");
  if (!sort) return;
  if (*sort == "name") {
    // Names compare byte by byte with letter case counting, unlike in the filter: "Zither" comes
    // before "alto". Being stable, the sort leaves records of the same name in bank order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.name < b.name; });
  } else if (*sort == "number") {
    // Decided at compile time, because the other row types need not have the bank and preset
    // members used here. For presets, 0:5 comes before 1:0.
    if constexpr (std::is_same_v<Row, PresetRow>) {
      std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.bank != b.bank ? a.bank < b.bank : a.preset < b.preset;
      });
    }
  }
}

// "#12 " with the number padded to the widest position of the list.
template <class Row>
std::string positionColumn(const Row &r, std::size_t listSize) {
  // The digits of the list's length set the width: in a list of 120, position 7 is padded to three
  // places, so names line up below each other.
  const int width = static_cast<int>(std::to_string(listSize).size());
  return format("#%-*u  ", width, r.position);
}

// Appends one list to out. The heading counts the rows left after filtering, while listSize is the
// length before it and serves just for the position column.
template <class Row, class Line>
void addSection(std::string &out, const char *title, const std::vector<Row> &rows,
                std::size_t listSize, bool headed, Line line) {
  if (headed) {
    // The blank line separates lists, so the first one gets none.
    if (!out.empty()) out += "\n";
    out += format("%s (%zu):\n", title, rows.size());
  }
  for (const Row &r : rows) {
    out += (headed ? "  " : "") + positionColumn(r, listSize) + line(r) + "\n";
  }
}

// Writes the position and lets obj add the remaining fields to the object already open; obj must
// leave that object open, since it is closed here.
template <class Row, class Obj>
void addJsonSection(JsonWriter &j, const char *title, const std::vector<Row> &rows, Obj obj) {
  j.key(title).beginArray();
  for (const Row &r : rows) {
    j.beginObject();
    j.field("position", static_cast<unsigned>(r.position));
    obj(j, r);
    j.endObject();
  }
  j.endArray();
}

int runLs(const ParsedArgs &args) {
  expectOperands(args, 1, 2, "ls");
  const std::string &path = args.operands()[0];
  const Kinds kinds = parseKinds(args);
  // Rejected before the bank is opened. arrange ignores an order it does not know, so without this
  // check a mistyped one would silently give bank order.
  if (const auto sort = args.value("sort"); sort && *sort != "number" && *sort != "name") {
    throw UsageError("unknown order '" + *sort +
                     "' (expected number or name); see 'tarvo ls --help'");
  }
  const Bank bank = Bank::openForReading(path);
  std::vector<PresetRow> presets;
  std::vector<InstrRow> instruments;
  std::vector<SampleRow> samples;
  if (kinds.presets) presets = listPresets(bank);
  if (kinds.instruments) instruments = listInstruments(bank);
  if (kinds.samples) {
    samples = listSamples(bank);
    // Runs on the full sample list, before arrange drops or reorders rows.
    markZeroLowBytes(bank, samples);
  }
  // Taken before filtering, so the position column keeps its width: 3 samples left of 200 are
  // still padded to three digits.
  const std::size_t presetCount = presets.size();
  const std::size_t instrumentCount = instruments.size();
  const std::size_t sampleCount = samples.size();
  arrange(presets, args);
  arrange(instruments, args);
  arrange(samples, args);

  if (args.has("json")) {
    JsonWriter j;
    j.beginObject();
    j.field("file", path);
    // A kind asked for gets its key even when the filter leaves no rows, as an empty array; the
    // other kinds get no key.
    if (kinds.presets) addJsonSection(j, "presets", presets, presetJson);
    if (kinds.instruments) addJsonSection(j, "instruments", instruments, instrumentJson);
    if (kinds.samples) addJsonSection(j, "samples", samples, sampleJson);
    j.endObject();
    writeOut(j.finish());
    return kExitOk;
  }
  // Headings and indent appear just when all three lists are printed; a single kind gives bare
  // lines.
  const bool headed = kinds.presets && kinds.instruments && kinds.samples;
  std::string out;
  if (kinds.presets) addSection(out, "presets", presets, presetCount, headed, presetLine);
  if (kinds.instruments) {
    addSection(out, "instruments", instruments, instrumentCount, headed, instrumentLine);
  }
  if (kinds.samples) addSection(out, "samples", samples, sampleCount, headed, sampleLine);
  writeOut(out);
  return kExitOk;
}

}  // namespace

const Command kLsCommand = {
    "ls",
    "list a bank's presets, instruments or samples",
    "tarvo ls BANK [presets|instruments|samples] [--sort number|name] [--filter TEXT] [--json]",
    "Lists the records of BANK in the order the bank holds them, one line each; without a kind,\n"
    "all three lists under headings. Each line starts with the record's position in its list\n"
    "(#1 for the first), by which commands also name it (\"#12\", or \"NAME#2\" for the second\n"
    "record named NAME).\n"
    "\n"
    "  presets      BANK:PRESET numbers, name, number of layers (the global layer included)\n"
    "  instruments  name, number of splits, number of layers that play the instrument\n"
    "  samples      name, length in points, sample rate, original pitch (and correction in\n"
    "               cents), loop start-end counted from the sample's start, type (mono, left,\n"
    "               right, linked; rom for ROM samples), bit depth and the linked partner\n"
    "\n"
    "options:\n"
    "  --sort number|name  presets by bank and preset number (the other lists keep their\n"
    "                      order), or every list by name\n"
    "  --filter TEXT       only the records whose name holds TEXT (letter case aside)\n"
    "  --json              print one JSON document instead of text (sample positions there are\n"
    "                      the bank's own: start, end, loopStart and loopEnd as stored in the\n"
    "                      sample header)\n",
    {{"json", nullptr}, {"sort", "ORDER"}, {"filter", "TEXT"}},
    runLs,
};

}  // namespace tarvo::cli
