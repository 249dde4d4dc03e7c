// tarvo info: the bank's version, INFO items, record counts and sample memory.
#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "json.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Reads a bank into one summary and prints it, either as aligned text or as a JSON document.
// runInfo checks the operands, opens the bank, has readSummary collect the values and passes both
// to infoText or infoJson, which build the whole output as one string before it is written. Both
// forms take their version strings from the same helpers, so they agree on the file's version and
// on the loaded one.
std::string versionText(const InfoValue &v) {
  // The minor part is padded to two digits: major 2 and minor 1 give 2.01, not 2.1.
  return format("%u.%02u", static_cast<unsigned>(v.major), static_cast<unsigned>(v.minor));
}

std::string bankVersion(const BankSummary &s) {
  for (const InfoValue &v : s.info) {
    if (v.item->number == 1) return versionText(v);
  }
  // Reached when the summary holds no item numbered 1; both output forms then show this word
  // instead of a number.
  return "unknown";
}

// The version the file states, and what the engine made of it when that differs (a 2.00 bank
// is brought up to 2.01 as it is loaded).
std::string fileVersion(const Bank &bank, const BankSummary &s) {
  // Zero in both parts counts as no version known from the file, so the loaded one stands in and
  // infoText adds no "loaded as" note.
  if (bank.fileMajor() == 0 && bank.fileMinor() == 0) return bankVersion(s);
  return format("%u.%02u", static_cast<unsigned>(bank.fileMajor()),
                static_cast<unsigned>(bank.fileMinor()));
}

std::string infoText(const Bank &bank, const BankSummary &s) {
  std::string out;
  out += "file:          " + forTerminal(bank.path()) + "\n";
  const std::string version = fileVersion(bank, s);
  out += "version:       " + version;
  // The formatted texts are compared: a file at 2.00 that was raised to 2.01 prints "2.00 (loaded
  // as 2.01)".
  if (version != bankVersion(s)) out += " (loaded as " + bankVersion(s) + ")";
  out += "\n";
  out += "INFO:\n";
  // Width of what stands before a value: indent 2, id 4, gap 2 and label 20 make 28. It repeats
  // the widths in the format string below and must change with them.
  constexpr int kValueColumn = 2 + 4 + 2 + 20;
  for (const InfoValue &v : s.info) {
    std::string line = format("  %-4s  %-20s", v.item->id, v.item->label);
    line += v.item->isVersion ? versionText(v) : forTerminal(v.text, true, kValueColumn);
    out += line + "\n";
  }
  out += "presets:       " + std::to_string(s.presets) + "\n";
  out += "instruments:   " + std::to_string(s.instruments) + "\n";
  out += "samples:       " + std::to_string(s.samples) + "\n";
  out += format("sample memory: %u bytes at 16 bits (%s), %u bytes at 24 bits (%s)\n", s.bytes16,
                humanBytes(s.bytes16).c_str(), s.bytes24, humanBytes(s.bytes24).c_str());
  return out;
}

std::string infoJson(const Bank &bank, const BankSummary &s) {
  JsonWriter j;
  j.beginObject();
  j.field("file", bank.path());
  j.field("version", fileVersion(bank, s));
  j.field("loadedVersion", bankVersion(s));
  j.key("info").beginObject();
  for (const InfoValue &v : s.info) {
    // Unlike infoText, this hands the text to the writer without forTerminal, which is meant for
    // display.
    j.field(v.item->id, v.item->isVersion ? versionText(v) : v.text);
  }
  j.endObject();
  j.field("presets", static_cast<unsigned>(s.presets));
  j.field("instruments", static_cast<unsigned>(s.instruments));
  j.field("samples", static_cast<unsigned>(s.samples));
  j.key("sampleMemory").beginObject();
  j.field("bytes16", static_cast<unsigned>(s.bytes16));
  j.field("bytes24", static_cast<unsigned>(s.bytes24));
  j.endObject();
  j.endObject();
  return j.finish();
}

int runInfo(const ParsedArgs &args) {
  expectOperands(args, 1, 1, "info");
  const std::string &path = args.operands()[0];
  const Bank bank = Bank::openForReading(path);
  const BankSummary s = readSummary(bank);
  writeOut(args.has("json") ? infoJson(bank, s) : infoText(bank, s));
  return kExitOk;
}

}  // namespace

const Command kInfoCommand = {
    "info",
    "show a bank's version, INFO items, record counts and sample memory",
    "tarvo info BANK [--json]",
    "Shows the SoundFont version of BANK, every INFO item it holds (texts as text, versions as\n"
    "major.minor), the number of presets, instruments and samples, and how much memory its\n"
    "sample data takes at 16 and at 24 bits per point. A version 2.00 bank is brought up to\n"
    "2.01 as it is loaded (the splits with a very short attack get the 2.01 velocity-to-filter\n"
    "modulator); the version shown is the file's, the INFO item ifil the loaded one.\n"
    "\n"
    "options:\n"
    "  --json   print one JSON document instead of text\n",
    {{"json", nullptr}},
    runInfo,
};

}  // namespace tarvo::cli
