// Numbering the devices (sfDrvGetNumDev) and binding one (sfDrvStart, sfDrvStartDev), with
// sfDrvGetCurDevNum and sfDrvIsCurDev.
#include <cstring>

#include "device/binding.h"
#include "device/manager_calls.h"
#include "tarvo/device.h"

namespace tarvo::device {
namespace {

// The devices of zorman32 and q5530man, counted afresh on every call.
[[nodiscard]] SFErr familyCount(std::uint16_t *count) {
  BindingState &s = state();
  // Both counts go back to zero first, so a manager that fails to load this time adds nothing from
  // an earlier call.
  s.zorCount = 0;
  s.qorCount = 0;
  platform::LibraryHandle lib = nullptr;
  MgrDispatchFn fn = nullptr;
  const int zor = loadDispatch(ZOR_LIBRARY_NAME, ZOR_ENTRY_NAME, &lib, &fn);
  if (zor == 0) {
    // The answer of the call is ignored: n starts at 0, so a manager that refuses the query counts
    // as having no devices.
    std::uint16_t n = 0;
    (void)call(fn, 0u, std::uint32_t{MGR_GET_NUM_DEV}, reinterpret_cast<std::uintptr_t>(&n),
               std::uintptr_t{0});
    s.zorCount = n;
    (void)releaseLibrary(&lib);
  }
  const int qor = loadDispatch(QOR5530_LIBRARY_NAME, QOR5530_ENTRY_NAME, &lib, &fn);
  if (qor == 0) {
    std::uint16_t n = 0;
    (void)call(fn, 0u, std::uint32_t{MGR_GET_NUM_DEV}, reinterpret_cast<std::uintptr_t>(&n),
               std::uintptr_t{0});
    s.qorCount = n;
    (void)releaseLibrary(&lib);
  }
  // Only code 1 from the second load, with the first load failed too, is an error. Any other
  // failure code there gives SF_OK with a count of 0. With both loaded, 2 and 1 devices give 3.
  if (qor == 1 && zor != 0) return SF_ERR_DRV_NOMANAGER;
  *count = static_cast<std::uint16_t>(s.zorCount + s.qorCount);
  return SF_OK;
}

// A failed dispatch binding releases the dispatch library and forgets the device number.
[[nodiscard]] SFErr dispatchFailed(SFErr err) {
  BindingState &s = state();
  (void)releaseLibrary(&s.dispatchLib);
  resetDispatchSide();
  // With the number back at 0, a later sfDrvStart tries device 0 and not the one that just failed.
  s.currentDevice = 0;
  return err;
}

// Binds the device `index` of the held dispatch manager.
[[nodiscard]] SFErr bindDispatch(std::uint32_t index) {
  BindingState &s = state();
  MgrDevCaps caps{};
  caps.size = sizeof caps;
  // Capabilities and version are asked with handle 0, because no device handle exists until
  // MGR_OPEN succeeds.
  if (call(s.dispatch, 0u, std::uint32_t{MGR_GET_CAPS}, std::uintptr_t{index},
           reinterpret_cast<std::uintptr_t>(&caps)) != 0) {
    return dispatchFailed(SF_ERR_FAILED);
  }
  if ((caps.flags & MGR_FLAG_SOUNDFONT) == 0) return dispatchFailed(SF_ERR_DRV_NOTCAPABLE);
  s.boundIdentity = caps.identity;
  if (inZorFamily(s.currentDevice)) {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    (void)call(s.dispatch, 0u, std::uint32_t{MGR_GET_VERSION},
               reinterpret_cast<std::uintptr_t>(&major), reinterpret_cast<std::uintptr_t>(&minor));
    // Version 1.43 gives 143 and is refused, 1.44 gives 144 and passes. A failed version call
    // leaves both parts 0, so it is refused as well.
    if (static_cast<std::uint16_t>(major * 100 + minor) < 144)
      return dispatchFailed(SF_ERR_DRV_OLDVERSION);
  }
  std::uint32_t handle = kNoHandle;
  if (call(s.dispatch, 0u, std::uint32_t{MGR_OPEN}, reinterpret_cast<std::uintptr_t>(&handle),
           std::uintptr_t{index}) != 0) {
    return dispatchFailed(SF_ERR_DRV_OPEN);
  }
  // Handle and mode are stored only once the open has succeeded; start() takes a stored handle to
  // mean that a device is bound.
  s.dispatchHandle = handle;
  s.mode = kModeDispatch;
  return SF_OK;
}

void releaseKorva() {
  BindingState &s = state();
  (void)releaseLibrary(&s.korvaLib);
  resetKorvaSide();
}

// A KORVA binding of the device described by `info`: the device table, the device handle, the
// attach value, and the audition port.
[[nodiscard]] SFErr bindKorva(std::uint16_t korvaIndex, const KorvaDevInfo &info) {
  BindingState &s = state();
  // The granted version is kept in the state because the transfer code chooses its point width and
  // room check by it.
  s.devIface = queryDeviceTable(s.korvaManager, &s.grantedVersion);
  if (s.devIface == nullptr) {
    // KORVA32 is held without a device: every device operation reports 652.
    s.mode = kModeKorva;
    return SF_OK;
  }
  // One byte more than the fixed-size field leaves space for the terminator that strstr needs
  // below.
  char name[sizeof info.deviceName + 1];
  fieldText(info.deviceName, sizeof info.deviceName, name);
  std::uint32_t handle = kNoHandle;
  if (call(s.devIface->openDevice, korvaIndex, &handle) == 0) {
    s.korvaHandle = handle;
    // Every MIDI port of the device is open while the device attaches.
    platform::MidiOutHandle opened[16] = {};
    std::size_t openedCount = 0;
    const std::uint32_t ports = platform::midiOutCount();
    for (std::uint32_t p = 0; p < ports && openedCount < 16; ++p) {
      char product[platform::kMidiProductNameSize];
      if (platform::midiOutProductName(p, product) != 0 || std::strstr(product, name) == nullptr)
        continue;
      // The count moves only on a successful open, so a port that fails to open leaves its slot to
      // the next match and the closing loop sees open handles only. At most 16 ports are held.
      if (platform::midiOutOpen(p, &opened[openedCount]) == 0) ++openedCount;
    }
    std::uint32_t value = 0;
    if (call(s.devIface->attach, s.korvaHandle, &value) == 0) s.attachValue = value;
    // The ports are closed again before auditionOpen runs.
    for (std::size_t i = 0; i < openedCount; ++i) (void)platform::midiOutClose(opened[i]);
  }
  if (!auditionOpen(name)) {
    auditionClose();
    (void)call(s.devIface->detach, s.korvaHandle, s.attachValue);
    // The library goes last, since the detach call above still runs through its device table.
    releaseKorva();
    return SF_ERR_DRV_OPEN;
  }
  s.mode = kModeKorva;
  return SF_OK;
}

[[nodiscard]] SFErr start() {
  BindingState &s = state();
  // A KORVA32 held without a device sets none of these three, so start() may be called again and
  // reuses the held manager.
  if (s.korvaHandle != kNoHandle || s.dispatchHandle != kNoHandle || s.devIface != nullptr) {
    return SF_ERR_DRV_STARTED;
  }
  std::uint32_t index = familyIndex(s.currentDevice);
  // A dispatch manager that is already held is used directly, without asking KORVA32.
  if (s.dispatch != nullptr) return bindDispatch(index);

  if (s.korvaManager == nullptr) {
    const int rc = loadKorva(&s.korvaLib, &s.korvaManager);
    // A failed load is not an error here: korvaManager is null afterwards and the family libraries
    // below are tried.
    if (rc != 0) resetKorvaSide();
  }
  if (s.korvaManager != nullptr) {
    void *table = nullptr;
    // A query that succeeds but hands back no table is treated like a refusal.
    if (call(s.korvaManager->query, KORVA_ENUM_IFACE_VERSION, &table) != 0 || table == nullptr) {
      releaseKorva();
      return SF_ERR_DRV_NOMANAGER;
    }
    s.enumIface = static_cast<const KorvaEnumIface *>(table);
    enumerate(s.korvaManager);
    DeviceEntry entry{};
    if (!tableEntry(s.currentDevice, &entry)) {
      // No device has this number.
      releaseKorva();
      s.currentDevice = 0;
      return SF_ERR_FAILED;
    }
    KorvaDevInfo info{};
    (void)korvaDeviceInfo(s.enumIface, entry.korvaIndex, &info);
    if (servedByKorva(info)) return bindKorva(entry.korvaIndex, info);

    char library[sizeof info.servingLibrary + 1];
    char entryName[sizeof info.servingEntry + 1];
    fieldText(info.servingLibrary, sizeof info.servingLibrary, library);
    fieldText(info.servingEntry, sizeof info.servingEntry, entryName);
    const int rc = loadDispatch(library, entryName, &s.dispatchLib, &s.dispatch);
    // KORVA32 is released whether or not the load succeeded: the serving names are already copied,
    // and a dispatch binding uses only its own library.
    releaseKorva();
    if (rc != 0) {
      resetDispatchSide();
      // Code 2 also forgets the device number; other failures keep it, so the same device can be
      // tried again.
      if (rc == 2) s.currentDevice = 0;
      return SF_ERR_DRV_NOMANAGER;
    }
    // The index comes from the device table here, not from familyIndex.
    return bindDispatch(entry.subIndex);
  }

  // Without KORVA32: the family of the device number serves it.
  const bool zor = inZorFamily(s.currentDevice);
  const int rc =
      loadDispatch(zor ? ZOR_LIBRARY_NAME : QOR5530_LIBRARY_NAME,
                   zor ? ZOR_ENTRY_NAME : QOR5530_ENTRY_NAME, &s.dispatchLib, &s.dispatch);
  if (rc != 0) {
    resetDispatchSide();
    if (rc == 2) s.currentDevice = 0;
    return SF_ERR_DRV_NOMANAGER;
  }
  index = familyIndex(s.currentDevice);
  return bindDispatch(index);
}

[[nodiscard]] SFErr numDev(std::uint16_t *count) {
  BindingState &s = state();
  if (s.korvaLib != nullptr) {
    *count = s.deviceCount;
    return SF_OK;
  }
  platform::LibraryHandle lib = nullptr;
  const KorvaManagerRecord *record = nullptr;
  const int rc = loadKorva(&lib, &record);
  if (rc == 1) return familyCount(count);
  // KORVA32 is there: its enumeration numbers the devices, and the families are not asked,
  // also when it lacks KorvaManager (the count then stays 0).
  enumerate(record);
  *count = s.deviceCount;
  (void)releaseLibrary(&lib);
  return SF_OK;
}

}  // namespace
}  // namespace tarvo::device

using namespace tarvo::device;

extern "C" SFErr sfDrvGetNumDev(uint16_t *outCount) {
  *outCount = 0;
  return numDev(outCount);
}

// Every binding attempt, failed or not, may change what the device layer holds: the table of
// device calls follows it.
extern "C" SFErr sfDrvStart(void) {
  const SFErr err = start();
  publishDeviceCalls();
  return err;
}

extern "C" SFErr sfDrvStartDev(uint16_t devNum) {
  state().currentDevice = devNum;
  const SFErr err = start();
  publishDeviceCalls();
  return err;
}

// This succeeds without a bound device too, and gives 0 after a failure that forgot the number.
extern "C" SFErr sfDrvGetCurDevNum(uint16_t *outDevNum) {
  *outDevNum = static_cast<uint16_t>(state().currentDevice);
  return SF_OK;
}

extern "C" SFErr sfDrvIsCurDev(uint16_t devNum, uint32_t identity) {
  const BindingState &s = state();
  // Number and identity must both match; the right number with another identity is still
  // SF_ERR_DRV_NOTCURDEV.
  return devNum == static_cast<uint16_t>(s.currentDevice) && identity == s.boundIdentity
             ? SF_OK
             : SF_ERR_DRV_NOTCURDEV;
}
