// The INFO and pdta lists read in one call each and walked in memory, against the same lists
// walked chunk by chunk in the file (listHoldLimitSet(0)): the same bank, the same result, the
// same failures, and no more file calls for a list with more chunks.
#include <string>
#include <vector>

#include "bank_dump.h"
#include "fileio/chunk_walk.h"
#include "fileio_fixture.h"
#include "platform/files.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Every record kind, odd foreign chunks in each list (unpadded unless the case pads them).
Sf2Builder allKinds() {
  Sf2Builder b;
  b.name("Held");
  b.infoChunk("ICMT", textBytes("odd"));  // 3 bytes, unpadded
  b.infoChunk("ICOP", {});                // present and empty
  b.infoChunk("zinf", {1, 2, 3});         // foreign, odd
  const int left = b.sample("L", std::vector<std::int16_t>(32, 3));
  const int right = b.sample("R", std::vector<std::int16_t>(32, -3));
  b.stereoPair(left, right);
  auto inst = b.instrument("Inst");
  inst.globalZone().gen(34, -1200).mod({2, 48, 960, 0, 0});
  inst.zone().keyRange(0, 63).velRange(1, 100).gen(8, 4000).sampleId(left);
  inst.zone().keyRange(64, 127).gen(17, 300).sampleId(right);
  b.preset("Pre", 0, 3).zone().gen(51, 2).mod({1, 2, 3, 4, 5}).instrumentId(0);
  b.pdtaChunk("xtra", {9, 8, 7});
  b.riffChunk("junk", {1});
  return b;
}

Sf2Builder allKindsPadded() { return allKinds().padOddChunks(); }

// More than one read block (64 KiB) of sample headers and of instrument generators.
Sf2Builder manyRecords() {
  Sf2Builder b;
  for (int s = 0; s < 1600; ++s) b.sample("S" + std::to_string(s), {1, 2, 3, 4, 5, 6, 7, 8});
  for (int i = 0; i < 40; ++i) {
    auto inst = b.instrument("I" + std::to_string(i));
    for (int z = 0; z < 40; ++z) {
      inst.zone().keyRange(z, z).gen(8, z).gen(17, i).gen(21, z + i).sampleId((i * 40 + z) % 1600);
    }
  }
  b.preset("P", 0, 0).zone().instrumentId(39);
  return b;
}

// A generator chunk that starts at an odd offset of its list: after an imod chunk one byte
// longer than its rule allows (skipped, and no zone needs a modulator), unpadded.
Sf2Builder generatorsAtAnOddOffset() {
  Sf2Builder b;
  const int s = b.sample("S", std::vector<std::int16_t>(16, 1));
  b.instrument("I").zone().keyRange(1, 2).gen(8, 100).gen(17, 5).sampleId(s);
  b.preset("P", 0, 0).zone().gen(51, 1).instrumentId(0);
  return b.replaceChunk("imod", Bytes(11, 0));
}

struct HoldCase {
  const char *name;
  Sf2Builder (*make)();
  // A sub-chunk whose size is patched after building (none when key is null).
  const char *key = nullptr;
  std::uint32_t size = 0;
};

class ListHold : public FileioTest, public testing::WithParamInterface<HoldCase> {
 protected:
  void TearDown() override {
    listHoldLimitReset();
    FileioTest::TearDown();
  }
  Bytes bytes() {
    Sf2Builder b = GetParam().make();
    Bytes out = b.build();
    if (GetParam().key != nullptr) patchU32(out, b.offsetOf(GetParam().key) + 4, GetParam().size);
    return out;
  }
};

// The result and every record, INFO item and kept chunk of the load.
std::string outcome(SFErr err, const SFBank *bank) {
  std::string text = "result " + std::to_string(err) + "\n" + dumpBank(bank);
  for (const SFInfoItem &item : bank->info) {
    text += "info " + std::to_string(item.length) + " ";
    if (item.text != nullptr) text.append(reinterpret_cast<const char *>(item.text), item.length);
    text += item.text != nullptr ? "\n" : "(absent)\n";
  }
  for (const SFChunkRef *list :
       {bank->infoExtra, bank->sdtaExtra, bank->pdtaExtra, bank->riffExtra}) {
    for (const SFChunkRef *ref = list; ref != nullptr; ref = ref->next) {
      text += "chunk " + std::to_string(ref->id) + " " + std::to_string(ref->size) + " at " +
              std::to_string(ref->offset) + "\n";
    }
  }
  return text;
}

TEST_P(ListHold, TheSameBankAsWalkingTheFile) {
  const Bytes b = bytes();
  SFBankHandle held = nullptr;
  const SFErr heldErr = load(b, &held);
  listHoldLimitSet(0);
  SFBankHandle walked = nullptr;
  const SFErr walkedErr = load(b, &walked);
  EXPECT_EQ(outcome(heldErr, held), outcome(walkedErr, walked));
}

// Every failing read, seek or allocation of either way is 2 or 11, and nothing is left.
TEST_P(ListHold, EveryFailureLeavesNothingEitherWay) {
  const std::string path = put(bytes());
  for (std::uint32_t limit : {listHoldLimit(), std::uint32_t{0}}) {
    listHoldLimitSet(limit);
    for (auto op : {platform::FileOp::Read, platform::FileOp::Seek}) {
      const std::size_t blocks = liveBlocks();
      const int faults = openBankFaultLoop(
          path, op, sfLoadFile,
          [&](bool failed, SFErr err) {
            EXPECT_EQ(liveBlocks(), blocks) << "limit " << limit;
            if (failed) {
              EXPECT_EQ(err, SF_ERR_READ) << "limit " << limit;
            }
          },
          500);
      EXPECT_LT(faults, 500) << "limit " << limit;
    }
    const std::size_t blocks = liveBlocks();
    heapFaultLoop(
        [&] {
          SFBankHandle bank = nullptr;
          SFErr err = sfOpen(path.c_str(), &bank);
          if (err == SF_OK) {
            err = sfLoadFile(bank);
            sfRelease(bank);
          }
          return err;
        },
        [&](bool hit, SFErr err) {
          if (hit) {
            EXPECT_EQ(err, SF_ERR_NOMEM) << "limit " << limit;
          }
          EXPECT_EQ(liveBlocks(), blocks);
        });
  }
}

INSTANTIATE_TEST_SUITE_P(
    Banks, ListHold,
    testing::Values(HoldCase{"AllKindsUnpadded", allKinds},
                    HoldCase{"AllKindsPadded", allKindsPadded},
                    HoldCase{"ManyRecords", manyRecords},
                    HoldCase{"GeneratorsAtAnOddOffset", generatorsAtAnOddOffset},
                    HoldCase{"ChunkLargerThanItsList", allKinds, "pbag", 4000},
                    HoldCase{"InfoTextLargerThanItsList", allKinds, "ICMT", 900},
                    HoldCase{"ShdrOneByteShort", allKinds, "shdr", 91}),
    [](const auto &info) { return std::string(info.param.name); });

// A list read whole takes one read however many chunks it holds; walked in the file, each chunk
// takes its own calls.
TEST_F(ListHold, AListReadWholeTakesOneReadForAllItsChunks) {
  Sf2Builder few = allKinds();
  Sf2Builder more = allKinds();
  for (int i = 0; i < 6; ++i) more.pdtaChunk("xtr" + std::to_string(i), {1, 2});
  for (int i = 0; i < 6; ++i) more.infoChunk("zin" + std::to_string(i), {1, 2});
  auto reads = [&](Sf2Builder &b) {
    SFBankHandle bank = nullptr;
    EXPECT_EQ(open(b.build(), &bank), SF_OK);
    const std::uint64_t before = platform::fileOpCalls(platform::FileOp::Read) +
                                 platform::fileOpCalls(platform::FileOp::Seek);
    EXPECT_EQ(sfLoadFile(bank), SF_OK);
    return platform::fileOpCalls(platform::FileOp::Read) +
           platform::fileOpCalls(platform::FileOp::Seek) - before;
  };
  EXPECT_EQ(reads(more), reads(few));
  listHoldLimitSet(0);
  EXPECT_GT(reads(more), reads(few) + 12);
}

}  // namespace
