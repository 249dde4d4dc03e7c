// tarvo check: what a bank editor would warn about in a bank. The rules are tarvokit's
// (tkCheckBank); the command adds what the loader noted in the file (tarvokit's probe: why a
// file does not load, what a loaded bank's file holds that its load let pass), filters by kind,
// prints and chooses the exit status.
#include <map>
#include <memory>
#include <set>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "json.h"
#include "tarvo/kit.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Kinds of findings: tarvokit's, and "file" for what the loader noted in the file.
const char *const kKinds[] = {"file",  "link",   "loop", "generator",
                              "range", "unused", "info", "name"};

struct Warning {
  std::string kind;
  bool error = false;
  std::string record;  // "sample \"Piano\"", "preset 000:000 \"Piano\" layer 2"
  std::string field;   // "sample link", "loop", "sampleModes", ...; empty for the whole record
  std::string text;
};

// What the file of a loaded bank holds that its load let pass (a skipped record chunk, a sample
// past the sample data counted in points), as warnings.
std::vector<Warning> loadFindings(const Bank &bank) {
  std::vector<Warning> out;
  for (std::uint32_t i = 0;; ++i) {
    char *record = nullptr, *text = nullptr;
    const TKErr err = tkProbeBankFinding(bank.handle(), i, &record, &text);
    const bool found = err == TK_OK && record != nullptr;
    if (found) out.push_back({"file", false, forTerminal(record), "", forTerminal(text)});
    tkFree(record);
    tkFree(text);
    if (!found) return out;
  }
}

// Where the loader found a file that does not load at fault, as the one error.
std::vector<Warning> loadFailure(const EngineError &e) {
  if (e.fault().record.empty()) return {};
  return {{"file", true, forTerminal(e.fault().record), "", forTerminal(e.fault().text)}};
}

std::vector<Warning> bankFindings(const Bank &bank) {
  TKFindings *raw = nullptr;
  check(tkCheckBank(bank.handle(), &raw), "cannot check " + bank.path());
  const std::unique_ptr<TKFindings, void (*)(TKFindings *)> findings(raw, tkFindingsFree);
  std::vector<Warning> out;
  for (std::uint32_t i = 0; i < tkFindingsCount(findings.get()); ++i) {
    TKFinding f{};
    check(tkFindingGet(findings.get(), i, &f), "cannot check " + bank.path());
    out.push_back({f.kind, f.severity == TK_SEVERITY_ERROR, forTerminal(f.record),
                   f.field != nullptr ? forTerminal(f.field) : std::string(), forTerminal(f.text)});
  }
  return out;
}

// The kinds --only and --ignore name; UsageError for a word that is no kind.
std::set<std::string> kindsOf(const std::vector<std::string> &words, const char *option) {
  std::set<std::string> kinds;
  for (const std::string &w : words) {
    bool known = false;
    for (const char *k : kKinds) known = known || w == k;
    if (!known) {
      std::string list;
      for (const char *k : kKinds) list += std::string(list.empty() ? "" : ", ") + k;
      throw UsageError(std::string("--") + option + " takes a kind of finding (" + list +
                       "), not '" + w + "'");
    }
    kinds.insert(w);
  }
  return kinds;
}

// Counts of the findings shown, and how many the filters left out.
struct Summary {
  bool loads = true;
  std::size_t errors = 0, warnings = 0, leftOut = 0;
  std::map<std::string, std::size_t> kinds;

  // "0 errors, 3 warnings: 2 loop, 1 unused" (+ "; 4 left out by --only/--ignore").
  std::string line() const {
    std::string text = loads ? "" : "the bank does not load; ";
    text += countOf(errors, "error", "errors") + ", " + countOf(warnings, "warning", "warnings");
    std::string byKind;
    for (const char *k : kKinds) {
      const auto it = kinds.find(k);
      if (it == kinds.end()) continue;
      byKind += (byKind.empty() ? ": " : ", ") + std::to_string(it->second) + " " + k;
    }
    text += byKind;
    if (leftOut != 0) text += "; " + std::to_string(leftOut) + " left out by --only/--ignore";
    return text + "\n";
  }
};

class Filter {
 public:
  explicit Filter(const ParsedArgs &args)
      : only_(kindsOf(args.values("only"), "only")),
        ignore_(kindsOf(args.values("ignore"), "ignore")) {}

  std::vector<Warning> apply(std::vector<Warning> all, Summary *summary) const {
    std::vector<Warning> shown;
    for (Warning &w : all) {
      if ((!only_.empty() && only_.count(w.kind) == 0) || ignore_.count(w.kind) != 0) {
        ++summary->leftOut;
        continue;
      }
      ++(w.error ? summary->errors : summary->warnings);
      ++summary->kinds[w.kind];
      shown.push_back(std::move(w));
    }
    return shown;
  }

 private:
  std::set<std::string> only_, ignore_;
};

// The --json document. A bank that does not load (`failure`) is not clean, says "loads": false
// and the engine's refusal, and its findings are what its bytes show.
void writeJson(const std::string &path, const std::vector<Warning> &warnings,
               const Summary &summary, const EngineError *failure) {
  JsonWriter j;
  j.beginObject();
  j.field("file", path);
  j.field("clean", failure == nullptr && warnings.empty());
  if (failure != nullptr) {
    j.field("loads", false);
    j.key("error").beginObject();
    j.field("code", failure->code());
    j.key("name");
    if (const char *name = errorName(failure->code()); name != nullptr) {
      j.value(name);
    } else {
      j.null();
    }
    j.field("text", failure->line());
    j.endObject();
  }
  j.key("warnings").beginArray();
  for (const Warning &w : warnings) {
    j.beginObject();
    j.field("record", w.record);
    j.key("field");
    if (w.field.empty()) {
      j.null();
    } else {
      j.value(w.field);
    }
    j.field("text", w.text);
    j.field("kind", w.kind);
    j.field("severity", w.error ? "error" : "warning");
    j.endObject();
  }
  j.endArray();
  j.key("summary").beginObject();
  j.field("loads", summary.loads);
  j.field("errors", static_cast<std::uint64_t>(summary.errors));
  j.field("warnings", static_cast<std::uint64_t>(summary.warnings));
  j.key("kinds").beginObject();
  for (const auto &[kind, n] : summary.kinds) j.field(kind, static_cast<std::uint64_t>(n));
  j.endObject();
  j.field("leftOut", static_cast<std::uint64_t>(summary.leftOut));
  j.endObject();
  j.endObject();
  writeOut(j.finish());
}

void writeText(const std::vector<Warning> &warnings, const Summary &summary) {
  std::string text;
  for (const Warning &w : warnings) {
    text += w.record + ": " + (w.field.empty() ? std::string() : w.field + ": ") + w.text + "\n";
  }
  writeOut(text + summary.line());
}

int runCheck(const ParsedArgs &args) {
  expectOperands(args, 1, 1, "check");
  const std::string &path = args.operands()[0];
  const bool json = args.has("json");
  const Filter filter(args);
  if (args.has("only") && args.has("ignore")) {
    throw UsageError("--only and --ignore contradict each other: give one of them");
  }
  Summary summary;
  std::vector<Warning> shown;
  try {
    const Bank bank = Bank::openForReading(path);
    std::vector<Warning> all = loadFindings(bank);
    std::vector<Warning> rules = bankFindings(bank);
    all.insert(all.end(), rules.begin(), rules.end());
    shown = filter.apply(std::move(all), &summary);
  } catch (const EngineError &e) {
    // No file to look at: trouble, not a finding.
    if (e.code() == SF_ERR_OPEN) {
      reportFailure("tarvo");
      return kExitUsage;
    }
    // A bank that does not load: where the loader found it at fault (an error), then the
    // engine's refusal on standard error, as for any failure.
    shown = filter.apply(loadFailure(e), &summary);
    summary.loads = false;
    if (json) {
      writeJson(path, shown, summary, &e);
    } else {
      writeText(shown, summary);
    }
    reportFailure("tarvo");
    return kExitFailure;
  }
  if (json) {
    writeJson(path, shown, summary, nullptr);
  } else {
    writeText(shown, summary);
  }
  if (summary.errors != 0) return kExitFailure;
  return summary.warnings != 0 && args.has("strict") ? kExitFailure : kExitOk;
}

}  // namespace

const Command kCheckCommand = {
    "check",
    "report what a bank editor would warn about in a bank",
    "tarvo check BANK [--json] [--strict] [--only KIND]... [--ignore KIND]...",
    "Loads BANK and prints one line per finding, naming the record and the field, then a\n"
    "summary line by kind. The kinds:\n"
    "  link       stereo samples whose link is not mutual, points at no sample or at a mono\n"
    "             sample\n"
    "  loop       loops outside their sample, or shorter than 32 points in a sample played\n"
    "             looped\n"
    "  file       what the file's bytes show: samples that end past the sample data, zones\n"
    "             whose instrument or sample does not exist (such a file does not load; the\n"
    "             lines say why)\n"
    "  generator  generators that SoundFont 2 does not allow at the zone's level, and\n"
    "             operators that are no generator\n"
    "  range      stored amounts outside the range SoundFont 2.04 gives the generator\n"
    "  unused     samples no instrument plays, instruments no preset plays\n"
    "  info       a missing isng (sound engine) item\n"
    "  name       names that several presets, instruments or samples share\n"
    "A bank that does not load is an error; the rest are warnings. Exits with status 0 when\n"
    "there are no errors (warnings only, unless --strict), 1 when there are errors (or\n"
    "warnings with --strict), 2 when it could not look (no such file, a bad command line).\n"
    "\n"
    "options:\n"
    "  --json         print one JSON document: {\"clean\": ..., \"warnings\": [{\"record\",\n"
    "                 \"field\", \"text\", \"kind\", \"severity\"}, ...], \"summary\":\n"
    "                 {\"loads\", \"errors\", \"warnings\", \"kinds\", \"leftOut\"}}; for a\n"
    "                 bank that does not load also \"loads\": false and \"error\": {\"code\",\n"
    "                 \"name\", \"text\"}, the findings saying what its bytes show\n"
    "  --strict       exit with status 1 for warnings too\n"
    "  --only KIND    report only findings of this kind (repeatable)\n"
    "  --ignore KIND  leave out findings of this kind (repeatable)\n",
    {{"json", nullptr}, {"strict", nullptr}, {"only", "KIND"}, {"ignore", "KIND"}},
    runCheck,
};

}  // namespace tarvo::cli
