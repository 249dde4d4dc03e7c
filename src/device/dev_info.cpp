// Device information: sfDrvGetDevInfoEx, sfDrvGetDevInfo, sfDrvGetDRAMSize, sfDrvGetROMVer.
// The queries work for any device number, bound or not: they use the bound manager where it
// serves and otherwise load the managers for the length of the call.
#include <cstring>

#include "device/binding.h"
#include "device/manager_calls.h"
#include "tarvo/device.h"

namespace tarvo::device {
namespace {

// Sizes are compared with the caller's size field. Below 36 the query is refused; from 36 to 43
// everything but the version pair is filled in; from 44 the pair is written too.
constexpr std::uint32_t kInfoSizeMin = 36;
constexpr std::uint32_t kInfoSizeVersions = 44;
constexpr std::uint32_t kNameNeed = 40;
constexpr std::uint32_t kRomNameNeed = 5;
constexpr std::uint32_t kEngineNeed = 17;
constexpr std::uint32_t kNoVersion = 0x20000;  // 2.0, where the device reports none

// Copies at most `count` characters of a field and a zero into a caller's buffer that must
// hold `need` bytes; a smaller buffer gets the need as its size and nothing else.
void putText(char *buffer, std::uint32_t *size, std::uint32_t need, const char *field,
             std::size_t count) {
  if (buffer == nullptr) return;
  // A short buffer is not an error: the query goes on with the other fields and can still return
  // SF_OK, so a caller has to compare the sizes afterwards.
  if (*size < need) {
    *size = need;
    return;
  }
  // fieldText writes up to count + 1 bytes here, so count must not exceed 63. Going through this
  // copy means the caller's buffer receives only the text and its zero, not the whole field.
  char text[64];
  fieldText(field, count, text);
  std::memcpy(buffer, text, std::strlen(text) + 1);
}

void putVersions(SFDevInfoEx *info, std::uint32_t a, std::uint32_t b) {
  // verA and verB lie beyond what a caller with the smaller structure has allocated, so they must
  // not be touched for it.
  if (info->size < kInfoSizeVersions) return;
  info->verA = a;
  info->verB = b;
}

// What a KORVA record gives: ROM version, ROM name and device name (32 characters).
void fromKorvaRecord(SFDevInfoEx *info, const KorvaDevInfo &record) {
  info->romVer = record.romVersion;
  putText(info->romName, &info->romNameSize, kRomNameNeed, record.romName, sizeof record.romName);
  putText(info->name, &info->nameSize, kNameNeed, record.deviceName, 32);
}

// The versions and sound-engine name a KORVA device table gives, gated by its version.
void fromKorvaTable(SFDevInfoEx *info, const KorvaDevIface *table, std::uint32_t version,
                    std::uint16_t index) {
  // The version pair is asked for only when the granted table version has it. An older table gets
  // 2.0 for both, while a failed call gives zeros.
  if (version >= KORVA_DEV_IFACE_V1) {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    if (call(table->getVerPair, index, &major, &minor) == 0) {
      // Major goes in the high half: 2 and 1 give 0x20001, the same form as kNoVersion.
      const std::uint32_t v = static_cast<std::uint32_t>(major) << 16 | minor;
      putVersions(info, v, v);
    } else {
      putVersions(info, 0, 0);
    }
  } else {
    putVersions(info, kNoVersion, kNoVersion);
  }
  if (info->sndEngine == nullptr) return;
  // The manager writes the name straight into the caller's buffer, so the room has to be checked
  // before the call.
  if (info->sndEngineSize < kEngineNeed) {
    info->sndEngineSize = kEngineNeed;
    return;
  }
  if (call(table->engineName, index, info->sndEngine) != 0) info->sndEngine[0] = '\0';
  info->sndEngineSize = 4;
}

// Route 1: the bound KORVA device table. 0 done, else the result to return; *fallThrough when
// the device could not be opened and the next route is to be tried.
[[nodiscard]] SFErr infoFromBoundKorva(std::uint16_t index, SFDevInfoEx *info, bool *fallThrough) {
  BindingState &s = state();
  *fallThrough = false;
  std::uint32_t handle = kNoHandle;
  // A refused open is the one failure that sends the caller on to the next route. Any later error
  // ends the query, because fallThrough stays false.
  if (call(s.devIface->openDevice, index, &handle) != 0) {
    *fallThrough = true;
    // The caller ignores this value once fallThrough is set.
    return SF_OK;
  }
  KorvaDevInfo record{};
  if (std::uint32_t rc = korvaDeviceInfo(s.enumIface, index, &record); rc != 0) return rc;
  fromKorvaRecord(info, record);
  fromKorvaTable(info, s.devIface, s.grantedVersion, index);
  return SF_OK;
}

// Route 2, with KORVA32 loaded for the query.
[[nodiscard]] SFErr infoThroughKorva(const KorvaManagerRecord *record, platform::LibraryHandle *lib,
                                     std::uint32_t devNum, SFDevInfoEx *info) {
  void *table = nullptr;
  if (call(record->query, KORVA_ENUM_IFACE_VERSION, &table) != 0 || table == nullptr)
    return SF_ERR_FAILED;
  const auto *enumIface = static_cast<const KorvaEnumIface *>(table);
  // The table has to exist before tableEntry can translate the number, since nothing may have been
  // bound yet.
  enumerate(record);
  DeviceEntry entry{};
  if (!tableEntry(devNum, &entry)) return SF_ERR_FAILED;
  KorvaDevInfo dev{};
  if (std::uint32_t rc = korvaDeviceInfo(enumIface, entry.korvaIndex, &dev); rc != 0) return rc;
  fromKorvaRecord(info, dev);
  std::uint32_t lastCode = 0;
  if (servedByKorva(dev)) {
    std::uint32_t version = 0;
    const KorvaDevIface *devIface = queryDeviceTable(record, &version);
    std::uint32_t handle = kNoHandle;
    // The open decides whether KORVA32 can answer for the device. Without a device table the code
    // is set to 1, so that case also goes on to the serving library.
    lastCode = devIface == nullptr ? 1 : call(devIface->openDevice, entry.korvaIndex, &handle);
    if (lastCode == 0) {
      fromKorvaTable(info, devIface, version, entry.korvaIndex);
      return SF_OK;
    }
  }
  // A device served by another library: its capability record gives the rest.
  (void)releaseLibrary(lib);
  // The names come from the local record, which outlives the release of KORVA32. The extra byte
  // takes the terminator.
  char library[sizeof dev.servingLibrary + 1];
  char entryName[sizeof dev.servingEntry + 1];
  fieldText(dev.servingLibrary, sizeof dev.servingLibrary, library);
  fieldText(dev.servingEntry, sizeof dev.servingEntry, entryName);
  MgrDispatchFn fn = nullptr;
  // The serving library takes over the caller's slot, which the release above has emptied.
  if (loadDispatch(library, entryName, lib, &fn) != 0) return lastCode;
  MgrDevCaps caps{};
  caps.size = sizeof caps;
  // No device is opened for this: handle 0 is passed and the index within the manager selects the
  // device.
  if (call(fn, 0u, std::uint32_t{MGR_GET_CAPS}, std::uintptr_t{entry.subIndex},
           reinterpret_cast<std::uintptr_t>(&caps)) != 0) {
    return SF_ERR_FAILED;
  }
  putText(info->sndEngine, &info->sndEngineSize, kEngineNeed, caps.soundEngine,
          sizeof caps.soundEngine);
  info->attr = caps.attr;
  // A zero first version means none was reported, so versionB is ignored as well and both become
  // 2.0.
  if (caps.versionA == 0) {
    putVersions(info, kNoVersion, kNoVersion);
  } else {
    putVersions(info, caps.versionA, caps.versionB);
  }
  return SF_OK;
}

// Route 3: the family library of the device number.
[[nodiscard]] SFErr infoThroughFamily(std::uint32_t devNum, SFDevInfoEx *info) {
  const bool zor = inZorFamily(devNum);
  platform::LibraryHandle lib = nullptr;
  MgrDispatchFn fn = nullptr;
  if (loadDispatch(zor ? ZOR_LIBRARY_NAME : QOR5530_LIBRARY_NAME,
                   zor ? ZOR_ENTRY_NAME : QOR5530_ENTRY_NAME, &lib, &fn) != 0) {
    return SF_ERR_DRV_NOMANAGER;
  }
  MgrDevCaps caps{};
  caps.size = sizeof caps;
  SFErr err = SF_OK;
  // The error is kept rather than returned at once, so the library is released on both paths.
  if (call(fn, 0u, std::uint32_t{MGR_GET_CAPS}, std::uintptr_t{familyIndex(devNum)},
           reinterpret_cast<std::uintptr_t>(&caps)) != 0) {
    err = SF_ERR_FAILED;
  } else {
    putText(info->name, &info->nameSize, kNameNeed, caps.deviceName, sizeof caps.deviceName);
    putText(info->romName, &info->romNameSize, kRomNameNeed, caps.romName, sizeof caps.romName);
    putText(info->sndEngine, &info->sndEngineSize, kEngineNeed, caps.soundEngine,
            sizeof caps.soundEngine);
    info->romVer = caps.romVersion;
    info->attr = caps.attr;
    putVersions(info, 0, 0);
  }
  (void)releaseLibrary(&lib);
  return err;
}

// Tries the bound KORVA table, then KORVA32 loaded for the call, then the family library. The last
// is used only when KORVA32 is missing altogether; a KORVA32 without its manager record ends the
// query.
[[nodiscard]] SFErr devInfoEx(std::uint32_t devNum, SFDevInfoEx *info) {
  if (info->size < kInfoSizeMin) return SF_ERR_FAILED;
  BindingState &s = state();
  if (s.mode == kModeKorva && s.devIface != nullptr) {
    DeviceEntry entry{};
    if (!tableEntry(devNum, &entry)) return SF_ERR_FAILED;
    bool fallThrough = false;
    const SFErr err = infoFromBoundKorva(entry.korvaIndex, info, &fallThrough);
    if (!fallThrough) return err;
  }
  platform::LibraryHandle lib = nullptr;
  const KorvaManagerRecord *record = nullptr;
  const int rc = loadKorva(&lib, &record);
  // In both cases below loadKorva holds nothing any more, so there is no handle to release.
  if (rc == 2) return SF_ERR_FAILED;
  if (rc == 1) return infoThroughFamily(devNum, info);
  const SFErr err = infoThroughKorva(record, &lib, devNum, info);
  (void)releaseLibrary(&lib);
  return err;
}

// Where a device served by another library than KORVA32 lives: that library, its entry and the
// device's index within it.
struct ServedBy {
  char library[21];
  char entry[21];
  std::uint16_t index;
};

// sfDrvGetDRAMSize through KORVA32: 0 or 1 when it answered, -1 to go on (with *served set
// when KORVA32 names another library as the device's server).
int dramThroughKorva(std::uint32_t devNum, std::uint32_t *bytes, ServedBy *served, bool *isServed) {
  *isServed = false;
  platform::LibraryHandle lib = nullptr;
  const KorvaManagerRecord *record = nullptr;
  // Unlike in devInfoEx, a missing record is treated like a missing library, and the caller goes
  // on to a dispatch manager.
  if (loadKorva(&lib, &record) != 0) return -1;
  // Stays -1 when the enumeration table or the device record can't be had, which leaves the answer
  // to the family library.
  int result = -1;
  void *table = nullptr;
  if (call(record->query, KORVA_ENUM_IFACE_VERSION, &table) == 0 && table != nullptr) {
    const auto *enumIface = static_cast<const KorvaEnumIface *>(table);
    enumerate(record);
    DeviceEntry entry{};
    KorvaDevInfo dev{};
    // A number outside the table is a final failure; no dispatch manager is tried for it.
    if (!tableEntry(devNum, &entry)) {
      result = 1;
    } else if (korvaDeviceInfo(enumIface, entry.korvaIndex, &dev) == 0) {
      // The 13 bytes include the terminator, so a longer name with the same beginning doesn't
      // match.
      if (servedByKorva(dev) || std::memcmp(dev.servingLibrary, "ZORMAN32.DLL", 13) == 0) {
        std::uint32_t second = 0;
        (void)call(enumIface->begin, entry.korvaIndex);
        const std::uint32_t rc = call(enumIface->memSize, entry.korvaIndex, bytes, &second);
        (void)call(enumIface->end, entry.korvaIndex);
        result = rc != 0 ? 1 : 0;
      } else {
        // Copied out because the record is local to this function, while the caller loads the
        // library after it returns.
        fieldText(dev.servingLibrary, sizeof dev.servingLibrary, served->library);
        fieldText(dev.servingEntry, sizeof dev.servingEntry, served->entry);
        served->index = entry.subIndex;
        *isServed = true;
      }
    }
  }
  (void)releaseLibrary(&lib);
  return result;
}

[[nodiscard]] SFErr dramSize(std::uint32_t devNum, std::uint32_t *bytes) {
  BindingState &s = state();
  if (s.mode == kModeKorva && s.devIface != nullptr) {
    DeviceEntry entry{};
    if (!tableEntry(devNum, &entry)) return SF_ERR_FAILED;
    std::uint32_t handle = kNoHandle;
    if (call(s.devIface->openDevice, entry.korvaIndex, &handle) == 0) {
      // The total is doubled to get bytes: 1000 units give 2000.
      std::uint32_t total = 0;
      std::uint32_t freeWords = 0;
      if (call(s.devIface->memSize, handle, &total, &freeWords) != 0) return SF_ERR_FAILED;
      *bytes = total * 2;
      return SF_OK;
    }
  }
  ServedBy served{};
  bool isServed = false;
  if (const int rc = dramThroughKorva(devNum, bytes, &served, &isServed); rc >= 0) {
    return rc == 0 ? SF_OK : SF_ERR_FAILED;
  }

  // A dispatch manager: the bound one when the number is the bound device's or, without
  // KORVA32, of the bound family; else the device's serving library or family library, loaded
  // for the query.
  const bool boundDispatch = s.mode == kModeDispatch && isBound();
  // The bound number is cut to 16 bits to compare with devNum, which comes from a 16-bit
  // parameter.
  const bool sameDevice = boundDispatch && devNum == static_cast<std::uint16_t>(s.currentDevice);
  const bool sameFamily = !isServed && inZorFamily(devNum) == inZorFamily(s.currentDevice);
  // Stays null when the bound manager serves, so the releases below don't unload the library the
  // binding relies on.
  platform::LibraryHandle lib = nullptr;
  MgrDispatchFn fn = s.dispatch;
  std::uint32_t index = isServed ? served.index : familyIndex(devNum);
  // sameFamily says nothing about a binding, so the mode and the held library are tested here
  // before s.dispatch may be used.
  if (!(s.mode == kModeDispatch && s.dispatchLib != nullptr && (sameDevice || sameFamily))) {
    const bool zor = inZorFamily(devNum);
    const char *library = isServed ? served.library : zor ? ZOR_LIBRARY_NAME : QOR5530_LIBRARY_NAME;
    const char *entry = isServed ? served.entry : zor ? ZOR_ENTRY_NAME : QOR5530_ENTRY_NAME;
    if (loadDispatch(library, entry, &lib, &fn) != 0) return SF_ERR_DRV_NOMANAGER;
  }
  std::uint32_t handle = kNoHandle;
  // The bound device is already open, so its handle is borrowed and must not be closed below. Any
  // other device is opened just for this query.
  if (sameDevice) {
    handle = s.dispatchHandle;
  } else if (call(fn, 0u, std::uint32_t{MGR_OPEN}, reinterpret_cast<std::uintptr_t>(&handle),
                  std::uintptr_t{index}) != 0) {
    (void)releaseLibrary(&lib);
    return SF_ERR_DRV_OPEN;
  }
  std::uint32_t total = 0;
  std::uint32_t freeWords = 0;
  (void)call(fn, handle, std::uint32_t{MGR_GET_DRAM_SIZE}, reinterpret_cast<std::uintptr_t>(&total),
             reinterpret_cast<std::uintptr_t>(&freeWords));
  *bytes = total * 2;
  SFErr err = SF_OK;
  // A failed close is reported even though *bytes already holds the size.
  if (!sameDevice &&
      call(fn, handle, std::uint32_t{MGR_CLOSE}, std::uintptr_t{0}, std::uintptr_t{0}) != 0) {
    err = SF_ERR_DRV_CLOSE;
  }
  (void)releaseLibrary(&lib);
  return err;
}

[[nodiscard]] SFErr romVer(std::uint32_t *outRomVer, char *outRomName, char *outSndEngine) {
  BindingState &s = state();
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  // As a result romCheck is false under a KORVA binding, and downloads leave out ROM samples.
  if (s.mode == kModeKorva) return SF_ERR_FAILED;
  MgrDevCaps caps{};
  caps.size = sizeof caps;
  // The open device handle is passed here with index 0, where the queries by number pass handle 0
  // and an index.
  if (call(s.dispatch, s.dispatchHandle, std::uint32_t{MGR_GET_CAPS}, std::uintptr_t{0},
           reinterpret_cast<std::uintptr_t>(&caps)) != 0) {
    return SF_ERR_FAILED;
  }
  if (outRomVer != nullptr) *outRomVer = caps.romVersion;
  // fieldText writes a terminator after the field, so the buffer needs one byte more than the
  // field; romCheck passes 5.
  if (outRomName != nullptr) fieldText(caps.romName, sizeof caps.romName, outRomName);
  if (outSndEngine != nullptr) fieldText(caps.soundEngine, sizeof caps.soundEngine, outSndEngine);
  return SF_OK;
}

}  // namespace
}  // namespace tarvo::device

using namespace tarvo::device;

// The size fields are both input and output: set them to the buffer sizes before each call, as a
// short one is overwritten with the size needed.
extern "C" SFErr sfDrvGetDevInfoEx(uint16_t devNum, SFDevInfoEx *info) {
  return devInfoEx(devNum, info);
}

extern "C" SFErr sfDrvGetDevInfo(uint16_t devNum, char *outName, char *outRomName,
                                 uint32_t *outRomVer, char *outSndEngine, uint32_t *outAttr) {
  // These sizes meet the needs of 40, 5 and 17 bytes, so no text is dropped for lack of room.
  char name[41] = {};
  char romName[5] = {};
  char engine[17] = {};
  SFDevInfoEx info{};
  info.size = 44;
  info.name = name;
  info.nameSize = sizeof name;
  info.romName = romName;
  info.romNameSize = sizeof romName;
  info.sndEngine = engine;
  info.sndEngineSize = sizeof engine;
  // On failure none of the caller's outputs has been written.
  if (SFErr err = devInfoEx(devNum, &info); err != SF_OK) return err;
  // Whole buffers are copied, not just the text: outName must hold 41 bytes, outRomName 5 and
  // outSndEngine 17.
  if (outName != nullptr) std::memcpy(outName, name, sizeof name);
  if (outRomName != nullptr) std::memcpy(outRomName, romName, sizeof romName);
  if (outRomVer != nullptr) *outRomVer = info.romVer;
  if (outSndEngine != nullptr) std::memcpy(outSndEngine, engine, sizeof engine);
  // Zero when a KORVA device table answered, since only the capability records supply attributes.
  if (outAttr != nullptr) *outAttr = info.attr;
  return SF_OK;
}

// The result is cleared first, so a refusal such as an unknown number under a KORVA binding leaves
// 0. outBytes must not be null.
extern "C" SFErr sfDrvGetDRAMSize(uint16_t devNum, uint32_t *outBytes) {
  *outBytes = 0;
  return dramSize(devNum, outBytes);
}

// Needs a dispatch binding. Each output may be null when it isn't wanted.
extern "C" SFErr sfDrvGetROMVer(uint32_t *outRomVer, char *outRomName, char *outSndEngine) {
  return romVer(outRomVer, outRomName, outSndEngine);
}
