// File services: exact reads and writes, padding, positions, rename, delete and the fault hook.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "test_support.h"

using namespace tarvo::platform;
using tarvo::test::TempDir;

namespace {

// Checks the file calls, which return 0 on success, by comparing the bytes, positions and lengths
// they leave with values worked out in each test. Files live in a temporary directory owned by the
// test. Fault settings and call counters take no handle, so they are shared by whatever runs next:
// each fixture clears them on teardown, and the tests compare counter differences rather than
// totals. Two parameterised fixtures repeat one body, over limits for the system's copy and over
// the operations that can be made to fail.
class Files : public ::testing::Test {
 protected:
  // A failure armed but not yet used up would otherwise hit the first matching call of the next
  // test.
  void TearDown() override { fileFaultsClear(); }
  TempDir dir;
};

TEST_F(Files, OpenMissingFileFailsWithNoHandle) {
  // The starting 5 shows that a failed open overwrites the handle; a caller cannot mistake an old
  // value for an open file.
  FileHandle h = 5;
  EXPECT_EQ(fileOpenRead(dir.file("missing").c_str(), &h), 1);
  EXPECT_EQ(h, kNoFile);
}

TEST_F(Files, CloseSetsMinusOneAndClosingMinusOneFails) {
  tarvo::test::writeFile(dir.file("a"), {1});
  FileHandle h;
  ASSERT_EQ(fileOpenRead(dir.file("a").c_str(), &h), 0);
  EXPECT_EQ(fileClose(&h), 0);
  EXPECT_EQ(h, kNoFile);
  // The first close reset the variable, so the second is refused instead of closing a number that
  // may since belong to another file.
  EXPECT_EQ(fileClose(&h), 1);
  EXPECT_EQ(h, kNoFile);
}

TEST_F(Files, ReadsExactlyAndAShortReadFails) {
  // Thirteen bytes: an 8-byte chunk header, a 4-byte id and one spare byte for the short read.
  tarvo::test::writeFile(dir.file("a"), {'R', 'I', 'F', 'F', 4, 3, 2, 1, 's', 'f', 'b', 'k', 9});
  FileHandle h;
  ASSERT_EQ(fileOpenRead(dir.file("a").c_str(), &h), 0);
  ChunkHeader header;
  ASSERT_EQ(fileReadChunkHeader(h, &header), 0);
  EXPECT_EQ(header.id, 0x46464952u);  // "RIFF" as it stands in the file
  // Numbers are stored low byte first: 4, 3, 2, 1 reads as 0x01020304.
  EXPECT_EQ(header.size, 0x01020304u);
  std::uint32_t id;
  ASSERT_EQ(fileReadId(h, &id), 0);
  EXPECT_EQ(id, 0x6b626673u);
  std::uint32_t pos;
  ASSERT_EQ(fileTell(h, &pos), 0);
  EXPECT_EQ(pos, 12u);
  unsigned char two[2];
  EXPECT_EQ(fileRead(h, two, 2), 1) << "only one byte is left";
  // An absolute seek gives a known position again after the failed read. The words at 4 are the
  // size bytes taken in pairs, so 4, 3 becomes 0x0304.
  ASSERT_EQ(fileSeek(h, 4), 0);
  std::uint16_t words[2];
  ASSERT_EQ(fileReadWords(h, words, 2), 0);
  EXPECT_EQ(words[0], 0x0304);
  std::uint64_t length;
  ASSERT_EQ(fileLength(h, &length), 0);
  // The length is that of the whole file, although the position now stands at 8.
  EXPECT_EQ(length, 13u);
  ASSERT_EQ(fileClose(&h), 0);
}

// fileCopy moves both positions on as a read and a write would, keeps the order of bytes still
// buffered for the target, and goes through the caller's buffer for what the system leaves.
TEST_F(Files, CopyTakesBytesFromTheSourcePositionToTheTargetPosition) {
  std::vector<unsigned char> source(300000);
  // i * 7 alone repeats every 256 bytes; the i / 251 term shifts the pattern so that a block
  // copied from the wrong offset shows up.
  for (std::size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<unsigned char>(i * 7 + i / 251);
  tarvo::test::writeFile(dir.file("src"), source);
  FileHandle in, out;
  ASSERT_EQ(fileOpenRead(dir.file("src").c_str(), &in), 0);
  ASSERT_EQ(fileCreate(dir.file("dst").c_str(), &out), 0);
  ASSERT_EQ(fileWrite(out, "head", 4), 0);  // still in the write buffer
  ASSERT_EQ(fileSeek(in, 1000), 0);
  // The length is no multiple of this size: 250000 is 750 times 333 plus 250, so a copy made
  // wholly through the buffer ends with a partial round.
  unsigned char buffer[333];
  ASSERT_EQ(fileCopy(in, out, 250000, buffer, sizeof buffer), 0);
  std::uint32_t at = 0;
  ASSERT_EQ(fileTell(in, &at), 0);
  // 1000 + 250000 in the source; the target stands at 4 + 250000, the buffered "head" included.
  EXPECT_EQ(at, 251000u);
  ASSERT_EQ(fileTell(out, &at), 0);
  EXPECT_EQ(at, 250004u);
  // An empty copy succeeds and moves nothing, so "tail" follows directly after the copied bytes.
  ASSERT_EQ(fileCopy(in, out, 0, buffer, sizeof buffer), 0);
  ASSERT_EQ(fileWrite(out, "tail", 4), 0);
  ASSERT_EQ(fileClose(&out), 0);
  ASSERT_EQ(fileClose(&in), 0);
  const std::string head = "head", tail = "tail";
  std::vector<unsigned char> expected(head.begin(), head.end());
  expected.insert(expected.end(), source.begin() + 1000, source.begin() + 251000);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(tarvo::test::readFile(dir.file("dst")), expected);
}

TEST_F(Files, CopyPastTheSourceEndIsAFailedRead) {
  tarvo::test::writeFile(dir.file("src"), std::vector<unsigned char>(5000, 9));
  FileHandle in, out;
  ASSERT_EQ(fileOpenRead(dir.file("src").c_str(), &in), 0);
  ASSERT_EQ(fileCreate(dir.file("dst").c_str(), &out), 0);
  unsigned char buffer[1024];
  // The source has 5000 of the 6000 bytes asked for. The result names the read side, so a caller
  // can report the source and not the target.
  EXPECT_EQ(fileCopy(in, out, 6000, buffer, sizeof buffer), kCopyReadFailed);
  (void)fileClose(&out);
  (void)fileClose(&in);
}

// For the fault hooks a copy is one read of the source and one write of the target.
TEST_F(Files, CopyIsAReadAndAWriteForTheFaultHooks) {
  tarvo::test::writeFile(dir.file("src"), std::vector<unsigned char>(70000, 3));
  FileHandle in, out;
  ASSERT_EQ(fileOpenRead(dir.file("src").c_str(), &in), 0);
  ASSERT_EQ(fileCreate(dir.file("dst").c_str(), &out), 0);
  unsigned char buffer[4096];
  // Only the growth of the counters matters, whatever they held before.
  const std::uint64_t reads = fileOpCalls(FileOp::Read);
  const std::uint64_t writes = fileOpCalls(FileOp::Write);
  ASSERT_EQ(fileCopy(in, out, 1000, buffer, sizeof buffer), 0);
  EXPECT_EQ(fileOpCalls(FileOp::Read), reads + 1);
  EXPECT_EQ(fileOpCalls(FileOp::Write), writes + 1);
  // The count starts when the hook is armed: 1 means the next read, not the first read of the
  // test.
  fileFailAt(FileOp::Read, 1);
  EXPECT_EQ(fileCopy(in, out, 1000, buffer, sizeof buffer), kCopyReadFailed);
  fileFailAt(FileOp::Write, 1);
  // A failure on the target side gives the plain 1.
  EXPECT_EQ(fileCopy(in, out, 1000, buffer, sizeof buffer), 1);
  // Both armed failures are used up, so this copy goes through. With the first one it makes up the
  // 2000 bytes checked below.
  ASSERT_EQ(fileCopy(in, out, 1000, buffer, sizeof buffer), 0);
  ASSERT_EQ(fileClose(&out), 0);
  (void)fileClose(&in);
  EXPECT_EQ(tarvo::test::readFile(dir.file("dst")).size(), 2000u)
      << "the failed copies wrote nothing";
}

// A long copy between positions at the same place within their pages goes through the system
// where it can; a system that refuses it at once (no such call) or part-way leaves the rest to
// the copy through memory: the same bytes and positions, and a source that ends early is a
// failed read either way.
struct SystemCopyCase {
  const char *name;
  std::uint64_t limit;  // bytes the system copies before it refuses
  // GoogleTest finds this when it prints a parameter and shows the name instead of the raw bytes
  // of the struct.
  friend void PrintTo(const SystemCopyCase &c, std::ostream *os) { *os << c.name; }
};

class SystemCopy : public ::testing::TestWithParam<SystemCopyCase> {
 protected:
  // The limit has to be in place before the test body makes its first copy.
  void SetUp() override { fileSystemCopyLimit(GetParam().limit); }
  void TearDown() override { fileFaultsClear(); }
  TempDir dir;
};

// The expectations are the same for each limit, so a difference between the system's copy and the
// copy through memory fails a case.
TEST_P(SystemCopy, GivesTheBytesAndPositionsOfACopyThroughMemory) {
  std::vector<unsigned char> source(3u << 20);
  // 4093 is just under a page of 4096 bytes, so the pattern changes from page to page and a copy
  // that is off by whole pages is noticed.
  for (std::size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<unsigned char>(i * 13 + i / 4093);
  tarvo::test::writeFile(dir.file("src"), source);
  FileHandle in, out;
  ASSERT_EQ(fileOpenRead(dir.file("src").c_str(), &in), 0);
  ASSERT_EQ(fileCreate(dir.file("dst").c_str(), &out), 0);
  ASSERT_EQ(fileWrite(out, "abc", 3), 0);  // buffered: goes before the copied bytes
  // Both positions 3 bytes into a page: a copy the system makes.
  ASSERT_EQ(fileSeek(in, 4099), 0);
  unsigned char buffer[4096];
  ASSERT_EQ(fileCopy(in, out, 2500001, buffer, sizeof buffer), 0);
  std::uint32_t at = 0;
  ASSERT_EQ(fileTell(in, &at), 0);
  // 4099 + 2500001; the target gets 3 + 2500001.
  EXPECT_EQ(at, 2504100u);
  ASSERT_EQ(fileTell(out, &at), 0);
  EXPECT_EQ(at, 2500004u);
  ASSERT_EQ(fileWrite(out, "z", 1), 0);
  ASSERT_EQ(fileClose(&out), 0);
  // Past the source's end: the copy fails as a read, however far the system got.
  ASSERT_EQ(fileCreate(dir.file("short").c_str(), &out), 0);
  // This leaves 3145728 - 1052672 = 2093056 bytes in the source, 4096 fewer than the 2097152 asked
  // for below.
  ASSERT_EQ(fileSeek(in, (1u << 20) + 4096), 0);
  EXPECT_EQ(fileCopy(in, out, 2u << 20, buffer, sizeof buffer), kCopyReadFailed);
  (void)fileClose(&out);
  ASSERT_EQ(fileClose(&in), 0);
  std::vector<unsigned char> expected = {'a', 'b', 'c'};
  expected.insert(expected.end(), source.begin() + 4099, source.begin() + 2504100);
  expected.push_back('z');
  EXPECT_EQ(tarvo::test::readFile(dir.file("dst")), expected);
}

// 1234567 falls inside the 2500001-byte copy, so the fallback has to carry on from the middle of
// it. The lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Limits, SystemCopy,
                         ::testing::Values(SystemCopyCase{"Unlimited", UINT64_MAX},
                                           SystemCopyCase{"RefusedAtOnce", 0},
                                           SystemCopyCase{"RefusedPartWay", 1234567}),
                         [](const auto &info) { return std::string(info.param.name); });

// Zeros at the end of a file extend it; zeros inside it overwrite what is there; either way one
// write for the fault hooks, and the position is after them.
TEST_F(Files, WriteZerosExtendsAtTheEndAndOverwritesInside) {
  FileHandle h;
  ASSERT_EQ(fileCreate(dir.file("z").c_str(), &h), 0);
  const std::vector<unsigned char> ones(1000, 1);
  ASSERT_EQ(fileWrite(h, ones.data(), 1000), 0);
  const std::uint64_t writes = fileOpCalls(FileOp::Write);
  // The file grows from 1000 to 201000 bytes.
  ASSERT_EQ(fileWriteZeros(h, 200000), 0);  // past the end
  EXPECT_EQ(fileOpCalls(FileOp::Write), writes + 1);
  // These ten ones land at 201000 and prove that the position moved past the zeros.
  ASSERT_EQ(fileWrite(h, ones.data(), 10), 0);
  ASSERT_EQ(fileWriteZeros(h, 33), 0);  // few: through the buffer
  ASSERT_EQ(fileSeek(h, 100), 0);
  // These ones lie inside the range zeroed next. If they reached the file after the zeros, they
  // would show in the final comparison.
  ASSERT_EQ(fileWrite(h, ones.data(), 300), 0);
  ASSERT_EQ(fileSeek(h, 50), 0);
  ASSERT_EQ(fileWriteZeros(h, 100000), 0);  // inside the file: written over the ones
  std::uint32_t at = 0;
  ASSERT_EQ(fileTell(h, &at), 0);
  // 50 + 100000: the position follows the zeros and not the end of the file.
  EXPECT_EQ(at, 100050u);
  fileFailAt(FileOp::Write, 1);
  EXPECT_EQ(fileWriteZeros(h, 100000), 1);
  ASSERT_EQ(fileClose(&h), 0);
  // Ones before 50 and the ten after the extension; zeros everywhere else.
  std::vector<unsigned char> expected(201043, 0);
  // The length is 1000 + 200000 + 10 + 33 = 201043. Of the first thousand ones only 50 survive, as
  // the later zeros cover 50 to 100050.
  std::fill(expected.begin(), expected.begin() + 50, 1);
  std::fill(expected.begin() + 201000, expected.begin() + 201010, 1);
  EXPECT_EQ(tarvo::test::readFile(dir.file("z")), expected);
}

TEST_F(Files, ReadAtReadsThereAndIsOneReadForTheFaultHook) {
  tarvo::test::writeFile(dir.file("a"), {1, 2, 3, 4, 5, 6, 7, 8});
  FileHandle h;
  ASSERT_EQ(fileOpenRead(dir.file("a").c_str(), &h), 0);
  unsigned char three[3];
  const std::uint64_t reads = fileOpCalls(FileOp::Read);
  // Offsets count from 0, so three bytes at 4 are the values 5, 6 and 7.
  ASSERT_EQ(fileReadAt(h, 4, three, 3), 0);
  EXPECT_EQ(fileOpCalls(FileOp::Read), reads + 1);
  EXPECT_EQ(std::vector<unsigned char>(three, three + 3), (std::vector<unsigned char>{5, 6, 7}));
  EXPECT_EQ(fileReadAt(h, 6, three, 3), 1) << "only two bytes are left";
  fileFailAt(FileOp::Read, 1);
  // This range is readable, so only the hook can make the call fail.
  EXPECT_EQ(fileReadAt(h, 0, three, 3), 1);
  ASSERT_EQ(fileClose(&h), 0);
}

TEST_F(Files, WritesPaddedWordsAndRecords) {
  FileHandle h;
  ASSERT_EQ(fileCreate(dir.file("out").c_str(), &h), 0);
  // The header keeps the size it is given: 3, not the 4 bytes that the padded data takes up.
  ASSERT_EQ(fileWriteChunkHeader(h, {0x46464952u, 3}), 0);
  // An odd length gets one zero byte after it, so "abc" takes 4 bytes; "de" is even and gets none.
  ASSERT_EQ(fileWritePadded(h, "abc", 3), 0);
  ASSERT_EQ(fileWritePadded(h, "de", 2), 0);
  const std::uint16_t word = 0x0201;
  ASSERT_EQ(fileWriteWords(h, &word, 1), 0);
  ASSERT_EQ(fileWriteU32(h, 0x0a0b0c0d), 0);
  ASSERT_EQ(fileSync(h), 0);
  ASSERT_EQ(fileClose(&h), 0);
  // 20 bytes: 8 of header, 4 for "abc", 2 for "de", 2 for the word and 4 for the number, both low
  // byte first.
  const std::vector<unsigned char> expected = {'R', 'I', 'F', 'F', 3, 0, 0,    0,    'a',  'b',
                                               'c', 0,   'd', 'e', 1, 2, 0x0d, 0x0c, 0x0b, 0x0a};
  EXPECT_EQ(tarvo::test::readFile(dir.file("out")), expected);
}

TEST_F(Files, CreateTruncatesAndGivesAWritableFile) {
  tarvo::test::writeFile(dir.file("out"), {1, 2, 3, 4});
  FileHandle h;
  ASSERT_EQ(fileCreate(dir.file("out").c_str(), &h), 0);
  ASSERT_EQ(fileClose(&h), 0);
  // Nothing was written after the create, so the four old bytes can only have gone by truncation.
  EXPECT_TRUE(tarvo::test::readFile(dir.file("out")).empty());
  ASSERT_EQ(fileCreate(dir.file("new").c_str(), &h), 0);
  ASSERT_EQ(fileClose(&h), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.file("new").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST_F(Files, RenameReplacesAReadOnlyTargetAndRemoveDeletes) {
  tarvo::test::writeFile(dir.file("old"), {1});
  tarvo::test::writeFile(dir.file("target"), {2});
  // A read-only target must not stop the replacement.
  chmod(dir.file("target").c_str(), 0444);
  ASSERT_EQ(fileRenameReplace(dir.file("old").c_str(), dir.file("target").c_str()), 0);
  EXPECT_EQ(tarvo::test::readFile(dir.file("target")), std::vector<unsigned char>{1});
  EXPECT_FALSE(fileExists(dir.file("old").c_str()));
  // The first rename took "old" away, so there is no source left.
  EXPECT_EQ(fileRenameReplace(dir.file("old").c_str(), dir.file("x").c_str()), 1);
  EXPECT_EQ(fileRemove(dir.file("target").c_str()), 0);
  EXPECT_EQ(fileRemove(dir.file("target").c_str()), 1);
}

TEST_F(Files, MakeWritableClearsReadOnly) {
  tarvo::test::writeFile(dir.file("ro"), {1});
  chmod(dir.file("ro").c_str(), 0444);
  EXPECT_EQ(fileMakeWritable(dir.file("ro").c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.file("ro").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  // A missing path is reported as a failure and not taken as nothing to do.
  EXPECT_EQ(fileMakeWritable(dir.file("missing").c_str()), 1);
}

struct FaultCase {
  const char *name;
  FileOp op;
  friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

class FileFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  void TearDown() override { fileFaultsClear(); }
};

// Each operation fails when the hook names it, and a failed write leaves the file untouched.
TEST_P(FileFault, InjectedFailureIsReportedAndChangesNothing) {
  TempDir dir;
  tarvo::test::writeFile(dir.file("in"), {1, 2, 3, 4});
  FileHandle in, out;
  ASSERT_EQ(fileOpenRead(dir.file("in").c_str(), &in), 0);
  ASSERT_EQ(fileCreate(dir.file("out").c_str(), &out), 0);
  // Armed only after both files are open; earlier, the Open and Create cases would fail in the
  // setup instead of in the call under test.
  fileFailAt(GetParam().op, 1);
  unsigned char buf[4];
  // The 99 must survive a failed tell, which leaves its output alone, while a failed open does
  // overwrite h.
  std::uint32_t pos = 99;
  std::uint64_t length = 0;
  FileHandle h = 7;
  // Starts as success, so a case that makes no call fails the check after the switch.
  int rc = 0;
  switch (GetParam().op) {
    case FileOp::Open:
      rc = fileOpenRead(dir.file("in").c_str(), &h);
      EXPECT_EQ(h, kNoFile);
      break;
    case FileOp::Create:
      rc = fileCreate(dir.file("c").c_str(), &h);
      EXPECT_FALSE(fileExists(dir.file("c").c_str()));
      break;
    case FileOp::Close:
      rc = fileClose(&in);
      // A failed close keeps the handle, so the file can still be closed at the end of the test.
      EXPECT_NE(in, kNoFile);
      break;
    case FileOp::Seek:
      rc = fileSeek(in, 2);
      break;
    case FileOp::Tell:
      rc = fileTell(in, &pos);
      EXPECT_EQ(pos, 99u);
      break;
    case FileOp::Length:
      rc = fileLength(in, &length);
      break;
    case FileOp::Read:
      rc = fileRead(in, buf, 4);
      break;
    case FileOp::Write:
      rc = fileWrite(out, "ab", 2);
      break;
    case FileOp::Sync:
      rc = fileSync(out);
      break;
    case FileOp::Remove:
      rc = fileRemove(dir.file("in").c_str());
      EXPECT_TRUE(fileExists(dir.file("in").c_str()));
      break;
    case FileOp::Rename:
      rc = fileRenameReplace(dir.file("in").c_str(), dir.file("r").c_str());
      EXPECT_TRUE(fileExists(dir.file("in").c_str()));
      break;
    case FileOp::Link:
      rc = fileLink(dir.file("in").c_str(), dir.file("l").c_str());
      EXPECT_FALSE(fileExists(dir.file("l").c_str()));
      break;
    case FileOp::Count:
      break;
  }
  EXPECT_EQ(rc, 1);
  // The hook fires once: the same call works the next time.
  if (GetParam().op == FileOp::Read) {
    // All four bytes are still there to read, so the failed read did not move the position.
    EXPECT_EQ(fileRead(in, buf, 4), 0);
  }
  (void)fileClose(&in);
  ASSERT_EQ(fileClose(&out), 0);
  if (GetParam().op == FileOp::Write) {
    // Checked after the close, which would have written out any bytes the failed write had left in
    // the buffer.
    EXPECT_TRUE(tarvo::test::readFile(dir.file("out")).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ops, FileFault,
    ::testing::Values(FaultCase{"Open", FileOp::Open}, FaultCase{"Create", FileOp::Create},
                      FaultCase{"Close", FileOp::Close}, FaultCase{"Seek", FileOp::Seek},
                      FaultCase{"Tell", FileOp::Tell}, FaultCase{"Length", FileOp::Length},
                      FaultCase{"Read", FileOp::Read}, FaultCase{"Write", FileOp::Write},
                      FaultCase{"Sync", FileOp::Sync}, FaultCase{"Remove", FileOp::Remove},
                      FaultCase{"Rename", FileOp::Rename}, FaultCase{"Link", FileOp::Link}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Files, FaultHookCountsCallsAndTargetsTheNth) {
  tarvo::test::writeFile(dir.file("in"), {1, 2, 3, 4});
  FileHandle h;
  ASSERT_EQ(fileOpenRead(dir.file("in").c_str(), &h), 0);
  const std::uint64_t before = fileOpCalls(FileOp::Read);
  // The second read from here fails; the first and third succeed.
  fileFailAt(FileOp::Read, 2);
  unsigned char b;
  EXPECT_EQ(fileRead(h, &b, 1), 0);
  EXPECT_EQ(fileRead(h, &b, 1), 1);
  EXPECT_EQ(fileRead(h, &b, 1), 0);
  // The failed call is counted too.
  EXPECT_EQ(fileOpCalls(FileOp::Read) - before, 3u);
  ASSERT_EQ(fileClose(&h), 0);
}

}  // namespace
