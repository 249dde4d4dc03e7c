// The sounding substitute device: the bank FluidSynth plays is assembled from the device's last
// hydra image and the points of the samples it holds, in memory, and loaded through a SoundFont
// loader whose file callbacks read that memory. A WAV device keeps the events and renders them
// when it is closed; an audio device plays them at once.
#include "sounding.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "tarvo/le_bytes.h"

namespace substitute {
namespace {

using Bytes = std::vector<std::uint8_t>;

// soundImage's preset is selected on channel 0, while soundPlay hands out channels 1 to 15, so a
// played sample never replaces the program selected there.
constexpr int kPresetChannel = 0;
constexpr int kFirstPlayChannel = 1;
constexpr int kChannels = 16;
constexpr int kPlayKey = 60;  // a played sample sounds at its own pitch on this key
constexpr std::uint32_t kPadPoints = 46;
constexpr int kBlockFrames = 4096;

// ---- banks in memory, read by FluidSynth through file callbacks --------------------------

constexpr const char *kMemPrefix = "tarvo-memory-bank:";

// One open read of a bank. It shares ownership of the bytes, so load may drop the map entry while
// a handle still exists. The callbacks keep pos between 0 and the size of the data.
struct MemFile {
  std::shared_ptr<const Bytes> data;
  std::size_t pos = 0;
};

std::mutex g_banksLock;
// Holds a bank just for the length of Player::load, under the name FluidSynth is told to open. The
// lock also guards g_nextBank, which keeps the names of two loads from ever meeting.
std::map<std::string, std::shared_ptr<const Bytes>> g_banks;
std::uint64_t g_nextBank = 0;

void *memOpen(const char *name) {
  const std::lock_guard<std::mutex> hold(g_banksLock);
  const auto it = g_banks.find(name);
  if (it == g_banks.end()) return nullptr;
  return new MemFile{it->second, 0};
}

int memRead(void *buf, fluid_long_long_t count, void *handle) {
  auto *f = static_cast<MemFile *>(handle);
  // A read past the end fails as a whole and leaves pos where it was. The subtraction cannot wrap,
  // because memSeek and this function keep pos at or below the size.
  if (count < 0 || static_cast<std::size_t>(count) > f->data->size() - f->pos) return FLUID_FAILED;
  std::memcpy(buf, f->data->data() + f->pos, static_cast<std::size_t>(count));
  f->pos += static_cast<std::size_t>(count);
  return FLUID_OK;
}

int memSeek(void *handle, fluid_long_long_t offset, int origin) {
  auto *f = static_cast<MemFile *>(handle);
  fluid_long_long_t base = 0;
  if (origin == SEEK_CUR) base = static_cast<fluid_long_long_t>(f->pos);
  if (origin == SEEK_END) base = static_cast<fluid_long_long_t>(f->data->size());
  // An origin other than SEEK_CUR or SEEK_END counts from the start. A target equal to the size is
  // accepted, one beyond it or below zero is refused with pos unchanged.
  const fluid_long_long_t to = base + offset;
  if (to < 0 || to > static_cast<fluid_long_long_t>(f->data->size())) return FLUID_FAILED;
  f->pos = static_cast<std::size_t>(to);
  return FLUID_OK;
}

fluid_long_long_t memTell(void *handle) {
  return static_cast<fluid_long_long_t>(static_cast<MemFile *>(handle)->pos);
}

int memClose(void *handle) {
  delete static_cast<MemFile *>(handle);
  return FLUID_OK;
}

// ---- assembling a SoundFont 2 bank ---------------------------------------------------------

std::uint32_t u32(const std::uint8_t *p) { return tarvoGetU32LE(p); }
std::uint16_t u16(const std::uint8_t *p) { return tarvoGetU16LE(p); }

void putU16(Bytes &b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putU32(Bytes &b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes that must already be there; it fills in a size that is known after the
// rest has been appended.
void setU32(Bytes &b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putId(Bytes &b, const char *id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// The size field holds the length without the pad byte, as RIFF requires: 147 bytes of data give a
// size of 147 and 148 bytes written after it.
void putChunk(Bytes &b, const char *id, const Bytes &data) {
  putId(b, id);
  putU32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) b.push_back(0);
}

// The terminating zero is part of the text and the length is made even: "EMU8000" takes 8 bytes,
// "Tarvo device" takes 13 and is padded to 14.
Bytes text(const char *s) {
  Bytes b(s, s + std::strlen(s) + 1);
  if (b.size() % 2 != 0) b.push_back(0);
  return b;
}

// A RIFF sfbk bank from the sub-chunks of a pdta image (a 2.01 LIST as the engine sends it)
// and the device's sample memory. Every RAM sample header of the image names a held sample by
// its handle, with its end and loop as offsets from its first point; here the points of each
// named sample are laid out in smpl (followed by 46 zero points, as SoundFont 2 asks) and the
// header moved onto them. 24-bit samples put their low bytes in sm24 (the bank is then 2.04).
Bytes assembleBank(const Device &d, const Bytes &image) {
  // The first 12 bytes (four leading bytes, "LIST" and its size) are dropped because putChunk
  // writes a new LIST header later. The image must therefore have at least 12 bytes.
  Bytes pdta(image.begin() + 12, image.end());    // "pdta" and the sub-chunks
  std::map<std::uint32_t, std::uint32_t> placed;  // sample handle -> first point in smpl
  Bytes smpl, sm24;
  bool deep = false;
  // One 24-bit sample anywhere on the device makes the whole bank 24-bit, even when no header of
  // the image names it.
  for (const Device::Held &h : d.samples) deep = deep || h.bits == 24;
  for (std::size_t pos = 4; pos + 8 <= pdta.size();) {
    const std::uint32_t n = u32(&pdta[pos + 4]);
    if (std::memcmp(&pdta[pos], "shdr", 4) == 0) {
      for (std::size_t r = pos + 8; r + 46 <= pos + 8 + n; r += 46) {
        std::uint8_t *h = &pdta[r];
        // The terminal record and headers with the ROM bit 0x8000 keep their offsets, since
        // neither has points in the device's RAM.
        if (std::memcmp(h, "EOS", 4) == 0 || (u16(h + 44) & 0x8000) != 0) continue;
        const std::uint32_t handle = u32(h + 20);
        auto at = placed.find(handle);
        if (at == placed.end()) {
          const Device::Held *held = nullptr;
          for (const Device::Held &x : d.samples) {
            if (x.handle == handle) held = &x;
          }
          if (held == nullptr) continue;  // the image check makes this impossible
          // The position is taken before the points are appended. With a first sample of 100
          // points at 0, the next one starts at 146, after the 46 padding points. Further headers
          // naming the same handle find this entry and share one copy of the points.
          at = placed.emplace(handle, static_cast<std::uint32_t>(smpl.size() / 2)).first;
          const std::size_t step = held->bits / 8u;
          for (std::size_t i = 0; i + step <= held->data.size(); i += step) {
            // Points are little-endian, so the low byte of a 24-bit point comes first: 56 34 12
            // puts 34 12 into smpl and 56 into sm24. A 16-bit point adds a zero to sm24, which
            // keeps one byte there for each point in smpl.
            const std::size_t hi = step == 3 ? 1 : 0;
            smpl.push_back(held->data[i + hi]);
            smpl.push_back(held->data[i + hi + 1]);
            sm24.push_back(step == 3 ? held->data[i] : 0);
          }
          smpl.insert(smpl.end(), kPadPoints * 2, 0);
          sm24.insert(sm24.end(), kPadPoints, 0);
        }
        const std::uint32_t first = at->second;
        // The four new values are collected apart and then written over bytes 20 to 35 of the
        // header: start, end, loop start and loop end. For a sample placed at 146 with end 100 and
        // loop 20 to 80 they become 146, 246, 166 and 226.
        Bytes moved;
        putU32(moved, first);
        putU32(moved, first + u32(h + 24));
        putU32(moved, first + u32(h + 28));
        putU32(moved, first + u32(h + 32));
        std::memcpy(h + 20, moved.data(), 16);
      }
    }
    // No pad byte is skipped, because the pdta records have even sizes (38, 4, 10, 22 and 46
    // bytes) and so have their chunks.
    pos += 8 + n;
  }
  Bytes info;
  putId(info, "INFO");
  Bytes ifil;
  putU16(ifil, 2);
  putU16(ifil, deep ? 4 : 1);
  putChunk(info, "ifil", ifil);
  putChunk(info, "isng", text("EMU8000"));
  putChunk(info, "INAM", text("Tarvo device"));
  Bytes sdta;
  putId(sdta, "sdta");
  putChunk(sdta, "smpl", smpl);
  if (deep) putChunk(sdta, "sm24", sm24);
  Bytes riff;
  putId(riff, "RIFF");
  // A placeholder, replaced once the bank is complete; the RIFF size leaves out the 8 bytes of its
  // own header.
  putU32(riff, 0);
  putId(riff, "sfbk");
  putChunk(riff, "LIST", info);
  putChunk(riff, "LIST", sdta);
  putChunk(riff, "LIST", pdta);
  setU32(riff, 4, static_cast<std::uint32_t>(riff.size() - 8));
  return riff;
}

// The image of a bank that plays one held sample on key 60 at its own pitch, moved by
// `cents`, looping between the given points (offsets from its first point) when they differ.
Bytes sampleImage(const Device::Held &held, std::int32_t cents, std::uint32_t loopStart,
                  std::uint32_t loopEnd) {
  // Counts the points that have arrived, which may be fewer than the sample was announced with.
  const std::uint32_t points = static_cast<std::uint32_t>(held.data.size() / (held.bits / 8u));
  const bool looped = loopStart != loopEnd;
  Bytes pdta;
  putId(pdta, "pdta");
  auto sub = [&](const char *id, const Bytes &data) { putChunk(pdta, id, data); };
  auto name = [](Bytes &b, const char *s) {
    char field[20] = {};
    std::memcpy(field, s, std::strlen(s));
    b.insert(b.end(), field, field + 20);
  };
  auto gen = [](Bytes &b, std::uint32_t oper, std::uint32_t amount) {
    putU16(b, oper);
    putU16(b, amount);
  };
  // Each of the lists below ends with a terminal record, whose index marks where the last real
  // record's entries stop. A preset header is 38 bytes: a name of 20, three 16-bit numbers and
  // three 32-bit ones.
  Bytes phdr;
  name(phdr, "Sample");
  putU16(phdr, 0);  // preset 0
  putU16(phdr, 0);  // bank 0
  putU16(phdr, 0);  // bag 0
  putU32(phdr, 0);
  putU32(phdr, 0);
  putU32(phdr, 0);
  name(phdr, "EOP");
  putU16(phdr, 0);
  putU16(phdr, 0);
  putU16(phdr, 1);
  putU32(phdr, 0);
  putU32(phdr, 0);
  putU32(phdr, 0);
  sub("phdr", phdr);
  Bytes bags;
  putU16(bags, 0);
  putU16(bags, 0);
  putU16(bags, 1);
  putU16(bags, 0);
  sub("pbag", bags);
  sub("pmod", Bytes(10, 0));
  Bytes pgen;
  // Generator 41 names the instrument, here the first one; the zero generator after it is the
  // terminal record.
  gen(pgen, 41, 0);
  gen(pgen, 0, 0);
  sub("pgen", pgen);
  Bytes inst;
  name(inst, "Sample");
  putU16(inst, 0);
  name(inst, "EOI");
  putU16(inst, 1);
  sub("inst", inst);
  Bytes ibag;
  putU16(ibag, 0);
  putU16(ibag, 0);
  // The terminal bag points behind the five generators written to igen below. A generator added
  // there or taken away must change this number too.
  putU16(ibag, 5);
  putU16(ibag, 0);
  sub("ibag", ibag);
  sub("imod", Bytes(10, 0));
  Bytes igen;
  // Division truncates toward zero and the remainder keeps the sign, so -250 cents become -2
  // semitones and -50 cents. The casts keep the two's complement bits that SoundFont reads as
  // signed amounts.
  gen(igen, 51, static_cast<std::uint16_t>(cents / 100));  // coarseTune
  gen(igen, 52, static_cast<std::uint16_t>(cents % 100));  // fineTune
  gen(igen, 58, kPlayKey);                                 // overridingRootKey
  gen(igen, 54, looped ? 1 : 0);                           // sampleModes
  // SoundFont 2 wants sampleID as the last generator of an instrument zone, and what follows it in
  // the zone is ignored, so new generators belong above it.
  gen(igen, 53, 0);                                        // sampleID
  gen(igen, 0, 0);
  sub("igen", igen);
  Bytes shdr;
  name(shdr, "Sample");
  // The start field carries the sample's handle and the end and loop are offsets, the same form as
  // in an engine image. assembleBank turns them into positions in smpl.
  putU32(shdr, held.handle);
  putU32(shdr, points);
  putU32(shdr, looped ? loopStart : 0);
  putU32(shdr, looped ? loopEnd : points);
  putU32(shdr, held.rate != 0 ? held.rate : 44100);
  shdr.push_back(kPlayKey);
  shdr.push_back(0);
  putU16(shdr, 0);
  // Type 1 is a mono sample in RAM. Without the ROM bit, assembleBank looks the handle up and lays
  // out its points.
  putU16(shdr, 1);
  name(shdr, "EOS");
  shdr.insert(shdr.end(), 26, 0);
  sub("shdr", shdr);
  // Imitates the 12 bytes in front of an engine image, which assembleBank cuts off again.
  Bytes image(12, 0);
  std::memcpy(&image[4], "LIST", 4);
  setU32(image, 8, static_cast<std::uint32_t>(pdta.size()));
  image.insert(image.end(), pdta.begin(), pdta.end());
  return image;
}

// ---- events and the synthesizer ------------------------------------------------------------

struct Event {
  enum Kind { Bank, Short, Play, Stop } kind;
  std::uint64_t frame;
  std::uint32_t value;  // Short: the message; Play, Stop: the channel
  std::shared_ptr<const Bytes> bank;
  int bankNumber;
  int program;
};

// FluidSynth and what it loads stay loaded once a manager has loaded them: OpenMP (which
// FluidSynth loads samples with) keeps worker threads that must never outlive their code, and
// libraries below it (JACK's C++ runtime) keep what their initialisers allocated. A manager
// library itself is still unloaded when it is released.
void pinFluidSynth() {
  static bool pinned = false;
  if (pinned) return;
  Dl_info info{};
  // dladdr finds the path of the library that new_fluid_synth lives in. RTLD_NOLOAD then reopens
  // the copy already loaded, and RTLD_NODELETE marks it to stay. After a failure pinned remains
  // false, so the next Player tries again.
  if (dladdr(reinterpret_cast<void *>(&new_fluid_synth), &info) != 0 && info.dli_fname != nullptr)
    pinned = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

// Its constructor runs when this library is loaded, so the pin is attempted even if no Player is
// ever made.
struct PinAtLoad {
  PinAtLoad() { pinFluidSynth(); }
} g_pinAtLoad;

// One FluidSynth instance with the loader of memory banks; effects off.
struct Player {
  fluid_settings_t *settings = nullptr;
  fluid_synth_t *synth = nullptr;
  fluid_audio_driver_t *driver = nullptr;
  // -1 equals FLUID_FAILED, so a program change that comes before the first loaded bank selects
  // nothing.
  int presetFont = -1;
  int presetBank = 0;
  int presetProgram = 0;

  explicit Player(std::uint32_t rate) {
    pinFluidSynth();
    settings = new_fluid_settings();
    // The settings are filled in before the synth is made, because new_fluid_synth reads them on
    // creation.
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    synth = new_fluid_synth(settings);
    fluid_sfloader_t *loader = new_fluid_defsfloader(settings);
    fluid_sfloader_set_callbacks(loader, memOpen, memRead, memSeek, memTell, memClose);
    // The synth owns the loader from here on and frees it, so the destructor does not.
    fluid_synth_add_sfloader(synth, loader);
  }
  // The driver goes first because its thread draws audio from the synth, and the synth goes before
  // the settings it was made from.
  ~Player() {
    if (driver != nullptr) delete_fluid_audio_driver(driver);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
  }
  Player(const Player &) = delete;
  Player &operator=(const Player &) = delete;

  // Gives the bank a fresh name, lets FluidSynth open it through memOpen and removes the name
  // again. Returns the font's id, or FLUID_FAILED.
  int load(const std::shared_ptr<const Bytes> &bank) {
    std::string name;
    {
      const std::lock_guard<std::mutex> hold(g_banksLock);
      name = kMemPrefix + std::to_string(g_nextBank++);
      g_banks[name] = bank;
    }
    // The lock must be released here: sfload calls memOpen, which takes the same non-recursive
    // mutex. The last argument 0 leaves the presets already chosen on the channels alone.
    const int id = fluid_synth_sfload(synth, name.c_str(), 0);
    const std::lock_guard<std::mutex> hold(g_banksLock);
    g_banks.erase(name);
    return id;
  }

  // Carries out an event at once and ignores its frame; timing is up to the caller, either add for
  // live sound or render for a WAV file.
  void apply(const Event &e) {
    switch (e.kind) {
      case Event::Bank: {
        const int id = load(e.bank);
        // After a failed load the earlier preset stays selected and remembered.
        if (id == FLUID_FAILED) return;
        presetFont = id;
        presetBank = e.bankNumber;
        presetProgram = e.program;
        fluid_synth_program_select(synth, kPresetChannel, id, e.bankNumber, e.program);
        return;
      }
      case Event::Short:
        shortMessage(e.value);
        return;
      case Event::Play: {
        const int id = load(e.bank);
        if (id == FLUID_FAILED) return;
        const int ch = static_cast<int>(e.value);
        // Bank 0, program 0 is the single preset that sampleImage writes, and kPlayKey is its root
        // key, so the note sounds at the sample's own pitch plus the offset.
        fluid_synth_program_select(synth, ch, id, 0, 0);
        fluid_synth_noteon(synth, ch, kPlayKey, 127);
        return;
      }
      case Event::Stop:
        fluid_synth_noteoff(synth, static_cast<int>(e.value), kPlayKey);
        return;
    }
  }

  void shortMessage(std::uint32_t m) {
    const int ch = static_cast<int>(m & 0x0F);
    const int d1 = static_cast<int>(m >> 8 & 0x7F);
    const int d2 = static_cast<int>(m >> 16 & 0x7F);
    switch (m & 0xF0) {
      case 0x90:
        // In MIDI a note on with velocity 0 is a note off.
        if (d2 != 0) {
          fluid_synth_noteon(synth, ch, d1, d2);
        } else {
          fluid_synth_noteoff(synth, ch, d1);
        }
        return;
      case 0x80:
        fluid_synth_noteoff(synth, ch, d1);
        return;
      case 0xA0:
        fluid_synth_key_pressure(synth, ch, d1, d2);
        return;
      case 0xB0:
        // Bank select: the device holds one preset, which every bank and program selects.
        if (d1 != 0 && d1 != 32) fluid_synth_cc(synth, ch, d1, d2);
        return;
      case 0xC0:
        if (presetFont != FLUID_FAILED)
          fluid_synth_program_select(synth, ch, presetFont, presetBank, presetProgram);
        return;
      case 0xD0:
        fluid_synth_channel_pressure(synth, ch, d1);
        return;
      case 0xE0:
        // Two 7-bit halves make a 14-bit value: low 0 and high 0x40 give 8192, the centre
        // position.
        fluid_synth_pitch_bend(synth, ch, d1 | d2 << 7);
        return;
      default:
        return;
    }
  }
};

// Clamping comes before the conversion so that loud peaks saturate instead of overflowing 16 bits.
// Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767.
std::int16_t toPcm(float x) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
}

bool writeWav(const std::string &path, std::uint32_t rate, const std::vector<std::int16_t> &pcm) {
  Bytes b;
  const std::uint32_t data = static_cast<std::uint32_t>(pcm.size() * 2);
  putId(b, "RIFF");
  // 36 is what follows the RIFF size besides the samples: 4 for "WAVE", 24 for the fmt chunk and 8
  // for the data header.
  putU32(b, 36 + data);
  putId(b, "WAVE");
  putId(b, "fmt ");
  putU32(b, 16);
  putU16(b, 1);  // PCM
  putU16(b, 2);  // stereo
  putU32(b, rate);
  // Bytes per second: two channels of two bytes, so 44100 frames take 176400 bytes.
  putU32(b, rate * 4);
  putU16(b, 4);
  putU16(b, 16);
  putId(b, "data");
  putU32(b, data);
  for (std::int16_t s : pcm) putU16(b, static_cast<std::uint16_t>(s));
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts because buffered bytes may fail to reach the disk only then.
  return std::fclose(f) == 0 && written;
}

// Swallows FluidSynth's messages; soundStart installs it for every log level.
void quietFluid(int, const char *, void *) {}

}  // namespace

// The host's clock (SubstituteSoundClock), once a host has set it: the time in nanoseconds
// that WAV devices stamp their events with instead of the wall clock's.
static bool g_hostClocked = false;
static std::uint64_t g_hostClockNs = 0;

// Why the last device asked to sound could not (SubstituteSoundProblem); empty when it could.
static std::string g_soundProblem;

static std::uint64_t clockNs() {
  if (g_hostClocked) return g_hostClockNs;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

struct Sound {
  bool wav = false;
  std::string wavPath;
  std::string eventsPath;
  std::uint32_t rate = 44100;
  bool started = false;  // the clock runs from the first event that sounds
  std::uint64_t origin = 0;
  std::vector<Event> events;
  std::unique_ptr<Player> live;                    // audio output
  std::multimap<std::uint32_t, int> playChannels;  // sample handle -> channels, first first
  int nextChannel = kFirstPlayChannel;

  std::uint64_t now(bool sounds) {
    const std::uint64_t t = clockNs();
    if (!started) {
      if (!sounds) return 0;
      started = true;
      origin = t;
    }
    return t < origin ? 0 : (t - origin) * rate / 1000000000u;
  }

  // Stamps the event on arrival, then plays it at once on an audio device or keeps it for render.
  void add(Event e) {
    e.frame = now(e.kind != Event::Bank);
    if (live) {
      live->apply(e);
    } else {
      events.push_back(std::move(e));
    }
  }

  bool render() {
    // The end is read before any rendering, so the time the rendering takes does not lengthen the
    // file. Without a sounding event it is 0 and the WAV has no frames.
    const std::uint64_t end = now(false);
    Player p(rate);
    std::vector<std::int16_t> pcm;
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    std::uint64_t pos = 0;
    auto renderTo = [&](std::uint64_t frame) {
      // Renders in pieces that fit the two buffers: from 0 to 10000 they are 4096, 4096 and 1808
      // frames. For a frame already reached nothing happens, so events with equal frames are
      // applied one after another in arrival order.
      while (pos < frame) {
        const int n = static_cast<int>(std::min<std::uint64_t>(frame - pos, kBlockFrames));
        fluid_synth_write_float(p.synth, n, left.data(), 0, 1, right.data(), 0, 1);
        for (int i = 0; i < n; ++i) {
          pcm.push_back(toPcm(left[static_cast<std::size_t>(i)]));
          pcm.push_back(toPcm(right[static_cast<std::size_t>(i)]));
        }
        pos += static_cast<std::uint64_t>(n);
      }
    };
    std::string log = "rate " + std::to_string(rate) + "\n";
    for (const Event &e : events) {
      // The sound up to the event is rendered with the old state before the event changes it.
      renderTo(e.frame);
      p.apply(e);
      log += std::to_string(e.frame);
      switch (e.kind) {
        case Event::Bank:
          log += " bank " + std::to_string(e.bankNumber) + " " + std::to_string(e.program);
          break;
        case Event::Short:
          log += " msg " + hex(e.value);
          break;
        case Event::Play:
          log += " play " + std::to_string(e.value);
          break;
        case Event::Stop:
          log += " stop " + std::to_string(e.value);
          break;
      }
      log += "\n";
    }
    renderTo(end);
    log += "end " + std::to_string(end) + "\n";
    // A log that cannot be written does not affect the result, which tells about the WAV file
    // alone.
    if (!eventsPath.empty()) {
      if (std::FILE *f = std::fopen(eventsPath.c_str(), "w"); f != nullptr) {
        std::fputs(log.c_str(), f);
        std::fclose(f);
      }
    }
    return writeWav(wavPath, rate, pcm);
  }
};

static bool startOutput(Device &d, std::string *why);

bool soundStart(Manager &m, Device &d, std::string *why) {
  (void)m;
  const bool started = startOutput(d, why);
  g_soundProblem = started ? "" : *why;
  return started;
}

static bool startOutput(Device &d, std::string *why) {
  d.sound.reset();
  std::string output = d.soundOutput;
  if (const char *env = std::getenv("TARVO_SOUND"); env != nullptr && env[0] != '\0') output = env;
  std::string events = d.soundEvents;
  if (const char *env = std::getenv("TARVO_SOUND_EVENTS"); env != nullptr && env[0] != '\0')
    events = env;
  if (output.empty() || output == "off") return true;
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, quietFluid, nullptr);
  auto s = std::make_shared<Sound>();
  s->rate = d.soundRate;
  if (output.rfind("wav", 0) == 0) {
    const auto first = output.find_first_not_of(" \t", 3);
    if (first == std::string::npos || first == 3) {
      *why = "sound wav: no file named";
      return false;
    }
    s->wav = true;
    s->wavPath = output.substr(first);
    s->eventsPath = events;
  } else if (output == "audio") {
    s->live = std::make_unique<Player>(s->rate);
    s->live->driver = new_fluid_audio_driver(s->live->settings, s->live->synth);
    if (s->live->driver == nullptr) {
      *why = "sound audio: FluidSynth could not start its audio driver";
      return false;
    }
  } else {
    *why = "sound: unknown output " + output;
    return false;
  }
  d.sound = s;
  if (!d.lastImage.empty()) soundImage(d);
  return true;
}

bool soundStop(Device &d) {
  // Taking the pointer out first leaves the device silent during the rendering. For an audio
  // device the Player ends when s goes out of scope.
  std::shared_ptr<Sound> s = std::move(d.sound);
  d.sound.reset();
  if (!s || !s->wav) return true;
  return s->render();
}

void soundImage(Device &d) {
  if (!d.sound || d.lastImage.size() < 16) return;
  // The points are copied into the bank now, so samples freed or changed later do not alter what
  // this event plays.
  Event e{Event::Bank, 0, 0, std::make_shared<const Bytes>(assembleBank(d, d.lastImage)), 0, 0};
  // The image's one preset: the first phdr record (its preset and bank numbers at 20 and 22).
  for (std::size_t pos = 16; pos + 8 <= d.lastImage.size();) {
    const std::uint32_t n = u32(&d.lastImage[pos + 4]);
    if (std::memcmp(&d.lastImage[pos], "phdr", 4) == 0 && n >= 38) {
      e.program = u16(&d.lastImage[pos + 8 + 20]);
      e.bankNumber = u16(&d.lastImage[pos + 8 + 22]);
      break;
    }
    pos += 8 + n;
  }
  d.sound->add(std::move(e));
}

void soundShort(Device &d, std::uint32_t message) {
  if (d.sound) d.sound->add(Event{Event::Short, 0, message, nullptr, 0, 0});
}

// Moves the data bytes from bits 0 and 16 to their places in a short message: a note on with
// packed 0x0064003C becomes 0x643C90. The channel bits stay 0, and other messages are ignored.
void soundMessage(Device &d, std::uint32_t message, std::uint32_t packed) {
  const std::uint32_t d1 = packed & 0x7F;
  const std::uint32_t d2 = packed >> 16 & 0x7F;
  std::uint32_t status = 0;
  switch (message) {
    case MGR_NOTE_ON:
      status = 0x90;
      break;
    case MGR_NOTE_OFF:
      soundShort(d, 0x80 | d1 << 8);
      return;
    case MGR_CONTROLLER:
      status = 0xB0;
      break;
    case MGR_PITCH_BEND:
      status = 0xE0;
      break;
    case MGR_CHN_PRESSURE:
      soundShort(d, 0xD0 | d1 << 8);
      return;
    default:
      return;
  }
  soundShort(d, status | d1 << 8 | d2 << 16);
}

void soundPlay(Device &d, const MgrPlayRecord &record) {
  if (!d.sound) return;
  Sound &s = *d.sound;
  // This kind stops a sample: one channel that plays the handle gets a Stop, and its entry goes. A
  // sample played twice needs two stops; a handle that is not playing is ignored.
  if (record.kind == 0xFFFFFFFF) {
    const auto it = s.playChannels.find(record.sampleHandle);
    if (it == s.playChannels.end()) return;
    s.add(Event{Event::Stop, 0, static_cast<std::uint32_t>(it->second), nullptr, 0, 0});
    s.playChannels.erase(it);
    return;
  }
  if (record.kind != 0) return;  // the substitute has no ROM to sound
  const Device::Held *held = nullptr;
  for (const Device::Held &h : d.samples) {
    if (h.handle == record.sampleHandle) held = &h;
  }
  if (held == nullptr) return;
  // A device with this one sample makes assembleBank lay out its points alone.
  Device one;
  one.samples.push_back(*held);
  const Bytes image = sampleImage(*held, record.pitchOffset, record.loopStart, record.loopEnd);
  const int ch = s.nextChannel;
  // Goes round channels 1 to 15: after 15 comes 1 again.
  s.nextChannel = s.nextChannel + 1 < kChannels ? s.nextChannel + 1 : kFirstPlayChannel;
  s.playChannels.emplace(record.sampleHandle, ch);
  s.add(Event{Event::Play, 0, static_cast<std::uint32_t>(ch),
              std::make_shared<const Bytes>(assembleBank(one, image)), 0, 0});
}

}  // namespace substitute

// For hosts that render into a WAV file offline (tarvo play --wav): from the first call on,
// every WAV device of this library stamps its events with the time given here (nanoseconds on
// any scale that only rises) instead of the wall clock, so a host need not wait between its
// calls. It is meant to be set before the first event that sounds.
extern "C" TARVO_MANAGER_EXPORT void SubstituteSoundClock(std::uint64_t nanoseconds) {
  substitute::g_hostClocked = true;
  substitute::g_hostClockNs = nanoseconds;
}

// Why the device last asked to sound could not (its audio output or WAV setting); 0 when it
// could. The reason, cut to `size` bytes with its terminator, goes into `text`.
extern "C" TARVO_MANAGER_EXPORT int SubstituteSoundProblem(char *text, std::uint32_t size) {
  const std::string &why = substitute::g_soundProblem;
  if (why.empty()) return 0;
  if (text != nullptr && size > 0) {
    const std::size_t n = std::min<std::size_t>(why.size(), size - 1);
    std::memcpy(text, why.data(), n);
    text[n] = '\0';
  }
  return 1;
}
