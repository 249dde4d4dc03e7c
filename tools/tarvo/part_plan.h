// What importing one preset of a bank into a new, empty bank makes of its instruments and
// samples: which records, in which list order, under which names, with which sample types and
// partners. tarvo split makes each part out of a loaded copy of the bank instead of importing
// (no sample data is copied through temporary files), and gives the part this plan so that it
// is the same file byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarvo.h"

namespace tarvo::cli {

using NameField = std::array<char, 20>;

struct PlannedInstr {
  SFInstrHandle handle;  // the instrument of the loaded bank
  NameField name;        // as the part's file holds it (a copy number appended when it needs one)
  bool renamed;          // the name differs from the stored one
};

struct PlannedSample {
  SFSmplHandle handle;
  NameField name;
  bool renamed;
  std::uint16_t type;  // sample type after the import's re-linking of stereo partners
  int linked;          // the partner, an index into PartPlan::samples; -1 for none
};

struct PartPlan {
  // In the order in which the import makes them; each is put at the head of its list, so the
  // part's lists hold them in the reverse order.
  std::vector<PlannedInstr> instruments;
  std::vector<PlannedSample> samples;
};

// The plan for `preset` of `bank`, a bank loaded from a file (every copy number 0). nullopt
// when the preset plays a ROM sample or a name would need a copy number above 999: the part is
// then made by the import itself.
std::optional<PartPlan> planPart(SFBankHandle bank, SFPresetHandle preset);

}  // namespace tarvo::cli
