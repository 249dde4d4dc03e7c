// A bank made by sfNew with small helpers for the editing tests: name fields, generator
// records, sample records and the operators of a zone's current generator set.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bank_dump.h"
#include "model/records.h"
#include "platform/memory.h"
#include "tarvo/edit.h"
#include "tarvo/engine.h"
#include "tarvo/instances.h"
#include "tarvo/samples.h"
#include "test_support.h"

namespace tarvo::test {

// A 20-byte name field: the text (at most 20 characters) followed by zero bytes.
using Name = std::array<char, 20>;
inline Name nm(const char *text) {
  Name n{};
  std::memcpy(n.data(), text, std::min<std::size_t>(std::strlen(text), n.size()));
  return n;
}

inline SFGenRec gen(std::uint16_t oper, std::int16_t amount) {
  SFGenRec g{};
  g.oper = oper;
  g.amount.shAmount = amount;
  return g;
}

inline SFGenRec range(std::uint8_t lo, std::uint8_t hi) {
  SFGenRec g{};
  g.oper = kGenKeyRange;
  g.amount.range.lo = lo;
  g.amount.range.hi = hi;
  return g;
}

// (operator, amount) pairs of a generator set in list order.
using GenList = std::vector<std::pair<std::uint16_t, std::int16_t>>;
inline GenList gensOf(const SFInstance *set) {
  GenList out;
  for (const SFGen *g = set->gens; g != nullptr; g = g->next) {
    out.emplace_back(g->rec.oper, g->rec.amount.shAmount);
  }
  return out;
}
inline GenList currentGens(const SFZone *zone) { return gensOf(zone->currGens); }

inline int zoneCount(const SFZone *head) {
  int n = 0;
  for (; head != nullptr; head = head->next) ++n;
  return n;
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sfNew(&bank_), SF_OK); }
  void TearDown() override { EXPECT_EQ(sfRelease(bank_), SF_OK); }

  // A mono ROM sample at the head of the sample list; each one starts at its own ROM position.
  SFSmpl *addSample(const char *name) {
    const std::uint32_t start = 1000 * ++samples_;
    SFSmpl *s = nullptr;
    EXPECT_EQ(sfSmplNewROM(bank_, nm(name).data(), start, start + 10, start + 90, start + 100, &s),
              SF_OK);
    return s;
  }

  SFInstr *addInstr(const char *name, SFSmpl *sample = nullptr) {
    SFInstr *instr = nullptr;
    EXPECT_EQ(sfInstrNew(bank_, nm(name).data(), sample, &instr), SF_OK);
    return instr;
  }

  SFPreset *addPreset(const char *name, std::uint16_t bankNum, std::uint16_t presetNum,
                      SFInstr *instr = nullptr) {
    SFPreset *preset = nullptr;
    EXPECT_EQ(sfPresetNew(bank_, nm(name).data(), bankNum, presetNum, instr, &preset), SF_OK);
    return preset;
  }

  std::string dump() const { return dumpBank(bank_); }

  SFBank *bank_ = nullptr;
  std::uint32_t samples_ = 0;
};

}  // namespace tarvo::test
