// The sound-engine stamp: the bound device's sound-engine name becomes the bank's isng item.
#include "device/binding.h"
#include "tarvo/device.h"
#include "tarvo/edit.h"

namespace tarvo::device {

SFErr stampSoundEngine(SFBank *bank, bool *named) {
  if (named != nullptr) *named = false;
  // Only a bound device stamps: the query would otherwise load the managers and name device
  // 0's engine for every bank loaded or saved without any device in use.
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  char engine[260];
  engine[0] = '\0';
  SFDevInfoEx info{};
  info.size = 44;
  info.sndEngine = engine;
  info.sndEngineSize = sizeof engine;
  uint16_t devNum = 0;
  (void)sfDrvGetCurDevNum(&devNum);
  const SFErr err = sfDrvGetDevInfoEx(devNum, &info);
  engine[sizeof engine - 1] = '\0';
  if (engine[0] == '\0') return err;
  if (named != nullptr) *named = true;
  return sfSetINFO(bank, 4, engine);
}

}  // namespace tarvo::device
