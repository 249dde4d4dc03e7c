// Substitute dispatch manager: one dispatch entry taking the manager messages. Built twice,
// as zorman32.so (entry ZORManager, configuration TARVO_ZOR_CONFIG) and as q5530man.so
// (entry Qor5530Manager, configuration TARVO_Q5530_CONFIG); MANAGER_TAG, MANAGER_ENTRY and
// MANAGER_CONFIG_ENV name the build.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sounding.h"
#include "substitute.h"

using namespace substitute;

namespace {

// Handles count up from here, so 0 is free to mean "no open device" in getCaps. The first open
// gives 0x5000 (20480 in the log), the second 0x5001.
constexpr std::uint32_t kHandleBase = 0x5000;

// Ties a handle to a position in mgr().devices. The table allows several entries for one device;
// they then share that device's memory and samples.
struct OpenDevice {
  std::uint32_t handle;
  std::size_t device;
};

// What lasts between calls: OPEN appends to the list and CLOSE erases from it. nextHandle only
// counts up, so a closed handle does not come back with the next open and a stale one is refused.
struct DispatchState {
  std::vector<OpenDevice> open;
  std::uint32_t nextHandle = kHandleBase;
};

Manager &mgr() { return manager(MANAGER_TAG, MANAGER_CONFIG_ENV); }
DispatchState &state() {
  static DispatchState s;
  return s;
}

// Null for 0, for a handle not given out and for one already closed. The pointer leads into the
// manager's device vector, so it stays good after the handle's own entry is erased.
Device *byHandle(std::uint32_t handle) {
  for (const OpenDevice &o : state().open) {
    if (o.handle == handle) return &mgr().devices[o.device];
  }
  return nullptr;
}

// Null for an unknown code, which describe then writes as a number. These words are part of the
// text handed to injected() and to the log, so renaming one changes what both receive.
const char *messageName(std::uint32_t message) {
  switch (message) {
    case MGR_GET_NUM_DEV:
      return "GET_NUM_DEV";
    case MGR_GET_CAPS:
      return "GET_CAPS";
    case MGR_GET_VERSION:
      return "GET_VERSION";
    case MGR_OPEN:
      return "OPEN";
    case MGR_CLOSE:
      return "CLOSE";
    case MGR_LOAD_SAMPLE:
      return "LOAD_SAMPLE";
    case MGR_FREE_SAMPLE:
      return "FREE_SAMPLE";
    case MGR_PLAY_SAMPLE:
      return "PLAY_SAMPLE";
    case MGR_LOAD_HYDRA:
      return "LOAD_HYDRA";
    case MGR_CLEAR:
      return "CLEAR";
    case MGR_NOTE_ON:
      return "NOTE_ON";
    case MGR_NOTE_OFF:
      return "NOTE_OFF";
    case MGR_CONTROLLER:
      return "CONTROLLER";
    case MGR_PITCH_BEND:
      return "PITCH_BEND";
    case MGR_CHN_PRESSURE:
      return "CHN_PRESSURE";
    case MGR_ROM_EXTRACT:
      return "ROM_EXTRACT";
    case MGR_GET_DRAM_SIZE:
      return "GET_DRAM_SIZE";
    default:
      return nullptr;
  }
}

// Two ways to name the device: by an open handle, with index 0, or by index with handle 0, which
// works before any open. Handle 0x5000 with index 1 is refused.
std::uint32_t getCaps(std::uint32_t handle, std::uintptr_t index, MgrDevCaps *caps) {
  const Device *d = nullptr;
  if (handle != 0) {
    d = byHandle(handle);
    if (index != 0) return 1;
  } else if (index < mgr().devices.size()) {
    d = &mgr().devices[index];
  }
  // The caller sets size before the call. It is compared before the first write, so a record of
  // another size is left untouched.
  if (d == nullptr || caps->size != sizeof(MgrDevCaps)) return 1;
  caps->attr = d->attr;
  caps->identity = d->identity;
  putText(caps->romName, sizeof caps->romName, d->romName);
  caps->romVersion = d->romVersion;
  caps->flags = d->flags;
  putText(caps->deviceName, sizeof caps->deviceName, d->name);
  putText(caps->soundEngine, sizeof caps->soundEngine, d->engine);
  caps->versionA = d->versionA;
  caps->versionB = d->versionB;
  return 0;
}

// Writes the ROM points from start to end into a sample data file at the request's path: the
// 28-byte header (0, points, rate 44100, 16 bits, pitch 60, correction 0, 0) and the points.
std::uint32_t romExtract(const MgrRomRequest &request) {
  // The path must end inside its own array, because fopen below reads up to the terminator.
  const char *end = static_cast<const char *>(std::memchr(request.path, '\0', sizeof request.path));
  // The order of the ends is checked because the unsigned difference would otherwise wrap to a
  // huge count. Equal ends pass and give a file with a header and no points.
  if (request.marker != 0xFFFF || end == nullptr || request.end < request.start) return 1;
  std::FILE *rom = std::fopen(mgr().romImage.c_str(), "rb");
  if (rom == nullptr) return 1;
  // Two bytes a point: start 100 and end 350 make 250 points, so 500 bytes are read from offset
  // 200 of the image.
  std::vector<unsigned char> points(static_cast<std::size_t>(request.end - request.start) * 2);
  // A short read counts as failure, so a range running past the end of the image is refused as a
  // whole.
  const bool read = std::fseek(rom, static_cast<long>(request.start) * 2, SEEK_SET) == 0 &&
                    std::fread(points.data(), 1, points.size(), rom) == points.size();
  std::fclose(rom);
  if (!read) return 1;
  // Opened only once the points are in memory: "wb" empties an existing file, and a failed ROM
  // read must not cost the caller that file.
  std::FILE *out = std::fopen(request.path, "wb");
  if (out == nullptr) return MGR_ANSWER_CREATE;
  const std::uint32_t header[7] = {0, request.end - request.start, 44100, 16, 60, 0, 0};
  const bool written = std::fwrite(header, sizeof header, 1, out) == 1 &&
                       std::fwrite(points.data(), 1, points.size(), out) == points.size();
  // Closing flushes buffered data, so a full disk may show only here. It is a statement of its own
  // so that the file is closed even when a write failed.
  const bool closed = std::fclose(out) == 0;
  return written && closed ? 0 : MGR_ANSWER_WRITE;
}

// Carries out one message; 0 is success. Whether p1 and p2 are numbers or addresses depends on the
// message. The handle is looked up once for all of them, and a null device is refused only by the
// messages that need one, so the count and version queries work with nothing open.
std::uint32_t answer(std::uint32_t handle, std::uint32_t message, std::uintptr_t p1,
                     std::uintptr_t p2) {
  DispatchState &s = state();
  Device *d = byHandle(handle);
  switch (message) {
    case MGR_GET_NUM_DEV:
      *reinterpret_cast<std::uint16_t *>(p1) = static_cast<std::uint16_t>(mgr().devices.size());
      return 0;
    case MGR_GET_CAPS:
      return getCaps(handle, p1, reinterpret_cast<MgrDevCaps *>(p2));
    case MGR_GET_VERSION:
      *reinterpret_cast<std::uint16_t *>(p1) = mgr().versionMajor;
      *reinterpret_cast<std::uint16_t *>(p2) = mgr().versionMinor;
      return 0;
    // Sound is started before a handle is made, so a refused open uses up no number and leaves no
    // entry behind. p2 is the device index, p1 receives the handle.
    case MGR_OPEN: {
      if (p2 >= mgr().devices.size()) return 1;
      std::string why;
      if (!soundStart(mgr(), mgr().devices[p2], &why)) {
        logLine(mgr(), why);
        return 1;
      }
      const std::uint32_t h = s.nextHandle++;
      s.open.push_back({h, static_cast<std::size_t>(p2)});
      *reinterpret_cast<std::uint32_t *>(p1) = h;
      return 0;
    }
    // Finding the entry also proves that d is not null, since byHandle searches the same list. A
    // failed soundStop is only logged: the handle is closed all the same and the answer is 0.
    case MGR_CLOSE: {
      const auto it = std::find_if(s.open.begin(), s.open.end(),
                                   [&](const OpenDevice &o) { return o.handle == handle; });
      if (it == s.open.end()) return 1;
      if (!soundStop(*d)) logLine(mgr(), "sound: the WAV file could not be written");
      s.open.erase(it);
      return 0;
    }
    case MGR_LOAD_SAMPLE:
      return d != nullptr ? sampleChunk(mgr(), *d, reinterpret_cast<std::uint8_t *>(p1)) : 1;
    // The sound side gets the image only after hydraLoad has accepted it.
    case MGR_LOAD_HYDRA:
      if (d == nullptr || hydraLoad(*d, reinterpret_cast<const std::uint8_t *>(p1)) != 0) return 1;
      soundImage(*d);
      return 0;
    case MGR_FREE_SAMPLE:
      return d != nullptr && sampleFree(*d, static_cast<std::uint32_t>(p1)) ? 0 : 1;
    case MGR_CLEAR:
      if (d == nullptr) return 1;
      deviceClear(*d);
      return 0;
    case MGR_GET_DRAM_SIZE:
      if (d == nullptr) return 1;
      *reinterpret_cast<std::uint32_t *>(p1) = d->memoryWords;
      *reinterpret_cast<std::uint32_t *>(p2) = d->freeWords;
      return 0;
    // Here p1 is the packed message value itself, not an address. The code is passed on because
    // the five kinds share one call.
    case MGR_NOTE_ON:
    case MGR_NOTE_OFF:
    case MGR_CONTROLLER:
    case MGR_PITCH_BEND:
    case MGR_CHN_PRESSURE:
      if (d == nullptr) return 1;
      soundMessage(*d, message, static_cast<std::uint32_t>(p1));
      return 0;
    // samplePlay decides whether the record can be played; soundPlay runs only after it answers 0.
    case MGR_PLAY_SAMPLE: {
      const auto &record = *reinterpret_cast<const MgrPlayRecord *>(p1);
      if (d == nullptr || samplePlay(*d, record) != 0) return 1;
      soundPlay(*d, record);
      return 0;
    }
    case MGR_ROM_EXTRACT:
      if (d == nullptr) return 1;
      return romExtract(*reinterpret_cast<const MgrRomRequest *>(p1));
    default:
      return 1;
  }
}

// Builds the text of a call, such as GET_CAPS(0,1) or LOAD_SAMPLE(20480,4096). It runs before the
// handle is checked, so for LOAD_SAMPLE and PLAY_SAMPLE p1 must point to a readable record even if
// the call is then refused.
std::string describe(std::uint32_t handle, std::uint32_t message, std::uintptr_t p1,
                     std::uintptr_t p2) {
  const char *name = messageName(message);
  std::string text = name != nullptr ? name : "message" + std::to_string(message);
  text += "(" + std::to_string(handle);
  switch (message) {
    case MGR_GET_CAPS:
    case MGR_FREE_SAMPLE:
      text += "," + std::to_string(p1);
      break;
    case MGR_OPEN:
      text += "," + std::to_string(p2);
      break;
    case MGR_LOAD_SAMPLE: {
      // Copied out because p1 is a plain address that need not be aligned for the struct.
      MgrSampleChunk header;
      std::memcpy(&header, reinterpret_cast<const void *>(p1), sizeof header);
      text += "," + std::to_string(header.byteCount);
      break;
    }
    case MGR_NOTE_ON:
    case MGR_NOTE_OFF:
    case MGR_CONTROLLER:
    case MGR_PITCH_BEND:
    case MGR_CHN_PRESSURE:
      text += "," + hex(static_cast<std::uint32_t>(p1));
      break;
    case MGR_PLAY_SAMPLE: {
      MgrPlayRecord r;
      std::memcpy(&r, reinterpret_cast<const void *>(p1), sizeof r);
      text += "," + hex(r.kind) + "," + std::to_string(r.sampleHandle) + "," +
              std::to_string(r.pitchOffset) + "," + std::to_string(r.romStart) + "," +
              std::to_string(r.romEnd) + "," + std::to_string(r.loopStart) + "," +
              std::to_string(r.loopEnd);
      break;
    }
    default:
      break;
  }
  return text + ")";
}

// One global object whose constructor and destructor run as the library is loaded and unloaded,
// which puts both events in the log around the calls.
struct Lifetime {
  Lifetime() { logLine(mgr(), "load"); }
  ~Lifetime() { logLine(mgr(), "unload"); }
} g_lifetime;

}  // namespace

// The single way in for a host: describe the call, ask for an injected failure, carry the message
// out, log it with its result.
extern "C" TARVO_MANAGER_EXPORT std::uint32_t MANAGER_ENTRY(std::uint32_t handle,
                                                            std::uint32_t message,
                                                            std::uintptr_t param1,
                                                            std::uintptr_t param2) {
  std::string text = describe(handle, message, param1, param2);
  // A nonzero value replaces the answer and the message is not carried out, so an injected OPEN
  // starts no sound and gives out no handle. The text has no "->handle" part yet at this point.
  const std::uint32_t fault = injected(mgr(), text);
  const std::uint32_t rc = fault != 0 ? fault : answer(handle, message, param1, param2);
  // An open records the handle it gave out.
  if (message == MGR_OPEN && rc == 0)
    text += "->" + std::to_string(*reinterpret_cast<std::uint32_t *>(param1));
  return logged(mgr(), text, rc);
}

// For tests: the points a sample handle holds, and a device's memory.
extern "C" TARVO_MANAGER_EXPORT int SubstituteSampleData(std::uint32_t handle,
                                                         const std::uint8_t **data,
                                                         std::uint32_t *size) {
  // The address handed out stays the manager's: the caller must not free it, and it holds only
  // while the sample's data is unchanged.
  const Device::Held *h = heldSample(mgr(), handle);
  if (h == nullptr) return 1;
  *data = h->data.data();
  *size = static_cast<std::uint32_t>(h->data.size());
  return 0;
}

// Takes the device's index, not a handle, so nothing need be open. Both figures are in words.
extern "C" TARVO_MANAGER_EXPORT int SubstituteMemory(std::uint32_t index, std::uint32_t *total,
                                                     std::uint32_t *freeWords) {
  if (index >= mgr().devices.size()) return 1;
  *total = mgr().devices[index].memoryWords;
  *freeWords = mgr().devices[index].freeWords;
  return 0;
}

// Answers 1 and leaves both outputs alone while there is no image; otherwise lends the manager's
// own buffer.
extern "C" TARVO_MANAGER_EXPORT int SubstituteLastImage(const std::uint8_t **data,
                                                        std::uint32_t *size) {
  const std::vector<std::uint8_t> *image = lastImage(mgr());
  if (image == nullptr) return 1;
  *data = image->data();
  *size = static_cast<std::uint32_t>(image->size());
  return 0;
}
