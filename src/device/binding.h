// The process-wide binding state of the synthesizer device layer, the device table, and the
// helpers shared by binding, enumeration and the device queries.
#pragma once

#include <cstdint>

#include "model/records.h"
#include "platform/dynlib.h"
#include "platform/midi_out.h"
#include "tarvo/manager.h"

namespace tarvo::device {

inline constexpr std::uint32_t kNoHandle = 0xFFFFFFFF;

enum : std::uint32_t { kModeDispatch = 0, kModeKorva = 1 };

// One device number: the device's position in the KORVA enumeration and its index within the
// manager that serves it (0 for a device KORVA32 serves itself).
struct DeviceEntry {
  std::uint16_t korvaIndex;
  std::uint16_t subIndex;
};

struct BindingState {
  std::uint32_t mode = kModeDispatch;
  // KORVA side.
  platform::LibraryHandle korvaLib = nullptr;
  const KorvaManagerRecord *korvaManager = nullptr;
  const KorvaEnumIface *enumIface = nullptr;
  const KorvaDevIface *devIface = nullptr;
  std::uint32_t grantedVersion = kNoHandle;
  std::uint32_t korvaHandle = kNoHandle;
  std::uint32_t attachValue = 0;
  platform::MidiOutHandle auditionPort = nullptr;
  // Dispatch side.
  platform::LibraryHandle dispatchLib = nullptr;
  MgrDispatchFn dispatch = nullptr;
  std::uint32_t dispatchHandle = kNoHandle;
  // Numbering.
  std::uint32_t currentDevice = 0;
  std::uint32_t zorCount = 0;
  std::uint32_t qorCount = 0;
  DeviceEntry *table = nullptr;
  std::uint16_t deviceCount = 0;
  bool enumerated = false;
  std::uint32_t boundIdentity = 0;
};

BindingState &state();

// The bound test: a KORVA binding holds its device table; a dispatch binding its library, entry
// and device handle.
[[nodiscard]] bool isBound();

// Fills the table of device calls (model/device_calls.h) for what the layer now holds: the
// bound device's calls while one is bound, the shutdown once anything is held. Called after
// every change of the binding and when the device table is made.
void publishDeviceCalls();

// The device calls themselves: the sound-engine stamp (sound_engine_stamp.cpp) and the release
// of one sample's device memory (end.cpp), which the transfer uses as well.
[[nodiscard]] SFErr stampSoundEngine(SFBank *bank, bool *named);
SFErr releaseSample(SFSmpl *sample);

// Back to the initial values of one side; held libraries must have been released.
void resetKorvaSide();
void resetDispatchSide();

// Releases a library handle if held and forgets it; false when the release failed.
bool releaseLibrary(platform::LibraryHandle *lib);

// Loads KORVA32 and looks up KorvaManager. 0 when both worked (the handles are in *lib and
// *record); 1 when the library is missing (nothing held); 2 when the record is missing (the
// library is released again).
[[nodiscard]] int loadKorva(platform::LibraryHandle *lib, const KorvaManagerRecord **record);
// Loads a dispatch library and looks up its entry; 0 when both worked, 1 when the library is
// missing, 2 when the entry is missing (the library is released again).
[[nodiscard]] int loadDispatch(const char *library, const char *entry, platform::LibraryHandle *lib,
                               MgrDispatchFn *fn);

// Builds the device table from an enumeration table, once per load of the engine. A null
// record (KORVA32 without KorvaManager) ends the enumeration with the count as it was.
void enumerate(const KorvaManagerRecord *record);
// The table entry of a device number; false for a number at or beyond the device count.
[[nodiscard]] bool tableEntry(std::uint32_t devNum, DeviceEntry *entry);
// Reads KORVA device `index` into `info` (cleared, size set) through `enumIface`.
[[nodiscard]] std::uint32_t korvaDeviceInfo(const KorvaEnumIface *enumIface, std::uint16_t index,
                                            KorvaDevInfo *info);
// True when a record's serving library is KORVA32 itself (12 bytes, terminator included).
[[nodiscard]] bool servedByKorva(const KorvaDevInfo &info);
// The first table KORVA32 grants of 0x80003, 0x80002, 0x80001, 0x80000, and the version that
// produced it (0x80000 when none did).
const KorvaDevIface *queryDeviceTable(const KorvaManagerRecord *record, std::uint32_t *version);

// Family of a device number without KORVA32: true for zorman32 (below the ZOR count).
[[nodiscard]] bool inZorFamily(std::uint32_t devNum);
// The manager index of a device number within its family.
[[nodiscard]] std::uint32_t familyIndex(std::uint32_t devNum);

// Frees every sample of the bank held in the device, then clears the device (659, 662).
[[nodiscard]] SFErr clearBankMemory(SFBank *bank);
// Frees one sample's device memory through the bound manager; nonzero when refused.
[[nodiscard]] std::uint32_t freeDeviceSample(std::uint32_t sampleHandle);

// The audition port of a KORVA binding.
[[nodiscard]] bool auditionOpen(const char *deviceName);
void auditionClose();

// Copies a zero-terminated field of `size` bytes into `out` (size + 1 bytes), terminated.
void fieldText(const char *field, std::size_t size, char *out);

}  // namespace tarvo::device
