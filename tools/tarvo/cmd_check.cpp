// tarvo check: what a bank editor would warn about in a bank.
#include <map>
#include <set>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "gen_names.h"
#include "json.h"
#include "records_out.h"
#include "tarvo/kit.h"
#include "text.h"

namespace tarvo::cli {
namespace {

constexpr long long kShortestLoop = 32;  // points; shorter loops click in most players

struct Warning {
  std::string record;  // "sample \"Piano\"", "preset 000:000 \"Piano\" layer 2"
  std::string field;   // "sample link", "loop", "sampleModes", ...; empty for the whole record
  std::string text;
};

class Checker {
 public:
  explicit Checker(const Bank &bank) : bank_(bank) {}

  std::vector<Warning> run() {
    fileFindings();
    info();
    const std::vector<PresetRow> presets = listPresets(bank_);
    const std::vector<InstrRow> instruments = listInstruments(bank_);
    for (const PresetRow &p : presets) {
      const std::string record = "preset " + presetId(p.bank, p.preset) + " " + quotedName(p.name);
      zoneGenerators(record, showPreset(bank_, p.handle).layers, "layer", ZoneLevel::kPreset);
    }
    for (const InstrRow &i : instruments) {
      const std::string record = "instrument " + quotedName(i.name);
      const std::vector<ZoneView> splits = instrumentZones(bank_, i.handle);
      zoneGenerators(record, splits, "split", ZoneLevel::kInstrument);
      notePlayedSamples(splits);
      if (i.uses == 0) add(record, "", "no preset plays it");
    }
    const std::vector<SampleRow> samples = listSamples(bank_);
    for (const SampleRow &s : samples) sample(s);
    repeatedNames(presets, "presets", [](const PresetRow &p) {
      return "preset " + presetId(p.bank, p.preset) + " " + quotedName(p.name);
    });
    repeatedNames(instruments, "instruments",
                  [](const InstrRow &i) { return "instrument " + quotedName(i.name); });
    repeatedNames(samples, "samples",
                  [](const SampleRow &s) { return "sample " + quotedName(s.name); });
    return std::move(out_);
  }

 private:
  void add(const std::string &record, const std::string &field, const std::string &text) {
    out_.push_back({record, field, text});
  }

  // What the file holds that its load let pass (a skipped record chunk, samples past the sample
  // data), as the companion library reads it from the loader's note and the bank.
  void fileFindings() {
    for (std::uint32_t i = 0;; ++i) {
      char *record = nullptr, *text = nullptr;
      if (tkProbeBankFinding(bank_.handle(), i, &record, &text) != TK_OK || record == nullptr) {
        tkFree(record);
        tkFree(text);
        return;
      }
      add(record, "", text == nullptr ? "" : text);
      tkFree(record);
      tkFree(text);
    }
  }

  // One warning for each name that several records of a list hold, on the first of them: a
  // command that takes the name chooses the first, the others only by position.
  template <class Row, class Record>
  void repeatedNames(const std::vector<Row> &rows, const char *kinds, Record record) {
    std::map<std::string, std::vector<const Row *>> byName;
    for (const Row &r : rows) byName[r.name].push_back(&r);
    for (const Row &r : rows) {
      const std::vector<const Row *> &same = byName[r.name];
      if (same.size() < 2 || same.front() != &r) continue;
      std::string positions;
      for (const Row *s : same) {
        positions += (positions.empty() ? "#" : ", #") + std::to_string(s->position);
      }
      add(record(r), "name",
          format("%zu %s have this name (%s); choose one as \"#N\" or \"NAME#K\"", same.size(),
                 kinds, positions.c_str()));
    }
  }

  void info() {
    std::uint32_t size = 0;
    check(sfGetINFOSize(bank_.handle(), 4, &size), "cannot read the INFO list of " + bank_.path());
    if (size == 0) {
      add("INFO", "isng", "missing: SoundFont 2 asks for the sound engine; players assume EMU8000");
    }
  }

  void zoneGenerators(const std::string &record, const std::vector<ZoneView> &zones,
                      const char *zoneWord, ZoneLevel level) {
    for (std::size_t z = 0; z < zones.size(); ++z) {
      const std::string where = record + format(" %s %zu", zoneWord, z + 1);
      for (const SFGenRec &g : zones[z].gens) {
        const GenInfo *info = genInfo(g.oper);
        if (info == nullptr || info->unit == GenUnit::kUnused) {
          add(where, genName(g.oper),
              format("operator %u is not a SoundFont 2 generator", static_cast<unsigned>(g.oper)));
        } else if (level == ZoneLevel::kPreset && instrumentOnly(g.oper)) {
          add(where, genName(g.oper),
              "allowed only in instrument zones; players ignore it in a preset");
        }
      }
    }
  }

  // Samples that some split plays with a loop (sampleModes 1 or 3, set in the split or in the
  // instrument's global split).
  void notePlayedSamples(const std::vector<ZoneView> &splits) {
    auto mode = [](const ZoneView &z) -> std::optional<std::int16_t> {
      for (const SFGenRec &g : z.gens) {
        if (g.oper == 54) return g.amount.shAmount;
      }
      return std::nullopt;
    };
    std::int16_t globalMode = 0;
    if (!splits.empty() && splits.front().global) globalMode = mode(splits.front()).value_or(0);
    for (const ZoneView &z : splits) {
      if (z.global) continue;
      ++uses_[z.targetHandle];
      const std::int16_t m = mode(z).value_or(globalMode);
      if (m == 1 || m == 3) looped_.insert(z.targetHandle);
    }
  }

  void sample(const SampleRow &s) {
    const std::string record = "sample " + quotedName(s.name);
    sampleLink(record, s);
    const long long start = s.start;
    const long long length = static_cast<long long>(s.end) - start;
    const long long loopStart = static_cast<long long>(s.loopStart) - start;
    const long long loopEnd = static_cast<long long>(s.loopEnd) - start;
    if (loopStart < 0 || loopEnd > length || loopStart > loopEnd) {
      add(record, "loop",
          format("%lld-%lld lies outside the sample (0-%lld)", loopStart, loopEnd, length));
    } else if (looped_.count(s.handle) != 0 && loopEnd - loopStart < kShortestLoop) {
      add(record, "loop",
          format("%lld points long, shorter than %lld points", loopEnd - loopStart, kShortestLoop));
    }
    if (uses_.count(s.handle) == 0) add(record, "", "no instrument plays it");
  }

  void sampleLink(const std::string &record, const SampleRow &s) {
    const std::uint16_t kind = s.type & 0x7FFF;
    if (kind != 2 && kind != 4 && kind != 8) return;
    SFSmplHandle partner = nullptr;
    const SFErr err = sfSmplGetLinkedSmpl(s.handle, &partner);
    if (err != SF_ERR_SMPL_NOT_FOUND)
      check(err, "cannot read a sample's partner in " + bank_.path());
    const std::string what = sampleTypeText(s.type);
    if (partner == nullptr) {
      add(record, "sample link",
          format("a %s sample without a partner (link %u)", what.c_str(),
                 static_cast<unsigned>(s.link)));
      return;
    }
    std::uint16_t partnerType = 0;
    check(sfSmplGetData(partner, 10, sizeof partnerType, &partnerType),
          "cannot read a sample header in " + bank_.path());
    const std::string partnerName = quotedName(sampleNameOf(partner, bank_.path()));
    if ((partnerType & 0x7FFF) == 1) {
      add(record, "sample link", "links to " + partnerName + ", a mono sample");
      return;
    }
    if ((kind == 2 || kind == 4) && (partnerType & 0x7FFF) == kind) {
      add(record, "sample link", "links to " + partnerName + ", another " + what + " sample");
    }
    SFSmplHandle back = nullptr;
    const SFErr backErr = sfSmplGetLinkedSmpl(partner, &back);
    if (backErr != SF_ERR_SMPL_NOT_FOUND) {
      check(backErr, "cannot read a sample's partner in " + bank_.path());
    }
    if (back != s.handle) {
      add(record, "sample link",
          "links to " + partnerName + ", which links " +
              (back == nullptr ? std::string("to no sample")
                               : "to " + quotedName(sampleNameOf(back, bank_.path()))));
    }
  }

  const Bank &bank_;
  std::vector<Warning> out_;
  std::map<const void *, std::uint32_t> uses_;
  std::set<const void *> looped_;
};

std::string warningLine(const Warning &w) {
  return w.record + ": " + (w.field.empty() ? std::string() : w.field + ": ") + w.text + "\n";
}

// The --json document. A bank that does not load (`failure`) is not clean, says "loads": false
// and the engine's refusal, and its warnings are what its bytes show.
void writeJson(const std::string &path, const std::vector<Warning> &warnings,
               const EngineError *failure) {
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
    j.endObject();
  }
  j.endArray().endObject();
  writeOut(j.finish());
}

void writeText(const std::vector<Warning> &warnings) {
  std::string text;
  for (const Warning &w : warnings) text += warningLine(w);
  writeOut(text);
}

int runCheck(const ParsedArgs &args) {
  expectOperands(args, 1, 1, "check");
  const std::string &path = args.operands()[0];
  const bool json = args.has("json");
  std::vector<Warning> warnings;
  try {
    const Bank bank = Bank::openForReading(path);
    warnings = Checker(bank).run();
  } catch (const EngineError &e) {
    // A bank that does not load: where the loader found the file at fault, then the engine's
    // refusal (on standard error, as for any failure).
    std::vector<Warning> found;
    if (!e.fault().record.empty()) found.push_back({e.fault().record, "", e.fault().text});
    if (json) {
      writeJson(path, found, &e);
    } else {
      writeText(found);
    }
    throw;
  }
  if (json) {
    writeJson(path, warnings, nullptr);
  } else {
    writeText(warnings);
  }
  return warnings.empty() ? kExitOk : kExitFailure;
}

}  // namespace

const Command kCheckCommand = {
    "check",
    "report what a bank editor would warn about in a bank",
    "tarvo check BANK [--json]",
    "Loads BANK and prints one line per warning, naming the record and the field:\n"
    "  - stereo samples whose link is not mutual, points at no sample or at a mono sample\n"
    "  - loops outside their sample, or shorter than 32 points in a sample played looped\n"
    "  - samples that end past the sample data, zones whose instrument or sample does not\n"
    "    exist (such a file does not load; the lines say why)\n"
    "  - generators that SoundFont 2 does not allow at the zone's level, and operators that\n"
    "    are no generator\n"
    "  - samples no instrument plays, instruments no preset plays\n"
    "  - a missing isng (sound engine) item\n"
    "  - names that several presets, instruments or samples share\n"
    "Exits with status 0 when there is nothing to report, 1 when there are warnings or the\n"
    "bank does not load.\n"
    "\n"
    "options:\n"
    "  --json   print one JSON document: {\"clean\": ..., \"warnings\": [{\"record\", \"field\",\n"
    "           \"text\"}, ...]}; for a bank that does not load also \"loads\": false and\n"
    "           \"error\": {\"code\", \"name\", \"text\"}, the warnings saying what its bytes "
    "show\n",
    {{"json", nullptr}},
    runCheck,
};

}  // namespace tarvo::cli
