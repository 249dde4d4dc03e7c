// Banks for the tests of imports between banks and of the searches: built with the SF2 builder,
// written to a directory of the test's own and loaded through the engine, so samples read their
// points from a real source file. Temporary names go to a directory of their own (TMP), so a
// test sees every sample data file an import leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank_dump.h"
#include "model/records.h"
#include "model_fixture.h"
#include "platform/files.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

namespace tarvo::test {

// Owns a bank handle.
class Bank {
 public:
  Bank() = default;
  explicit Bank(SFBankHandle h) : h_(h) {}
  Bank(const Bank &) = delete;
  Bank &operator=(const Bank &) = delete;
  ~Bank() { reset(); }
  void reset(SFBankHandle h = nullptr) {
    if (h_ != nullptr) (void)sfRelease(h_);
    h_ = h;
  }
  SFBank *operator->() const { return h_; }
  SFBankHandle get() const { return h_; }

 private:
  SFBankHandle h_ = nullptr;
};

template <class Node>
int indexOf(const Node *head, const Node *node) {
  int i = 0;
  for (const Node *n = head; n != nullptr; n = n->next, ++i) {
    if (n == node) return i;
  }
  return -1;
}

template <class Node>
int countOf(const Node *head) {
  int n = 0;
  for (; head != nullptr; head = head->next) ++n;
  return n;
}

// What a failed operation must leave as it was: the records, lastRomSmpl and the sample data
// files the bank owns.
inline std::string bankState(const SFBank *bank) {
  std::string s = dumpBank(bank);
  s += "lastRom " + std::to_string(indexOf(bank->smpls, bank->lastRomSmpl));
  s += " tempFiles " + std::to_string(countOf(bank->tempFiles)) + "\n";
  return s;
}

inline SFSmpl *sampleNamed(const SFBank *bank, const std::string &name) {
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if (nameText(s->shdr.name) == name) return s;
  }
  return nullptr;
}

inline SFInstr *instrNamed(const SFBank *bank, const std::string &name) {
  for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
    if (nameText(i->inst.name) == name) return i;
  }
  return nullptr;
}

inline SFPreset *presetNamed(const SFBank *bank, const std::string &name) {
  for (SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    if (nameText(p->phdr.name) == name) return p;
  }
  return nullptr;
}

// A test signal of 16-bit points.
inline std::vector<std::int16_t> tone(std::size_t n, int seed) {
  std::vector<std::int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] =
        static_cast<std::int16_t>((seed * 977 + static_cast<int>(i) * (31 + seed)) % 20000 - 10000);
  }
  return v;
}

inline Bytes romName(const std::string &text) {
  Bytes b = textBytes(text);
  b.push_back(0);
  if (b.size() % 2 != 0) b.push_back(0);
  return b;
}

class XbankTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = liveBlocks(); }
  void TearDown() override {
    platform::fileFaultsClear();
    banks_.clear();
    EXPECT_EQ(liveBlocks(), blocks_) << "heap blocks left behind";
    // Releasing the banks removes every sample data file they owned.
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{}) << "sample data files left behind";
  }

  // Writes the built bank and loads it.
  SFBank *load(Sf2Builder &b, const std::string &file) {
    const std::string path = dir.file(file);
    b.write(path);
    SFBankHandle h = nullptr;
    EXPECT_EQ(sfOpen(path.c_str(), &h), SF_OK);
    if (h == nullptr) return nullptr;
    banks_.emplace_back(std::make_unique<Bank>(h));
    EXPECT_EQ(sfLoadFile(h), SF_OK);
    return h;
  }
  SFBank *fresh() {
    SFBankHandle h = nullptr;
    EXPECT_EQ(sfNew(&h), SF_OK);
    banks_.emplace_back(std::make_unique<Bank>(h));
    return h;
  }
  // Releases every bank loaded so far (and with them their sample data files).
  void releaseAll() { banks_.clear(); }
  // Files in the temporary directory now.
  std::size_t tempCount() const { return tmp.entries().size(); }

  TempDir dir;
  TempDir tmp;
  ScopedEnv env{"TMP", tmp.path().c_str()};

 private:
  std::vector<std::unique_ptr<Bank>> banks_;
  std::size_t blocks_ = 0;
};

// The points of a sample as the engine reads them (through extraction), 16-bit.
std::vector<std::int16_t> samplePoints(SFBank *bank, SFSmpl *sample);

}  // namespace tarvo::test
