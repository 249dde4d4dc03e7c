// What the tool asks of the sounding substitute device beyond the engine interface: its clock
// (an offline rendering into a WAV file stamps every event with the time the tool gives instead
// of waiting for it), why it could not sound, and the audio output's own noise on standard
// error while a device opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::cli {

// The time of a play: the substitute devices' own clock when they render offline (set at each
// step, no waiting), else the wall clock (each step waits).
class PlayClock {
 public:
  // Offline when `offline` is asked and a loaded substitute manager takes a host clock (made
  // once the device is bound, which loads the manager). Starts at 0.
  explicit PlayClock(bool offline);
  bool offline() const { return offline_; }
  // Moves the time on to `ns` nanoseconds from the start (never back).
  void at(std::uint64_t ns);
  void advance(std::uint64_t ns) { at(now_ + ns); }
  std::uint64_t now() const { return now_; }

 private:
  bool offline_ = false;
  std::uint64_t now_ = 0;
  std::uint64_t startNs_ = 0;   // the wall clock at the start
  std::vector<void *> clocks_;  // SubstituteSoundClock of each loaded substitute manager
};

// Why a loaded substitute device could not sound (no sound card, a WAV setting without a
// file), or "" when every device asked to sound does or no substitute manager is loaded.
std::string soundProblem();

// Standard error goes nowhere while this lives: the audio libraries below FluidSynth (ALSA,
// JACK) print their own lines when a device opens without a sound card, and the tool says what
// went wrong in its own one line instead.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr &) = delete;
  QuietStderr &operator=(const QuietStderr &) = delete;

 private:
  int saved_ = -1;
};

}  // namespace tarvo::cli
