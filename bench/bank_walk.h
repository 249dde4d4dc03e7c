// Walking every record of a loaded bank through the exported queries, as a host does after a
// load: shared by the load benchmark and its fresh-process probe.
#pragma once

#include <cstdint>

#include "tarvo.h"

namespace bench {

// Visits a bank in three passes, samples, then instruments with their splits, then presets with
// their layers, and adds one per record to a running total. Zones hand their generators and
// modulators to one shared lambda. The total is added to, not reset, so a caller wanting one
// walk's figure passes a fresh WalkCounts.
struct WalkCounts {
  int records = 0;
};

// Every record through the exported queries.
void walkAll(SFBankHandle bank, WalkCounts *counts) {
  char name[20];
  std::uint16_t n16;
  std::uint32_t n32;
  SFSmplHandle s = nullptr;
  // Any status other than SF_OK ends the loop, so an error midway shows only as a lower count.
  for (SFErr e = sfSmplGetFirst(bank, &s); e == SF_OK; e = sfSmplGetNext(s, &s)) {
    (void)sfGetSmplBitSize(s, &n32);
    ++counts->records;
  }
  // Splits and layers both arrive as SFZone pointers, so the flag must tell which family of
  // queries to call.
  auto zoneRecords = [&](SFZone *z, bool layer) {
    SFGenRec g;
    SFModRec m;
    if (layer) {
      for (SFErr e = sfLayerGetFirstGen(z, &g); e == SF_OK; e = sfLayerGetNextGen(z, &g)) {
        ++counts->records;
      }
      for (SFErr e = sfLayerGetFirstMod(z, &m); e == SF_OK; e = sfLayerGetNextMod(z, &m)) {
        ++counts->records;
      }
    } else {
      for (SFErr e = sfSplitGetFirstGen(z, &g); e == SF_OK; e = sfSplitGetNextGen(z, &g)) {
        ++counts->records;
      }
      for (SFErr e = sfSplitGetFirstMod(z, &m); e == SF_OK; e = sfSplitGetNextMod(z, &m)) {
        ++counts->records;
      }
    }
  };
  SFInstrHandle in = nullptr;
  for (SFErr e = sfInstrGetFirst(bank, &in); e == SF_OK; e = sfInstrGetNext(in, &in)) {
    (void)sfInstrGetName(in, name);
    SFSplitHandle z = nullptr;
    for (SFErr ze = sfSplitGetFirst(in, &z); ze == SF_OK; ze = sfSplitGetNext(z, &z)) {
      // Fetched only to make the query; the sample itself was counted in the first loop.
      SFSmplHandle target;
      (void)sfSplitGetSample(z, &target);
      zoneRecords(z, false);
      ++counts->records;
    }
    // An instrument with 2 splits of 3 generators and 1 modulator each adds 2 * (4 + 1) + 1 = 11.
    ++counts->records;
  }
  SFPresetHandle p = nullptr;
  for (SFErr e = sfPresetGetFirst(bank, &p); e == SF_OK; e = sfPresetGetNext(p, &p)) {
    (void)sfPresetGetName(p, name);
    (void)sfPresetGetBankID(p, &n16);
    SFLayerHandle z = nullptr;
    for (SFErr ze = sfLayerGetFirst(p, &z); ze == SF_OK; ze = sfLayerGetNext(z, &z)) {
      SFInstrHandle target;
      (void)sfLayerGetInstrument(z, &target);
      zoneRecords(z, true);
      ++counts->records;
    }
    ++counts->records;
  }
}

}  // namespace bench
