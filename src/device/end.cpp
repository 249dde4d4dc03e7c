// Unbinding (sfDrvEnd), clearing a bank's device memory (sfDrvClearDRAM), releasing one
// sample's device memory, and the shutdown at library unload.
#include "device/binding.h"
#include "device/manager_calls.h"
#include "model/device_calls.h"
#include "platform/memory.h"
#include "tarvo/device.h"

namespace tarvo::device {
namespace {

[[nodiscard]] SFErr end(SFBank *bank) {
  BindingState &s = state();
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  (void)clearBankMemory(bank);
  if (s.mode == kModeKorva) {
    auditionClose();
    (void)call(s.devIface->detach, s.korvaHandle, s.attachValue);
    s.devIface = nullptr;
    s.korvaHandle = kNoHandle;
  } else {
    if (call(s.dispatch, s.dispatchHandle, std::uint32_t{MGR_CLOSE}, std::uintptr_t{0},
             std::uintptr_t{0}) != 0) {
      return SF_ERR_DRV_CLOSE;
    }
    s.dispatchHandle = kNoHandle;
  }
  // Both libraries are released even when the first release fails; the handles are dead
  // either way.
  const bool korvaReleased = releaseLibrary(&s.korvaLib);
  const bool dispatchReleased = releaseLibrary(&s.dispatchLib);
  resetKorvaSide();
  resetDispatchSide();
  s.currentDevice = 0;
  return korvaReleased && dispatchReleased ? SF_OK : SF_ERR_DRV_CLOSE;
}

void clearBeforeRelease(SFBank *bank) { (void)clearBankMemory(bank); }

// Ends whatever the binding holds: the device, the audition port, the manager libraries.
void releaseAll(bool bound) {
  BindingState &s = state();
  if (bound && s.mode == kModeKorva) {
    auditionClose();
    (void)call(s.devIface->detach, s.korvaHandle, s.attachValue);
  } else if (bound) {
    (void)call(s.dispatch, s.dispatchHandle, std::uint32_t{MGR_CLOSE}, std::uintptr_t{0},
               std::uintptr_t{0});
  }
  if (s.auditionPort != nullptr) {
    (void)platform::midiOutClose(s.auditionPort);
    s.auditionPort = nullptr;
  }
  // A KORVA32 held without a device, or a dispatch library held without a device handle, is
  // released as well, so that nothing stays loaded after the engine.
  (void)releaseLibrary(&s.korvaLib);
  (void)releaseLibrary(&s.dispatchLib);
  resetKorvaSide();
  resetDispatchSide();
  if (bound) s.currentDevice = 0;
}

// The end of the device layer at library unload, after every bank is freed.
void shutdown() {
  releaseAll(isBound());
  BindingState &s = state();
  if (s.table != nullptr) memFree(s.table);
  s.table = nullptr;
  s.deviceCount = 0;
  deviceCalls() = DeviceCalls{};
}

}  // namespace

void deviceStateReset() {
  releaseAll(isBound());
  BindingState &s = state();
  if (s.table != nullptr) memFree(s.table);
  s = BindingState{};
  publishDeviceCalls();
}

SFErr releaseSample(SFSmpl *sample) {
  if (isBound() && sample->devHandle != -1) {
    if (freeDeviceSample(static_cast<std::uint32_t>(sample->devHandle)) != 0)
      return SF_ERR_DRV_FREESMPL;
  }
  sample->devHandle = -1;
  return SF_OK;
}

void publishDeviceCalls() {
  DeviceCalls &calls = deviceCalls();
  const bool bound = isBound();
  calls.stampSoundEngine = bound ? stampSoundEngine : nullptr;
  calls.releaseSample = bound ? releaseSample : nullptr;
  calls.clearBank = bound ? clearBeforeRelease : nullptr;
  const BindingState &s = state();
  if (bound || s.table != nullptr || s.korvaLib != nullptr || s.dispatchLib != nullptr ||
      s.auditionPort != nullptr) {
    calls.shutdown = shutdown;
  }
}

}  // namespace tarvo::device

using namespace tarvo;
using namespace tarvo::device;

extern "C" SFErr sfDrvEnd(SFBankHandle bank) {
  const SFErr err = end(bank);
  publishDeviceCalls();
  return err;
}

extern "C" SFErr sfDrvClearDRAM(SFBankHandle bank) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  return clearBankMemory(bank);
}
