// The WAV files an export of a whole bank writes: each RAM sample once, a pair (two halves that
// link to each other) as one stereo file. Shared by the WAV benchmark and its export probe.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tarvo.h"

namespace bench {

// What an export of the whole bank writes: each sample once, a pair as one stereo file.
struct ExportJob {
  SFSmplHandle sample;
  bool pair;
};

std::uint32_t item32(SFSmplHandle s, std::uint32_t item) {
  std::uint32_t v = 0;
  (void)sfSmplGetData(s, item, 4, &v);
  return v;
}

std::vector<ExportJob> exportJobs(SFBankHandle bank, std::vector<std::uint64_t> *sizes) {
  std::vector<ExportJob> jobs;
  std::vector<SFSmplHandle> done;
  sizes->clear();
  SFSmplHandle s = nullptr;
  for (SFErr e = sfSmplGetFirst(bank, &s); e == SF_OK; e = sfSmplGetNext(s, &s)) {
    if (std::find(done.begin(), done.end(), s) != done.end()) continue;
    std::uint16_t type = 0;
    (void)sfSmplGetData(s, 10, 2, &type);
    if ((type & 0x8000) != 0) continue;
    std::uint32_t bits = 16;
    (void)sfGetSmplBitSize(s, &bits);
    SFSmplHandle partner = nullptr, back = nullptr;
    bool pair = false;
    if ((type & 6) != 0 && sfSmplGetLinkedSmpl(s, &partner) == SF_OK && partner != nullptr &&
        sfSmplGetLinkedSmpl(partner, &back) == SF_OK && back == s) {
      pair = true;
      done.push_back(partner);
    }
    const std::uint64_t points = item32(s, 3) - item32(s, 2);
    sizes->push_back(points * (bits / 8) * (pair ? 2 : 1));
    jobs.push_back({s, pair});
  }
  return jobs;
}

}  // namespace bench
