// tarvo play: binds a synthesizer device, downloads a preset or an instrument (or plays a
// sample directly), sounds notes on it and unbinds it; or plays a standard MIDI file, whose
// program changes choose the presets. With --wav a sounding substitute device renders into a
// WAV file instead of the speakers, offline: the tool gives it the time of each event instead
// of waiting for it.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "manager_dirs.h"
#include "midi_file.h"
#include "records_out.h"
#include "sound_device.h"
#include "tarvo.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// The sounding substitute device reads where its output goes from TARVO_SOUND when it starts.
void setSoundEnvironment(const std::string &value) {
#if defined(_WIN32)
  _putenv_s("TARVO_SOUND", value.c_str());
#else
  setenv("TARVO_SOUND", value.c_str(), 1);
#endif
}

constexpr std::uint64_t kReleaseNs = 500000000;  // after the last note-off, before the close
constexpr unsigned kMinLoopPoints = 32;
constexpr int kDrumChannel = 9;  // MIDI channel 10: General MIDI's percussion, bank 128

// Parses a whole decimal string and throws UsageError outside lo..hi, both ends allowed. The empty
// test matters because strtoul gives 0 for an empty string, which would pass when lo is 0. A
// leading minus is refused by hand because strtoul would accept it and wrap the value. Digits that
// overflow come back as ULONG_MAX, which is above the upper limits used here.
unsigned number(const std::string &text, unsigned lo, unsigned hi, const char *what) {
  char *end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || text[0] == '-' || v < lo || v > hi)
    throw UsageError(
        format("%s must be a number from %u to %u, not '%s'", what, lo, hi, text.c_str()));
  return static_cast<unsigned>(v);
}

// Splits at commas and keeps order and duplicates. For "60,64" the first comma is at 2, so
// characters 0 to 1 give 60, from becomes 3 and the rest gives 64. An empty field, as in "60,,64"
// or after a trailing comma, reaches number() as an empty string and throws, so the result holds
// at least one note.
std::vector<std::uint16_t> parseNotes(const std::string &text) {
  std::vector<std::uint16_t> notes;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    notes.push_back(static_cast<std::uint16_t>(
        number(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), 0,
               127, "a note")));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return notes;
}

double seconds(const std::string &text) {
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Written as !(v > 0) rather than v <= 0 so that "nan", which strtod accepts, is refused too;
  // "inf" fails the upper limit.
  if (text.empty() || *end != '\0' || !(v > 0) || v > 600)
    throw UsageError("--length must be a number of seconds above 0 and at most 600, not '" + text +
                     "'");
  return v;
}

std::uint64_t nanoseconds(double s) { return static_cast<std::uint64_t>(s * 1e9 + 0.5); }

// What `play` renders into: nothing when it sounds on the speakers. The device writes the file
// when it is closed, so a play that fails after binding would leave a cut file behind: the
// file is removed unless the play is kept.
class WavOutput {
 public:
  explicit WavOutput(const std::optional<std::string> &given) {
    if (!given) return;
    if (given->empty()) throw UsageError("--wav needs a file name");
    path_ = std::filesystem::absolute(*given).string();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  ~WavOutput() {
    std::error_code ec;
    if (!kept_ && !path_.empty()) std::filesystem::remove(path_, ec);
  }
  WavOutput(const WavOutput &) = delete;
  WavOutput &operator=(const WavOutput &) = delete;
  bool wanted() const { return !path_.empty(); }
  const std::string &path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

// The device N cannot sound here: one line instead of the audio libraries' own.
[[noreturn]] void noSound(std::uint16_t device, const std::string &why) {
  throw ToolError(format("device %u cannot sound here: ", unsigned{device}) + why +
                  " (no sound card?); --wav OUT.wav renders into a file instead");
}

// Unbinds the device when the command ends, however it ends. A device that sounds on the
// system's audio opens it while it is bound; what the audio libraries print meanwhile is
// dropped, and a device that cannot sound is a failure.
class Binding {
 public:
  Binding(std::uint16_t device, SFBankHandle bank, bool audio) : bank_(bank) {
    SFErr rc = SF_OK;
    {
      std::optional<QuietStderr> quiet;
      if (audio) quiet.emplace();
      rc = sfDrvStartDev(device);
    }
    if (audio && rc == SF_ERR_DRV_OPEN) noSound(device, "the audio output could not be opened");
    check(rc, format("cannot bind device %u", static_cast<unsigned>(device)));
    if (audio) {
      if (const std::string why = soundProblem(); !why.empty()) {
        (void)sfDrvEnd(bank_);
        noSound(device, why);
      }
    }
  }
  ~Binding() {
    if (bank_ != nullptr) (void)sfDrvEnd(bank_);
  }
  Binding(const Binding &) = delete;
  Binding &operator=(const Binding &) = delete;
  void end() {
    SFBankHandle bank = bank_;
    bank_ = nullptr;
    check(sfDrvEnd(bank), "cannot unbind the device");
  }

 private:
  SFBankHandle bank_;
};

// The notes of a sample: each plays the sample moved from its original pitch to the note, with
// its own loop when the loop spans enough points.
struct SamplePlayer {
  SFBankHandle bank;
  SFSmplHandle sample;
  SampleRow row;
  std::vector<SFPlayHandle> playing;

  void on(std::uint16_t note) {
    std::uint32_t loopStart = 0, loopEnd = 0;
    // The loop must lie inside the sample and be long enough; otherwise both offsets stay 0. The
    // row counts points from the same origin as start, while the driver call gets offsets from the
    // sample's start: start 1000 with a loop of 1200 to 1300 gives 200 and 300.
    if (row.loopStart >= row.start && row.loopEnd <= row.end &&
        row.loopStart + kMinLoopPoints <= row.loopEnd) {
      loopStart = row.loopStart - row.start;
      loopEnd = row.loopEnd - row.start;
    }
    // A semitone is 100 cents: with an original pitch of 60, note 72 gives 1200 and note 57 gives
    // -300.
    const std::int32_t cents = (static_cast<std::int32_t>(note) - row.pitch) * 100;
    SFPlayHandle play = nullptr;
    check(sfDrvPlaySmpl(bank, sample, loopStart, loopEnd, cents, &play),
          "cannot play sample " + quotedName(row.name));
    playing.push_back(play);
  }
  // Stops the oldest sounding play, whatever the note, so callers must end notes in the order they
  // started them and never call this more often than on().
  void off() {
    SFPlayHandle play = playing.front();
    playing.erase(playing.begin());
    check(sfDrvStopPlaySmpl(sample, play), "cannot stop sample " + quotedName(row.name));
  }
};

// The bank's presets by bank and preset number.
std::map<std::pair<unsigned, unsigned>, SFPresetHandle> presetsByNumber(const Bank &bank) {
  std::map<std::pair<unsigned, unsigned>, SFPresetHandle> byNumber;
  for (const PresetRow &row : listPresets(bank))
    byNumber.emplace(std::pair{row.bank, row.preset}, row.handle);
  return byNumber;
}

MidiSong readSong(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot open " + forTerminal(path) + ": " + systemError(errno));
  std::vector<std::uint8_t> bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMidiFileMaxBytes) break;  // the reader refuses it with its limit
  }
  try {
    return readMidiFile(bytes.data(), bytes.size());
  } catch (const MidiFileError &e) {
    throw ToolError(forTerminal(path) + " is not a MIDI file that can be played: " + e.what());
  }
}

// Plays a MIDI file's messages through the engine's audition calls. The device holds one
// preset at a time, on one channel: a program change downloads the preset it chooses (bank
// select, controller 0, gives the bank; channel 10 plays bank 128), and the notes and
// controllers of every channel play on that preset. Key pressure has no engine call and is
// left out. Presets the bank does not hold keep the preset playing, with one warning each.
class SongPlayer {
 public:
  SongPlayer(const Bank &bank, const std::string &path)
      : bank_(bank), path_(path), presets_(presetsByNumber(bank)) {
    bankSelect_.fill(0);
  }

  // The preset that plays before any program change: 0:0, or the bank's first preset.
  void start() {
    if (!choose(0, 0)) {
      const std::vector<PresetRow> rows = listPresets(bank_);
      if (rows.empty()) throw ToolError(path_ + " holds no preset to play");
      download(rows.front().handle);
    }
  }

  void send(const MidiMessage &m) {
    const int channel = m.status & 0x0F;
    switch (m.status & 0xF0) {
      case 0x80:
        check(sfDrvNoteOFF(m.data1), format("cannot end note %u", unsigned{m.data1}));
        return;
      case 0x90:
        if (m.data2 == 0) {
          check(sfDrvNoteOFF(m.data1), format("cannot end note %u", unsigned{m.data1}));
        } else {
          check(sfDrvNoteON(m.data1, m.data2), format("cannot play note %u", unsigned{m.data1}));
        }
        return;
      case 0xB0:
        if (m.data1 == 0) {
          bankSelect_[static_cast<std::size_t>(channel)] = m.data2;
        } else if (m.data1 != 32) {
          check(sfDrvSetController(m.data1, m.data2),
                format("cannot set controller %u", unsigned{m.data1}));
        }
        return;
      case 0xC0: {
        const unsigned bankNumber =
            channel == kDrumChannel ? 128u : bankSelect_[static_cast<std::size_t>(channel)];
        if (!choose(bankNumber, m.data1) && warned_.emplace(bankNumber, m.data1).second)
          std::fprintf(stderr,
                       "tarvo play: %s has no preset %03u:%03u; the preset before it plays on\n",
                       forTerminal(path_).c_str(), bankNumber, unsigned{m.data1});
        return;
      }
      case 0xD0:
        check(sfDrvChnPressure(m.data1), "cannot set the channel pressure");
        return;
      case 0xE0:
        check(sfDrvPitchBend(m.data1, m.data2), "cannot bend the pitch");
        return;
      default:
        return;
    }
  }

 private:
  bool choose(unsigned bankNumber, unsigned program) {
    const auto it = presets_.find({bankNumber, program});
    if (it == presets_.end()) return false;
    if (it->second != current_) download(it->second);
    return true;
  }
  void download(SFPresetHandle preset) {
    check(sfDrvLoadPreset(bank_.handle(), preset), "cannot download " + presetLabel(preset, path_));
    current_ = preset;
  }

  const Bank &bank_;
  const std::string &path_;
  std::map<std::pair<unsigned, unsigned>, SFPresetHandle> presets_;
  std::array<unsigned, 16> bankSelect_{};
  std::set<std::pair<unsigned, unsigned>> warned_;
  SFPresetHandle current_ = nullptr;
};

void refuseNoteOptions(const ParsedArgs &args) {
  for (const char *option : {"notes", "chord", "velocity", "length"}) {
    if (args.has(option))
      throw UsageError(std::string("play: --") + option +
                       " plays notes of a record, not of a MIDI file");
  }
}

int runPlay(const ParsedArgs &args) {
  const std::optional<std::string> midi = args.value("midi");
  if (midi) {
    expectOperands(args, 1, 1, "play");
    if (midi->empty()) throw UsageError("--midi needs a file name");
    refuseNoteOptions(args);
  } else {
    expectOperands(args, 3, 3, "play");
  }
  const std::string &path = args.operands()[0];
  const std::string kind = midi ? "" : args.operands()[1];
  const std::string name = midi ? "" : args.operands()[2];
  if (!midi && kind != "preset" && kind != "instrument" && kind != "sample")
    throw UsageError("play: say 'preset B:P', 'instrument NAME' or 'sample NAME', not '" + kind +
                     "'");
  const std::vector<std::uint16_t> notes = parseNotes(args.value("notes").value_or("60"));
  const auto velocity = static_cast<std::uint16_t>(
      number(args.value("velocity").value_or("100"), 1, 127, "--velocity"));
  const std::uint64_t length = nanoseconds(seconds(args.value("length").value_or("1")));
  const auto device =
      static_cast<std::uint16_t>(number(args.value("device").value_or("0"), 0, 65535, "--device"));
  const bool chord = args.has("chord");
  const std::optional<std::string> wav = args.value("wav");
  const std::optional<MidiSong> song =
      midi ? std::optional<MidiSong>(readSong(*midi)) : std::nullopt;

  const Bank bank = Bank::openForReading(path);
  SFPresetHandle preset = nullptr;
  SFInstrHandle instr = nullptr;
  SamplePlayer sample{bank.handle(), nullptr, {}, {}};
  std::string label;
  if (midi) {
    label = forTerminal(*midi);
  } else if (kind == "preset") {
    preset = selectPreset(bank, name);
    label = presetLabel(preset, path);
  } else if (kind == "instrument") {
    instr = selectInstrument(bank, name);
    label = "instrument " + quotedName(instrNameOf(instr, path));
  } else {
    sample.sample = selectSample(bank, name);
    sample.row = showSample(bank, name).row;
    label = "sample " + quotedName(sample.row.name);
  }

  // A sounding substitute device renders into the file; otherwise it plays on the speakers.
  WavOutput output(wav);
  const char *asked = std::getenv("TARVO_SOUND");
  const bool audio = !output.wanted() && (asked == nullptr || std::string(asked) == "audio");
  if (output.wanted()) {
    setSoundEnvironment("wav " + output.path());
  } else if (audio) {
    setSoundEnvironment("audio");
  }
  const std::uint16_t count = deviceCount();
  if (device >= count)
    throw ToolError(format("there is no device %u (%u %s; see 'tarvo devices')",
                           static_cast<unsigned>(device), static_cast<unsigned>(count),
                           count == 1 ? "device" : "devices"));

  Binding binding(device, bank.handle(), audio);
  std::optional<SongPlayer> player;
  if (song) {
    player.emplace(bank, path);
    player->start();
  }
  if (preset != nullptr) check(sfDrvLoadPreset(bank.handle(), preset), "cannot download " + label);
  if (instr != nullptr) check(sfDrvLoadInstr(bank.handle(), instr), "cannot download " + label);
  auto on = [&](std::uint16_t note) {
    if (sample.sample != nullptr) {
      sample.on(note);
    } else {
      check(sfDrvNoteON(note, velocity), format("cannot play note %u", unsigned{note}));
    }
  };
  auto off = [&](std::uint16_t note) {
    if (sample.sample != nullptr) {
      sample.off();
    } else {
      check(sfDrvNoteOFF(note), format("cannot end note %u", unsigned{note}));
    }
  };
  // The time starts with the first note, once the download is done.
  PlayClock clock(output.wanted());
  if (song) {
    for (const MidiMessage &m : song->messages) {
      clock.at(m.ns);
      player->send(m);
    }
    clock.at(song->endNs);
  } else if (chord) {
    for (std::uint16_t n : notes) on(n);
    clock.advance(length);
    for (std::uint16_t n : notes) off(n);
  } else {
    for (std::uint16_t n : notes) {
      on(n);
      clock.advance(length);
      off(n);
    }
  }
  clock.advance(kReleaseNs);
  binding.end();
  if (output.wanted() && !std::filesystem::exists(output.path()))
    throw ToolError(format("device %u wrote no WAV file: only a sounding substitute device can",
                           static_cast<unsigned>(device)));
  output.keep();
  std::string played = "played " + label + format(" on device %u", unsigned{device});
  if (!song) {
    played += ":";
    for (std::uint16_t n : notes) played += format(" %u", unsigned{n});
  }
  if (wav) played += " into " + *wav;
  writeOut(played + "\n");
  return kExitOk;
}

}  // namespace

const Command kPlayCommand = {
    "play",
    "play a preset, an instrument, a sample or a MIDI file on a synthesizer device",
    "tarvo play BANK preset B:P | instrument NAME | sample NAME [--notes 60,64,67] [--chord]\n"
    "       [--velocity V] [--length SECONDS] [--wav OUT.wav] [--device N]\n"
    "       tarvo play BANK --midi FILE.mid [--wav OUT.wav] [--device N]",
    "Binds synthesizer device N (see 'tarvo devices'), downloads the preset or the instrument\n"
    "into it with the samples it needs, plays the notes one after another (or together with\n"
    "--chord), each held for the given length, waits half a second for the release and\n"
    "unbinds the device. A sample is played directly, once per note, moved from its original\n"
    "pitch to the note, looping on its own loop. Records are named as 'tarvo show' names them.\n"
    "\n"
    "With --midi the device plays a standard MIDI file (format 0 or 1) instead, with its\n"
    "tempo changes. It holds one preset at a time: each program change downloads the preset\n"
    "it chooses from BANK (the bank from controller 0; channel 10 plays bank 128), and the\n"
    "notes, controllers, pitch bends and channel pressure of every channel play on it. Before\n"
    "the first program change preset 0:0 plays (or the bank's first).\n"
    "\n"
    "The substitute devices sound through FluidSynth: on the system's audio, or with --wav\n"
    "into a WAV file (16-bit stereo) instead, rendered as fast as FluidSynth computes it. The\n"
    "tool asks for that through TARVO_SOUND ('audio' unless it is set already, or 'wav PATH').\n"
    "A tool run from its build tree uses the managers built beside it. Each substitute device\n"
    "holds 1 GiB of sample memory, enough for any real bank; a manager's configuration file\n"
    "(named by TARVO_KORVA_CONFIG, TARVO_ZOR_CONFIG or TARVO_Q5530_CONFIG) sets it with a line\n"
    "'memory WORDS' after a line 'device' (16-bit words; see the project's managers/README.md).\n"
    "\n"
    "options:\n"
    "  --notes N,N,...   MIDI notes, 0-127 (default 60)\n"
    "  --chord           play the notes together\n"
    "  --velocity V      1-127 (default 100)\n"
    "  --length SECONDS  how long each note is held (default 1)\n"
    "  --midi FILE.mid   play this MIDI file instead of notes\n"
    "  --wav OUT.wav     render into this file instead of the speakers\n"
    "  --device N        the device number (default 0)\n",
    {{"notes", "N,N,..."},
     {"chord", nullptr},
     {"velocity", "V"},
     {"length", "SECONDS"},
     {"midi", "FILE.mid"},
     {"wav", "OUT.wav"},
     {"device", "N"}},
    runPlay,
};

}  // namespace tarvo::cli
