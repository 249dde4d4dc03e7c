// Comparing two banks record by record: the rows of a diff and the comparer whose parts the
// files diff_*.cpp hold (records matched, zones lined up, sample headers and points).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tarvo/kit.h"
#include "walk/bank_rows.h"

namespace tarvo::kit {

// One difference from bank A to bank B, as TKDiffRow describes it.
struct Difference {
  std::string kind;
  std::string record;
  std::string zone;                          // empty for the record itself
  std::string field;                         // empty when the record or zone was added or removed
  std::optional<std::string> before, after;  // null: not in that bank
  std::uint32_t what = TK_DIFF_OTHER;
  std::uint32_t has = 0;
  std::uint16_t oper = 0;
  std::uint16_t beforeAmount = 0, afterAmount = 0;
  std::uint16_t modSrc = 0, modDest = 0, modAmtSrc = 0, modTrans = 0;
};

class Differ {
 public:
  Differ(SFBankHandle a, SFBankHandle b, bool points) : a_(a), b_(b), points_(points) {}

  // Samples first, then instruments, then presets: a zone's target is compared through the
  // matches of the level below, so a renamed sample does not show in every split that plays it.
  // The rows list INFO, presets, instruments, samples.
  std::vector<Difference> run();

 private:
  void add(const std::string &kind, const std::string &record, const std::string &zone,
           const std::string &field, std::optional<std::string> before,
           std::optional<std::string> after);

  // diff_records.cpp: INFO, presets, and instruments and samples matched by name.
  void info();
  void presets();
  void presetContents(const PresetRow &x, const PresetRow &y);
  void instruments();
  void samples();
  // Matches the records and notes in `names` the B name of each matched A name.
  template <class Row, class Contents>
  void matchByName(const char *kind, const std::vector<Row> &rowsX, const std::vector<Row> &rowsY,
                   std::map<std::string, std::string> &names, Contents contents);

  // diff_zones.cpp: zones lined up and compared.
  void zones(const std::string &kind, const std::string &record, const std::vector<ZoneView> &x,
             const std::vector<ZoneView> &y, const char *zoneWord, const char *targetWord,
             std::uint32_t level);
  bool sameZone(const ZoneView &x, const ZoneView &y) const;
  void zoneChanges(const std::string &kind, const std::string &record, const std::string &zone,
                   const ZoneView &zx, const ZoneView &zy, const char *targetWord,
                   std::uint32_t level);
  void gens(const std::string &kind, const std::string &record, const std::string &zone,
            const std::vector<SFGenRec> &x, const std::vector<SFGenRec> &y, std::uint32_t level);
  void mods(const std::string &kind, const std::string &record, const std::string &zone,
            const std::vector<SFModRec> &x, const std::vector<SFModRec> &y);
  std::string mappedTarget(const std::string &name) const;

  // diff_samples.cpp: a matched pair of samples.
  void sampleContents(const std::string &record, const SampleRow &x, const SampleRow &y);

  SFBankHandle a_;
  SFBankHandle b_;
  bool points_;
  std::vector<Difference> out_;
  std::map<std::string, std::string> sampleNames_, instrumentNames_;
  const std::map<std::string, std::string> *targetMap_ = nullptr;
};

}  // namespace tarvo::kit

struct TKDiffs {
  std::vector<tarvo::kit::Difference> rows;
};
