// The rules of a check: what a bank editor would warn about in a loaded bank.
#include <map>
#include <set>

#include "common/format.h"
#include "common/guard.h"
#include "names/gen_ranges.h"
#include "names/gen_table.h"
#include "review/finding.h"
#include "walk/bank_rows.h"

namespace tarvo::kit {
namespace {

// Collects warnings about a loaded bank in one walk over its presets, instruments and samples.
// Zones are checked for generators that do not belong there, for bad ranges and for amounts out of
// bounds. On the way through the instruments the checker also notes which samples are played, and
// which with a loop; the sample checks that follow read those notes. A checker serves one run,
// which moves its findings out. They come in the order of the walk, with repeated names last.
constexpr long long kShortestLoop = 32;  // points; shorter loops click in most players

class Checker {
 public:
  explicit Checker(SFBankHandle bank) : bank_(bank) {}

  std::vector<Finding> run() {
    info();
    const std::vector<PresetRow> presets = listPresets(bank_);
    const std::vector<InstrRow> instruments = listInstruments(bank_);
    for (const PresetRow &p : presets) {
      zoneGenerators(presetRecord(p), presetZones(p.handle), "layer", TK_LEVEL_PRESET);
    }
    // Instruments have to come before samples: notePlayedSamples fills uses_ and looped_, and
    // without them every sample would be reported as unused and no short loop would be found.
    for (const InstrRow &i : instruments) {
      const std::string record = "instrument " + quoted(i.name);
      const std::vector<ZoneView> splits = instrumentZones(i.handle);
      zoneGenerators(record, splits, "split", TK_LEVEL_INSTRUMENT);
      notePlayedSamples(splits);
      if (i.uses == 0) add("unused", record, std::nullopt, "no preset plays it");
    }
    const std::vector<SampleRow> samples = listSamples(bank_);
    for (const SampleRow &s : samples) sample(s);
    repeatedNames(presets, "presets", [](const PresetRow &p) { return presetRecord(p); });
    repeatedNames(instruments, "instruments",
                  [](const InstrRow &i) { return "instrument " + quoted(i.name); });
    repeatedNames(samples, "samples",
                  [](const SampleRow &s) { return "sample " + quoted(s.name); });
    return std::move(out_);
  }

 private:
  static std::string presetRecord(const PresetRow &p) {
    return "preset " + presetId(p.bank, p.preset) + " " + quoted(p.name);
  }

  void add(const char *kind, std::string record, std::optional<std::string> field,
           std::string text) {
    out_.push_back(
        {kind, TK_SEVERITY_WARNING, std::move(record), std::move(field), std::move(text)});
  }

  // One finding for each name that several records of a list hold, on the first of them: a
  // command that takes the name chooses the first, the others only by position.
  template <class Row, class Record>
  void repeatedNames(const std::vector<Row> &rows, const char *kinds, Record record) {
    std::map<std::string, std::vector<const Row *>> byName;
    for (const Row &r : rows) byName[r.name].push_back(&r);
    // Goes through the rows and not the map, which would put the findings in the order of the
    // names instead of the list.
    for (const Row &r : rows) {
      const std::vector<const Row *> &same = byName[r.name];
      // Comparing addresses finds the first row of a name, so two instruments "Lead" at positions
      // 3 and 7 give one finding, with "#3, #7". It works because byName points into rows itself.
      if (same.size() < 2 || same.front() != &r) continue;
      std::string positions;
      for (const Row *s : same) {
        positions += (positions.empty() ? "#" : ", #") + std::to_string(s->position);
      }
      add("name", record(r), "name",
          format("%zu %s have this name (%s); choose one as \"#N\" or \"NAME#K\"", same.size(),
                 kinds, positions.c_str()));
    }
  }

  void info() {
    std::uint32_t size = 0;
    must(sfGetINFOSize(bank_, 4, &size));
    if (size == 0) {
      add("info", "INFO", "isng",
          "missing: SoundFont 2 asks for the sound engine; players assume EMU8000");
    }
  }

  void zoneGenerators(const std::string &record, const std::vector<ZoneView> &zones,
                      const char *zoneWord, std::uint32_t level) {
    for (std::size_t z = 0; z < zones.size(); ++z) {
      // Zones are numbered from 1 as they stand in the list, so a global split at the front is
      // split 1.
      const std::string where = record + format(" %s %zu", zoneWord, z + 1);
      zoneRanges(where, zones[z]);
      for (const SFGenRec &g : zones[z].gens) {
        // At most one of the three tests reports a generator: its amount is measured only once it
        // is known to belong at this level.
        if (genUnit(g.oper) == TK_UNIT_UNUSED) {
          add("generator", where, genName(g.oper),
              format("operator %u is not a SoundFont 2 generator", static_cast<unsigned>(g.oper)));
        } else if (level == TK_LEVEL_PRESET && instrumentOnly(g.oper)) {
          add("generator", where, genName(g.oper),
              "allowed only in instrument zones; players ignore it in a preset");
        } else {
          outsideRange(where, g, level);
        }
      }
    }
  }

  // Key and velocity ranges reach 127 at most (MIDI has no higher key or velocity); a range
  // past it, or one whose low end lies above its high end, plays otherwise in every player.
  void zoneRanges(const std::string &where, const ZoneView &z) {
    const struct {
      const char *name, *what;
      unsigned lo, hi;
    } ranges[] = {{"keyRange", "key", z.keyLo, z.keyHi},
                  {"velRange", "velocity", z.velLo, z.velHi}};
    for (const auto &r : ranges) {
      // Tested first, so each range gives one finding at most: 0-200 "reaches past 127", while
      // 72-60, with both ends allowed, "starts above its end".
      if (r.hi > 127 || r.lo > 127) {
        add("range", where, r.name,
            format("%s range %u-%u reaches past 127, the highest MIDI %s", r.what, r.lo, r.hi,
                   r.what));
      } else if (r.lo > r.hi) {
        add("range", where, r.name,
            format("%s range %u-%u starts above its end", r.what, r.lo, r.hi));
      }
    }
  }

  // A stored amount outside the generator's range: players clamp it or read it otherwise.
  void outsideRange(const std::string &where, const SFGenRec &g, std::uint32_t level) {
    std::int32_t min = 0;
    std::int32_t max = 0;
    // A generator without a range to compare with at this level is passed over, not reported.
    if (genRange(g.oper, level, &min, &max) != TK_OK) return;
    // The amount is read as signed, so a stored 0xFFFF is compared as -1.
    const std::int32_t amount = g.amount.shAmount;
    if (amount >= min && amount <= max) return;
    TKGenReading reading{};
    must(tkGenAmountToText(g.oper, g.amount.wAmount, level, &reading));
    add("range", where, genName(g.oper),
        format("%s lies outside the range SoundFont 2.04 allows (%d to %d)", reading.text, min,
               max));
  }

  // Samples that some split plays with a loop (sampleModes 1 or 3, set in the split or in the
  // instrument's global split).
  void notePlayedSamples(const std::vector<ZoneView> &splits) {
    // Tells a split that stores no mode from one that stores 0. Under a global mode of 1, the
    // first takes over the 1 and counts as looped, while the second keeps its 0 and does not.
    auto mode = [](const ZoneView &z) -> std::optional<std::int16_t> {
      for (const SFGenRec &g : z.gens) {
        if (g.oper == 54) return g.amount.shAmount;
      }
      return std::nullopt;
    };
    std::int16_t globalMode = 0;
    // A global split counts only at the front of the list, its place in SoundFont 2. Without one,
    // or if it sets no mode, splits fall back to 0, which is no loop.
    if (!splits.empty() && splits.front().global) globalMode = mode(splits.front()).value_or(0);
    for (const ZoneView &z : splits) {
      if (z.global) continue;
      ++uses_[z.targetHandle];
      const std::int16_t m = mode(z).value_or(globalMode);
      if (m == 1 || m == 3) looped_.insert(z.targetHandle);
    }
  }

  void sample(const SampleRow &s) {
    const std::string record = "sample " + quoted(s.name);
    sampleLink(record, s);
    // Signed 64-bit values let a loop that starts before its sample come out negative instead of
    // wrapping round: a start of 1000 with a loop start of 990 gives -10.
    const long long start = s.start;
    const long long length = static_cast<long long>(s.end) - start;
    const long long loopStart = static_cast<long long>(s.loopStart) - start;
    const long long loopEnd = static_cast<long long>(s.loopEnd) - start;
    // These tests also catch a sample that ends before it starts: its length is negative, so a
    // loop end that does not exceed it lies below any loop start that passed the first test.
    if (loopStart < 0 || loopEnd > length || loopStart > loopEnd) {
      add("loop", record, "loop",
          format("%lld-%lld lies outside the sample (0-%lld)", loopStart, loopEnd, length));
    } else if (looped_.count(s.handle) != 0 && loopEnd - loopStart < kShortestLoop) {
      // Reached only for a loop that lies within the sample and that some split plays: 100-120 is
      // 20 points, fewer than 32. A short loop that no split uses is not reported.
      add("loop", record, "loop",
          format("%lld points long, shorter than %lld points", loopEnd - loopStart, kShortestLoop));
    }
    if (uses_.count(s.handle) == 0) add("unused", record, std::nullopt, "no instrument plays it");
  }

  void sampleLink(const std::string &record, const SampleRow &s) {
    // The top bit marks a ROM sample and is masked off, so ROM samples are checked like the
    // others. Of the rest, 2 is right, 4 is left and 8 is linked; a mono sample (1) needs no
    // partner.
    const std::uint16_t kind = s.type & 0x7FFF;
    if (kind != 2 && kind != 4 && kind != 8) return;
    SFSmplHandle partner = nullptr;
    const SFErr err = sfSmplGetLinkedSmpl(s.handle, &partner);
    // No partner is an expected answer and becomes a finding below; any other result is left to
    // must.
    if (err != SF_ERR_SMPL_NOT_FOUND) must(err);
    const std::string what = sampleTypeText(s.type);
    if (partner == nullptr) {
      add("link", record, "sample link",
          format("a %s sample without a partner (link %u)", what.c_str(),
                 static_cast<unsigned>(s.link)));
      return;
    }
    std::uint16_t partnerType = 0;
    must(sfSmplGetData(partner, 10, sizeof partnerType, &partnerType));
    const std::string partnerName = quoted(sampleName(partner));
    if ((partnerType & 0x7FFF) == 1) {
      add("link", record, "sample link", "links to " + partnerName + ", a mono sample");
      // A mono sample is no half of a pair, so whether it links back is not asked.
      return;
    }
    // A left sample pairs with a right one, but two of kind 8 may link each other. There is no
    // return here, so the same sample can get the finding below as well.
    if ((kind == 2 || kind == 4) && (partnerType & 0x7FFF) == kind) {
      add("link", record, "sample link",
          "links to " + partnerName + ", another " + what + " sample");
    }
    SFSmplHandle back = nullptr;
    const SFErr backErr = sfSmplGetLinkedSmpl(partner, &back);
    if (backErr != SF_ERR_SMPL_NOT_FOUND) must(backErr);
    // A link has to lead back: if A links B, B must link A. When B links C or nothing, the finding
    // stands on A.
    if (back != s.handle) {
      add("link", record, "sample link",
          "links to " + partnerName + ", which links " +
              (back == nullptr ? std::string("to no sample") : "to " + quoted(sampleName(back))));
    }
  }

  SFBankHandle bank_;
  std::vector<Finding> out_;
  std::map<const void *, std::uint32_t> uses_;
  std::set<const void *> looped_;
};

}  // namespace

std::vector<Finding> checkBank(SFBankHandle bank) { return Checker(bank).run(); }

}  // namespace tarvo::kit
