// The import of one preset into an empty bank, followed record by record without copying
// anything: layers in order bring their instruments (each once), an instrument's splits bring
// their samples (each once per preset), a new instrument or sample whose name is shown already
// gets the first free copy number, and after each instrument its samples are paired again by
// name (a left sample "Strings(L)" with the "Strings(R)" among its splits), as the engine's
// import does with its pair mode off.
#include "part_plan.h"

#include <algorithm>
#include <cstdio>

namespace tarvo::cli {
namespace {

constexpr std::uint32_t kMaxCopyNum = 999;
constexpr std::uint16_t kTypeMono = 1;
constexpr std::uint16_t kTypeRom = 0x8000;

int nameLength(const NameField &name) {
  return static_cast<int>(std::find(name.begin(), name.end(), '\0') - name.begin());
}

bool namesEqual(const NameField &a, const NameField &b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

// The stored name with the copy number appended, in the 20 bytes the file holds: digits that
// do not fit after the name take its last characters.
NameField displayName(const NameField &stored, std::uint32_t copyNum) {
  NameField out = stored;
  if (copyNum == 0) return out;
  char digits[4] = {};
  const int n = std::snprintf(digits, sizeof digits, "%u", copyNum);
  const int len = nameLength(stored);
  int at = len + n <= 19 ? len : 20 - n;
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(at++)] = digits[i];
  if (at < 20) out[static_cast<std::size_t>(at)] = '\0';
  return out;
}

// The copy number that makes `stored` differ from every name in `shown`: 0 when it does
// already; nullopt above 999.
std::optional<std::uint32_t> freeCopyNumber(const NameField &stored,
                                            const std::vector<NameField> &shown) {
  for (std::uint32_t c = 0; c <= kMaxCopyNum; ++c) {
    const NameField candidate = displayName(stored, c);
    if (std::none_of(shown.begin(), shown.end(),
                     [&](const NameField &s) { return namesEqual(s, candidate); })) {
      return c;
    }
  }
  return std::nullopt;
}

struct SampleState {
  PlannedSample plan;
  NameField stored;
  NameField shown;
};

class Planner {
 public:
  bool layer(SFInstrHandle instr) {
    if (std::find(instrs_.begin(), instrs_.end(), instr) != instrs_.end()) return true;
    std::vector<std::pair<SFSmplHandle, int>> own;  // the samples this instrument brings
    std::vector<int> played;                        // every split's sample, in split order
    SFSplitHandle split = nullptr;
    for (SFErr e = sfSplitGetFirst(instr, &split); e == SF_OK; e = sfSplitGetNext(split, &split)) {
      SFSmplHandle s = nullptr;
      if (sfSplitGetSample(split, &s) != SF_OK || s == nullptr) continue;
      int at = mapped(s, own);
      if (at < 0) {
        at = newSample(s);
        if (at < 0) return false;
        own.emplace_back(s, at);
      }
      played.push_back(at);
    }
    pairAgain(played);
    maps_.push_back(std::move(own));
    // The instrument takes the first copy number that makes it differ from the others.
    PlannedInstr p{instr, {}, false};
    if (sfInstrGetName(instr, p.name.data()) != SF_OK) return false;
    std::vector<NameField> shown;
    for (const PlannedInstr &i : plan_.instruments) shown.push_back(i.name);
    const std::optional<std::uint32_t> c = freeCopyNumber(p.name, shown);
    if (!c) return false;
    p.renamed = *c != 0;
    p.name = displayName(p.name, *c);
    plan_.instruments.push_back(p);
    instrs_.push_back(instr);
    return true;
  }

  PartPlan result() {
    for (const SampleState &s : samples_) plan_.samples.push_back(s.plan);
    return std::move(plan_);
  }

 private:
  // The part's sample for `s` when an earlier instrument of this preset, or this one, brought it.
  int mapped(SFSmplHandle s, const std::vector<std::pair<SFSmplHandle, int>> &own) const {
    for (const auto &map : maps_) {
      for (const auto &[from, at] : map) {
        if (from == s) return at;
      }
    }
    for (const auto &[from, at] : own) {
      if (from == s) return at;
    }
    return -1;
  }

  int newSample(SFSmplHandle s) {
    SampleState state{};
    state.plan.handle = s;
    state.plan.linked = -1;
    if (sfSmplGetData(s, 1, 20, state.stored.data()) != SF_OK ||
        sfSmplGetData(s, 10, sizeof state.plan.type, &state.plan.type) != SF_OK) {
      return -1;
    }
    if ((state.plan.type & kTypeRom) != 0) return -1;
    std::vector<NameField> shown;
    for (const SampleState &other : samples_) shown.push_back(other.shown);
    const std::optional<std::uint32_t> c = freeCopyNumber(state.stored, shown);
    if (!c) return -1;
    state.shown = displayName(state.stored, *c);
    state.plan.name = state.shown;
    state.plan.renamed = *c != 0;
    samples_.push_back(state);
    return static_cast<int>(samples_.size()) - 1;
  }

  // Each sample of the instrument's splits that is not mono finds its partner among them by
  // its stored name with the L and R before the last character swapped; one without becomes
  // mono. A sample an earlier instrument brought is paired again here too.
  void pairAgain(const std::vector<int> &played) {
    for (int at : played) {
      PlannedSample &p = samples_[static_cast<std::size_t>(at)].plan;
      if ((p.type & kTypeMono) != 0) {
        p.linked = -1;
        continue;
      }
      NameField partner = samples_[static_cast<std::size_t>(at)].stored;
      const int len = nameLength(partner);
      int found = -1;
      char &c = partner[static_cast<std::size_t>(std::max(len - 2, 0))];
      if (len >= 2 && (c == 'L' || c == 'R')) {
        c = c == 'L' ? 'R' : 'L';
        for (int other : played) {
          if (namesEqual(samples_[static_cast<std::size_t>(other)].stored, partner)) {
            found = other;
            break;
          }
        }
      }
      p.linked = found;
      if (found < 0) p.type = kTypeMono;
    }
  }

  PartPlan plan_;
  std::vector<SFInstrHandle> instrs_;
  std::vector<SampleState> samples_;
  std::vector<std::vector<std::pair<SFSmplHandle, int>>> maps_;
};

}  // namespace

std::optional<PartPlan> planPart(SFBankHandle bank, SFPresetHandle preset) {
  (void)bank;
  Planner planner;
  SFLayerHandle layer = nullptr;
  for (SFErr e = sfLayerGetFirst(preset, &layer); e == SF_OK; e = sfLayerGetNext(layer, &layer)) {
    SFInstrHandle instr = nullptr;
    if (sfLayerGetInstrument(layer, &instr) != SF_OK || instr == nullptr) continue;
    if (!planner.layer(instr)) return std::nullopt;
  }
  return planner.result();
}

}  // namespace tarvo::cli
