// The binding state, manager libraries, the enumeration that builds the device table, the
// audition port and the release of device memory.
#include "device/binding.h"

#include <cstring>

#include "device/manager_calls.h"
#include "platform/memory.h"

namespace tarvo::device {
namespace {

// Keeps the process-wide device binding in one record, whose mode says whether calls go through a
// KORVA device table or a dispatch entry with a device handle. The load functions return a library
// together with its looked-up symbol, and a KORVA record obtained that way feeds both
// queryDeviceTable and enumerate. Enumeration runs once and fills the table that tableEntry later
// reads to turn a device number into a pair of indices. Sample release and bank clearing choose
// their route by the mode, while audition chooses by the granted interface version.
BindingState g_state;
// Running count of managerCallFault calls; g_failAt holds the count at which one of them reports a
// fault, with 0 meaning none is armed.
std::uint64_t g_calls = 0;
std::uint64_t g_failAt = 0;

constexpr char kKorvaServer[12] = KORVA_LIBRARY_NAME;  // with its terminator

// Appends one entry; the table has room for every KORVA device.
void append(std::uint16_t korvaIndex, std::uint16_t subIndex) {
  g_state.table[g_state.deviceCount++] = {korvaIndex, subIndex};
}

// Both fields are cut at their terminator or full size first, so bytes left after a terminator do
// not affect the match, which is case-sensitive.
bool sameName(const char *a, std::size_t aSize, const char *b, std::size_t bSize) {
  char x[64];
  char y[64];
  fieldText(a, aSize, x);
  fieldText(b, bSize, y);
  return std::strcmp(x, y) == 0;
}

// A device served by another library: the first of that manager's devices whose name equals
// the record's and that takes SoundFont data is this device number's.
void enumerateServed(std::uint16_t index, const KorvaDevInfo &info) {
  // One byte larger than the field, because a name filling the whole field has no terminator of
  // its own.
  char library[sizeof info.servingLibrary + 1];
  char entry[sizeof info.servingEntry + 1];
  fieldText(info.servingLibrary, sizeof info.servingLibrary, library);
  fieldText(info.servingEntry, sizeof info.servingEntry, entry);
  platform::LibraryHandle lib = nullptr;
  MgrDispatchFn fn = nullptr;
  if (loadDispatch(library, entry, &lib, &fn) != 0) return;
  // Starts at zero so that a count call that writes nothing leaves the loop below empty.
  std::uint16_t m = 0;
  (void)call(fn, 0u, std::uint32_t{MGR_GET_NUM_DEV}, reinterpret_cast<std::uintptr_t>(&m),
             std::uintptr_t{0});
  MgrDevCaps caps{};
  for (std::uint16_t j = 0; j < m; ++j) {
    caps.size = sizeof caps;
    if (call(fn, 0u, std::uint32_t{MGR_GET_CAPS}, std::uintptr_t{j},
             reinterpret_cast<std::uintptr_t>(&caps)) != 0) {
      continue;
    }
    if (sameName(caps.deviceName, sizeof caps.deviceName, info.deviceName,
                 sizeof info.deviceName) &&
        (caps.flags & MGR_FLAG_SOUNDFONT) != 0) {
      append(index, j);
      // Stopping at the first match limits each KORVA device to one entry, which keeps append
      // within the table that enumerate sized.
      break;
    }
    // Wipes the record so that fields the manager leaves unwritten for the next device cannot
    // carry over this one's name or flags.
    caps = MgrDevCaps{};
  }
  (void)releaseLibrary(&lib);
}

}  // namespace

BindingState &state() { return g_state; }

bool isBound() {
  // The mode alone selects the side tested; whatever the other side still holds is ignored.
  if (g_state.mode == kModeKorva) return g_state.devIface != nullptr;
  return g_state.dispatchLib != nullptr && g_state.dispatch != nullptr &&
         g_state.dispatchHandle != kNoHandle;
}

void resetKorvaSide() {
  g_state.korvaLib = nullptr;
  g_state.korvaManager = nullptr;
  g_state.enumIface = nullptr;
  g_state.devIface = nullptr;
  // The no-handle value also marks "no version granted", which sends the audition functions to the
  // system MIDI port.
  g_state.grantedVersion = kNoHandle;
  g_state.korvaHandle = kNoHandle;
  g_state.attachValue = 0;
  g_state.auditionPort = nullptr;
}

void resetDispatchSide() {
  g_state.dispatchLib = nullptr;
  g_state.dispatch = nullptr;
  g_state.dispatchHandle = kNoHandle;
}

bool releaseLibrary(platform::LibraryHandle *lib) {
  if (*lib == nullptr) return true;
  // The handle is forgotten even when the release fails, so a second call finds null and reports
  // success.
  const int rc = platform::libraryRelease(*lib);
  *lib = nullptr;
  return rc == 0;
}

int loadKorva(platform::LibraryHandle *lib, const KorvaManagerRecord **record) {
  *record = nullptr;
  if (platform::libraryLoad(KORVA_LIBRARY_NAME, lib) != 0) return 1;
  void *symbol = nullptr;
  if (platform::librarySymbol(*lib, KORVA_MANAGER_SYMBOL, &symbol) != 0) {
    (void)releaseLibrary(lib);
    return 2;
  }
  *record = static_cast<const KorvaManagerRecord *>(symbol);
  // The record lies inside the loaded library, so it is valid only while that library stays
  // loaded.
  return 0;
}

int loadDispatch(const char *library, const char *entry, platform::LibraryHandle *lib,
                 MgrDispatchFn *fn) {
  *fn = nullptr;
  if (platform::libraryLoad(library, lib) != 0) return 1;
  void *symbol = nullptr;
  // The entry name is a run-time argument because each served device record names its own library
  // and entry.
  if (platform::librarySymbol(*lib, entry, &symbol) != 0) {
    (void)releaseLibrary(lib);
    return 2;
  }
  *fn = reinterpret_cast<MgrDispatchFn>(symbol);
  return 0;
}

std::uint32_t korvaDeviceInfo(const KorvaEnumIface *enumIface, std::uint16_t index,
                              KorvaDevInfo *info) {
  *info = KorvaDevInfo{};
  info->size = sizeof *info;
  return call(enumIface->info, index, reinterpret_cast<std::uint8_t *>(info));
}

bool servedByKorva(const KorvaDevInfo &info) {
  // Comparing all 12 bytes includes the terminator, so a longer name that merely begins with
  // KORVA32's is not taken for it.
  return std::memcmp(info.servingLibrary, kKorvaServer, sizeof kKorvaServer) == 0;
}

const KorvaDevIface *queryDeviceTable(const KorvaManagerRecord *record, std::uint32_t *version) {
  constexpr std::uint32_t kVersions[] = {KORVA_DEV_IFACE_V3, KORVA_DEV_IFACE_V2, KORVA_DEV_IFACE_V1,
                                         KORVA_DEV_IFACE_V0};
  // Tries the newest version first; if 0x80003 is refused and 0x80002 yields a table, the older
  // two are not asked for.
  for (std::uint32_t v : kVersions) {
    void *table = nullptr;
    // A success code with a null table counts as a refusal, and the next version is tried.
    if (call(record->query, v, &table) == 0 && table != nullptr) {
      *version = v;
      return static_cast<const KorvaDevIface *>(table);
    }
  }
  *version = KORVA_DEV_IFACE_V0;
  return nullptr;
}

void enumerate(const KorvaManagerRecord *record) {
  if (g_state.enumerated) return;
  // Set before the steps that can fail, so a missing record, a refused query or a failed
  // allocation is not retried while the flag stands.
  g_state.enumerated = true;
  if (record == nullptr) return;
  void *table = nullptr;
  if (call(record->query, KORVA_ENUM_IFACE_VERSION, &table) != 0 || table == nullptr) return;
  const auto *enumIface = static_cast<const KorvaEnumIface *>(table);
  std::uint16_t n = 0;
  (void)call(enumIface->count, &n);
  if (n == 0) return;
  // Sized for one entry per KORVA device, an upper bound because devices without a match add none.
  g_state.table = static_cast<DeviceEntry *>(memAlloc(sizeof(DeviceEntry) * n));
  if (g_state.table == nullptr) return;
  publishDeviceCalls();  // the table is freed at unload
  KorvaDevInfo info{};
  for (std::uint16_t i = 0; i < n; ++i) {
    (void)call(enumIface->info, i, reinterpret_cast<std::uint8_t *>(&info));
    if (servedByKorva(info)) {
      // Skipped devices leave no gap in the numbering: if the table starts empty and the second of
      // three self-served devices lacks SoundFont support, numbers 0 and 1 map to KORVA indices 0
      // and 2.
      if ((info.flags & MGR_FLAG_SOUNDFONT) != 0) append(i, 0);
    } else {
      enumerateServed(i, info);
    }
  }
}

bool tableEntry(std::uint32_t devNum, DeviceEntry *entry) {
  // On failure the caller's entry is left untouched.
  if (g_state.table == nullptr || devNum >= g_state.deviceCount) return false;
  *entry = g_state.table[devNum];
  return true;
}

bool inZorFamily(std::uint32_t devNum) { return devNum < g_state.zorCount; }

std::uint32_t familyIndex(std::uint32_t devNum) {
  // ZOR devices come first in the numbering; with a ZOR count of 2, device 1 keeps index 1 and
  // device 3 becomes index 1 of the other family.
  return inZorFamily(devNum) ? devNum : devNum - g_state.zorCount;
}

std::uint32_t freeDeviceSample(std::uint32_t sampleHandle) {
  if (g_state.mode == kModeKorva) {
    // With no device table the result is 0, which clearBankMemory takes as released.
    if (g_state.devIface == nullptr) return 0;
    return call(g_state.devIface->freeSample, g_state.korvaHandle, sampleHandle);
  }
  return call(g_state.dispatch, g_state.dispatchHandle, std::uint32_t{MGR_FREE_SAMPLE},
              std::uintptr_t{sampleHandle}, std::uintptr_t{0});
}

SFErr clearBankMemory(SFBank *bank) {
  // A null bank has no samples to free, but the device is still cleared below.
  for (SFSmpl *s = bank != nullptr ? bank->smpls : nullptr; s != nullptr; s = s->next) {
    if (s->devHandle == -1) continue;
    // Stops at the first refusal. Samples already freed carry -1 by then, so a repeated call skips
    // them and resumes at the refused one.
    if (freeDeviceSample(static_cast<std::uint32_t>(s->devHandle)) != 0) return SF_ERR_DRV_FREESMPL;
    s->devHandle = -1;
  }
  std::uint32_t rc = 0;
  if (g_state.mode == kModeKorva) {
    if (g_state.devIface != nullptr)
      rc = call(g_state.devIface->clear, g_state.korvaHandle, g_state.attachValue);
  } else {
    rc = call(g_state.dispatch, g_state.dispatchHandle, std::uint32_t{MGR_CLEAR}, std::uintptr_t{0},
              std::uintptr_t{0});
  }
  return rc != 0 ? SF_ERR_DRV_CLEAR : SF_OK;
}

bool auditionOpen(const char *deviceName) {
  // The no-handle value is numerically above every version, so it has to be excluded before the
  // comparison.
  if (g_state.grantedVersion != kNoHandle && g_state.grantedVersion >= KORVA_DEV_IFACE_V2) {
    (void)call(g_state.devIface->midiOpen, g_state.korvaHandle);
    return true;
  }
  const std::uint32_t ports = platform::midiOutCount();
  // The port count stands for "none found", since valid ports run from 0 to one less; with 3
  // ports, 3 means no match.
  std::uint32_t chosen = ports;
  for (std::uint32_t p = 0; p < ports && chosen == ports; ++p) {
    char product[platform::kMidiProductNameSize];
    // The device name may appear anywhere in the product name, and the first port that contains it
    // wins.
    if (platform::midiOutProductName(p, product) == 0 &&
        std::strstr(product, deviceName) != nullptr)
      chosen = p;
  }
  if (chosen == ports) return false;
  // Closes an earlier port before its handle is overwritten. This point is reached only without a
  // version 2 table, so auditionClose takes its port branch.
  if (g_state.auditionPort != nullptr) auditionClose();
  if (platform::midiOutOpen(chosen, &g_state.auditionPort) != 0) return false;
  (void)platform::midiOutShortMsg(g_state.auditionPort, 0x7E00B0);  // bank select 126, channel 1
  (void)platform::midiOutShortMsg(g_state.auditionPort, 0xC0);      // program 0
  return true;
}

void auditionClose() {
  if (g_state.grantedVersion != kNoHandle && g_state.grantedVersion >= KORVA_DEV_IFACE_V2 &&
      g_state.devIface != nullptr) {
    (void)call(g_state.devIface->midiClose, g_state.korvaHandle);
    return;
  }
  // Makes a repeated close, or one without an open port, do nothing.
  if (g_state.auditionPort == nullptr) return;
  (void)platform::midiOutReset(g_state.auditionPort);
  (void)platform::midiOutClose(g_state.auditionPort);
  g_state.auditionPort = nullptr;
}

void fieldText(const char *field, std::size_t size, char *out) {
  std::size_t n = 0;
  while (n < size && field[n] != '\0') ++n;
  // The caller's buffer needs size + 1 bytes: a full 4-byte field copies 4 characters and puts the
  // terminator at index 4.
  std::memcpy(out, field, n);
  out[n] = '\0';
}

bool managerCallFault() {
  ++g_calls;
  if (g_failAt != 0 && g_calls == g_failAt) {
    // Disarms itself, so each arming produces a single fault.
    g_failAt = 0;
    return true;
  }
  return false;
}

// Counts from the present call total: after 10 calls, an argument of 3 sets the mark to 13, so two
// more calls pass and the third faults. Zero disarms.
void managerCallFailAt(std::uint64_t nth) { g_failAt = nth == 0 ? 0 : g_calls + nth; }
std::uint64_t managerCalls() { return g_calls; }

}  // namespace tarvo::device
