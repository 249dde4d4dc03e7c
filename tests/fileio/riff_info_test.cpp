// sfOpen, sfLoadInfo, sfGetINFOSize, sfGetINFO and sfGetSFBankSize.
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <cstring>

#include "engine/registry.h"
#include "fileio_fixture.h"
#include "model/info_items.h"
#include "platform/byte_order.h"
#include "samples/sample_file.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Builds banks in memory, damages some of them byte by byte, and checks how sfOpen, the INFO
// loader and the size query answer. Two tables drive the plain accept-or-reject cases and also
// check the fault note left behind; the single tests cover paths, full registries, injected heap
// and file faults, and exact item contents. Opening has to come first: it checks the RIFF header
// and leaves the INFO fields unread, and sfLoadInfo then fills them for sfGetINFOSize and
// sfGetINFO. Fault settings and call counters are shared by the process, so tests compare
// differences against a baseline.
struct OpenCase {
  const char *name;
  Bytes bytes;
  SFErr expected;
  std::uint32_t rule;  // of the fault note sfOpen leaves
  // Holds what the reader met: the four id bytes as a number for a wrong id, the count of bytes
  // present for a short header, and 0 on success.
  std::uint64_t found;
  friend void PrintTo(const OpenCase &c, std::ostream *os) { *os << c.name; }
};

Bytes withFormType(const std::string &type) { return Sf2Builder().formType(type).build(); }

// Only the first four bytes change, so the size and form type stay valid and the rejection can
// come only from the id.
Bytes notRiff() {
  Bytes b = Sf2Builder().build();
  std::memcpy(b.data(), "RIFX", 4);
  return b;
}

// Cuts a valid bank to its first n bytes. An n beyond the built size would pad with zeros instead,
// so keep it small.
Bytes firstBytes(std::size_t n) {
  Bytes b = Sf2Builder().build();
  b.resize(n);
  return b;
}

class OpenTable : public FileioTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTable, ChecksRiffHeaderAndFormType) {
  const std::size_t blocks = liveBlocks();
  // Starts non-null so that the later null check proves sfOpen cleared the handle itself on
  // failure.
  SFBankHandle bank = reinterpret_cast<SFBankHandle>(0x1);
  const SFErr err = open(GetParam().bytes, &bank);
  EXPECT_EQ(err, GetParam().expected);
  TarvoLoadFault fault;
  // A failed open leaves no bank to ask, so the note of the last open is fetched with a null
  // handle, in the success cases too.
  ASSERT_EQ(tarvoLoadFault(nullptr, &fault), SF_OK);
  EXPECT_EQ(fault.code, err);
  EXPECT_EQ(fault.rule, GetParam().rule);
  EXPECT_EQ(fault.found, GetParam().found);
  if (err != SF_OK) {
    EXPECT_EQ(bank, nullptr);
    EXPECT_EQ(liveBlocks(), blocks) << "a failed open keeps nothing";
    // Leaves before the field checks below, which would dereference a null bank.
    return;
  }
  // The RIFF size field does not count its own four bytes or the four of the id, hence the 8.
  EXPECT_EQ(bank->riffSize, GetParam().bytes.size() - 8);
  // The source file stays open after sfOpen because the later loads read from it; -1 marks a
  // descriptor that is not in use.
  EXPECT_NE(bank->srcFile, -1);
  EXPECT_EQ(bank->dstFile, -1);
  EXPECT_EQ(bank->infoLoaded, 0u);
  EXPECT_EQ(bank->ifil.major, 0) << "sfOpen reads nothing past the form type";
  EXPECT_EQ(bank->info[kInfoINAM].text, nullptr);
}

// The form type passes in all lower or all upper case but not mixed. The header is 12 bytes (id,
// size, form type), so 11 bytes is the longest input that is still too short, and found reports
// that 11.
INSTANTIATE_TEST_SUITE_P(
    Forms, OpenTable,
    testing::Values(
        OpenCase{"sfbk", withFormType("sfbk"), SF_OK, TARVO_FAULT_NONE, 0},
        OpenCase{"SFBK", withFormType("SFBK"), SF_OK, TARVO_FAULT_NONE, 0},
        OpenCase{"MixedCase", withFormType("Sfbk"), SF_ERR_FORMAT, TARVO_FAULT_FORM_TYPE,
                 fourcc("Sfbk")},
        OpenCase{"Wave", withFormType("WAVE"), SF_ERR_FORMAT, TARVO_FAULT_FORM_TYPE,
                 fourcc("WAVE")},
        OpenCase{"NotRiff", notRiff(), SF_ERR_FORMAT, TARVO_FAULT_NOT_RIFF, fourcc("RIFX")},
        OpenCase{"Empty", Bytes{}, SF_ERR_READ, TARVO_FAULT_SHORT_HEADER, 0},
        OpenCase{"ElevenBytes", firstBytes(11), SF_ERR_READ, TARVO_FAULT_SHORT_HEADER, 11}),
    [](const auto &info) { return std::string(info.param.name); });

class Open : public FileioTest {};

TEST_F(Open, KeepsPathAndRegistersTheBank) {
  // The file is written first and opened directly, since the test needs the path to compare with
  // srcPath.
  const std::string path = put(smallBank().build());
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
  banks_.push_back(bank);
  EXPECT_STREQ(bank->srcPath, path.c_str());
}

#ifndef _WIN32
// Only plain files are banks. A directory, a device or a FIFO gives 3 at once; a FIFO without
// a writer must not hold the open (the child is stopped by an alarm if it does).
TEST_F(Open, DirectoryFifoOrDeviceIs3AtOnce) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {dir_.path(), fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    // Each path is tried in its own child, so an open that blocks costs one child and not the
    // whole test run.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit status because a failed expectation there would not reach
    // the parent. It leaves with _exit so that exit handlers and buffered output inherited from
    // the parent do not run twice.
    if (pid == 0) {
      ::alarm(5);
      SFBankHandle bank = reinterpret_cast<SFBankHandle>(0x1);
      const SFErr err = sfOpen(path.c_str(), &bank);
      ::_exit(err == SF_ERR_OPEN && bank == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by the alarm signal ends by signal, not by exit, and fails here.
    ASSERT_TRUE(WIFEXITED(status)) << "the open did not return";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}
#else
// Only plain files are banks: a directory gives 3.
TEST_F(Open, DirectoryIs3) {
  SFBankHandle bank = reinterpret_cast<SFBankHandle>(0x1);
  EXPECT_EQ(sfOpen(dir_.path().c_str(), &bank), SF_ERR_OPEN);
  EXPECT_EQ(bank, nullptr);
}
#endif

TEST_F(Open, MissingFileIs3) {
  SFBankHandle bank = reinterpret_cast<SFBankHandle>(0x1);
  EXPECT_EQ(sfOpen(dir_.file("absent.sf2").c_str(), &bank), SF_ERR_OPEN);
  EXPECT_EQ(bank, nullptr);
}

TEST_F(Open, FullRegistryIs11AndLeavesNothing) {
  const std::string path = put(smallBank().build());
  std::vector<SFBankHandle> full;
  // Takes slots until sfNew refuses. The count is checked only against an upper bound, so slots
  // already in use do not matter.
  for (;;) {
    SFBankHandle b = nullptr;
    if (sfNew(&b) != SF_OK) break;
    full.push_back(b);
  }
  ASSERT_LE(full.size(), static_cast<std::size_t>(kRegistrySlots));
  // Taken after the registry is filled, so the blocks of those banks are part of the baseline and
  // only what sfOpen leaves would show.
  const std::size_t blocks = liveBlocks();
  const std::uint64_t opens = platform::fileOpCalls(platform::FileOp::Open);
  const std::uint64_t closes = platform::fileOpCalls(platform::FileOp::Close);
  SFBankHandle bank = reinterpret_cast<SFBankHandle>(0x1);
  EXPECT_EQ(sfOpen(path.c_str(), &bank), SF_ERR_NOMEM);
  EXPECT_EQ(bank, nullptr);
  EXPECT_EQ(liveBlocks(), blocks);
  EXPECT_EQ(platform::fileOpCalls(platform::FileOp::Open) - opens,
            platform::fileOpCalls(platform::FileOp::Close) - closes)
      << "the file is closed again";
  // These handles never went into banks_, so the test gives their slots back itself.
  for (SFBankHandle b : full) sfRelease(b);
}

TEST_F(Open, EveryAllocationFailureIs11AndLeaksNothing) {
  const std::string path = put(smallBank().build());
  const std::size_t blocks = liveBlocks();
  const int allocations = heapFaultLoop(
      [&] {
        SFBankHandle bank = nullptr;
        const SFErr err = sfOpen(path.c_str(), &bank);
        // Released before the block count is compared, which lets success and failure share one
        // baseline. The returned handle is then stale; the checker may look only at the error in
        // that case.
        if (err == SF_OK) sfRelease(bank);
        return std::make_pair(err, bank);
      },
      [&](bool failed, std::pair<SFErr, SFBankHandle> r) {
        if (failed) {
          EXPECT_EQ(r.first, SF_ERR_NOMEM);
          EXPECT_EQ(r.second, nullptr);
        } else {
          EXPECT_EQ(r.first, SF_OK);
        }
        EXPECT_EQ(liveBlocks(), blocks);
      });
  EXPECT_GE(allocations, 2) << "the bank and its path";
}

TEST_F(Open, FailedReadIs2) {
  const std::string path = put(smallBank().build());
  // Failing the first and then the second read shows that sfOpen reports either one. The fault is
  // cleared each round so it cannot reach a later read.
  for (int n : {1, 2}) {
    platform::fileFailAt(platform::FileOp::Read, n);
    SFBankHandle bank = reinterpret_cast<SFBankHandle>(0x1);
    EXPECT_EQ(sfOpen(path.c_str(), &bank), SF_ERR_READ) << n;
    EXPECT_EQ(bank, nullptr);
    platform::fileFaultsClear();
  }
}

// --- sfLoadInfo

struct InfoCase {
  const char *name;
  Bytes bytes;
  SFErr expected;
  std::uint32_t rule = TARVO_FAULT_NONE;  // of the fault note sfLoadInfo leaves
  friend void PrintTo(const InfoCase &c, std::ostream *os) { *os << c.name; }
};

Bytes infoBank(std::uint16_t major, std::uint16_t minor) {
  return Sf2Builder().version(major, minor).build();
}

class LoadInfoTable : public FileioTest, public testing::WithParamInterface<InfoCase> {};

TEST_P(LoadInfoTable, Result) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(GetParam().bytes, &bank), SF_OK);
  EXPECT_EQ(sfLoadInfo(bank), GetParam().expected);
  EXPECT_EQ(bank->infoLoaded, GetParam().expected == SF_OK ? 1u : 0u);
  TarvoLoadFault fault;
  // Unlike a failed open, a failed sfLoadInfo leaves the bank alive, so the note is asked of the
  // bank itself.
  ASSERT_EQ(tarvoLoadFault(bank, &fault), SF_OK);
  EXPECT_EQ(fault.code, GetParam().expected);
  EXPECT_EQ(fault.rule, GetParam().rule);
}

// Major version 2 loads with minor 0, 1 or 4, while 1 and 3 are refused. A missing ifil counts as
// a wrong version, but an ifil of six bytes has its own rule because the chunk must hold two
// 16-bit words. The last case shows that INFO need not be the first chunk.
INSTANTIATE_TEST_SUITE_P(
    Versions, LoadInfoTable,
    testing::Values(InfoCase{"V2_01", infoBank(2, 1), SF_OK},
                    InfoCase{"V2_00", infoBank(2, 0), SF_OK},
                    InfoCase{"V2_04", infoBank(2, 4), SF_OK},
                    InfoCase{"V1_0", infoBank(1, 0), SF_ERR_FORMAT, TARVO_FAULT_VERSION},
                    InfoCase{"V3_0", infoBank(3, 0), SF_ERR_FORMAT, TARVO_FAULT_VERSION},
                    InfoCase{"NoIfil", Sf2Builder().noVersion().name("x").build(), SF_ERR_FORMAT,
                             TARVO_FAULT_VERSION},
                    InfoCase{"IfilOfSixBytes",
                             Sf2Builder().noVersion().infoChunk("ifil", {2, 0, 1, 0, 0, 0}).build(),
                             SF_ERR_FORMAT, TARVO_FAULT_VERSION_SIZE},
                    InfoCase{"NoInfoList", Sf2Builder().listOrder({"sdta", "pdta"}).build(),
                             SF_ERR_FORMAT, TARVO_FAULT_NO_INFO},
                    InfoCase{"EmptyForm", Sf2Builder().listOrder({}).build(), SF_ERR_FORMAT,
                             TARVO_FAULT_NO_INFO},
                    InfoCase{"InfoAfterOtherChunks",
                             Sf2Builder()
                                 .riffChunk("junk", {1, 2, 3, 4})
                                 .listOrder({"extra", "sdta", "INFO"})
                                 .build(),
                             SF_OK}),
    [](const auto &info) { return std::string(info.param.name); });

class LoadInfo : public FileioTest {};

// Asks for the size first and then reads into a buffer of exactly that length. The string is built
// by length, so zero bytes inside the text survive.
std::string item(SFBankHandle bank, std::uint32_t number) {
  std::uint32_t size = 0;
  EXPECT_EQ(sfGetINFOSize(bank, number, &size), SF_OK);
  std::string out(size, '\0');
  EXPECT_EQ(sfGetINFO(bank, number, size, out.data()), SF_OK);
  return out;
}

TEST_F(LoadInfo, TextItemsAreKeptExactlyAsStored) {
  Sf2Builder b;
  b.version(2, 1)
      .infoChunk("INAM", textBytes(std::string("Bank name\0", 10) + "!"))  // 11 bytes, odd
      .infoChunk("ICMT", textBytes("first"))
      .infoChunk("ICMT", textBytes("second!"))  // replaces the earlier one
      .infoChunk("iver", {3, 0, 7, 0})
      .infoChunk("irom", textBytes("ROM1"))
      .infoChunk("inam", textBytes("lower case is foreign"));
  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(b.build(), &bank), SF_OK);
  ASSERT_EQ(sfLoadInfo(bank), SF_OK);
  std::uint32_t size = 0;
  // Items go by number: 1 is ifil, 2 irom, 3 iver, 5 INAM and 10 ICMT.
  EXPECT_EQ(sfGetINFOSize(bank, 5, &size), SF_OK);
  EXPECT_EQ(size, 11u);
  // One byte less than the 11 stored, so the call must refuse rather than cut the text.
  char small[10];
  EXPECT_EQ(sfGetINFO(bank, 5, sizeof small, small), SF_ERR_BUFFER_SMALL);
  EXPECT_EQ(item(bank, 5), std::string("Bank name\0!", 11));
  EXPECT_EQ(item(bank, 10), "second!");
  EXPECT_EQ(item(bank, 2), "ROM1");
  EXPECT_EQ(bank->iver.major, 3);
  EXPECT_EQ(bank->iver.minor, 7);
  std::uint16_t words[2] = {};
  EXPECT_EQ(sfGetINFO(bank, 3, 4, words), SF_OK);
  EXPECT_EQ(words[0], 3);
  EXPECT_EQ(words[1], 7);
  // A version item is two 16-bit words, so 3 bytes are too few and 4 are just enough.
  EXPECT_EQ(sfGetINFO(bank, 1, 3, words), SF_ERR_BUFFER_SMALL);
  EXPECT_EQ(sfGetINFO(bank, 1, 4, words), SF_OK);
  EXPECT_EQ(words[0], 2);
  EXPECT_EQ(words[1], 1);
  // Ids are case-sensitive: "inam" does not replace INAM but is kept in the list of foreign
  // chunks. The null next shows that the replaced ICMT was not put there.
  ASSERT_NE(bank->infoExtra, nullptr);
  EXPECT_EQ(bank->infoExtra->id, fourcc("inam"));
  EXPECT_EQ(bank->infoExtra->size, 21u);
  EXPECT_EQ(bank->infoExtra->next, nullptr);
}

TEST_F(LoadInfo, AbsentTextGivesSizeZeroAndWritesNothing) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(Sf2Builder().build(), &bank), SF_OK);
  ASSERT_EQ(sfLoadInfo(bank), SF_OK);
  // Starts at 99 so that the zero below is known to have been written.
  std::uint32_t size = 99;
  EXPECT_EQ(sfGetINFOSize(bank, 11, &size), SF_OK);
  EXPECT_EQ(size, 0u);
  char buffer[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(sfGetINFO(bank, 11, 0, buffer), SF_OK);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST_F(LoadInfo, ItemNumbersOutsideOneToElevenAre200) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfNew(&bank), SF_OK);
  banks_.push_back(bank);
  for (std::uint32_t n : {0u, 12u, 0xffffffffu}) {
    std::uint32_t size = 7;
    EXPECT_EQ(sfGetINFOSize(bank, n, &size), SF_ERR_INFO_ID) << n;
    EXPECT_EQ(size, 0u);
    char buffer[8];
    EXPECT_EQ(sfGetINFO(bank, n, sizeof buffer, buffer), SF_ERR_INFO_ID) << n;
  }
  // The default name is readable without sfLoadInfo, and its 10 bytes include the terminating
  // zero.
  EXPECT_EQ(item(bank, 5), std::string("User Bank\0", 10)) << "works on a new bank";
}

TEST_F(LoadInfo, FailureKeepsItemsReadBefore) {
  Sf2Builder b;
  // INAM must stand before the bad ifil: items are stored as they are met, and a later failure
  // does not undo them. The builder's own ifil is dropped so that the 1.0 one is the version read.
  b.noVersion().infoChunk("INAM", textBytes("kept")).infoChunk("ifil", {1, 0, 0, 0});
  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(b.build(), &bank), SF_OK);
  EXPECT_EQ(sfLoadInfo(bank), SF_ERR_FORMAT);
  EXPECT_EQ(bank->infoLoaded, 0u);
  EXPECT_EQ(item(bank, 5), "kept");
}

// Sizes that claim more than the file holds never make the reader allocate or read that much.
TEST_F(LoadInfo, TextLargerThanTheFileIs4096WithoutAllocatingIt) {
  Sf2Builder b;
  b.infoChunk("ICMT", textBytes("short"));
  Bytes bytes = b.build();
  // The size field follows the four id bytes, so this enlarges the claim and leaves the data as it
  // was.
  patchU32(bytes, b.offsetOf("ICMT") + 4, 0x7ffffff0);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(bytes, &bank), SF_OK);
  const std::uint64_t allocations = platform::heapAllocCalls();
  EXPECT_EQ(sfLoadInfo(bank), SF_ERR_FORMAT);
  // Counts calls rather than live blocks, so a buffer allocated and freed again would also be
  // noticed.
  EXPECT_EQ(platform::heapAllocCalls(), allocations);
  EXPECT_EQ(bank->info[kInfoICMT].text, nullptr);
}

TEST_F(LoadInfo, ListTooSmallForItsFormTypeIs4096) {
  // A LIST of size 0 followed by bytes that read as "INFO".
  Bytes bytes = Sf2Builder().listOrder({}).riffChunk("LIST", {}).build();
  Bytes tail = textBytes("INFO");
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  // Takes the added bytes into the RIFF size, so they lie inside the form and the list's own size
  // of 0 is what makes them unusable as its form type.
  patchU32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(bytes, &bank), SF_OK);
  EXPECT_EQ(sfLoadInfo(bank), SF_ERR_FORMAT);
}

TEST_F(LoadInfo, ReadAndSeekFailuresAre2) {
  // The chunks ahead of INFO give the loader something to skip, so that seeks happen as well as
  // reads.
  const std::string path =
      put(Sf2Builder().name("N").riffChunk("junk", {0, 0}).listOrder({"extra", "INFO"}).build());
  for (auto op : {platform::FileOp::Read, platform::FileOp::Seek}) {
    const int faults = openBankFaultLoop(
        path, op, sfLoadInfo,
        [&](bool failed, SFErr err) { EXPECT_EQ(err, failed ? SF_ERR_READ : SF_OK); }, 50);
    EXPECT_GE(faults, 1);
    // Staying under the cap of 50 means the loop reached a load without a fault.
    EXPECT_LT(faults, 50);
  }
}

// --- sfGetSFBankSize

class BankSize : public FileioTest {};

// The 1000 RAM points give 2000 bytes at 16 bits and 3000 at 24; the 5000 ROM points add nothing.
// A depth of 8 is not an error but gives 0.
TEST_F(BankSize, CountsRamPointsAtTwoOrThreeBytes) {
  Sf2Builder b;
  b.sample("A", std::vector<std::int16_t>(1000, 1));
  b.romSample("R", 0, 5000);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(b, &bank), SF_OK);
  std::uint32_t size = 9;
  EXPECT_EQ(sfGetSFBankSize(bank, 16, &size), SF_OK);
  EXPECT_EQ(size, 2000u);
  EXPECT_EQ(sfGetSFBankSize(bank, 24, &size), SF_OK);
  EXPECT_EQ(size, 3000u);
  EXPECT_EQ(sfGetSFBankSize(bank, 8, &size), SF_OK);
  EXPECT_EQ(size, 0u);
}

TEST_F(BankSize, DataFileSamplesCountTheirHeaderAndAnUnreadableFileStopsTheWalk) {
  SFBankHandle bank = nullptr;
  Sf2Builder b;
  b.sample("A", std::vector<std::int16_t>(10, 1));
  b.sample("B", std::vector<std::int16_t>(20, 1));
  b.sample("C", std::vector<std::int16_t>(40, 1));
  ASSERT_EQ(load(b, &bank), SF_OK);
  // B's points now lie in a sample data file of 300 points; C's file is missing.
  const std::string data = dir_.file("data");
  Bytes header(kSampleFileHeaderSize, 0);
  // The point count is the 32-bit word at offset 4. No points follow the header, so the total must
  // come from this count and not from the file's length.
  patchU32(header, 4, 300);
  writeFile(data, header);
  SFSmpl *sb = bank->smpls->next;
  sb->dataFile = strdup(data.c_str());
  std::uint32_t size = 0;
  EXPECT_EQ(sfGetSFBankSize(bank, 16, &size), SF_OK);
  // B counts with the 300 points of its data file instead of its own 20: 2 * 350 = 700 bytes.
  EXPECT_EQ(size, 2u * (10 + 300 + 40));
  sb->next->dataFile = strdup(dir_.file("missing").c_str());
  // The missing file is not reported as an error: the call returns SF_OK with the sum reached
  // before C, 2 * 310 = 620.
  EXPECT_EQ(sfGetSFBankSize(bank, 16, &size), SF_OK);
  EXPECT_EQ(size, 2u * (10 + 300));
}

}  // namespace
