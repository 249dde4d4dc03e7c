// tarvo diff: what differs between two banks.
#include "bank.h"
#include "commands.h"
#include "diff.h"
#include "errors.h"
#include "json.h"

namespace tarvo::cli {
namespace {

// Compares two banks and turns the outcome into an exit status that scripts can test. runDiff
// checks the operands and calls compareBanks, which opens both banks for reading, collects the
// list of differences and prints it as text or JSON. That one list also decides the status, so the
// output and the status cannot disagree.
int compareBanks(const ParsedArgs &args) {
  const std::string &pathA = args.operands()[0];
  const std::string &pathB = args.operands()[1];
  const Bank a = Bank::openForReading(pathA);
  const Bank b = Bank::openForReading(pathB);
  // The last argument asks for the sample points to be compared, hence the negated option.
  const std::vector<Difference> diffs = diffBanks(a, b, !args.has("headers-only"));
  if (args.has("json")) {
    JsonWriter j;
    j.beginObject();
    j.field("a", pathA);
    j.field("b", pathB);
    j.field("same", diffs.empty());
    // The key has to come directly before differencesJson, which supplies its value.
    j.key("differences");
    differencesJson(j, diffs);
    j.endObject();
    writeOut(j.finish());
  } else {
    writeOut(differenceLines(diffs));
  }
  return diffs.empty() ? kExitOk : kExitFailure;
}

// As diff(1): 0 the same, 1 different, 2 trouble (a bank that cannot be opened or read, a bad
// command line).
int runDiff(const ParsedArgs &args) {
  // This check stands outside the try block, so a wrong operand count passes to the caller as an
  // exception.
  expectOperands(args, 2, 2, "diff");
  try {
    return compareBanks(args);
  } catch (...) {
    // Failures are caught here because kExitFailure already means "different"; an unreadable bank
    // must not look like a changed one. reportFailure is handed no exception, so it is called
    // while the handler still has the current one.
    reportFailure("tarvo");
    return kExitUsage;
  }
}

}  // namespace

const Command kDiffCommand = {
    "diff",
    "show what differs between two banks",
    "tarvo diff A B [--json] [--headers-only]",
    "Compares bank A with bank B record by record and prints one line per difference, from A\n"
    "to B: INFO items; presets (matched by bank and preset number, or by name when the numbers\n"
    "changed), instruments and samples (matched by name, or by position when the name\n"
    "changed); zone by zone their targets, key and velocity ranges, generators and\n"
    "modulators; sample headers (length and loop counted from the sample's start, rate, pitch,\n"
    "type, partner) and the sample points. A zone is named by its number as 'tarvo show'\n"
    "numbers it. Exits with status 0 when the banks are the same, 1 when they differ, 2 on\n"
    "trouble (a bank that cannot be opened or read), as diff(1) does.\n"
    "\n"
    "options:\n"
    "  --json          print one JSON document: {\"same\": ..., \"differences\": [{\"kind\",\n"
    "                  \"record\", \"zone\", \"field\", \"before\", \"after\"}, ...]}\n"
    "  --headers-only  do not read and compare the sample points\n",
    {{"json", nullptr}, {"headers-only", nullptr}},
    runDiff,
};

}  // namespace tarvo::cli
