// Names stored as given (tarvoPresetSetStoredName, tarvoInstrSetStoredName,
// tarvoSmplSetStoredName): a record takes a name another record of its kind already shows, its
// copy number is cleared, a save writes the same name twice, and a record the bank does not hold
// is refused with its kind's not-found code. One table over the three kinds.
#include <cstring>
#include <string>
#include <vector>

#include "../writer/writer_fixture.h"
#include "bank_dump.h"
#include "edit_fixture.h"
#include "model/display_name.h"
#include "sf2_builder.h"
#include "tarvo/extensions.h"
#include "tarvo/fileio.h"
#include "tarvo/queries.h"
#include "tarvo/writer.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// One kind of named record, reached through the public calls only.
struct NamedKind {
  const char *label;
  SFErr (*store)(SFBank *bank, void *record, const char name[20]);
  SFErr (*rename)(SFBank *bank, void *record, const char name[20]);  // the ordinary call
  void *(*first)(SFBank *bank);
  void *(*next)(void *record);
  std::string (*shown)(void *record);  // the display name, as the query gives it
  std::uint32_t *(*copyNum)(void *record);
  const char *(*stored)(void *record);               // the 20 stored bytes
  void *(*make)(SFBank *bank, const char name[20]);  // a new record in an empty bank
  SFErr notFound;
  SFErr nameUsed;
  const char *fileChunk;  // "pdta/phdr", "pdta/inst", "pdta/shdr"
  std::size_t recordSize;
  friend void PrintTo(const NamedKind &k, std::ostream *os) { *os << k.label; }
};

std::string upTo20(const char *bytes) { return std::string(bytes, nameLength(bytes)); }

const NamedKind kPresets = {
    "Presets",
    [](SFBank *b, void *r, const char n[20]) {
      return tarvoPresetSetStoredName(b, static_cast<SFPreset *>(r), n);
    },
    [](SFBank *b, void *r, const char n[20]) {
      return sfPresetSetName(b, static_cast<SFPreset *>(r), n);
    },
    [](SFBank *b) -> void * {
      SFPresetHandle p = nullptr;
      return sfPresetGetFirst(b, &p) == SF_OK ? p : nullptr;
    },
    [](void *r) -> void * {
      SFPresetHandle p = nullptr;
      return sfPresetGetNext(static_cast<SFPreset *>(r), &p) == SF_OK ? p : nullptr;
    },
    [](void *r) {
      char out[20] = {};
      EXPECT_EQ(sfPresetGetName(static_cast<SFPreset *>(r), out), SF_OK);
      return upTo20(out);
    },
    [](void *r) { return &static_cast<SFPreset *>(r)->copyNum; },
    [](void *r) -> const char * { return static_cast<SFPreset *>(r)->phdr.name; },
    [](SFBank *b, const char n[20]) -> void * {
      SFPresetHandle p = nullptr;
      EXPECT_EQ(sfPresetNew(b, n, 0, 0, nullptr, &p), SF_OK);
      return p;
    },
    SF_ERR_PRESET_NOT_FOUND,
    SF_ERR_PRESET_NAME_USED,
    "pdta/phdr",
    kPhdrSize,
};

const NamedKind kInstruments = {
    "Instruments",
    [](SFBank *b, void *r, const char n[20]) {
      return tarvoInstrSetStoredName(b, static_cast<SFInstr *>(r), n);
    },
    [](SFBank *b, void *r, const char n[20]) {
      return sfInstrSetName(b, static_cast<SFInstr *>(r), n);
    },
    [](SFBank *b) -> void * {
      SFInstrHandle i = nullptr;
      return sfInstrGetFirst(b, &i) == SF_OK ? i : nullptr;
    },
    [](void *r) -> void * {
      SFInstrHandle i = nullptr;
      return sfInstrGetNext(static_cast<SFInstr *>(r), &i) == SF_OK ? i : nullptr;
    },
    [](void *r) {
      char out[20] = {};
      EXPECT_EQ(sfInstrGetName(static_cast<SFInstr *>(r), out), SF_OK);
      return upTo20(out);
    },
    [](void *r) { return &static_cast<SFInstr *>(r)->copyNum; },
    [](void *r) -> const char * { return static_cast<SFInstr *>(r)->inst.name; },
    [](SFBank *b, const char n[20]) -> void * {
      SFInstrHandle i = nullptr;
      EXPECT_EQ(sfInstrNew(b, n, nullptr, &i), SF_OK);
      return i;
    },
    SF_ERR_INSTR_NOT_FOUND,
    SF_ERR_INSTR_NAME_USED,
    "pdta/inst",
    kInstSize,
};

const NamedKind kSamples = {
    "Samples",
    [](SFBank *b, void *r, const char n[20]) {
      return tarvoSmplSetStoredName(b, static_cast<SFSmpl *>(r), n);
    },
    [](SFBank *b, void *r, const char n[20]) {
      return sfSmplSetData(b, static_cast<SFSmpl *>(r), 1, n);
    },
    [](SFBank *b) -> void * {
      SFSmplHandle s = nullptr;
      return sfSmplGetFirst(b, &s) == SF_OK ? s : nullptr;
    },
    [](void *r) -> void * {
      SFSmplHandle s = nullptr;
      return sfSmplGetNext(static_cast<SFSmpl *>(r), &s) == SF_OK ? s : nullptr;
    },
    [](void *r) {
      char out[20] = {};
      EXPECT_EQ(sfSmplGetData(static_cast<SFSmpl *>(r), 1, sizeof out, out), SF_OK);
      return upTo20(out);
    },
    [](void *r) { return &static_cast<SFSmpl *>(r)->copyNum; },
    [](void *r) -> const char * { return static_cast<SFSmpl *>(r)->shdr.name; },
    [](SFBank *b, const char n[20]) -> void * {
      SFSmplHandle s = nullptr;
      EXPECT_EQ(sfSmplNewROM(b, n, 100, 110, 190, 200, &s), SF_OK);
      return s;
    },
    SF_ERR_SMPL_NOT_FOUND,
    SF_ERR_SMPL_NAME_USED,
    "pdta/shdr",
    kShdrSize,
};

// A bank file with two samples, two instruments and two presets, "Alpha" and "Beta" of each.
void writeTwoOfEach(const std::string &path) {
  Sf2Builder b;
  std::vector<std::int16_t> points(200);
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = static_cast<std::int16_t>(i * 97);
  const int sa = b.sample("Alpha", points).loop(10, 190);
  const int sb = b.sample("Beta", points).loop(20, 180);
  const int ia = b.instrument("Alpha").zone().sampleId(sa);
  const int ib = b.instrument("Beta").zone().sampleId(sb);
  b.preset("Alpha", 0, 0).zone().instrumentId(ia);
  b.preset("Beta", 0, 1).zone().instrumentId(ib);
  b.write(path);
}

class StoredNameTest : public ::testing::TestWithParam<NamedKind> {
 protected:
  void SetUp() override {
    writeTwoOfEach(dir_.file("two.sf2"));
    ASSERT_EQ(sfOpen(dir_.file("two.sf2").c_str(), &bank_), SF_OK);
    ASSERT_EQ(sfLoadFile(bank_), SF_OK);
  }
  void TearDown() override {
    if (bank_ != nullptr) {
      EXPECT_EQ(sfRelease(bank_), SF_OK);
    }
  }

  // The records of the kind in list order.
  std::vector<void *> records(SFBank *bank) const {
    std::vector<void *> out;
    for (void *r = GetParam().first(bank); r != nullptr; r = GetParam().next(r)) out.push_back(r);
    return out;
  }
  void *named(const char *name) const {
    for (void *r : records(bank_)) {
      if (GetParam().shown(r) == name) return r;
    }
    return nullptr;
  }
  std::vector<std::string> shownNames(SFBank *bank) const {
    std::vector<std::string> out;
    for (void *r : records(bank)) out.push_back(GetParam().shown(r));
    return out;
  }

  TempDir dir_;
  ScopedEnv tmp_{"TMP", dir_.path().c_str()};
  SFBank *bank_ = nullptr;
};

TEST_P(StoredNameTest, StoresANameAnotherRecordShowsAndASaveWritesItTwice) {
  const NamedKind &k = GetParam();
  void *beta = named("Beta");
  ASSERT_NE(beta, nullptr);
  ASSERT_NE(named("Alpha"), nullptr);
  // The ordinary call refuses the name: another record shows it.
  EXPECT_EQ(k.rename(bank_, beta, nm("Alpha").data()), k.nameUsed);
  *k.copyNum(beta) = 7;  // as an import leaves it; the short lists keep no name index
  ASSERT_EQ(k.shown(beta), "Beta7");

  ASSERT_EQ(k.store(bank_, beta, nm("Alpha").data()), SF_OK);
  EXPECT_EQ(k.shown(beta), "Alpha");
  EXPECT_EQ(*k.copyNum(beta), 0u);
  EXPECT_EQ(std::memcmp(k.stored(beta), nm("Alpha").data(), 20), 0);
  EXPECT_EQ(shownNames(bank_), (std::vector<std::string>{"Alpha", "Alpha"}));
  // The ordinary calls go on keeping the name for the records that show it.
  EXPECT_EQ(k.rename(bank_, named("Alpha"), nm("Alpha").data()), k.nameUsed);

  const std::string saved = dir_.file("saved.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank_, saved.c_str(), 0, SF_SAVE_VERSION_201), SF_OK);
  // The file's own records, read by the test's RIFF parser: the two name fields are equal.
  const Bytes bytes = readFile(saved);
  const RiffChunk riff = parseRiff(bytes);
  const RiffChunk *chunk = riff.at(k.fileChunk);
  ASSERT_NE(chunk, nullptr);
  ASSERT_EQ(chunk->size, 3 * k.recordSize);  // two records and the terminal one
  const char *first = reinterpret_cast<const char *>(&bytes[chunk->data]);
  const char *second = reinterpret_cast<const char *>(&bytes[chunk->data + k.recordSize]);
  EXPECT_EQ(std::memcmp(first, nm("Alpha").data(), 20), 0);
  EXPECT_EQ(std::memcmp(second, nm("Alpha").data(), 20), 0);

  // Read back, both records show the name, neither with a copy number.
  SFBankHandle loaded = nullptr;
  ASSERT_EQ(sfOpen(saved.c_str(), &loaded), SF_OK);
  ASSERT_EQ(sfLoadFile(loaded), SF_OK);
  EXPECT_EQ(shownNames(loaded), (std::vector<std::string>{"Alpha", "Alpha"}));
  for (void *r : records(loaded)) EXPECT_EQ(*k.copyNum(r), 0u);
  EXPECT_EQ(sfRelease(loaded), SF_OK);
}

TEST_P(StoredNameTest, StoresAllTwentyBytesAsTheyStand) {
  const NamedKind &k = GetParam();
  void *beta = named("Beta");
  ASSERT_NE(beta, nullptr);
  // No terminator in 20 characters; bytes after a zero are kept too.
  const char full[20] = {'T', 'w', 'e', 'n', 't', 'y', ' ', 'C', 'h', 'a',
                         'r', 's', ' ', 'N', 'o', ' ', 'E', 'n', 'd', '!'};
  ASSERT_EQ(k.store(bank_, beta, full), SF_OK);
  EXPECT_EQ(std::memcmp(k.stored(beta), full, 20), 0);
  EXPECT_EQ(k.shown(beta), std::string(full, 20));
  const char tail[20] = {'A', 'l', 'p', 'h', 'a', 0, 'x', 'y', 'z'};
  ASSERT_EQ(k.store(bank_, beta, tail), SF_OK);
  EXPECT_EQ(std::memcmp(k.stored(beta), tail, 20), 0);
  EXPECT_EQ(k.shown(beta), "Alpha");
}

TEST_P(StoredNameTest, ARecordTheBankDoesNotHoldIsRefusedAndNothingChanges) {
  const NamedKind &k = GetParam();
  SFBankHandle other = nullptr;
  ASSERT_EQ(sfNew(&other), SF_OK);
  void *stranger = k.make(other, nm("Stranger").data());
  ASSERT_NE(stranger, nullptr);
  const std::string before = dumpBank(bank_), otherBefore = dumpBank(other);
  EXPECT_EQ(k.store(bank_, stranger, nm("Alpha").data()), k.notFound);
  EXPECT_EQ(k.store(other, named("Beta"), nm("Alpha").data()), k.notFound);
  EXPECT_EQ(k.store(nullptr, named("Beta"), nm("Alpha").data()), k.notFound);
  EXPECT_EQ(k.store(bank_, nullptr, nm("Alpha").data()), k.notFound);
  EXPECT_EQ(dumpBank(bank_), before);
  EXPECT_EQ(dumpBank(other), otherBefore);
  // In its own bank the same record takes the name.
  EXPECT_EQ(k.store(other, stranger, nm("Alpha").data()), SF_OK);
  EXPECT_EQ(k.shown(stranger), "Alpha");
  EXPECT_EQ(sfRelease(other), SF_OK);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoredNameTest, ::testing::Values(kPresets, kInstruments, kSamples),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
