// Helpers for the modulator tests: records written briefly, a zone's modulators as text, and a
// merged view run to its end as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bank_dump.h"
#include "model/records.h"
#include "model_fixture.h"
#include "tarvo.h"
#include "test_support.h"

namespace tarvo::test {

inline SFModRec modRec(std::uint16_t src, std::uint16_t dest, std::int16_t amount,
                       std::uint16_t amtSrc = 0, std::uint16_t trans = 0) {
  return SFModRec{src, dest, amount, amtSrc, trans};
}

// "src>dest=amount" with sources in hex; "/amtSrc" and "~trans" when not 0.
inline std::string modText(const SFModRec &m) {
  char text[64];
  std::snprintf(text, sizeof text, "%04X>%u=%d", m.srcOper, m.destOper, m.amount);
  std::string s = text;
  if (m.amtSrcOper != 0) {
    std::snprintf(text, sizeof text, "/%04X", m.amtSrcOper);
    s += text;
  }
  if (m.transOper != 0) s += "~" + std::to_string(m.transOper);
  return s;
}

// The zone's modulator list, head first.
inline std::vector<std::string> modsOf(const SFZone *zone) {
  std::vector<std::string> out;
  for (const SFMod *m = zone->ownMods.mods; m != nullptr; m = m->next)
    out.push_back(modText(m->rec));
  return out;
}

// A merged view from its first call to the code that ends it: each entry as "kind:" + modText,
// then "end " + the code.
struct ViewApi {
  SFErr (*first)(SFZone *, SFZone *const *, std::uint16_t, SFModRec *, std::uint32_t *,
                 SFModViewHandle *);
  SFErr (*next)(SFZone *, SFZone *const *, std::uint16_t, SFModRec *, std::uint32_t *,
                SFModViewHandle);
};
inline constexpr ViewApi kLayerView{sfLayerGetFirstModEx, sfLayerGetNextModEx};
inline constexpr ViewApi kSplitView{sfSplitGetFirstModEx, sfSplitGetNextModEx};

inline std::string entryText(const SFModRec &m, std::uint32_t kind) {
  return std::to_string(kind) + ":" + modText(m);
}

inline std::vector<std::string> runView(const ViewApi &api, SFZone *global,
                                        const std::vector<SFZone *> &zones, int limit = 1000) {
  std::vector<std::string> out;
  SFModRec rec{};
  std::uint32_t kind = 99;
  SFModViewHandle state = nullptr;
  const auto count = static_cast<std::uint16_t>(zones.size());
  SFErr err = api.first(global, zones.data(), count, &rec, &kind, &state);
  while (err == SF_OK && static_cast<int>(out.size()) < limit) {
    out.push_back(entryText(rec, kind));
    err = api.next(global, zones.data(), count, &rec, &kind, state);
  }
  out.push_back("end " + std::to_string(err));
  return out;
}

// The ten default entries as the split view shows them, without those listed.
inline std::vector<std::string> defaultsExcept(std::initializer_list<int> skipped) {
  static const char *const kTexts[10] = {
      "0:0502>48=960", "0:0102>8=-2400/0D02", "0:000D>6=50",   "0:0081>6=50",
      "0:0587>48=960", "0:028A>17=500",       "0:058B>48=960", "0:00DB>16=200",
      "0:00DD>15=200", "0:020E>52=12700/0010"};
  std::vector<std::string> out;
  for (int e = 0; e < 10; ++e) {
    bool skip = false;
    for (int s : skipped) skip = skip || s == e;
    if (!skip) out.push_back(kTexts[e]);
  }
  return out;
}

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace tarvo::test
