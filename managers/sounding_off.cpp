// The sound of the substitute devices where FluidSynth is not built in (the Windows build):
// every device is silent, and one configured to sound cannot be opened.
#include <cstdlib>

#include "sounding.h"

namespace substitute {

bool soundStart(Manager &m, Device &d, std::string *why) {
  (void)m;
  std::string output = d.soundOutput;
  if (const char *env = std::getenv("TARVO_SOUND"); env != nullptr && env[0] != '\0') output = env;
  if (output.empty() || output == "off") return true;
  *why = "sound: this manager is built without FluidSynth";
  return false;
}

bool soundStop(Device &d) {
  (void)d;
  return true;
}

void soundImage(Device &d) { (void)d; }
void soundShort(Device &d, std::uint32_t message) {
  (void)d;
  (void)message;
}
void soundMessage(Device &d, std::uint32_t message, std::uint32_t packed) {
  (void)d;
  (void)message;
  (void)packed;
}
void soundPlay(Device &d, const MgrPlayRecord &record) {
  (void)d;
  (void)record;
}

}  // namespace substitute

// The host clock and the sound problem of sounding.cpp: nothing sounds in this build, so the
// clock has nothing to stamp, and a device configured to sound says so by refusing to open.
extern "C" TARVO_MANAGER_EXPORT void SubstituteSoundClock(std::uint64_t nanoseconds) {
  (void)nanoseconds;
}
extern "C" TARVO_MANAGER_EXPORT int SubstituteSoundProblem(char *text, std::uint32_t size) {
  (void)text;
  (void)size;
  return 0;
}
