// The whole device road against an independent synthesizer: presets and instruments of real
// banks are bound, downloaded and played through the engine on the sounding substitute device
// (FluidSynth over the hydra image and the transferred sample memory, rendered into a WAV
// file), and the same events, read from the device's event log, are rendered by FluidSynth
// straight from the bank file. The two renderings must be the same PCM.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "fluid_render.h"
#include "model/records.h"
#include "sf2_builder.h"

using namespace tarvo::test;

namespace {

constexpr const char *kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char *kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRate = 44100;

struct Wav {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  std::vector<std::int16_t> pcm;
};

Wav readWav(const std::string &path) {
  const std::vector<unsigned char> b = readFile(path);
  Wav w;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return w;
  w.channels = static_cast<std::uint16_t>(b[22] | b[23] << 8);
  w.rate = b[24] | b[25] << 8 | b[26] << 16 | static_cast<std::uint32_t>(b[27]) << 24;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    w.pcm.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
  return w;
}

// One event of the device's log.
struct Logged {
  std::uint64_t frame;
  std::string kind;  // "bank", "msg", "play", "stop"
  std::uint32_t value = 0;
};

struct EventLog {
  std::uint32_t rate = 0;
  std::vector<Logged> events;
  std::uint64_t end = 0;
};

EventLog readLog(const std::string &path) {
  EventLog log;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, kind, value;
    words >> first;
    if (first == "rate") {
      words >> log.rate;
    } else if (first == "end") {
      words >> log.end;
    } else {
      words >> kind >> value;
      log.events.push_back(
          {std::stoull(first), kind, static_cast<std::uint32_t>(std::stoul(value, nullptr, 0))});
    }
  }
  return log;
}

// FluidSynth playing the bank file: the logged events at their frames, preset bank:program on
// channel 1 from the logged image load on, reverb and chorus off.
std::vector<std::int16_t> reference(const std::string &bankPath, int bank, int program,
                                    const EventLog &log) {
  FluidRenderer fluid(FluidRenderer::Options{static_cast<double>(log.rate)});
  const int id = fluid.load(bankPath);
  EXPECT_NE(id, -1);
  std::vector<std::int16_t> out;
  for (const Logged &e : log.events) {
    fluid.renderPcmTo(e.frame, &out);
    if (e.kind == "bank") {
      fluid.select(id, bank, program);
      continue;
    }
    EXPECT_EQ(e.kind, "msg");
    EXPECT_TRUE(fluid.play(e.value, id, bank, program)) << "unexpected message " << e.value;
  }
  fluid.renderPcmTo(log.end, &out);
  return out;
}

double rms(const std::vector<std::int16_t> &v) {
  double sum = 0;
  for (std::int16_t x : v) sum += static_cast<double>(x) * x;
  return v.empty() ? 0 : std::sqrt(sum / static_cast<double>(v.size()));
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

enum class What { Preset, Instrument };

struct RoadCase {
  const char *name;
  const char *bank;
  What what;
  int bankNumber, program;  // the preset played, and the reference preset
  const char *instrument;   // What::Instrument: downloaded by name
  bool korva;               // bound through KORVA32 (short messages through its MIDI slot)
  std::vector<int> notes;   // played one after another
  bool controls;            // also controller, pitch bend and pressure during the notes
};
void PrintTo(const RoadCase &c, std::ostream *os) { *os << c.name; }

class DeviceRoad : public DeviceTest, public ::testing::WithParamInterface<RoadCase> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (!std::filesystem::exists(GetParam().bank)) GTEST_SKIP() << "bank not installed";
  }
  void TearDown() override {
    if (bank != nullptr) {
      EXPECT_EQ(sfRelease(bank), SF_OK);
    }
    DeviceTest::TearDown();
  }
  SFBankHandle bank = nullptr;
};

TEST_P(DeviceRoad, EngineRenderingEqualsFluidSynthFromTheBankFile) {
  const RoadCase &c = GetParam();
  const std::string wav = dir.file("device.wav");
  const std::string events = dir.file("device.events");
  const std::string device =
      "device\nmemory 400000000\nsound wav " + wav + "\nsound-events " + events + "\n";
  if (c.korva) {
    managers(kKorva, device);
  } else {
    managers(kQ5530, "", "", device);
  }
  ASSERT_EQ(sfOpen(c.bank, &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  if (c.what == What::Preset) {
    SFPresetHandle preset = nullptr;
    for (SFPreset *p = bank->presets; p != nullptr; p = p->next) {
      if (p->phdr.bank == c.bankNumber && p->phdr.preset == c.program) preset = p;
    }
    ASSERT_NE(preset, nullptr);
    ASSERT_EQ(sfDrvLoadPreset(bank, preset), SF_OK);
  } else {
    SFInstrHandle instr = nullptr;
    for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
      if (std::strncmp(i->inst.name, c.instrument, 20) == 0) instr = i;
    }
    ASSERT_NE(instr, nullptr);
    ASSERT_EQ(sfDrvLoadInstr(bank, instr), SF_OK);
  }
  // What the engine sends, as the device logs it: the expected short messages in order.
  std::vector<std::uint32_t> expected;
  auto noteOn = [&](int key) {
    if (c.korva) {
      expected.push_back(0x7E00B0);
      expected.push_back(0xC0);
      expected.push_back(0x90 | key << 8 | 100 << 16);
    } else {
      expected.push_back(0x90 | key << 8 | 100 << 16);
    }
    ASSERT_EQ(sfDrvNoteON(static_cast<uint16_t>(key), 100), SF_OK);
  };
  for (int key : c.notes) {
    noteOn(key);
    pause(120);
    if (c.controls) {
      ASSERT_EQ(sfDrvPitchBend(0, 80), SF_OK);
      expected.push_back(c.korva ? 0x5000E0 : 0x5000E0);
      ASSERT_EQ(sfDrvSetController(7, 90), SF_OK);
      expected.push_back(0x5A07B0);
      ASSERT_EQ(sfDrvChnPressure(60), SF_OK);
      expected.push_back(0x3CD0);
      pause(60);
    }
    ASSERT_EQ(sfDrvNoteOFF(static_cast<uint16_t>(key)), SF_OK);
    expected.push_back(c.korva ? (0x90 | key << 8) : (0x80 | key << 8));
    pause(40);
  }
  pause(150);
  ASSERT_EQ(sfDrvEnd(bank), SF_OK);

  const EventLog log = readLog(events);
  ASSERT_EQ(log.rate, static_cast<std::uint32_t>(kRate));
  ASSERT_FALSE(log.events.empty());
  EXPECT_EQ(log.events[0].kind, "bank");
  EXPECT_EQ(log.events[0].frame, 0u);
  std::vector<std::uint32_t> sent;
  for (const Logged &e : log.events) {
    if (e.kind == "msg") sent.push_back(e.value);
  }
  EXPECT_EQ(sent, expected);
  const Wav w = readWav(wav);
  EXPECT_EQ(w.rate, static_cast<std::uint32_t>(kRate));
  EXPECT_EQ(w.channels, 2);
  ASSERT_EQ(w.pcm.size(), 2 * log.end);
  EXPECT_GT(rms(w.pcm), 50.0) << "the device is not silent";
  const std::vector<std::int16_t> ref = reference(c.bank, c.bankNumber, c.program, log);
  ASSERT_EQ(ref.size(), w.pcm.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) differ += ref[i] != w.pcm[i] ? 1 : 0;
  EXPECT_EQ(differ, 0u) << "of " << ref.size() << " points";
}

const RoadCase kRoadCases[] = {
    {"TimGMPiano", kTimGM, What::Preset, 0, 0, nullptr, false, {60, 64, 67}, true},
    {"TimGMPianoThroughKorva", kTimGM, What::Preset, 0, 0, nullptr, true, {48, 72}, true},
    {"FluidR3StereoGrandPiano", kFluidR3, What::Preset, 0, 0, nullptr, false, {60, 67}, false},
    {"TimGMDrumKit", kTimGM, What::Preset, 128, 0, nullptr, false, {36, 38, 42, 49}, false},
    {"FluidR3BrassGlobalZoneModulators",
     kFluidR3,
     What::Preset,
     0,
     61,
     nullptr,
     false,
     {55, 62},
     true},
    // An instrument goes in the dummy preset 0:0; 0:73 is a preset of that instrument alone.
    {"TimGMFluteInstrument", kTimGM, What::Instrument, 0, 73, "Flute TB", false, {72, 79}, false},
};

INSTANTIATE_TEST_SUITE_P(RealBanks, DeviceRoad, ::testing::ValuesIn(kRoadCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A sine of 100 points a period (441 Hz at 44100 Hz), 40 periods long.
std::vector<int16_t> sine() {
  std::vector<int16_t> v(4000);
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] =
        static_cast<int16_t>(std::lrint(12000 * std::sin(2 * M_PI * static_cast<double>(i) / 100)));
  return v;
}

// Zero crossings of the left channel per second over frames [from, to).
double crossingsPerSecond(const Wav &w, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t f = from + 1; f < to; ++f) {
    const bool a = w.pcm[2 * (f - 1)] >= 0, b = w.pcm[2 * f] >= 0;
    n += a != b ? 1 : 0;
  }
  return n * static_cast<double>(w.rate) / static_cast<double>(to - from);
}

double rmsOf(const Wav &w, std::size_t from, std::size_t to) {
  return rms(std::vector<std::int16_t>(w.pcm.begin() + static_cast<std::ptrdiff_t>(2 * from),
                                       w.pcm.begin() + static_cast<std::ptrdiff_t>(2 * to)));
}

struct PlayCase {
  const char *name;
  bool korva;
  uint32_t loopStart, loopEnd;
  int32_t cents;
  double crossings;  // expected zero crossings a second
};
void PrintTo(const PlayCase &c, std::ostream *os) { *os << c.name; }

class SoundingPlay : public DeviceTest, public ::testing::WithParamInterface<PlayCase> {};

// A played sample sounds at its own pitch moved by the offset; a loop holds it past its end
// until the stop, without a loop it ends with its points.
TEST_P(SoundingPlay, PitchAndLoop) {
  const PlayCase &c = GetParam();
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  Sf2Builder b;
  b.sample("Sine", sine()).rate(44100).pitch(60);
  const std::string path = dir.file("sine.sf2");
  b.write(path);
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  const std::string wav = dir.file("play.wav");
  const std::string events = dir.file("play.events");
  const std::string device = "device\nsound wav " + wav + "\nsound-events " + events + "\n";
  if (c.korva) {
    managers(kKorva, "grant 0x10001 0x80002\n" + device);
  } else {
    managers(kQ5530, "", "", device);
  }
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  SFPlayHandle play = nullptr;
  ASSERT_EQ(sfDrvPlaySmpl(bank, bank->smpls, c.loopStart, c.loopEnd, c.cents, &play), SF_OK);
  pause(400);  // longer than the sample's 4000 points
  ASSERT_EQ(sfDrvStopPlaySmpl(bank->smpls, play), SF_OK);
  pause(50);
  ASSERT_EQ(sfDrvEnd(bank), SF_OK);
  EXPECT_EQ(sfRelease(bank), SF_OK);
  const Wav w = readWav(wav);
  const EventLog log = readLog(events);
  ASSERT_GE(log.events.size(), 2u);
  std::uint64_t stop = 0;
  for (const Logged &e : log.events) {
    if (e.kind == "stop" || (e.kind == "msg" && (e.value & 0xFF0000) == 0 && e.value != 0xC0))
      stop = e.frame;
  }
  ASSERT_GT(stop, 8000u);
  ASSERT_GE(w.pcm.size() / 2, stop);
  // While the sample's own points last: the pitch.
  EXPECT_NEAR(crossingsPerSecond(w, 200, 1800), c.crossings, c.crossings * 0.05);
  EXPECT_GT(rmsOf(w, 200, 1800), 300.0);
  // Past its end (4000 points, or 2000 an octave up) and before the stop: only a loop sounds.
  const double after = rmsOf(w, 6000, static_cast<std::size_t>(stop));
  if (c.loopStart != c.loopEnd) {
    EXPECT_GT(after, 300.0);
  } else {
    EXPECT_LT(after, 5.0);
  }
}

const PlayCase kPlayCases[] = {
    {"DispatchUnlooped", false, 0, 0, 0, 882},
    {"DispatchLoopedWholePeriods", false, 1000, 3000, 0, 882},
    {"DispatchOctaveUp", false, 0, 0, 1200, 1764},
    {"DispatchLoopedFifthDown", false, 500, 3500, -700, 882 * 0.6674},
    {"KorvaUnlooped", true, 0, 0, 0, 882},
    {"KorvaLooped", true, 1000, 3000, 0, 882},
    {"KorvaOctaveUp", true, 0, 0, 1200, 1764},
};

INSTANTIATE_TEST_SUITE_P(Sounding, SoundingPlay, ::testing::ValuesIn(kPlayCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct OutputCase {
  const char *name;
  bool korva;
  const char *sound;   // the device's sound setting
  SFErr bind;          // what sfDrvStartDev gives
  const char *logged;  // a line the record of calls must hold, or null
};
void PrintTo(const OutputCase &c, std::ostream *os) { *os << c.name; }

class SoundOutputs : public DeviceTest, public ::testing::WithParamInterface<OutputCase> {};

// An output that cannot be started: a dispatch device refuses to open (654); the KORVA device,
// whose attach the engine does not check, binds and stays silent, saying why in its log.
TEST_P(SoundOutputs, UnusableOutputRefusesOrSilences) {
  const OutputCase &c = GetParam();
  const std::string device = std::string("device\nsound ") + c.sound + "\n";
  if (c.korva) {
    managers(kKorva, device);
  } else {
    managers(kQ5530, "", "", device);
  }
  EXPECT_EQ(sfDrvStartDev(0), c.bind);
  if (c.bind == SF_OK) {
    EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
  }
  if (c.logged != nullptr) {
    const std::vector<std::string> l = log();
    EXPECT_NE(std::find(l.begin(), l.end(), c.logged), l.end()) << c.logged;
  }
}

const OutputCase kOutputCases[] = {
    {"DispatchWavWithoutFile", false, "wav", SF_ERR_DRV_OPEN, "Q5530 sound wav: no file named"},
    {"DispatchUnknownOutput", false, "speakers", SF_ERR_DRV_OPEN,
     "Q5530 sound: unknown output speakers"},
    {"DispatchOff", false, "off", SF_OK, nullptr},
    {"KorvaWavWithoutFile", true, "wav", SF_OK,
     "KORVA sound wav: no file named; the device is silent"},
};

INSTANTIATE_TEST_SUITE_P(Sounding, SoundOutputs, ::testing::ValuesIn(kOutputCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
