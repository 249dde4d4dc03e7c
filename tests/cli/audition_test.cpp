// tarvo play on real banks as a new user meets it: every substitute manager with its built-in
// configuration (a device big enough for FluidR3), the managers of the build tree found without
// TARVO_MANAGER_PATH, a WAV rendered offline at exact frames that equals FluidSynth's rendering
// from the bank file, standard MIDI files (format 0 and 1, tempo changes, program changes, bank
// select, the percussion channel) equal to FluidSynth playing the same messages from the bank
// file, bad MIDI files refused in one line, and no WAV file left behind by a failure.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fluid_render.h"
#include "midi_builder.h"
#include "test_support.h"
#include "tool_runner.h"

namespace tarvo::test {
namespace {

constexpr const char *kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char *kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr std::uint64_t kRate = 44100;
constexpr std::uint64_t kReleaseNs = 500000000;

std::vector<std::int16_t> wavPcm(const std::string &path, unsigned *rate) {
  const std::vector<unsigned char> b = readFile(path);
  std::vector<std::int16_t> pcm;
  *rate = 0;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return pcm;
  *rate = b[24] | b[25] << 8 | b[26] << 16;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    pcm.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
  return pcm;
}

double rms(const std::vector<std::int16_t> &v) {
  double sum = 0;
  for (std::int16_t x : v) sum += static_cast<double>(x) * x;
  return v.empty() ? 0 : std::sqrt(sum / static_cast<double>(v.size()));
}

std::uint64_t frameOf(std::uint64_t ns) { return ns * kRate / 1000000000u; }

// What FluidSynth is to play from the bank file at one frame: choose a preset, or a short
// message (status in the lowest byte), all on the device's one channel.
struct RefEvent {
  std::uint64_t frame;
  bool preset;
  int bank, program;
  std::uint32_t message;
};

// FluidSynth playing the bank file: reverb and chorus off, 16-bit stereo rounded as the device
// rounds, up to `end`, every message on the device's one channel.
std::vector<std::int16_t> fluidRendering(const std::string &bankPath,
                                         const std::vector<RefEvent> &events, std::uint64_t end) {
  FluidRenderer fluid(FluidRenderer::Options{static_cast<double>(kRate)});
  const int font = fluid.load(bankPath);
  EXPECT_NE(font, -1);
  std::vector<std::int16_t> out;
  int bank = 0, program = 0;
  for (const RefEvent &e : events) {
    fluid.renderPcmTo(e.frame, &out);
    if (e.preset) {
      bank = e.bank;
      program = e.program;
      fluid.select(font, bank, program);
      continue;
    }
    EXPECT_TRUE(fluid.play(e.message, font, bank, program, 0))
        << "unexpected message " << e.message;
  }
  fluid.renderPcmTo(end, &out);
  return out;
}

// The device's event log (TARVO_SOUND_EVENTS): the short messages with their frames, the
// frames of the presets loaded, and the end.
struct EventLog {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> messages;
  std::vector<std::uint64_t> banks;
  std::uint64_t end = 0;
};

EventLog readLog(const std::string &path) {
  EventLog log;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, kind, value;
    words >> first >> kind >> value;
    if (first == "end") {
      log.end = std::stoull(kind);
    } else if (kind == "msg") {
      log.messages.emplace_back(std::stoull(first),
                                static_cast<std::uint32_t>(std::stoul(value, nullptr, 0)));
    } else if (kind == "bank") {
      log.banks.push_back(std::stoull(first));
    }
  }
  return log;
}

std::size_t differing(const std::vector<std::int16_t> &a, const std::vector<std::int16_t> &b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

class Audition : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kTimGM)) GTEST_SKIP() << "TimGM6mb is not installed";
    for (const char *file : {"KORVA32.so", "zorman32.so", "q5530man.so"}) {
      std::filesystem::copy_file(std::string(TARVO_MANAGER_BUILD_DIR) + "/" + file,
                                 managers.file(file));
    }
    path = std::make_unique<ScopedEnv>("TARVO_MANAGER_PATH", managers.path().c_str());
    for (const char *name : {"TARVO_SOUND", "TARVO_SOUND_EVENTS", "TARVO_KORVA_CONFIG",
                             "TARVO_ZOR_CONFIG", "TARVO_Q5530_CONFIG", "TARVO_MANAGER_LOG"})
      cleared.push_back(std::make_unique<ScopedEnv>(name, nullptr));
  }
  void configureKorva(const std::string &text) {
    const std::string file = dir.file("korva.conf");
    std::ofstream(file) << text;
    cleared.push_back(std::make_unique<ScopedEnv>("TARVO_KORVA_CONFIG", file.c_str()));
  }
  // Runs play with the device's event log written beside the WAV file.
  ProcessResult playLogged(std::vector<std::string> args) {
    events = std::make_unique<ScopedEnv>("TARVO_SOUND_EVENTS", eventsPath().c_str());
    args.insert(args.begin(), "play");
    args.push_back("--wav");
    args.push_back(wavPath());
    return runTarvo(args);
  }
  std::string wavPath() const { return dir.file("out.wav"); }
  std::string eventsPath() const { return dir.file("out.events"); }

  TempDir dir, managers;
  std::unique_ptr<ScopedEnv> path, events;
  std::vector<std::unique_ptr<ScopedEnv>> cleared;
};

// ---- notes rendered offline ------------------------------------------------------------------

struct NotesCase {
  const char *name;
  const char *bank;
  std::vector<int> notes;
  bool chord;
  double length;
};
void PrintTo(const NotesCase &c, std::ostream *os) { *os << c.name; }

class OfflineNotes : public Audition, public ::testing::WithParamInterface<NotesCase> {};

// The device's built-in configuration on every manager: device 0 is the KORVA device (its
// short messages come with the bank select and program change that every KORVA note-on sends).
// Each event lands on the exact frame of its time, the file ends half a second after the last
// note, and the PCM is FluidSynth's from the bank file for the same events.
TEST_P(OfflineNotes, ExactFramesAndFluidSynthsPcm) {
  const NotesCase &c = GetParam();
  if (!std::filesystem::exists(c.bank)) GTEST_SKIP() << c.bank << " is not installed";
  std::string notes;
  for (int n : c.notes) notes += (notes.empty() ? "" : ",") + std::to_string(n);
  std::vector<std::string> args = {
      c.bank, "preset", "0:0", "--notes", notes, "--length", std::to_string(c.length)};
  if (c.chord) args.push_back("--chord");
  const ProcessResult r = playLogged(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const auto held = static_cast<std::uint64_t>(c.length * 1e9 + 0.5);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> expected;
  std::vector<RefEvent> ref = {{0, true, 0, 0, 0}};
  std::uint64_t t = 0;
  auto on = [&](int key) {
    for (std::uint32_t m : {0x7E00B0u, 0xC0u, 0x90u | key << 8 | 100u << 16}) {
      expected.emplace_back(frameOf(t), m);
      ref.push_back({frameOf(t), false, 0, 0, m});
    }
  };
  auto off = [&](int key) {
    expected.emplace_back(frameOf(t), 0x90u | key << 8);
    ref.push_back({frameOf(t), false, 0, 0, 0x90u | key << 8});
  };
  if (c.chord) {
    for (int n : c.notes) on(n);
    t += held;
    for (int n : c.notes) off(n);
  } else {
    for (int n : c.notes) {
      on(n);
      t += held;
      off(n);
    }
  }
  const std::uint64_t end = frameOf(t + kReleaseNs);
  const EventLog log = readLog(eventsPath());
  EXPECT_EQ(log.messages, expected);
  EXPECT_EQ(log.end, end);
  unsigned rate = 0;
  const std::vector<std::int16_t> pcm = wavPcm(wavPath(), &rate);
  EXPECT_EQ(rate, kRate);
  ASSERT_EQ(pcm.size(), 2 * end);
  EXPECT_GT(rms(pcm), 100.0) << "silent";
  const std::vector<std::int16_t> want = fluidRendering(c.bank, ref, end);
  ASSERT_EQ(want.size(), pcm.size());
  EXPECT_EQ(differing(pcm, want), 0u) << "of " << pcm.size() << " points";
}

const NotesCase kNotesCases[] = {
    {"TimGMChord", kTimGM, {60, 64, 67}, true, 0.4},
    {"TimGMNotesOneAfterAnother", kTimGM, {48, 55, 72}, false, 0.25},
    // FluidR3's stereo grand piano needs far more than the 2 MiB a device once had.
    {"FluidR3PianoChord", kFluidR3, {60, 64, 67}, true, 1.0},
};

INSTANTIATE_TEST_SUITE_P(Play, OfflineNotes, ::testing::ValuesIn(kNotesCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- MIDI files ------------------------------------------------------------------------------

// One message of a test song: its track, tick and bytes.
struct SongMessage {
  unsigned track;
  std::uint32_t tick;
  std::uint8_t status, data1, data2;
};

struct SongCase {
  const char *name;
  unsigned format;
  unsigned division;                                            // ticks a quarter note
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tempos;  // tick, microseconds a quarter
  std::vector<SongMessage> messages;                            // in tick order per track
  std::uint32_t endTick;
  bool runningStatus;
};
void PrintTo(const SongCase &c, std::ostream *os) { *os << c.name; }

// The time of a tick after the song's tempo map (500000 until the first change), worked out
// here on its own from the table.
std::uint64_t songNs(const SongCase &c, std::uint32_t tick) {
  std::uint64_t ns = 0, tempo = 500000;
  std::uint32_t from = 0;
  for (const auto &[at, micros] : c.tempos) {
    if (at >= tick) break;
    ns += static_cast<std::uint64_t>(at - from) * tempo * 1000 / c.division;
    from = at;
    tempo = micros;
  }
  return ns + static_cast<std::uint64_t>(tick - from) * tempo * 1000 / c.division;
}

class MidiSongs : public Audition, public ::testing::WithParamInterface<SongCase> {};

// The song played from the file equals FluidSynth playing the table's messages from the bank
// file at their times, each program change choosing the preset (bank select on controller 0,
// bank 128 on channel 10) on the device's one channel.
TEST_P(MidiSongs, EqualFluidSynthPlayingTheSameMessages) {
  const SongCase &c = GetParam();
  MidiBuilder midi(c.format, c.division);
  unsigned tracks = 0;
  for (const SongMessage &m : c.messages) tracks = std::max(tracks, m.track + 1);
  if (c.format == 1) tracks = std::max(tracks, 1u);
  std::vector<MidiTrack *> track;
  for (unsigned i = 0; i < tracks; ++i)
    track.push_back(&midi.track().runningStatus(c.runningStatus));
  // Tempo changes in the first track; in format 0 among the messages of the only one.
  std::vector<std::uint32_t> tempoDone(c.tempos.size(), 0);
  std::size_t nextTempo = 0;
  for (const SongMessage &m : c.messages) {
    while (nextTempo < c.tempos.size() && (c.format == 1 || c.tempos[nextTempo].first <= m.tick)) {
      track[0]->tempo(c.tempos[nextTempo].first, c.tempos[nextTempo].second);
      ++nextTempo;
    }
    track[m.track]->message(m.tick, m.status, m.data1, m.data2);
  }
  for (; nextTempo < c.tempos.size(); ++nextTempo)
    track[0]->tempo(c.tempos[nextTempo].first, c.tempos[nextTempo].second);
  for (MidiTrack *t : track) t->end(c.endTick);
  const std::string file = dir.file("song.mid");
  midi.write(file);

  const ProcessResult r = playLogged({kTimGM, "--midi", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("played " + file), std::string::npos) << r.out;

  // The messages in time order (a stable merge of the tracks, as the file holds them).
  std::vector<SongMessage> order = c.messages;
  std::stable_sort(order.begin(), order.end(), [](const SongMessage &a, const SongMessage &b) {
    return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
  });
  std::vector<RefEvent> ref = {{0, true, 0, 0, 0}};
  std::uint64_t firstNs = 0;
  bool sounded = false;
  int bankSelect[16] = {};
  for (const SongMessage &m : order) {
    const std::uint64_t ns = songNs(c, m.tick);
    const int channel = m.status & 0x0F;
    const bool select = (m.status & 0xF0) == 0xB0 && (m.data1 == 0 || m.data1 == 32);
    if (!sounded && (m.status & 0xF0) != 0xC0 && !select) {
      sounded = true;
      firstNs = ns;
    }
    const std::uint64_t frame = sounded ? frameOf(ns - firstNs) : 0;
    if ((m.status & 0xF0) == 0xC0) {
      ref.push_back({frame, true, channel == 9 ? 128 : bankSelect[channel], m.data1, 0});
    } else if ((m.status & 0xF0) == 0xB0 && m.data1 == 0) {
      bankSelect[channel] = m.data2;
    } else {
      ref.push_back({frame, false, 0, 0,
                     (m.status & 0xF0u) | static_cast<std::uint32_t>(m.data1) << 8 |
                         static_cast<std::uint32_t>(m.data2) << 16});
    }
  }
  const std::uint64_t end = frameOf(songNs(c, c.endTick) - firstNs + kReleaseNs);
  const EventLog log = readLog(eventsPath());
  EXPECT_EQ(log.end, end);
  unsigned rate = 0;
  const std::vector<std::int16_t> pcm = wavPcm(wavPath(), &rate);
  ASSERT_EQ(pcm.size(), 2 * end);
  EXPECT_GT(rms(pcm), 100.0) << "silent";
  const std::vector<std::int16_t> want = fluidRendering(kTimGM, ref, end);
  ASSERT_EQ(want.size(), pcm.size());
  EXPECT_EQ(differing(pcm, want), 0u) << "of " << pcm.size() << " points";
}

const SongCase kSongs[] = {
    {"Format0TempoChangeControllersBendPressure",
     0,
     100,
     {{0, 500000}, {80, 250000}},
     {{0, 0, 0x90, 60, 100},
      {0, 40, 0xB0, 7, 90},
      {0, 40, 0xE0, 0, 80},
      {0, 80, 0x90, 60, 0},
      {0, 80, 0x90, 64, 90},
      {0, 120, 0xD0, 50, 0},
      {0, 160, 0x80, 64, 0}},
     200,
     true},
    {"Format1ProgramChangesBankSelectAndDrums",
     1,
     96,
     {{0, 500000}, {192, 400000}},
     {{1, 0, 0xB0, 0, 0},
      {1, 0, 0xC0, 24, 0},
      {1, 0, 0x90, 52, 110},
      {1, 96, 0x80, 52, 0},
      {1, 120, 0xC0, 40, 0},
      {1, 120, 0x90, 67, 100},
      {2, 200, 0xC9, 0, 0},
      {1, 260, 0x80, 67, 0},
      {2, 280, 0x99, 36, 120},
      {2, 300, 0x99, 38, 110},
      {2, 320, 0x89, 36, 0},
      {2, 320, 0x89, 38, 0}},
     360,
     false},
};

INSTANTIATE_TEST_SUITE_P(Play, MidiSongs, ::testing::ValuesIn(kSongs),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadSong {
  const char *name;
  std::vector<std::uint8_t> bytes;
  const char *says;
};
void PrintTo(const BadSong &c, std::ostream *os) { *os << c.name; }

std::vector<std::uint8_t> songBytes(const MidiBuilder &b) { return b.bytes(); }

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> b, std::size_t size) {
  b.resize(size);
  return b;
}

MidiBuilder oneNote() {
  MidiBuilder b(0, 96);
  b.track().message(0, 0x90, 60, 100).message(96, 0x80, 60).end(96);
  return b;
}

const BadSong kBadSongs[] = {
    {"NotMidi", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, "no MThd header"},
    {"CutInsideTheTrack", cut(songBytes(oneNote()), 26), "runs past the end of the file"},
    {"FormatTwo",
     [] {
       MidiBuilder b(2, 96);
       b.track().end(0);
       return b.bytes();
     }(),
     "format 2"},
    {"MissingTrack",
     [] {
       MidiBuilder b = oneNote();
       b.announce(3);
       return b.bytes();
     }(),
     "announces 3 tracks"},
    {"DataByteWithoutStatus",
     [] {
       MidiBuilder b(0, 96);
       b.track().raw({0x00, 0x3C, 0x40});
       return b.bytes();
     }(),
     "without a status byte"},
    {"EndlessQuantity",
     [] {
       MidiBuilder b(0, 96);
       b.track().raw({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100});
       return b.bytes();
     }(),
     "longer than four bytes"},
    {"MetaPastTheTrack",
     [] {
       MidiBuilder b(0, 96);
       b.track().raw({0x00, 0xFF, 0x03, 0x40, 'a'});
       return b.bytes();
     }(),
     "runs past the track's end"},
    {"TempoZero",
     [] {
       MidiBuilder b(0, 96);
       b.track().tempo(0, 0).end(0);
       return b.bytes();
     }(),
     "tempo of 0"},
    {"LongerThanAnHour",
     [] {
       MidiBuilder b(0, 1);
       b.track().tempo(0, 0xFFFFFF).message(0, 0x90, 60, 100).message(0x0FFFFFFF, 0x80, 60);
       return b.bytes();
     }(),
     "more than an hour"},
    {"ZeroDivision",
     [] {
       MidiBuilder b(0, 0);
       b.track().end(0);
       return b.bytes();
     }(),
     "division is 0"},
};

class BadMidiFiles : public Audition, public ::testing::WithParamInterface<BadSong> {};

TEST_P(BadMidiFiles, RefusedInOneLineWithNoFile) {
  const BadSong &c = GetParam();
  const std::string file = dir.file("bad.mid");
  writeFile(file, c.bytes);
  const ProcessResult r = playLogged({kTimGM, "--midi", file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("is not a MIDI file that can be played"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(wavPath()));
}

INSTANTIATE_TEST_SUITE_P(Play, BadMidiFiles, ::testing::ValuesIn(kBadSongs),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Audition, MidiWithNoteOptionsIsAUsageError) {
  const std::string file = dir.file("song.mid");
  oneNote().write(file);
  const ProcessResult r = playLogged({kTimGM, "--midi", file, "--notes", "60"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--notes"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(wavPath()));
}

// A time-code division: 25 frames a second of 40 ticks, a millisecond a tick, whatever the
// tempo events say.
TEST_F(Audition, TimeCodeDivisionKeepsItsFixedRate) {
  MidiBuilder b(0, 0xE728);
  b.track().message(0, 0x90, 60, 100).tempo(100, 250000).message(500, 0x80, 60).end(500);
  const std::string file = dir.file("song.mid");
  b.write(file);
  const ProcessResult r = playLogged({kTimGM, "--midi", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const EventLog log = readLog(eventsPath());
  ASSERT_FALSE(log.messages.empty());
  EXPECT_EQ(log.messages.back(), std::make_pair(frameOf(500000000), 0x3C90u));
  EXPECT_EQ(log.end, frameOf(1000000000));
}

TEST_F(Audition, MissingMidiFileIsOneLine) {
  const ProcessResult r = playLogged({kTimGM, "--midi", dir.file("none.mid")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(wavPath()));
}

// A program change to a preset the bank lacks: one warning, and the preset before it plays on.
TEST_F(Audition, MissingPresetWarnsOnceAndPlaysOn) {
  MidiBuilder b(0, 96);
  b.track()
      .message(0, 0xB0, 0, 5)
      .message(0, 0xC0, 77)
      .message(0, 0x90, 60, 100)
      .message(48, 0xC0, 77)
      .message(96, 0x80, 60)
      .end(96);
  const std::string file = dir.file("song.mid");
  b.write(file);
  const ProcessResult r = playLogged({kTimGM, "--midi", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("has no preset 005:077"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  unsigned rate = 0;
  EXPECT_GT(rms(wavPcm(wavPath(), &rate)), 100.0) << "preset 0:0 plays";
}

// ---- failures, managers, the sound card ------------------------------------------------------

// A device too small for the preset: the download fails and the WAV file the device writes at
// its close is removed.
TEST_F(Audition, FailedPlayLeavesNoWavFile) {
  configureKorva("device\nmemory 1000\n");
  const ProcessResult r = playLogged({kTimGM, "preset", "0:0"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("SF_ERR_DRV_NOROOM"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(wavPath()));
}

TEST_F(Audition, HelpTellsTheDeviceMemorySetting) {
  const ProcessResult r = runTarvo({"play", "--help"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char *says : {"1 GiB", "memory WORDS", "TARVO_KORVA_CONFIG", "--midi FILE.mid"})
    EXPECT_NE(r.out.find(says), std::string::npos) << says;
}

// Without TARVO_MANAGER_PATH the tool of the build tree finds the managers built beside it.
TEST_F(Audition, BuildTreeToolFindsItsManagers) {
  path.reset();  // the fixture's value goes first, then the variable is unset
  path = std::make_unique<ScopedEnv>("TARVO_MANAGER_PATH", nullptr);
  const ProcessResult d = runTarvo({"devices"});
  ASSERT_EQ(d.exitCode, 0) << d.err;
  EXPECT_NE(d.out.find("Tarvo Synth"), std::string::npos) << d.out;
  const ProcessResult r = playLogged({kTimGM, "preset", "0:0", "--length", "0.2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(wavPath()));
}

// A tool outside any build tree with no manager where it looks: one line that names where it
// looked and TARVO_MANAGER_PATH.
TEST_F(Audition, NoManagerSaysWhereItLooked) {
  TempDir elsewhere, empty;
  const std::string tool = elsewhere.file("tarvo");
  std::filesystem::copy_file(TARVO_TOOL, tool);
  path.reset();
  path = std::make_unique<ScopedEnv>("TARVO_MANAGER_PATH", empty.path().c_str());
  for (const char *command : {"devices", "play"}) {
    std::vector<std::string> args = {command};
    if (std::string(command) == "play") {
      args.insert(args.end(), {kTimGM, "preset", "0:0", "--wav", wavPath()});
    }
    const ProcessResult r = runProcess(tool, args);
    if (r.exitCode == 0) GTEST_SKIP() << "managers are installed on this machine";
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("SF_ERR_DRV_NOMANAGER"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" in " + empty.path() + ", "), std::string::npos) << empty.path() << "\n"
                                                                           << r.err;
    EXPECT_NE(r.err.find("set TARVO_MANAGER_PATH"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(wavPath()));
}

bool machineHasSound() {
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator("/dev/snd", ec)) {
    if (e.path().filename().string().rfind("pcm", 0) == 0) return true;
  }
  return std::getenv("PULSE_SERVER") != nullptr;
}

// Without a sound card: the tool's one line, none of the audio libraries' own, whichever
// manager serves the device.
TEST_F(Audition, NoSoundCardIsOneLine) {
  if (machineHasSound()) GTEST_SKIP() << "this machine has a sound card";
  for (bool korva : {true, false}) {
    // The dispatch device with the audio asked for by name, as the tool asks for it when
    // TARVO_SOUND is unset.
    std::optional<ScopedEnv> byName;
    if (!korva) {
      std::filesystem::remove(managers.file("KORVA32.so"));
      byName.emplace("TARVO_SOUND", "audio");
    }
    const ProcessResult r = runTarvo({"play", kTimGM, "preset", "0:0", "--length", "0.1"});
    EXPECT_EQ(r.exitCode, 1) << (korva ? "KORVA" : "dispatch");
    EXPECT_NE(r.err.find("device 0 cannot sound here"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--wav OUT.wav"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ALSA"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace tarvo::test
