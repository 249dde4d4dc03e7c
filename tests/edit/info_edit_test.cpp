// sfSetINFO and sfChangeIntSrcFile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/info_items.h"
#include "model/records.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "tarvo.h"
#include "test_support.h"

namespace {

using tarvo::test::TempDir;

// Tests text, version and source-path edits on a bank that each test creates empty and releases
// afterwards. The tests write through the public calls and then read the bank record itself, so
// they check the stored block, its length and its terminating zero rather than a getter's view.
// Two of them make the next allocation fail to show that a refused edit leaves the old value in
// place.
class InfoEdit : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sfNew(&bank_), SF_OK); }
  // GoogleTest runs TearDown even when SetUp failed, so bank_ can still be null here; the result
  // is dropped on purpose.
  void TearDown() override { (void)sfRelease(bank_); }
  // The stored block of a text item, read from the bank record.
  std::string item(std::uint32_t n) {
    const SFInfoItem &it = bank_->info[tarvo::infoSlotOfItem(n)];
    // The length counts the terminating zero, so an empty stored text reads as one zero byte,
    // while a missing block reads as an empty string.
    return it.text == nullptr ? std::string()
                              : std::string(reinterpret_cast<const char *>(it.text), it.length);
  }
  SFBankHandle bank_ = nullptr;
};

struct TextCase {
  const char *name;
  std::uint32_t item;
  std::size_t inputLength;
  std::size_t storedLength;  // with the terminating zero
  friend void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }
};

class InfoTextLimits : public InfoEdit, public ::testing::WithParamInterface<TextCase> {};

TEST_P(InfoTextLimits, KeepsAtMostTheLongestBlock) {
  const TextCase c = GetParam();
  std::string text(c.inputLength, 'x');
  // The repeating alphabet makes a shifted or misplaced copy visible, which a run of equal letters
  // would hide.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(sfSetINFO(bank_, c.item, text.c_str()), SF_OK);
  const std::string stored = item(c.item);
  // Must stop the test on a mismatch: the lines below cut at this length and call back(), which is
  // undefined on an empty string.
  ASSERT_EQ(stored.size(), c.storedLength);
  EXPECT_EQ(stored.substr(0, c.storedLength - 1), text.substr(0, c.storedLength - 1));
  EXPECT_EQ(stored.back(), '\0');
}

// The rows sit on both sides of each limit. 255 characters plus the zero fill a 256-byte block
// exactly; 256 characters lose one. Item 10 has the larger limit of 32766, so its 300 characters
// are kept whole in 301 bytes.
INSTANTIATE_TEST_SUITE_P(
    Items, InfoTextLimits,
    ::testing::Values(TextCase{"InamOf300", 5, 300, 256}, TextCase{"InamOf255", 5, 255, 256},
                      TextCase{"InamOf256", 5, 256, 256}, TextCase{"IcmtOf40000", 10, 40000, 32766},
                      TextCase{"IcmtOf32765", 10, 32765, 32766},
                      TextCase{"IcmtOf300", 10, 300, 301}, TextCase{"IsftEmpty", 8, 0, 1},
                      TextCase{"IromOf300", 2, 300, 256}, TextCase{"IsngOf7", 4, 7, 8},
                      TextCase{"IcopOf1000", 11, 1000, 256}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InfoEdit, VersionsAreStoredAsGiven) {
  // A version is passed as two 16-bit numbers, major first, not as text.
  const std::uint16_t v204[2] = {2, 4};
  ASSERT_EQ(sfSetINFO(bank_, 1, v204), SF_OK);
  EXPECT_EQ(bank_->ifil.major, 2);
  EXPECT_EQ(bank_->ifil.minor, 4);
  const std::uint16_t odd[2] = {0xFFFF, 7};
  ASSERT_EQ(sfSetINFO(bank_, 3, odd), SF_OK);
  EXPECT_EQ(bank_->iver.major, 0xFFFF);
  EXPECT_EQ(bank_->iver.minor, 7);
}

TEST_F(InfoEdit, UnknownItemsAreRefused) {
  const std::string before = item(5);
  EXPECT_EQ(sfSetINFO(bank_, 0, "x"), SF_ERR_INFO_ID);
  EXPECT_EQ(sfSetINFO(bank_, 12, "x"), SF_ERR_INFO_ID);
  EXPECT_EQ(item(5), before);
}

TEST_F(InfoEdit, ReplacingATextFreesTheOldBlock) {
  const std::size_t before = tarvo::test::liveBlocks();
  ASSERT_EQ(sfSetINFO(bank_, 5, "first"), SF_OK);
  ASSERT_EQ(sfSetINFO(bank_, 5, "second"), SF_OK);
  // The count can only stay equal if the new bank already held a block for item 5 and each call
  // freed the one it replaced.
  EXPECT_EQ(tarvo::test::liveBlocks(), before);
  EXPECT_EQ(item(5), std::string("second", 7));
}

TEST_F(InfoEdit, FailedAllocationKeepsTheOldText) {
  ASSERT_EQ(sfSetINFO(bank_, 5, "kept"), SF_OK);
  // Armed after "kept" is stored, so that the allocation for "lost" is the one that fails; 0
  // disarms it again.
  tarvo::platform::heapFailAt(1);
  EXPECT_EQ(sfSetINFO(bank_, 5, "lost"), SF_ERR_NOMEM);
  tarvo::platform::heapFailAt(0);
  EXPECT_EQ(item(5), std::string("kept", 5));
}

TEST_F(InfoEdit, ChangeSourceRefusedWhileTheFileIsOpen) {
  TempDir dir;
  const std::string path = dir.file("open.sf2");
  tarvo::test::writeFile(path, {1, 2, 3});
  // Opens the file straight into the bank's handle, which is enough to make the bank count as
  // having its source open.
  ASSERT_EQ(tarvo::platform::fileOpenRead(path.c_str(), &bank_->srcFile), 0);
  EXPECT_EQ(sfChangeIntSrcFile(bank_, "elsewhere.sf2"), SF_ERR_FAILED);
  EXPECT_EQ(bank_->srcPath, nullptr);
  ASSERT_EQ(sfClose(bank_), SF_OK);
  // The test creates no file of this name, so the path is taken without the file having to exist.
  EXPECT_EQ(sfChangeIntSrcFile(bank_, "elsewhere.sf2"), SF_OK);
  EXPECT_STREQ(bank_->srcPath, "elsewhere.sf2");
  EXPECT_EQ(sfChangeIntSrcFile(bank_, "again.sf2"), SF_OK);
  EXPECT_STREQ(bank_->srcPath, "again.sf2");
}

TEST_F(InfoEdit, ChangeSourceOutOfMemoryKeepsThePath) {
  ASSERT_EQ(sfChangeIntSrcFile(bank_, "kept.sf2"), SF_OK);
  tarvo::platform::heapFailAt(1);
  EXPECT_EQ(sfChangeIntSrcFile(bank_, "lost.sf2"), SF_ERR_NOMEM);
  tarvo::platform::heapFailAt(0);
  EXPECT_STREQ(bank_->srcPath, "kept.sf2");
}

}  // namespace
