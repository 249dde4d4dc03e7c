// Output buffering of created files: the bytes and positions are those of unbuffered writes,
// and the fault hooks still fail the call they name.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "test_support.h"

using namespace tarvo::platform;
using tarvo::test::TempDir;

namespace {

class WriteBuffer : public ::testing::Test {
 protected:
  void TearDown() override { fileFaultsClear(); }
  std::vector<unsigned char> pattern(std::size_t n, unsigned char seed) {
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(seed + i * 7);
    return v;
  }
  TempDir dir;
};

TEST_F(WriteBuffer, PositionsCountBufferedBytesAndSeeksPatchInPlace) {
  const std::string path = dir.file("out");
  FileHandle h;
  ASSERT_EQ(fileCreate(path.c_str(), &h), 0);
  std::vector<unsigned char> expected;
  // Small writes, one larger than the buffer, then small writes again.
  for (std::size_t n : {8u, 3u, 1000u, 3000000u, 5u, 70000u}) {
    std::uint32_t at = 0;
    ASSERT_EQ(fileTell(h, &at), 0);
    EXPECT_EQ(at, expected.size());
    const auto bytes = pattern(n, static_cast<unsigned char>(n));
    ASSERT_EQ(fileWrite(h, bytes.data(), static_cast<std::uint32_t>(n)), 0);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  // Patch a header at the start, go back to the end and go on.
  ASSERT_EQ(fileSeek(h, 4), 0);
  ASSERT_EQ(fileWriteU32(h, 0xA1B2C3D4), 0);
  expected[4] = 0xD4, expected[5] = 0xC3, expected[6] = 0xB2, expected[7] = 0xA1;
  std::uint32_t at = 0;
  ASSERT_EQ(fileTell(h, &at), 0);
  EXPECT_EQ(at, 8u);
  ASSERT_EQ(fileSeek(h, static_cast<std::uint32_t>(expected.size())), 0);
  ASSERT_EQ(fileWrite(h, "xyz", 3), 0);
  expected.insert(expected.end(), {'x', 'y', 'z'});
  std::uint64_t length = 0;
  ASSERT_EQ(fileLength(h, &length), 0);
  EXPECT_EQ(length, expected.size());
  ASSERT_EQ(fileSync(h), 0);
  ASSERT_EQ(fileClose(&h), 0);
  EXPECT_EQ(tarvo::test::readFile(path), expected);
}

TEST_F(WriteBuffer, FaultHookFailsTheNamedWriteOnly) {
  const std::string path = dir.file("out");
  FileHandle h;
  ASSERT_EQ(fileCreate(path.c_str(), &h), 0);
  ASSERT_EQ(fileWrite(h, "ab", 2), 0);
  fileFailAt(FileOp::Write, 1);
  EXPECT_EQ(fileWrite(h, "cd", 2), 1);
  EXPECT_EQ(fileWrite(h, "ef", 2), 0);
  ASSERT_EQ(fileClose(&h), 0);
  EXPECT_EQ(tarvo::test::readFile(path), (std::vector<unsigned char>{'a', 'b', 'e', 'f'}));
}

TEST_F(WriteBuffer, AFailingSystemWriteIsReportedWhenTheBufferGoesOut) {
  // A file size limit makes the system refuse the buffered bytes at close.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  const std::string path = dir.file("out");
  FileHandle h;
  ASSERT_EQ(fileCreate(path.c_str(), &h), 0);
  const auto bytes = pattern(100, 1);
  EXPECT_EQ(fileWrite(h, bytes.data(), 100), 0);  // buffered: nothing refused yet
  EXPECT_EQ(fileClose(&h), 1);
  EXPECT_EQ(h, kNoFile);  // the handle is released all the same
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  signal(SIGXFSZ, previous);
}

TEST_F(WriteBuffer, ManyFilesAtOnceAllKeepTheirBytes) {
  // More files than there are buffers: the rest write directly.
  std::vector<FileHandle> handles(12);
  for (std::size_t i = 0; i < handles.size(); ++i) {
    ASSERT_EQ(fileCreate(dir.file("f" + std::to_string(i)).c_str(), &handles[i]), 0);
  }
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < handles.size(); ++i) {
      const unsigned char byte = static_cast<unsigned char>(i * 10 + round);
      ASSERT_EQ(fileWrite(handles[i], &byte, 1), 0);
    }
  }
  for (std::size_t i = 0; i < handles.size(); ++i) {
    ASSERT_EQ(fileClose(&handles[i]), 0);
    const unsigned char b = static_cast<unsigned char>(i * 10);
    EXPECT_EQ(tarvo::test::readFile(dir.file("f" + std::to_string(i))),
              (std::vector<unsigned char>{b, static_cast<unsigned char>(b + 1),
                                          static_cast<unsigned char>(b + 2)}));
  }
}

// A copy into a written file, as a save or a WAV export makes it: the bytes go through the
// target's buffer (or the caller's, for a file that got none), across many buffer fills, in
// order with the bytes written around them, with a patch behind them; a file that will be
// synced starts its write-back every few MiB on the way, which must change no byte.
struct CopyCase {
  const char *name;
  bool writeBackEarly;
  bool withoutBuffer;  // every buffer taken by other files first
};

class WriteBufferCopy : public WriteBuffer, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(WriteBufferCopy, CopiedBytesKeepTheirPlaceAcrossBufferFills) {
  const CopyCase &c = GetParam();
  const std::string from = dir.file("from");
  const auto source = pattern(7u << 20, 3);
  tarvo::test::writeFile(from, source);
  std::vector<FileHandle> others(c.withoutBuffer ? 8 : 0);
  for (std::size_t i = 0; i < others.size(); ++i) {
    ASSERT_EQ(fileCreate(dir.file("other" + std::to_string(i)).c_str(), &others[i]), 0);
  }
  FileHandle in, out;
  ASSERT_EQ(fileOpenRead(from.c_str(), &in), 0);
  ASSERT_EQ(fileCreate(dir.file("out").c_str(), &out), 0);
  if (c.writeBackEarly) fileWriteBackEarly(out);
  std::vector<unsigned char> expected;
  std::vector<unsigned char> carry(4093);
  auto copy = [&](std::uint32_t at, std::uint32_t n) {
    ASSERT_EQ(fileSeek(in, at), 0);
    ASSERT_EQ(fileCopy(in, out, n, carry.data(), static_cast<std::uint32_t>(carry.size())), 0);
    expected.insert(expected.end(), source.begin() + at, source.begin() + at + n);
    std::uint32_t pos = 0;
    ASSERT_EQ(fileTell(out, &pos), 0);
    EXPECT_EQ(pos, expected.size());
  };
  auto write = [&](std::size_t n, unsigned char seed) {
    const auto bytes = pattern(n, seed);
    ASSERT_EQ(fileWrite(out, bytes.data(), static_cast<std::uint32_t>(n)), 0);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  };
  write(44, 1);
  copy(1001, 3u * 1048576 + 17);  // three buffer fills and a part
  write(92, 2);
  copy(5, 1048576 - 136);  // ends exactly where a buffer fill would
  copy(6u << 20, 333333);
  write(200000, 3);            // a direct write between copies
  copy(77, 5u * 1048576 + 1);  // past 8 MiB in all: write-back starts on the way
  ASSERT_EQ(fileSeek(out, 4), 0);
  ASSERT_EQ(fileWriteU32(out, 0x01020304), 0);
  expected[4] = 4, expected[5] = 3, expected[6] = 2, expected[7] = 1;
  ASSERT_EQ(fileSeek(out, static_cast<std::uint32_t>(expected.size())), 0);
  write(68, 4);
  ASSERT_EQ(fileSync(out), 0);
  ASSERT_EQ(fileClose(&out), 0);
  ASSERT_EQ(fileClose(&in), 0);
  for (FileHandle &h : others) ASSERT_EQ(fileClose(&h), 0);
  EXPECT_EQ(tarvo::test::readFile(dir.file("out")), expected);
}

TEST_P(WriteBufferCopy, ACopyPastTheSourceEndFailsAsARead) {
  const CopyCase &c = GetParam();
  tarvo::test::writeFile(dir.file("from"), pattern(1500000, 5));
  std::vector<FileHandle> others(c.withoutBuffer ? 8 : 0);
  for (std::size_t i = 0; i < others.size(); ++i) {
    ASSERT_EQ(fileCreate(dir.file("other" + std::to_string(i)).c_str(), &others[i]), 0);
  }
  FileHandle in, out;
  ASSERT_EQ(fileOpenRead(dir.file("from").c_str(), &in), 0);
  ASSERT_EQ(fileCreate(dir.file("out").c_str(), &out), 0);
  if (c.writeBackEarly) fileWriteBackEarly(out);
  unsigned char carry[512];
  ASSERT_EQ(fileSeek(in, 1000), 0);
  EXPECT_EQ(fileCopy(in, out, 1499001, carry, sizeof carry), kCopyReadFailed);
  (void)fileClose(&out);
  ASSERT_EQ(fileClose(&in), 0);
  for (FileHandle &h : others) ASSERT_EQ(fileClose(&h), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteBufferCopy,
                         ::testing::Values(CopyCase{"Buffered", false, false},
                                           CopyCase{"BufferedWriteBackEarly", true, false},
                                           CopyCase{"WithoutABuffer", false, true},
                                           CopyCase{"WithoutABufferWriteBackEarly", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
