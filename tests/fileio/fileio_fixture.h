// A fixture for reading tests: writes built banks into a temporary directory, opens and loads
// them, and releases every bank it opened at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/records.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

namespace tarvo::test {

class FileioTest : public testing::Test {
 protected:
  void TearDown() override {
    for (SFBankHandle bank : banks_) sfRelease(bank);
  }
  // Writes the bytes to a new file and returns its path.
  std::string put(const Bytes &bytes) {
    const std::string path = dir_.file("bank" + std::to_string(files_++) + ".sf2");
    writeFile(path, bytes);
    return path;
  }
  // sfOpen of the bytes; a bank that opens is released with the fixture.
  SFErr open(const Bytes &bytes, SFBankHandle *bank) {
    const SFErr err = sfOpen(put(bytes).c_str(), bank);
    if (err == SF_OK) banks_.push_back(*bank);
    return err;
  }
  // sfOpen and sfLoadFile; the bytes must open.
  SFErr load(const Bytes &bytes, SFBankHandle *bank) {
    const SFErr err = open(bytes, bank);
    EXPECT_EQ(err, SF_OK);
    if (err != SF_OK) return err;
    return sfLoadFile(*bank);
  }
  SFErr load(Sf2Builder &b, SFBankHandle *bank) { return load(b.build(), bank); }
  // Forgets a bank the test released itself.
  void forget(SFBankHandle bank) { std::erase(banks_, bank); }

  TempDir dir_;
  std::vector<SFBankHandle> banks_;
  int files_ = 0;
};

// fileFaultLoop with a bank opened from `path` for each run: `read(bank)` runs with the fault
// armed, and the bank is released before `check(failed, err)`.
template <class Read, class Check>
int openBankFaultLoop(const std::string &path, platform::FileOp op, Read read, Check check,
                      int limit) {
  SFBankHandle bank = nullptr;
  return fileFaultLoop(
      op, [&] { ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK); }, [&] { return read(bank); },
      [&](bool failed, SFErr err) {
        sfRelease(bank);
        bank = nullptr;
        check(failed, err);
      },
      limit);
}

template <class Node>
int countOf(const Node *head) {
  int n = 0;
  for (; head != nullptr; head = head->next) ++n;
  return n;
}

inline std::string nameOf(const char (&name)[20]) {
  std::size_t n = 0;
  while (n < 20 && name[n] != 0) ++n;
  return std::string(name, n);
}

template <class Node>
Node *nth(Node *head, int i) {
  while (head != nullptr && i-- > 0) head = head->next;
  return head;
}

// One sample, one instrument with one split, one preset with one layer.
inline Sf2Builder smallBank() {
  Sf2Builder b;
  b.name("Small");
  const int s = b.sample("Sine", std::vector<std::int16_t>(64, 100));
  const int i = b.instrument("Inst").zone().sampleId(s);
  b.preset("Pre", 0, 0).zone().instrumentId(i);
  return b;
}

}  // namespace tarvo::test
