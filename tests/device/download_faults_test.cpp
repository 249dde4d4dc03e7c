// Faults at every step of the six downloads and of the sample transfer they make: each heap
// allocation, each manager call and each file open, read and seek failing in turn. The device's
// memory is short, so every download first frees what an earlier one left and clears the
// device. Each run must give a documented code, leave the bank's lists and records as they were
// (no dummy record stays behind), and leave no sample handle naming memory the device no longer
// holds; the device holds exactly the complete samples the bank knows of.
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bank_dump.h"
#include "device_fixture.h"
#include "model/records.h"
#include "platform/files.h"
#include "sf2_builder.h"

using namespace tarvo::test;
using tarvo::platform::FileOp;

namespace {

std::vector<int16_t> points(std::size_t n, int seed) {
  std::vector<int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(seed * 977 + i * 13);
  return v;
}

struct Op {
  const char *name;
  SFErr (*run)(SFBank *bank);
};

const Op kOps[] = {
    {"LoadPreset", [](SFBank *b) { return sfDrvLoadPreset(b, presetNamed(b, "PBig")); }},
    {"LoadPresetZone",
     [](SFBank *b) { return sfDrvLoadPresetZone(b, presetNamed(b, "PBig")->layers); }},
    {"LoadPresetZones",
     [](SFBank *b) {
       SFLayer *layers[2] = {presetNamed(b, "PBig")->layers->next, presetNamed(b, "PBig")->layers};
       return sfDrvLoadPresetZones(b, layers, 2);
     }},
    {"LoadInstr", [](SFBank *b) { return sfDrvLoadInstr(b, instrNamed(b, "IPair")); }},
    {"LoadInstrZone",
     [](SFBank *b) { return sfDrvLoadInstrZone(b, instrNamed(b, "IBig")->splits); }},
    {"LoadInstrZones",
     [](SFBank *b) {
       SFSplit *splits[3] = {instrNamed(b, "IPair")->splits->next, instrNamed(b, "IBig")->splits,
                             instrNamed(b, "IPair")->splits};
       return sfDrvLoadInstrZones(b, splits, 3);
     }},
};

struct Binding {
  const char *name;
  unsigned managers;
  const char *file;
};

const Binding kBindings[] = {{"Dispatch", kQ5530, "q5530man.so"}, {"Korva", kKorva, "KORVA32.so"}};

using Param = std::tuple<Op, Binding>;

void PrintTo(const Op &o, std::ostream *os) { *os << o.name; }
void PrintTo(const Binding &b, std::ostream *os) { *os << b.name; }

class DownloadFaults : public DeviceTest, public ::testing::WithParamInterface<Param> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Sf2Builder b;
    // Big takes two chunks; Other fills the device so that every download must make room.
    const int big = b.sample("Big", points(20000, 1)).loop(100, 19000);
    const int left = b.sample("Left", points(3000, 2));
    const int right = b.sample("Right", points(3000, 3));
    b.stereoPair(left, right);
    const int other = b.sample("Other", points(28000, 4));
    const int iBig = b.instrument("IBig").zone().keyRange(0, 64).sampleId(big);
    const int iPair = b.instrument("IPair")
                          .globalZone()
                          .gen(8, 7000)
                          .zone()
                          .sampleId(left)
                          .zone()
                          .velRange(0, 90)
                          .sampleId(right);
    const int iOther = b.instrument("IOther").zone().sampleId(other);
    b.preset("PBig", 0, 1).zone().instrumentId(iBig).zone().keyRange(10, 20).instrumentId(iPair);
    b.preset("POther", 0, 2).zone().instrumentId(iOther);
    const std::string path = dir.file("bank.sf2");
    b.write(path);
    specs = b.samples();
    ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
    ASSERT_EQ(sfLoadFile(bank), SF_OK);
    const Binding &binding = std::get<1>(GetParam());
    const std::string config = "device\nmemory 30000\n";
    managers(binding.managers, binding.managers == kKorva ? config : "", "",
             binding.managers == kKorva ? "" : config);
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
    before = dumpBank(bank);
  }
  void TearDown() override {
    EXPECT_EQ(sfRelease(bank), SF_OK);
    DeviceTest::TearDown();
  }
  // The device as an earlier download left it: Other in memory, 2000 words free.
  void prime() {
    ASSERT_EQ(sfDrvClearDRAM(bank), SF_OK);
    ASSERT_EQ(sfDrvLoadPreset(bank, presetNamed(bank, "POther")), SF_OK);
  }
  SFErr run() { return std::get<0>(GetParam()).run(bank); }
  // What every run must leave behind, whatever failed.
  void check(SFErr err, const std::set<SFErr> &codes) {
    EXPECT_TRUE(codes.count(err) != 0) << err;
    EXPECT_EQ(dumpBank(bank), before);
    const char *file = std::get<1>(GetParam()).file;
    std::uint32_t used = 0;
    for (const SampleSpec &built : specs) {
      const SFSmpl *s = bank->smpls;
      while (s != nullptr && built.name != s->shdr.name) s = s->next;
      ASSERT_NE(s, nullptr);
      if (s->devHandle == -1) continue;
      const auto held = heldData(file, static_cast<std::uint32_t>(s->devHandle));
      ASSERT_TRUE(held.has_value()) << built.name << " names memory the device does not hold";
      EXPECT_EQ(held->size(), built.points.size() * 2) << built.name << " is incomplete";
      used += static_cast<std::uint32_t>(built.points.size());
    }
    std::uint32_t total = 0, freeWords = 0;
    ASSERT_TRUE(memory(file, 0, &total, &freeWords));
    EXPECT_EQ(total - freeWords, used) << "the device holds memory no sample names";
  }

  SFBankHandle bank = nullptr;
  std::vector<SampleSpec> specs;
  std::string before;
};

TEST_P(DownloadFaults, EveryAllocationFailingInTurn) {
  const auto blocks = liveBlocks();
  int runs = 0;
  heapFaultLoop(
      [&] {
        // The reset does not allocate; the earlier download is part of the faulted run.
        SFErr err = sfDrvClearDRAM(bank);
        if (err == SF_OK) err = sfDrvLoadPreset(bank, presetNamed(bank, "POther"));
        if (err == SF_OK) err = run();
        return err;
      },
      [&](bool failed, SFErr err) {
        ++runs;
        check(err, failed ? std::set<SFErr>{SF_ERR_NOMEM} : std::set<SFErr>{SF_OK});
      });
  EXPECT_GT(runs, 2);
  EXPECT_EQ(liveBlocks(), blocks);
}

TEST_P(DownloadFaults, EveryManagerCallFailingInTurn) {
  const auto blocks = liveBlocks();
  const std::set<SFErr> codes = {
      SF_OK,
      SF_ERR_NOMEM,  // a refused chunk
      SF_ERR_DRV_LOAD, SF_ERR_DRV_CLEAR, SF_ERR_DRV_NOROOM, SF_ERR_DRV_FREESMPL};
  std::set<SFErr> seen;
  for (std::uint64_t n = 1;; ++n) {
    prime();
    const auto calls = tarvo::device::managerCalls();
    tarvo::device::managerCallFailAt(n);
    const SFErr err = run();
    tarvo::device::managerCallFailAt(0);
    if (tarvo::device::managerCalls() - calls < n) {
      EXPECT_EQ(err, SF_OK);
      break;
    }
    seen.insert(err);
    check(err, codes);
  }
  // Making room, the transfer and the hand-over each failed somewhere.
  EXPECT_TRUE(seen.count(SF_ERR_DRV_NOROOM) != 0);
  EXPECT_TRUE(seen.count(SF_ERR_DRV_FREESMPL) != 0);
  EXPECT_TRUE(seen.count(SF_ERR_NOMEM) != 0);
  EXPECT_TRUE(seen.count(SF_ERR_DRV_LOAD) != 0);
  EXPECT_EQ(liveBlocks(), blocks);
}

TEST_P(DownloadFaults, EveryFileOpenReadAndSeekFailingInTurn) {
  const auto blocks = liveBlocks();
  for (FileOp op : {FileOp::Open, FileOp::Read, FileOp::Seek}) {
    const int hits = fileFaultLoop(
        op,
        [&] {
          prime();
          if (bank->srcFile != -1) {
            ASSERT_EQ(sfClose(bank), SF_OK);  // each transfer opens the bank's file by its path
          }
        },
        [&] { return run(); },
        [&](bool failed, SFErr err) {
          if (!failed) {
            EXPECT_EQ(err, SF_OK);
            return;
          }
          check(err, {op == FileOp::Open ? SF_ERR_OPEN : SF_ERR_READ});
          EXPECT_EQ(bank->srcFile, -1) << "the file opened for the transfer stays open";
        });
    EXPECT_GT(hits, 0);
  }
  EXPECT_EQ(liveBlocks(), blocks);
}

INSTANTIATE_TEST_SUITE_P(Downloads, DownloadFaults,
                         ::testing::Combine(::testing::ValuesIn(kOps),
                                            ::testing::ValuesIn(kBindings)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
