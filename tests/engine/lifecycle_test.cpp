// sfNew, sfClose, sfRelease and the bank registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/registry.h"
#include "model/info_items.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tarvo.h"
#include "test_support.h"

using namespace tarvo;

namespace {

// Follows a bank from sfNew through sfClose to sfRelease and checks what each call sets, refuses
// and gives back. Leaks show up as a difference in test::liveBlocks() around the calls, so each
// test releases the banks it makes. Banks also take registry slots, and one left behind would make
// the test that fills the registry fail too early.
std::string infoText(SFBank *bank, int slot) {
  const SFInfoItem &item = bank->info[slot];
  return std::string(reinterpret_cast<const char *>(item.text), item.length);
}

TEST(Lifecycle, NewBankHoldsVersionNameAndStamp) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  EXPECT_EQ(bank->ifil.major, 2);
  EXPECT_EQ(bank->ifil.minor, 1);
  EXPECT_EQ(bank->srcFile, -1);
  EXPECT_EQ(bank->dstFile, -1);
  EXPECT_EQ(bank->srcPath, nullptr);
  EXPECT_EQ(bank->infoLoaded, 0u);
  // The length is given by hand because the stored text counts its closing zero: nine letters and
  // the zero make 10.
  EXPECT_EQ(infoText(bank, kInfoINAM), std::string("User Bank\0", 10));
  EXPECT_EQ(infoText(bank, kInfoISFT), std::string("TARVO v1.36:\0", 13));
  for (int slot : {kInfoIROM, kInfoISNG, kInfoIPRD, kInfoIENG, kInfoICRD, kInfoICMT, kInfoICOP}) {
    EXPECT_EQ(bank->info[slot].length, 0u) << slot;
    EXPECT_EQ(bank->info[slot].text, nullptr) << slot;
  }
  EXPECT_EQ(bank->presets, nullptr);
  EXPECT_EQ(bank->instrs, nullptr);
  EXPECT_EQ(bank->smpls, nullptr);
  EXPECT_EQ(sfRelease(bank), SF_OK);
}

TEST(Lifecycle, RegistryHoldsThirtyBanksAndReusesFreedSlot) {
  std::vector<SFBankHandle> banks(kRegistrySlots);
  for (auto &bank : banks) ASSERT_EQ(sfNew(&bank), SF_OK);
  const std::size_t blocks = test::liveBlocks();
  // A non-null start value proves that the refused sfNew itself sets the handle to null.
  SFBankHandle extra = reinterpret_cast<SFBankHandle>(0x1);
  EXPECT_EQ(sfNew(&extra), SF_ERR_NOMEM);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(test::liveBlocks(), blocks) << "a refused sfNew must leave nothing allocated";

  // A slot from the middle is freed. One sfNew then succeeds and the next is refused, so the
  // release gave back exactly one slot.
  ASSERT_EQ(sfRelease(banks[7]), SF_OK);
  SFBankHandle again = nullptr;
  ASSERT_EQ(sfNew(&again), SF_OK);
  // Replaces the released handle, so the loop at the end releases each live bank once.
  banks[7] = again;
  EXPECT_EQ(sfNew(&extra), SF_ERR_NOMEM);
  for (auto bank : banks) EXPECT_EQ(sfRelease(bank), SF_OK);
}

TEST(Lifecycle, CloseTwiceFailsTheSecondTime) {
  test::TempDir dir;
  test::writeFile(dir.file("x"), {1, 2, 3});
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  // A new bank has no source file, so one is opened by hand to give the first sfClose something to
  // close.
  ASSERT_EQ(platform::fileOpenRead(dir.file("x").c_str(), &bank->srcFile), 0);
  EXPECT_EQ(sfClose(bank), SF_OK);
  EXPECT_EQ(bank->srcFile, -1);
  EXPECT_EQ(sfClose(bank), SF_ERR_FAILED);
  EXPECT_EQ(bank->srcFile, -1);
  sfRelease(bank);
}

TEST(Lifecycle, ReleaseDeletesTempFilesAndFreesEverything) {
  test::TempDir dir;
  const std::size_t before = test::liveBlocks();
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  std::vector<std::string> paths = {dir.file("~SF21"), dir.file("~SF22")};
  for (const auto &path : paths) {
    test::writeFile(path, {0});
    // The node and its path come from the project's own heap helpers, as sfRelease is to free them
    // and the block count must return to its start.
    auto *node = newRecord<SFTempFile>();
    ASSERT_NE(node, nullptr);
    node->path = heapStrDup(path.c_str());
    node->next = bank->tempFiles;
    bank->tempFiles = node;
  }
  // A sample whose data lies in one of them keeps a malloc'ed copy of the path.
  auto *sample = newRecord<SFSmpl>();
  ASSERT_NE(sample, nullptr);
  sample->dataFile = strdup(paths[0].c_str());
  bank->smpls = sample;
  EXPECT_EQ(sfRelease(bank), SF_OK);
  for (const auto &path : paths) EXPECT_FALSE(test::fileExists(path)) << path;
  EXPECT_EQ(test::liveBlocks(), before);
}

TEST(Lifecycle, NewFailsCleanlyAtEveryAllocation) {
  const std::size_t before = test::liveBlocks();
  const int allocations = test::heapFaultLoop(
      [] {
        SFBankHandle bank = reinterpret_cast<SFBankHandle>(0x1);
        SFErr err = sfNew(&bank);
        // A failed sfNew leaves no bank behind, so there is a release only after success.
        if (err == SF_OK) sfRelease(bank);
        return std::make_pair(err, bank);
      },
      [&](bool failed, std::pair<SFErr, SFBankHandle> result) {
        if (failed) {
          EXPECT_EQ(result.first, SF_ERR_NOMEM);
          EXPECT_EQ(result.second, nullptr);
        } else {
          EXPECT_EQ(result.first, SF_OK);
        }
        EXPECT_EQ(test::liveBlocks(), before);
      });
  EXPECT_EQ(allocations, 3);  // the bank and its two texts
}

}  // namespace
