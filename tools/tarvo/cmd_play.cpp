// tarvo play: binds a synthesizer device, downloads a preset or an instrument (or plays a
// sample directly), sounds notes on it and unbinds it; with --wav a sounding substitute device
// renders into a WAV file instead of the speakers.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bank.h"
#include "commands.h"
#include "errors.h"
#include "records_out.h"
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

constexpr double kReleaseSeconds = 0.5;  // after the last note-off, before the device closes
constexpr unsigned kMinLoopPoints = 32;

unsigned number(const std::string &text, unsigned lo, unsigned hi, const char *what) {
  char *end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || text[0] == '-' || v < lo || v > hi)
    throw UsageError(
        format("%s must be a number from %u to %u, not '%s'", what, lo, hi, text.c_str()));
  return static_cast<unsigned>(v);
}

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
  if (text.empty() || *end != '\0' || !(v > 0) || v > 600)
    throw UsageError("--length must be a number of seconds above 0 and at most 600, not '" + text +
                     "'");
  return v;
}

void hold(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Unbinds the device when the command ends, however it ends.
class Binding {
 public:
  Binding(std::uint16_t device, SFBankHandle bank) : bank_(bank) {
    check(sfDrvStartDev(device), format("cannot bind device %u", static_cast<unsigned>(device)));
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
    if (row.loopStart >= row.start && row.loopEnd <= row.end &&
        row.loopStart + kMinLoopPoints <= row.loopEnd) {
      loopStart = row.loopStart - row.start;
      loopEnd = row.loopEnd - row.start;
    }
    const std::int32_t cents = (static_cast<std::int32_t>(note) - row.pitch) * 100;
    SFPlayHandle play = nullptr;
    check(sfDrvPlaySmpl(bank, sample, loopStart, loopEnd, cents, &play),
          "cannot play sample " + quotedName(row.name));
    playing.push_back(play);
  }
  void off() {
    SFPlayHandle play = playing.front();
    playing.erase(playing.begin());
    check(sfDrvStopPlaySmpl(sample, play), "cannot stop sample " + quotedName(row.name));
  }
};

int runPlay(const ParsedArgs &args) {
  expectOperands(args, 3, 3, "play");
  const std::string &path = args.operands()[0];
  const std::string &kind = args.operands()[1];
  const std::string &name = args.operands()[2];
  if (kind != "preset" && kind != "instrument" && kind != "sample")
    throw UsageError("play: say 'preset B:P', 'instrument NAME' or 'sample NAME', not '" + kind +
                     "'");
  const std::vector<std::uint16_t> notes = parseNotes(args.value("notes").value_or("60"));
  const auto velocity = static_cast<std::uint16_t>(
      number(args.value("velocity").value_or("100"), 1, 127, "--velocity"));
  const double length = seconds(args.value("length").value_or("1"));
  const auto device =
      static_cast<std::uint16_t>(number(args.value("device").value_or("0"), 0, 65535, "--device"));
  const bool chord = args.has("chord");
  const std::optional<std::string> wav = args.value("wav");

  const Bank bank = Bank::openForReading(path);
  SFPresetHandle preset = nullptr;
  SFInstrHandle instr = nullptr;
  SamplePlayer sample{bank.handle(), nullptr, {}, {}};
  std::string label;
  if (kind == "preset") {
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
  std::string wavPath;
  if (wav) {
    if (wav->empty()) throw UsageError("--wav needs a file name");
    wavPath = std::filesystem::absolute(*wav).string();
    std::error_code ec;
    std::filesystem::remove(wavPath, ec);
    setSoundEnvironment("wav " + wavPath);
  } else if (std::getenv("TARVO_SOUND") == nullptr) {
    setSoundEnvironment("audio");
  }
  std::uint16_t count = 0;
  check(sfDrvGetNumDev(&count), "cannot number the synthesizer devices");
  if (device >= count)
    throw ToolError(format("there is no device %u (%u %s; see 'tarvo devices')",
                           static_cast<unsigned>(device), static_cast<unsigned>(count),
                           count == 1 ? "device" : "devices"));

  Binding binding(device, bank.handle());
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
  if (chord) {
    for (std::uint16_t n : notes) on(n);
    hold(length);
    for (std::uint16_t n : notes) off(n);
  } else {
    for (std::uint16_t n : notes) {
      on(n);
      hold(length);
      off(n);
    }
  }
  hold(kReleaseSeconds);
  binding.end();
  if (wav && !std::filesystem::exists(wavPath))
    throw ToolError(format("device %u wrote no WAV file: only a sounding substitute device can",
                           static_cast<unsigned>(device)));
  std::string played = "played " + label + format(" on device %u:", unsigned{device});
  for (std::uint16_t n : notes) played += format(" %u", unsigned{n});
  if (wav) played += " into " + *wav;
  writeOut(played + "\n");
  return kExitOk;
}

}  // namespace

const Command kPlayCommand = {
    "play",
    "play a preset, an instrument or a sample on a synthesizer device",
    "tarvo play BANK preset B:P | instrument NAME | sample NAME [--notes 60,64,67] [--chord]\n"
    "       [--velocity V] [--length SECONDS] [--wav OUT.wav] [--device N]",
    "Binds synthesizer device N (see 'tarvo devices'), downloads the preset or the instrument\n"
    "into it with the samples it needs, plays the notes one after another (or together with\n"
    "--chord), each held for the given length, waits half a second for the release and\n"
    "unbinds the device. A sample is played directly, once per note, moved from its original\n"
    "pitch to the note, looping on its own loop. Records are named as 'tarvo show' names them.\n"
    "\n"
    "The substitute devices sound through FluidSynth: on the system's audio, or with --wav\n"
    "into a WAV file (16-bit stereo) instead. The tool asks for that through TARVO_SOUND\n"
    "('audio' unless it is set already, or 'wav PATH'); see managers/README.md.\n"
    "\n"
    "  --notes N,N,...   MIDI notes, 0-127 (default 60)\n"
    "  --chord           play the notes together\n"
    "  --velocity V      1-127 (default 100)\n"
    "  --length SECONDS  how long each note is held (default 1)\n"
    "  --wav OUT.wav     render into this file instead of the speakers\n"
    "  --device N        the device number (default 0)\n",
    {{"notes", "N,N,..."},
     {"chord", nullptr},
     {"velocity", "V"},
     {"length", "SECONDS"},
     {"wav", "OUT.wav"},
     {"device", "N"}},
    runPlay,
};

}  // namespace tarvo::cli
