// Moving records to the head of their lists (tarvoInstrMoveToHead, tarvoSmplMoveToHead): the
// moved record comes first (a RAM sample first after the ROM samples), the others keep their
// order, zones keep their targets through a save, and a record the bank does not hold, or a
// ROM sample, is refused with nothing changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sf2_builder.h"
#include "tarvo/engine.h"
#include "tarvo/extensions.h"
#include "tarvo/fileio.h"
#include "tarvo/queries.h"
#include "tarvo/samples.h"
#include "tarvo/writer.h"
#include "test_support.h"

using namespace tarvo::test;

namespace {

// Follows the list until the query stops returning SF_OK; the handle is passed in by value and
// then overwritten by the same call, so the names come in list order.
std::vector<std::string> instrNames(SFBankHandle bank) {
  std::vector<std::string> out;
  SFInstrHandle i = nullptr;
  for (SFErr e = sfInstrGetFirst(bank, &i); e == SF_OK; e = sfInstrGetNext(i, &i)) {
    // A 20-character name may fill its field with no terminator; the 21st byte stays zero and ends
    // the string.
    char name[21] = {};
    EXPECT_EQ(sfInstrGetName(i, name), SF_OK);
    out.emplace_back(name);
  }
  return out;
}

std::vector<std::string> sampleNames(SFBankHandle bank) {
  std::vector<std::string> out;
  SFSmplHandle s = nullptr;
  for (SFErr e = sfSmplGetFirst(bank, &s); e == SF_OK; e = sfSmplGetNext(s, &s)) {
    char name[21] = {};
    EXPECT_EQ(sfSmplGetData(s, 1, 20, name), SF_OK);
    out.emplace_back(name);
  }
  return out;
}

// Counts from 0 and follows the list as it is at the time of the call, so after a move the same n
// can give another record. The checks are EXPECTs: a failed step is reported and the walk goes on.
template <class Handle>
Handle nth(SFErr (*first)(SFBankHandle, Handle *), SFErr (*next)(Handle, Handle *),
           SFBankHandle bank, int n) {
  Handle h = nullptr;
  EXPECT_EQ(first(bank, &h), SF_OK);
  for (int i = 0; i < n; ++i) EXPECT_EQ(next(h, &h), SF_OK);
  return h;
}

// The sample each instrument's first split plays, by name.
std::vector<std::string> playedSamples(SFBankHandle bank) {
  // Goes from instrument to first split to sample to name. Reading a name instead of a position
  // shows whether a zone still has its target after the lists change order.
  std::vector<std::string> out;
  SFInstrHandle i = nullptr;
  for (SFErr e = sfInstrGetFirst(bank, &i); e == SF_OK; e = sfInstrGetNext(i, &i)) {
    SFSplitHandle split = nullptr;
    SFSmplHandle s = nullptr;
    char name[21] = {};
    EXPECT_EQ(sfSplitGetFirst(i, &split), SF_OK);
    EXPECT_EQ(sfSplitGetSample(split, &s), SF_OK);
    EXPECT_EQ(sfSmplGetData(s, 1, 20, name), SF_OK);
    out.emplace_back(name);
  }
  return out;
}

class RecordOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Sf2Builder b;
    b.name("Order");
    b.infoChunk("irom", {'R', 'O', 'M', 0});
    // Index 0 in the sample list; X, Y and Z follow at 1, 2 and 3.
    b.romSample("Rom", 0, 100);
    const int x = b.sample("X", std::vector<std::int16_t>(50, 1));
    const int y = b.sample("Y", std::vector<std::int16_t>(60, 2));
    const int z = b.sample("Z", std::vector<std::int16_t>(70, 3));
    // One instrument per RAM sample, A on X, B on Y and C on Z, so a wrong target shows as a wrong
    // name.
    b.instrument("A").zone().sampleId(x);
    b.instrument("B").zone().sampleId(y);
    b.instrument("C").zone().sampleId(z);
    path_ = dir_.file("order.sf2");
    b.write(path_);
    ASSERT_EQ(sfOpen(path_.c_str(), &bank_), SF_OK);
    ASSERT_EQ(sfLoadFile(bank_), SF_OK);
  }
  void TearDown() override { EXPECT_EQ(sfRelease(bank_), SF_OK); }

  TempDir dir_;
  std::string path_;
  SFBankHandle bank_ = nullptr;
};

TEST_F(RecordOrderTest, MovedRecordsComeFirstAndKeepTheirZonesThroughASave) {
  const SFInstrHandle c = nth(sfInstrGetFirst, sfInstrGetNext, bank_, 2);
  ASSERT_EQ(tarvoInstrMoveToHead(bank_, c), SF_OK);
  // Index 3 of Rom, X, Y, Z is Z, and the move gives Rom, Z, X, Y. Index 3 is then Y, and the
  // second move gives Rom, Y, Z, X.
  const SFSmplHandle z = nth(sfSmplGetFirst, sfSmplGetNext, bank_, 3);
  ASSERT_EQ(tarvoSmplMoveToHead(bank_, z), SF_OK);
  const SFSmplHandle y = nth(sfSmplGetFirst, sfSmplGetNext, bank_, 3);
  ASSERT_EQ(tarvoSmplMoveToHead(bank_, y), SF_OK);
  // The head itself stays the head.
  ASSERT_EQ(tarvoInstrMoveToHead(bank_, c), SF_OK);
  const std::vector<std::string> instrs = {"C", "A", "B"}, samples = {"Rom", "Y", "Z", "X"};
  EXPECT_EQ(instrNames(bank_), instrs);
  EXPECT_EQ(sampleNames(bank_), samples);
  // In the new instrument order C, A, B: the pairs C-Z, A-X and B-Y are those of the file.
  const std::vector<std::string> played = {"Z", "X", "Y"};
  EXPECT_EQ(playedSamples(bank_), played);
  const std::string saved = dir_.file("saved.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank_, saved.c_str(), 0, 0x20001), SF_OK);
  SFBankHandle again = nullptr;
  // Saved zones refer to samples by index, so the same names after a reload show that the indices
  // were written for the new order.
  ASSERT_EQ(sfOpen(saved.c_str(), &again), SF_OK);
  ASSERT_EQ(sfLoadFile(again), SF_OK);
  EXPECT_EQ(instrNames(again), instrs);
  EXPECT_EQ(sampleNames(again), samples);
  EXPECT_EQ(playedSamples(again), played);
  EXPECT_EQ(sfRelease(again), SF_OK);
}

TEST_F(RecordOrderTest, RefusesRomSamplesAndRecordsOfAnotherBank) {
  const SFSmplHandle rom = nth(sfSmplGetFirst, sfSmplGetNext, bank_, 0);
  const SFSmplHandle x = nth(sfSmplGetFirst, sfSmplGetNext, bank_, 1);
  const SFInstrHandle a = nth(sfInstrGetFirst, sfInstrGetNext, bank_, 0);
  SFBankHandle other = nullptr;
  ASSERT_EQ(sfNew(&other), SF_OK);
  // The bank does hold this sample, so the code differs from the not-found one given for a foreign
  // record or a null bank.
  EXPECT_EQ(tarvoSmplMoveToHead(bank_, rom), SF_ERR_FAILED);
  EXPECT_EQ(tarvoSmplMoveToHead(other, x), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(tarvoSmplMoveToHead(nullptr, x), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(tarvoInstrMoveToHead(other, a), SF_ERR_INSTR_NOT_FOUND);
  EXPECT_EQ(tarvoInstrMoveToHead(nullptr, a), SF_ERR_INSTR_NOT_FOUND);
  const std::vector<std::string> instrs = {"A", "B", "C"}, samples = {"Rom", "X", "Y", "Z"};
  EXPECT_EQ(instrNames(bank_), instrs);
  EXPECT_EQ(sampleNames(bank_), samples);
  EXPECT_EQ(sfRelease(other), SF_OK);
}

}  // namespace
