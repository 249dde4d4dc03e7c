// The library, genre and morphology fields of preset headers (tarvoPresetGetHeaderFields,
// tarvoPresetSetHeaderFields): a load keeps the values a file holds, a set value is what the
// next save writes (read back from the file's own bytes), and a preset the bank does not hold is
// refused with 250 and changes nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../writer/writer_fixture.h"
#include "edit_fixture.h"
#include "sf2_builder.h"
#include "tarvo/extensions.h"
#include "tarvo/fileio.h"
#include "tarvo/queries.h"
#include "tarvo/writer.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

using Fields = std::array<std::uint32_t, 3>;  // library, genre, morphology

// A bank file with three presets: "Plain" with zeros in its header fields, "Catalogued" with a
// value in each, "Largest" with the largest values the fields hold.
void writeFieldBank(const std::string &path) {
  Sf2Builder b;
  const int s = b.sample("Tone", std::vector<std::int16_t>(100, 500)).loop(10, 90);
  const int i = b.instrument("Tone").zone().sampleId(s);
  b.preset("Plain", 0, 0).zone().instrumentId(i);
  b.preset("Catalogued", 0, 1).library(1).genre(0x00020000u).morphology(3).zone().instrumentId(i);
  b.preset("Largest", 0, 2)
      .library(0xFFFFFFFFu)
      .genre(0xFFFFFFFFu)
      .morphology(0xFFFFFFFFu)
      .zone()
      .instrumentId(i);
  b.write(path);
}

// The header fields of each phdr record of a file, by the name in its first 20 bytes, read
// from the bytes at 26 to 37 of the 38-byte record (little-endian), the terminal record left out.
std::vector<std::pair<std::string, Fields>> fileFields(const std::string &path) {
  const Bytes bytes = readFile(path);
  const RiffChunk riff = parseRiff(bytes);
  const RiffChunk *phdr = riff.at("pdta/phdr");
  std::vector<std::pair<std::string, Fields>> out;
  if (phdr == nullptr) {
    ADD_FAILURE() << "no phdr chunk in " << path;
    return out;
  }
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  for (std::size_t r = phdr->data; r + 2 * 38 <= phdr->data + phdr->size; r += 38) {
    const char *name = reinterpret_cast<const char *>(&bytes[r]);
    out.push_back({std::string(name, strnlen(name, 20)), {u32(r + 26), u32(r + 30), u32(r + 34)}});
  }
  return out;
}

class PresetHeaderFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFieldBank(dir_.file("fields.sf2"));
    ASSERT_EQ(sfOpen(dir_.file("fields.sf2").c_str(), &bank_), SF_OK);
    ASSERT_EQ(sfLoadFile(bank_), SF_OK);
  }
  void TearDown() override {
    if (bank_ != nullptr) {
      EXPECT_EQ(sfRelease(bank_), SF_OK);
    }
  }

  SFPresetHandle named(SFBankHandle bank, const char *name) const {
    SFPresetHandle p = nullptr;
    for (SFErr e = sfPresetGetFirst(bank, &p); e == SF_OK; e = sfPresetGetNext(p, &p)) {
      char shown[20] = {};
      EXPECT_EQ(sfPresetGetName(p, shown), SF_OK);
      if (std::string(shown, strnlen(shown, 20)) == name) return p;
    }
    return nullptr;
  }
  static Fields get(SFBankHandle bank, SFPresetHandle p) {
    Fields f = {7, 7, 7};
    EXPECT_EQ(tarvoPresetGetHeaderFields(bank, p, &f[0], &f[1], &f[2]), SF_OK);
    return f;
  }

  TempDir dir_;
  ScopedEnv tmp_{"TMP", dir_.path().c_str()};
  SFBankHandle bank_ = nullptr;
};

TEST_F(PresetHeaderFieldsTest, ALoadKeepsTheValuesOfTheFile) {
  EXPECT_EQ(get(bank_, named(bank_, "Plain")), (Fields{0, 0, 0}));
  EXPECT_EQ(get(bank_, named(bank_, "Catalogued")), (Fields{1, 0x00020000u, 3}));
  EXPECT_EQ(get(bank_, named(bank_, "Largest")), (Fields{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

// Every save version writes the fields as set; a reload gives them back.
class PresetHeaderFieldsSave : public PresetHeaderFieldsTest,
                               public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(PresetHeaderFieldsSave, TheSaveWritesWhatIsSet) {
  SFPresetHandle plain = named(bank_, "Plain"), catalogued = named(bank_, "Catalogued");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(catalogued, nullptr);
  ASSERT_EQ(tarvoPresetSetHeaderFields(bank_, plain, 0xDEADBEEFu, 0, 0x80000000u), SF_OK);
  ASSERT_EQ(tarvoPresetSetHeaderFields(bank_, catalogued, 0, 0, 0), SF_OK);
  EXPECT_EQ(get(bank_, plain), (Fields{0xDEADBEEFu, 0, 0x80000000u}));
  // A preset made by an edit starts with zeros and takes values as any other.
  SFPresetHandle made = nullptr;
  ASSERT_EQ(sfPresetNew(bank_, nm("Made").data(), 5, 5, nullptr, &made), SF_OK);
  EXPECT_EQ(get(bank_, made), (Fields{0, 0, 0}));
  ASSERT_EQ(tarvoPresetSetHeaderFields(bank_, made, 11, 22, 33), SF_OK);

  const std::string saved = dir_.file("saved.sf2");
  ASSERT_EQ(sfSaveAsToOrg(bank_, saved.c_str(), 0, GetParam()), SF_OK);
  auto fields = fileFields(saved);
  std::sort(fields.begin(), fields.end());
  EXPECT_EQ(fields, (std::vector<std::pair<std::string, Fields>>{
                        {"Catalogued", {0, 0, 0}},
                        {"Largest", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
                        {"Made", {11, 22, 33}},
                        {"Plain", {0xDEADBEEFu, 0, 0x80000000u}},
                    }));

  SFBankHandle loaded = nullptr;
  ASSERT_EQ(sfOpen(saved.c_str(), &loaded), SF_OK);
  ASSERT_EQ(sfLoadFile(loaded), SF_OK);
  EXPECT_EQ(get(loaded, named(loaded, "Plain")), (Fields{0xDEADBEEFu, 0, 0x80000000u}));
  EXPECT_EQ(get(loaded, named(loaded, "Made")), (Fields{11, 22, 33}));
  EXPECT_EQ(sfRelease(loaded), SF_OK);
}

INSTANTIATE_TEST_SUITE_P(Versions, PresetHeaderFieldsSave,
                         ::testing::Values(SF_SAVE_VERSION_201, SF_SAVE_VERSION_204),
                         [](const auto &info) {
                           return info.param == SF_SAVE_VERSION_201 ? "V201" : "V204";
                         });

TEST_F(PresetHeaderFieldsTest, APresetTheBankDoesNotHoldIsRefusedAndNothingChanges) {
  SFBankHandle other = nullptr;
  ASSERT_EQ(sfNew(&other), SF_OK);
  SFPresetHandle stranger = nullptr;
  ASSERT_EQ(sfPresetNew(other, nm("Stranger").data(), 0, 0, nullptr, &stranger), SF_OK);
  SFPresetHandle catalogued = named(bank_, "Catalogued");
  ASSERT_NE(catalogued, nullptr);

  // The get call: outputs are 0 after a refusal.
  struct Case {
    SFBankHandle bank;
    SFPresetHandle preset;
  };
  for (const Case &c : {Case{bank_, stranger}, Case{other, catalogued}, Case{nullptr, catalogued},
                        Case{bank_, nullptr}}) {
    Fields f = {9, 9, 9};
    EXPECT_EQ(tarvoPresetGetHeaderFields(c.bank, c.preset, &f[0], &f[1], &f[2]),
              SF_ERR_PRESET_NOT_FOUND);
    EXPECT_EQ(f, (Fields{0, 0, 0}));
    EXPECT_EQ(tarvoPresetSetHeaderFields(c.bank, c.preset, 4, 5, 6), SF_ERR_PRESET_NOT_FOUND);
  }
  std::uint32_t a = 9, b = 9;
  EXPECT_EQ(tarvoPresetGetHeaderFields(bank_, catalogued, &a, &b, nullptr),
            SF_ERR_PRESET_NOT_FOUND);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(tarvoPresetGetHeaderFields(bank_, catalogued, nullptr, &a, &b),
            SF_ERR_PRESET_NOT_FOUND);

  EXPECT_EQ(get(bank_, catalogued), (Fields{1, 0x00020000u, 3}));
  EXPECT_EQ(get(other, stranger), (Fields{0, 0, 0}));
  // In its own bank the same preset takes the values.
  EXPECT_EQ(tarvoPresetSetHeaderFields(other, stranger, 4, 5, 6), SF_OK);
  EXPECT_EQ(get(other, stranger), (Fields{4, 5, 6}));
  EXPECT_EQ(sfRelease(other), SF_OK);
}

}  // namespace
