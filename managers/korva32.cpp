// Substitute KORVA manager (KORVA32.so): the data record KorvaManager with its enumeration
// table and device table. Devices are those of the configuration named by TARVO_KORVA_CONFIG;
// a device may be served by another library (its record names that library and entry).
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "sounding.h"
#include "substitute.h"

using namespace substitute;

namespace {

// A handle is this base plus the device index, so device 2 is 0x102 and byHandle gets the index
// back by subtraction.
constexpr std::uint32_t kHandleBase = 0x100;
// Attach values are a running count from here and say nothing about the device.
constexpr std::uint32_t kAttachBase = 0xA000;

// Records which steps a host has taken, for later calls to check. The usual order is openDevice,
// attach, then loadSample, loadHydra or clear with the attach value, and detach. Handles are not
// taken out of openHandles again, so one stays usable until the library is unloaded.
struct KorvaState {
  std::vector<std::uint32_t> openHandles;  // device handles given out by openDevice
  std::vector<std::uint32_t> attached;     // attach values given out and not detached
  std::vector<std::uint32_t> midiOpen;     // handles whose MIDI output is open
  std::vector<std::uint16_t> begun;        // indices between begin and end
  std::uint32_t nextAttach = kAttachBase;
  // Index of the device opened last, -1 before the first. checkRoom takes no handle and relies on
  // this.
  int lastDevice = -1;
};

Manager &mgr() { return manager("KORVA", "TARVO_KORVA_CONFIG"); }
KorvaState &state() {
  static KorvaState s;
  return s;
}

bool contains(const std::vector<std::uint32_t> &v, std::uint32_t x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// The device behind an open handle, or null.
Device *byHandle(std::uint32_t handle) {
  // Must come before the subtraction below: a handle under the base would wrap to a huge index.
  // Listed handles were made from checked indices, so the element exists.
  if (!contains(state().openHandles, handle)) return nullptr;
  return &mgr().devices[handle - kHandleBase];
}

Device *byIndex(std::uint16_t index) {
  return index < mgr().devices.size() ? &mgr().devices[index] : nullptr;
}

// Runs one call: the injected failure when the test configured one, else `body`, and records
// the call with its answer.
template <class Body>
std::uint32_t call(const std::string &text, Body body) {
  // With an injected failure the body is skipped, so neither the state nor the caller's outputs
  // change through it. Bodies capture by reference, which works because they run before this call
  // returns.
  const std::uint32_t fault = injected(mgr(), text);
  return logged(mgr(), text, fault != 0 ? fault : body());
}

// Writes the values in decimal: handle 0x101 with attach value 0xA000 gives (257,40960).
std::string args(std::initializer_list<std::uint32_t> values) {
  std::string s = "(";
  bool first = true;
  for (std::uint32_t v : values) {
    s += (first ? "" : ",") + std::to_string(v);
    first = false;
  }
  return s + ")";
}

// ---- enumeration table ----

std::uint32_t enumCount(std::uint16_t *count) {
  return call("enum.count()", [&] {
    *count = static_cast<std::uint16_t>(mgr().devices.size());
    return 0u;
  });
}

// The record is raw bytes of any alignment, so it is copied to a local struct, filled and copied
// back. Fields not set here keep what the caller had in them, and an unknown index leaves the
// record untouched.
std::uint32_t enumInfo(std::uint16_t index, std::uint8_t *record) {
  return call("enum.info" + args({index}), [&]() -> std::uint32_t {
    const Device *d = byIndex(index);
    if (d == nullptr) return 1;
    KorvaDevInfo info;
    std::memcpy(&info, record, sizeof info);
    info.flags = d->flags;
    putText(info.romName, sizeof info.romName, d->romName);
    info.romVersion = d->romVersion;
    // The last byte is held back and set to zero, so the text is terminated even when the name
    // fills the field. The library and entry names are treated the same way.
    putText(info.deviceName, sizeof info.deviceName - 1, d->name);
    info.deviceName[sizeof info.deviceName - 1] = '\0';
    putText(info.servingLibrary, sizeof info.servingLibrary - 1, d->servingLibrary);
    info.servingLibrary[sizeof info.servingLibrary - 1] = '\0';
    putText(info.servingEntry, sizeof info.servingEntry - 1, d->servingEntry);
    info.servingEntry[sizeof info.servingEntry - 1] = '\0';
    std::memcpy(record, &info, sizeof info);
    return 0;
  });
}

// Begins are counted by repetition: two for one index put it in the list twice, and it takes two
// ends to clear it.
std::uint32_t enumBegin(std::uint16_t index) {
  return call("enum.begin" + args({index}), [&]() -> std::uint32_t {
    if (byIndex(index) == nullptr) return 1;
    state().begun.push_back(index);
    return 0;
  });
}

// Takes out one entry at most; an end without an open begin is refused.
std::uint32_t enumEnd(std::uint16_t index) {
  return call("enum.end" + args({index}), [&]() -> std::uint32_t {
    auto &b = state().begun;
    const auto it = std::find(b.begin(), b.end(), index);
    if (it == b.end()) return 1;
    b.erase(it);
    return 0;
  });
}

// Sample memory in bytes: the total, and the free bytes as the second value.
std::uint32_t enumMemSize(std::uint16_t index, std::uint32_t *size, std::uint32_t *second) {
  return call("enum.memSize" + args({index}), [&]() -> std::uint32_t {
    const Device *d = byIndex(index);
    const auto &b = state().begun;
    // The figures are given only between begin and end for this very index. They are words doubled
    // to bytes: 1000 free words are reported as 2000.
    if (d == nullptr || std::find(b.begin(), b.end(), index) == b.end()) return 1;
    *size = d->memoryWords * 2;
    *second = d->freeWords * 2;
    return 0;
  });
}

// ---- device table ----

std::uint32_t devAttach(std::uint32_t handle, std::uint32_t *value) {
  // Each attach gives a new value, also on a handle already attached, and each value is withdrawn
  // by its own detach.
  return call("dev.attach" + args({handle}), [&]() -> std::uint32_t {
    Device *d = byHandle(handle);
    if (d == nullptr) return 1;
    // The engine does not read this call's answer: a device whose sound cannot start stays
    // silent and says so in the record of calls.
    std::string why;
    if (!soundStart(mgr(), *d, &why)) logLine(mgr(), why + "; the device is silent");
    *value = state().nextAttach++;
    state().attached.push_back(*value);
    return 0;
  });
}

std::uint32_t devDetach(std::uint32_t handle, std::uint32_t value) {
  return call("dev.detach" + args({handle, value}), [&]() -> std::uint32_t {
    auto &a = state().attached;
    const auto it = std::find(a.begin(), a.end(), value);
    Device *d = byHandle(handle);
    // Both checks come before anything is stopped, so a refused detach changes nothing. After them
    // the value is withdrawn even if the sound file fails, which is only logged.
    if (d == nullptr || it == a.end()) return 1;
    if (!soundStop(*d)) logLine(mgr(), "sound: the WAV file could not be written");
    a.erase(it);
    return 0;
  });
}

// The header is read for the log text before handle and value are checked, so chunk must be
// readable even for a call that is refused.
std::uint32_t devLoadSample(std::uint32_t handle, std::uint32_t value, std::uint8_t *chunk) {
  MgrSampleChunk header;
  std::memcpy(&header, chunk, sizeof header);
  return call("dev.loadSample" + args({handle, value, header.byteCount}), [&]() -> std::uint32_t {
    Device *d = byHandle(handle);
    if (d == nullptr || !contains(state().attached, value)) return 1;
    return sampleChunk(mgr(), *d, chunk);
  });
}

// Needs only an open handle, not an attach value, unlike loading and clearing.
std::uint32_t devFreeSample(std::uint32_t handle, std::uint32_t sample) {
  return call("dev.freeSample" + args({handle, sample}), [&]() -> std::uint32_t {
    Device *d = byHandle(handle);
    return d != nullptr && sampleFree(*d, sample) ? 0 : 1;
  });
}

std::uint32_t devLoadHydra(std::uint32_t handle, std::uint32_t value, const std::uint8_t *image) {
  return call("dev.loadHydra" + args({handle, value}), [&]() -> std::uint32_t {
    Device *d = byHandle(handle);
    if (d == nullptr || !contains(state().attached, value)) return 1;
    // A refused image ends the call here, so the sound side sees only images that hydraLoad took.
    if (hydraLoad(*d, image) != 0) return 1;
    soundImage(*d);
    return 0;
  });
}

std::uint32_t devClear(std::uint32_t handle, std::uint32_t value) {
  return call("dev.clear" + args({handle, value}), [&]() -> std::uint32_t {
    Device *d = byHandle(handle);
    if (d == nullptr || !contains(state().attached, value)) return 1;
    deviceClear(*d);
    return 0;
  });
}

// In words, where enumMemSize gives bytes for the same device, and with no begin needed.
std::uint32_t devMemSize(std::uint32_t handle, std::uint32_t *total, std::uint32_t *freeWords) {
  return call("dev.memSize" + args({handle}), [&]() -> std::uint32_t {
    const Device *d = byHandle(handle);
    if (d == nullptr) return 1;
    *total = d->memoryWords;
    *freeWords = d->freeWords;
    return 0;
  });
}

std::uint32_t devOpenDevice(std::uint16_t index, std::uint32_t *handle) {
  return call("dev.openDevice" + args({index}), [&]() -> std::uint32_t {
    const Device *d = byIndex(index);
    // A device served by another library cannot be opened here; enumInfo tells the host which
    // library and entry to use instead.
    if (d == nullptr || d->servingLibrary != KORVA_LIBRARY_NAME) return 1;
    *handle = kHandleBase + index;
    // Opening a device again returns the same handle, so it is listed only once. lastDevice moves
    // to it either way.
    if (!contains(state().openHandles, *handle)) state().openHandles.push_back(*handle);
    state().lastDevice = index;
    return 0;
  });
}

std::uint32_t devEngineName(std::uint16_t index, char *text) {
  return call("dev.engineName" + args({index}), [&]() -> std::uint32_t {
    const Device *d = byIndex(index);
    if (d == nullptr) return 1;
    // At most 16 characters are kept, so the caller's buffer needs 17 bytes with the terminator.
    const std::string name = d->engine.substr(0, 16);
    std::memcpy(text, name.c_str(), name.size() + 1);
    return 0;
  });
}

std::uint32_t devCheckRoom(std::uint32_t bytes) {
  return call("dev.checkRoom(" + hex(bytes) + ")", [&]() -> std::uint32_t {
    // The lower bound also protects the subtraction below, which would wrap for a smaller unsigned
    // value.
    if (state().lastDevice < 0 || bytes < 0x200000) return 1;
    const Device &d = mgr().devices[static_cast<std::size_t>(state().lastDevice)];
    // Only the bytes above 0x200000 count, as two-byte words. With 1000 words free, 0x200000 +
    // 2000 bytes fit and 0x200000 + 2002 do not.
    return (bytes - 0x200000) / 2 <= d.freeWords ? 0 : 1;
  });
}

std::uint32_t devGetVerPair(std::uint16_t index, std::uint16_t *major, std::uint16_t *minor) {
  return call("dev.getVerPair" + args({index}), [&]() -> std::uint32_t {
    const Device *d = byIndex(index);
    if (d == nullptr) return 1;
    *major = d->verMajor;
    *minor = d->verMinor;
    return 0;
  });
}

// One MIDI output per handle: a second open is refused until midiClose.
std::uint32_t devMidiOpen(std::uint32_t handle) {
  return call("dev.midiOpen" + args({handle}), [&]() -> std::uint32_t {
    if (byHandle(handle) == nullptr || contains(state().midiOpen, handle)) return 1;
    state().midiOpen.push_back(handle);
    return 0;
  });
}

std::uint32_t devMidiClose(std::uint32_t handle) {
  return call("dev.midiClose" + args({handle}), [&]() -> std::uint32_t {
    auto &m = state().midiOpen;
    const auto it = std::find(m.begin(), m.end(), handle);
    if (it == m.end()) return 1;
    m.erase(it);
    return 0;
  });
}

std::uint32_t devMidiShortMsg(std::uint32_t handle, std::uint32_t message) {
  return call("dev.midiShortMsg(" + std::to_string(handle) + "," + hex(message) + ")",
              [&]() -> std::uint32_t {
                // This check is enough for the dereference below: only open handles get into
                // midiOpen, and those stay open.
                if (!contains(state().midiOpen, handle)) return 1;
                soundShort(*byHandle(handle), message);
                return 0;
              });
}

// Filled by position, so an entry must keep its place. The null slots have no function behind them
// and must not be called.
KorvaEnumIface g_enum = {enumCount, enumInfo, nullptr, nullptr,
                         enumBegin, enumEnd,  nullptr, enumMemSize};
KorvaDevIface g_dev = {nullptr,       nullptr,       devAttach,     devDetach,
                       devLoadSample, devFreeSample, devLoadHydra,  devClear,
                       devMemSize,    devOpenDevice, devEngineName, devCheckRoom,
                       devGetVerPair, devMidiOpen,   devMidiClose,  devMidiShortMsg};

// The host's way to the tables. The output is cleared before anything else, so a refused query or
// an injected failure leaves it null.
std::uint32_t query(std::uint32_t version, void **table) {
  *table = nullptr;
  const auto &g = mgr().grants;
  // A version must be both granted by the configuration and known below. The device versions V0 to
  // V3 all lead to the same table.
  const bool granted = std::find(g.begin(), g.end(), version) != g.end();
  return call("query(" + hex(version) + ")", [&]() -> std::uint32_t {
    if (!granted) return 1;
    if (version == KORVA_ENUM_IFACE_VERSION) {
      *table = &g_enum;
    } else if (version >= KORVA_DEV_IFACE_V0 && version <= KORVA_DEV_IFACE_V3) {
      *table = &g_dev;
    } else {
      return 1;
    }
    return 0;
  });
}

// Logs loading and unloading by its constructor and destructor, as the library's static objects
// are made and destroyed.
struct Lifetime {
  Lifetime() { logLine(mgr(), "load"); }
  ~Lifetime() { logLine(mgr(), "unload"); }
} g_lifetime;

}  // namespace

extern "C" {
// An exported data object, not a function: a host finds it by its symbol name and starts with
// query, its first field.
TARVO_MANAGER_EXPORT KorvaManagerRecord KorvaManager = {query, 0};

// For tests: the points a sample handle holds, and a device's memory.
TARVO_MANAGER_EXPORT int SubstituteSampleData(std::uint32_t handle, const std::uint8_t **data,
                                              std::uint32_t *size) {
  // The data is lent, not copied: it belongs to the manager and holds only until the sample
  // changes or is freed.
  const Device::Held *h = heldSample(mgr(), handle);
  if (h == nullptr) return 1;
  *data = h->data.data();
  *size = static_cast<std::uint32_t>(h->data.size());
  return 0;
}
TARVO_MANAGER_EXPORT int SubstituteLastImage(const std::uint8_t **data, std::uint32_t *size) {
  const std::vector<std::uint8_t> *image = lastImage(mgr());
  if (image == nullptr) return 1;
  *data = image->data();
  *size = static_cast<std::uint32_t>(image->size());
  return 0;
}
// Indexed by device and answered in words. Unlike the table calls it is neither logged nor open to
// injected failures, so a test can look without disturbing the record.
TARVO_MANAGER_EXPORT int SubstituteMemory(std::uint32_t index, std::uint32_t *total,
                                          std::uint32_t *freeWords) {
  if (index >= mgr().devices.size()) return 1;
  *total = mgr().devices[index].memoryWords;
  *freeWords = mgr().devices[index].freeWords;
  return 0;
}
}
