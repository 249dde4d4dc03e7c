// Shared setup of the tool tests: a scratch directory, the engine's TMP pointed into it, and a
// small reference bank made by the test SF2 builder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sf2_builder.h"
#include "test_support.h"
#include "tool_runner.h"

namespace tarvo::test {

inline constexpr const char *kRealBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The reference bank of the golden dumps: two presets (one with a global layer), three
// instruments (one used by no preset), a mono sample with a loop and a pitch correction, and a
// stereo pair.
inline Sf2Builder referenceBank() {
  Sf2Builder b;
  b.version(2, 1).name("Tiny Bank");
  b.infoChunk("ICMT", textBytes(std::string("two\nlines\0", 10)));
  b.infoChunk("ISFT", textBytes(std::string("Builder 1.0\0", 12)));
  std::vector<std::int16_t> ramp(100);
  for (int i = 0; i < 100; ++i)
    ramp[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 300 - 15000);
  const int piano = b.sample("Piano C4", ramp).rate(44100).loop(8, 90).pitch(60, -5);
  const int left = b.sample("Strings L", std::vector<std::int16_t>(40, 1000)).rate(22050).pitch(67);
  const int right =
      b.sample("Strings R", std::vector<std::int16_t>(40, -1000)).rate(22050).pitch(67);
  b.stereoPair(left, right);
  const int pianoInstr = b.instrument("Piano")
                             .globalZone()
                             .gen(34, -1000)
                             .zone()
                             .keyRange(36, 60)
                             .gen(8, 5000)
                             .gen(54, 1)
                             .mod({0x0502, 48, 960, 0, 0})
                             .sampleId(piano);
  const int strings =
      b.instrument("Strings").zone().gen(17, -500).sampleId(left).zone().gen(17, 500).sampleId(
          right);
  b.instrument("Spare").zone().velRange(1, 100).sampleId(piano);
  b.preset("Grand Piano", 0, 0).zone().instrumentId(pianoInstr);
  b.preset("Strings", 8, 48)
      .globalZone()
      .gen(48, 100)
      .gen(34, 1200)
      .gen(54, 1)
      .zone()
      .instrumentId(strings)
      .zone()
      .keyRange(0, 64)
      .instrumentId(pianoInstr);
  return b;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = dir_.file("tmp");
    std::filesystem::create_directory(tmp_);
    // The tool inherits TMP, so every sample data or low-byte file the engine makes lands here.
    env_ = std::make_unique<ScopedEnv>("TMP", tmp_.c_str());
    bank_ = dir_.file("ref.sf2");
    referenceBank().write(bank_);
  }

  // Entries of the scratch directory (the TMP directory "tmp" among them).
  std::vector<std::string> entries() const { return dir_.entries(); }
  // Entries of the engine's TMP directory: empty after every command.
  std::vector<std::string> tmpEntries() const {
    std::vector<std::string> names;
    for (auto &e : std::filesystem::directory_iterator(tmp_)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  TempDir dir_;
  std::string tmp_;
  std::unique_ptr<ScopedEnv> env_;
  std::string bank_;
};

// The number of lines of a text.
inline std::size_t lineCount(const std::string &text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

}  // namespace tarvo::test
