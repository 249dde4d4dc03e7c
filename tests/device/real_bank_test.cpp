// Every preset of a real General MIDI bank (TimGM6mb, installed by scripts/setup.sh) downloaded
// in turn onto a device whose memory holds just the largest preset's samples, so that making room
// frees and clears along the way. The substitute's own pdta reader accepts
// every image; after each download the device holds exactly the bank's samples that name
// memory in it, each with the points of the bank's smpl data.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bank_dump.h"
#include "device_fixture.h"
#include "model/records.h"

using namespace tarvo::test;

namespace {

constexpr const char *kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct Binding {
  const char *name;
  unsigned managers;
  const char *file;
};

void PrintTo(const Binding &b, std::ostream *os) { *os << b.name; }

class RealBankDownload : public DeviceTest, public ::testing::WithParamInterface<Binding> {
 protected:
  void TearDown() override {
    if (bank != nullptr) {
      EXPECT_EQ(sfRelease(bank), SF_OK);
    }
    DeviceTest::TearDown();
  }
  // The RAM samples a preset's download needs: those of the splits of its layers' instruments.
  static std::set<const SFSmpl *> samplesOf(const SFPreset *p) {
    std::set<const SFSmpl *> out;
    for (const SFZone *l = p->layers; l != nullptr; l = l->next) {
      const auto *instr = static_cast<const SFInstr *>(l->target);
      for (const SFZone *s = instr != nullptr ? instr->splits : nullptr; s != nullptr;
           s = s->next) {
        const auto *smpl = static_cast<const SFSmpl *>(s->target);
        if (smpl != nullptr && (smpl->shdr.sampleType & tarvo::kSampleRom) == 0) out.insert(smpl);
      }
    }
    return out;
  }
  static std::uint32_t words(const std::set<const SFSmpl *> &samples) {
    std::uint32_t n = 0;
    for (const SFSmpl *s : samples) n += s->shdr.end - s->shdr.start;
    return n;
  }
  SFBankHandle bank = nullptr;
};

TEST_P(RealBankDownload, EveryPresetInTurnOnALimitedDevice) {
  ASSERT_TRUE(std::filesystem::exists(kTimGM)) << "scripts/setup.sh installs timgm6mb-soundfont";
  ASSERT_EQ(sfOpen(kTimGM, &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  const std::vector<unsigned char> file = readFile(kTimGM);
  ASSERT_EQ(bank->sm24Offset, 0u);

  std::uint32_t largest = 0;
  std::uint32_t presets = 0;
  for (const SFPreset *p = bank->presets; p != nullptr; p = p->next, ++presets)
    largest = std::max(largest, words(samplesOf(p)));
  ASSERT_GT(presets, 100u);
  const std::uint32_t memoryWords = largest;
  const std::string config = "device\nmemory " + std::to_string(memoryWords) + "\n";
  const Binding &binding = GetParam();
  managers(binding.managers, binding.managers == kKorva ? config : "", "",
           binding.managers == kKorva ? "" : config);
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  const std::string before = dumpBank(bank);

  std::uint32_t madeRoom = 0;
  std::vector<unsigned char> lastAccepted;
  for (SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    const std::string name(p->phdr.name, strnlen(p->phdr.name, 20));
    clearLog();
    const std::set<const SFSmpl *> wanted = samplesOf(p);
    const SFErr err = sfDrvLoadPreset(bank, p);
    if (wanted.empty()) {
      EXPECT_TRUE(err == SF_ERR_INSTR_NOT_FOUND || err == SF_ERR_SMPL_NOT_FOUND) << name << err;
      continue;
    }
    ASSERT_EQ(err, SF_OK) << name;
    // The manager accepted the image only after its own reader found it well formed.
    const std::vector<unsigned char> image = lastImage(binding.file);
    ASSERT_FALSE(image.empty()) << name;
    EXPECT_TRUE(image != lastAccepted) << name;
    lastAccepted = image;
    for (const std::string &line : log()) {
      if (line.find("FREE_SAMPLE") != std::string::npos ||
          line.find("dev.freeSample") != std::string::npos) {
        ++madeRoom;
        break;
      }
    }
    // The device holds exactly the samples that name memory in it, with the bank's points.
    std::uint32_t used = 0;
    for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
      if (wanted.count(s) != 0 && s->shdr.end > s->shdr.start) {
        EXPECT_NE(s->devHandle, -1) << name << " needs " << s->shdr.name;
      }
      if (s->devHandle == -1) continue;
      const auto held = heldData(binding.file, static_cast<std::uint32_t>(s->devHandle));
      ASSERT_TRUE(held.has_value()) << s->shdr.name << " names memory the device does not hold";
      const std::size_t from = bank->smplOffset + std::size_t{s->shdr.start} * 2;
      const std::size_t to = bank->smplOffset + std::size_t{s->shdr.end} * 2;
      ASSERT_LE(to, file.size());
      EXPECT_TRUE(std::equal(held->begin(), held->end(), file.begin() + from, file.begin() + to) &&
                  held->size() == to - from)
          << s->shdr.name;
      used += s->shdr.end - s->shdr.start;
    }
    std::uint32_t total = 0, freeWords = 0;
    ASSERT_TRUE(memory(binding.file, 0, &total, &freeWords));
    EXPECT_EQ(total - freeWords, used) << name;
  }
  EXPECT_GE(madeRoom, 5u) << "the device seldom had to make room";
  EXPECT_EQ(dumpBank(bank), before);
}

INSTANTIATE_TEST_SUITE_P(Bindings, RealBankDownload,
                         ::testing::Values(Binding{"Dispatch", kQ5530, "q5530man.so"},
                                           Binding{"Korva", kKorva, "KORVA32.so"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
