// The 2.00 to 2.01 upgrade: which splits of a loaded 2.00 bank gain the velocity-to-filter
// modulator, what a 2.01 or 2.04 bank keeps, and what saves write.
#include <cstring>
#include <functional>

#include "fileio_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const SFModRec kM{0x0102, 8, -2400, 0x0D02, 0};
constexpr std::uint16_t kAttack = 34;

bool isM(const SFModRec &m) { return std::memcmp(&m, &kM, sizeof m) == 0; }

// Per split of the bank's first instrument, in list order, the number of modulators equal to M.
std::vector<int> mPerSplit(SFBankHandle bank) {
  std::vector<int> out;
  SFInstrHandle instr = nullptr;
  EXPECT_EQ(sfInstrGetFirst(bank, &instr), SF_OK);
  SFSplitHandle split = nullptr;
  for (SFErr err = sfSplitGetFirst(instr, &split); err == SF_OK;
       err = sfSplitGetNext(split, &split)) {
    int n = 0;
    SFModRec m;
    for (SFErr e = sfSplitGetFirstMod(split, &m); e == SF_OK; e = sfSplitGetNextMod(split, &m)) {
      n += isM(m) ? 1 : 0;
    }
    out.push_back(n);
  }
  return out;
}

// "major.minor" of the bank's ifil.
std::string versionOf(SFBankHandle bank) {
  std::uint16_t v[2] = {};
  EXPECT_EQ(sfGetINFO(bank, 1, sizeof v, v), SF_OK);
  return std::to_string(v[0]) + "." + std::to_string(v[1]);
}

// The data of the first chunk with this id in a file's bytes.
Bytes chunkIn(const Bytes &file, const char id[5]) {
  for (std::size_t i = 12; i + 8 <= file.size(); ++i) {
    if (std::memcmp(&file[i], id, 4) != 0) continue;
    const std::uint32_t size = file[i + 4] | file[i + 5] << 8 | file[i + 6] << 16 |
                               static_cast<std::uint32_t>(file[i + 7]) << 24;
    return Bytes(file.begin() + static_cast<long>(i + 8),
                 file.begin() + static_cast<long>(i + 8 + size));
  }
  ADD_FAILURE() << "no chunk " << id;
  return {};
}

// The imod records equal to M, as written.
int mRecordsIn(const Bytes &file) {
  const Bytes imod = chunkIn(file, "imod");
  const unsigned char m[10] = {0x02, 0x01, 8, 0, 0xA0, 0xF6, 0x02, 0x0D, 0, 0};  // -2400 = 0xF6A0
  int n = 0;
  for (std::size_t i = 0; i + 10 <= imod.size(); i += 10) n += std::memcmp(&imod[i], m, 10) == 0;
  return n;
}

struct UpgradeCase {
  const char *name;
  // Adds zones to the instrument: a global zone (if any) first; splits play sample 0.
  std::function<void(InstrumentBuilder &)> zones;
  std::vector<int> expected;  // M per split, global split included, in file order
  friend void PrintTo(const UpgradeCase &c, std::ostream *os) { *os << c.name; }
};

const UpgradeCase kCases[] = {
    {"NoGlobalFastAndSlowAttackBothGainM",
     [](InstrumentBuilder &i) {
       i.zone().gen(kAttack, -12000).sampleId(0);
       i.zone().gen(kAttack, -1000).sampleId(0);  // no short attack of its own: the default's
     },
     {1, 1}},
    {"SlowGlobalAttack",
     [](InstrumentBuilder &i) {
       i.globalZone().gen(kAttack, -1000);
       i.zone().sampleId(0);
       i.zone().gen(kAttack, -9000).sampleId(0);
     },
     {0, 0, 1}},
    {"FastGlobalAttack",
     [](InstrumentBuilder &i) {
       i.globalZone().gen(kAttack, -9000);
       i.zone().sampleId(0);
       i.zone().gen(kAttack, -1000).sampleId(0);
     },
     {0, 1, 1}},
    {"GlobalWithoutAttackCountsAsShort",
     [](InstrumentBuilder &i) {
       i.globalZone().gen(8, 5000);
       i.zone().sampleId(0);
     },
     {0, 1}},
    {"LimitIsInclusive",
     [](InstrumentBuilder &i) {
       i.globalZone().gen(kAttack, -8589);
       i.zone().gen(kAttack, -8590).sampleId(0);
       i.zone().gen(kAttack, -8589).sampleId(0);
       i.zone().sampleId(0);
     },
     {0, 1, 0, 0}},
    {"RepeatedAttackInALoadedSplit",
     [](InstrumentBuilder &i) {
       i.globalZone().gen(kAttack, -1000);
       i.zone().gen(kAttack, -1000).gen(kAttack, -9000).sampleId(0);
     },
     {0, 1}},
    {"PresentIdentityTakesTheAmount",
     [](InstrumentBuilder &i) {
       i.zone().mod({0x0102, 8, 100, 0x0D02, 0}).sampleId(0);
     },
     {1}},
};

class VersionUpgrade : public FileioTest, public testing::WithParamInterface<UpgradeCase> {
 protected:
  Bytes bank(std::uint16_t minor) {
    Sf2Builder b;
    b.version(2, minor);
    b.sample("S", std::vector<std::int16_t>(64, 100));
    InstrumentBuilder i = b.instrument("I");
    GetParam().zones(i);
    b.preset("P", 0, 0).zone().instrumentId(i);
    return b.build();
  }
};

TEST_P(VersionUpgrade, LoadOfA200BankAddsMWhereTheAttackIsShort) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(this->bank(0), &bank), SF_OK);
  EXPECT_EQ(mPerSplit(bank), GetParam().expected);
  EXPECT_EQ(versionOf(bank), "2.1");

  // Saved as 2.01: the file holds the same modulators, once each.
  const std::string saved = dir_.file("saved.sf2");
  ASSERT_EQ(sfSaveToTempFile(bank, saved.c_str(), 0, SF_SAVE_VERSION_201), SF_OK);
  const Bytes file = readFile(saved);
  int expectedRecords = 0;
  for (int n : GetParam().expected) expectedRecords += n;
  EXPECT_EQ(mRecordsIn(file), expectedRecords);
  EXPECT_EQ(chunkIn(file, "ifil"), (Bytes{2, 0, 1, 0}));
}

TEST_P(VersionUpgrade, Banks201And204AreLeftAlone) {
  for (std::uint16_t minor : {1, 4}) {
    SFBankHandle bank = nullptr;
    ASSERT_EQ(load(this->bank(minor), &bank), SF_OK);
    std::vector<int> none(GetParam().expected.size(), 0);
    if (std::string(GetParam().name) == "PresentIdentityTakesTheAmount") none = {0};
    EXPECT_EQ(mPerSplit(bank), none) << minor;
    EXPECT_EQ(versionOf(bank), "2." + std::to_string(minor));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionUpgrade, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

class VersionUpgradeSave : public FileioTest {
 protected:
  // A 2.00 bank with one instrument: a global split with a slow attack, a split with a fast one
  // and a split with none.
  Bytes bank200() {
    Sf2Builder b;
    b.version(2, 0);
    b.sample("S", std::vector<std::int16_t>(64, 100));
    const int i = b.instrument("I")
                      .globalZone()
                      .gen(kAttack, -1000)
                      .zone()
                      .gen(kAttack, -10000)
                      .sampleId(0)
                      .zone()
                      .sampleId(0);
    b.preset("P", 0, 0).zone().instrumentId(i);
    return b.build();
  }
};

TEST_F(VersionUpgradeSave, SaveOfABankMarked200RunsTheUpgradeOnceMore) {
  for (std::uint32_t version : {SF_SAVE_VERSION_201, SF_SAVE_VERSION_204}) {
    SFBankHandle bank = nullptr;
    ASSERT_EQ(load(bank200(), &bank), SF_OK);
    ASSERT_EQ(mPerSplit(bank), (std::vector<int>{0, 1, 0}));
    // Marked 2.00 again, with a fast attack given to the last split by editing.
    const std::uint16_t v200[2] = {2, 0};
    ASSERT_EQ(sfSetINFO(bank, 1, v200), SF_OK);
    SFInstrHandle instr = bank->instrs;
    SFSplitHandle last = instr->splits->next->next;
    SFGenRec fast{};
    fast.oper = kAttack;
    fast.amount.shAmount = -9000;
    ASSERT_EQ(sfSplitSetGen(last, &fast), SF_OK);
    const std::string saved = dir_.file("saved" + std::to_string(version) + ".sf2");
    ASSERT_EQ(sfSaveAsToOrg(bank, saved.c_str(), 0, version), SF_OK);
    EXPECT_EQ(mPerSplit(bank), (std::vector<int>{0, 1, 1}));
    const Bytes file = readFile(saved);
    EXPECT_EQ(mRecordsIn(file), 2);
    EXPECT_EQ(chunkIn(file, "ifil"), (Bytes{2, 0, static_cast<unsigned char>(version & 0xFF), 0}));
  }
}

TEST_F(VersionUpgradeSave, SaveAs200StillRemovesEveryModulator) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(bank200(), &bank), SF_OK);
  const std::string saved = dir_.file("old.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank, saved.c_str(), 0, SF_SAVE_VERSION_200), SF_OK);
  EXPECT_EQ(mPerSplit(bank), (std::vector<int>{0, 0, 0}));
  const Bytes file = readFile(saved);
  EXPECT_EQ(chunkIn(file, "imod").size(), 10u);  // the terminal record only
  EXPECT_EQ(chunkIn(file, "pmod").size(), 10u);
  EXPECT_EQ(chunkIn(file, "ifil"), (Bytes{2, 0, 0, 0}));
}

// A load whose upgrade runs out of memory still loads; the bank stays 2.00 so that a save as
// 2.01 completes the upgrade.
TEST_F(VersionUpgradeSave, UpgradeCutShortByMemoryIsCompletedBySaving) {
  const Bytes bytes = bank200();
  SFBankHandle probe = nullptr;
  ASSERT_EQ(open(bytes, &probe), SF_OK);
  const std::uint64_t before = platform::heapAllocCalls();
  ASSERT_EQ(sfLoadFile(probe), SF_OK);
  const std::uint64_t loadAllocations = platform::heapAllocCalls() - before;

  SFBankHandle bank = nullptr;
  ASSERT_EQ(open(bytes, &bank), SF_OK);
  platform::heapFailAt(loadAllocations);  // the last allocation: the one modulator added
  EXPECT_EQ(sfLoadFile(bank), SF_OK);
  platform::heapFailAt(0);
  EXPECT_EQ(mPerSplit(bank), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(versionOf(bank), "2.0");

  const std::string saved = dir_.file("done.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank, saved.c_str(), 0, SF_SAVE_VERSION_201), SF_OK);
  EXPECT_EQ(mPerSplit(bank), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(mRecordsIn(readFile(saved)), 1);
}

// A save whose upgrade runs out of memory fails and writes nothing labelled 2.01.
TEST_F(VersionUpgradeSave, SaveFailsWhenTheUpgradeCannotFinish) {
  SFBankHandle bank = nullptr;
  ASSERT_EQ(load(bank200(), &bank), SF_OK);
  const std::uint16_t v200[2] = {2, 0};
  ASSERT_EQ(sfSetINFO(bank, 1, v200), SF_OK);
  const SFModRec m = kM;
  ASSERT_EQ(sfSplitDelMod(bank->instrs->splits->next, &m), SF_OK);
  const std::string saved = dir_.file("never.sf2");
  // The ISFT stamp allocates first; fail each allocation until the save goes through.
  bool sawFailure = false;
  for (std::uint64_t n = 1; n < 50; ++n) {
    platform::heapFailAt(n);
    const SFErr err = sfSaveToTempFile(bank, saved.c_str(), 0, SF_SAVE_VERSION_201);
    platform::heapFailAt(0);
    if (err == SF_OK) break;
    sawFailure = true;
    EXPECT_EQ(err, SF_ERR_NOMEM);
    EXPECT_FALSE(fileExists(saved));
    if (mPerSplit(bank)[1] == 0) {
      EXPECT_EQ(versionOf(bank), "2.0");
    }
  }
  EXPECT_TRUE(sawFailure);
  EXPECT_EQ(mRecordsIn(readFile(saved)), 1);
}

}  // namespace
