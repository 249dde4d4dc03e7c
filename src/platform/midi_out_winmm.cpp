// The system's MIDI outputs over winmm: the ports are the system's MIDI output devices in
// their own numbering, named by their product names.
#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "platform/memory.h"
#include "platform/midi_out_system.h"

// Passes calls on to winmm and turns its result codes into 0 for success and 1 for failure. An
// open port is a heap record around the device handle, made by systemMidiOutOpen and released by
// systemMidiOutClose. The leading :: on the winmm calls matters, because midi_out.h declares
// midiOutOpen and others of the same names in this namespace.
struct tarvo::platform::SystemMidiOut {
  HMIDIOUT device;
};

namespace tarvo::platform {

std::uint32_t systemMidiOutCount() { return ::midiOutGetNumDevs(); }

int systemMidiOutName(std::uint32_t index, char name[kMidiProductNameSize]) {
  MIDIOUTCAPSA caps;
  if (::midiOutGetDevCapsA(index, &caps, sizeof caps) != MMSYSERR_NOERROR) return 1;
  static_assert(sizeof caps.szPname <= kMidiProductNameSize);
  std::memset(name, 0, kMidiProductNameSize);
  std::memcpy(name, caps.szPname, sizeof caps.szPname);
  name[kMidiProductNameSize - 1] = '\0';
  return 0;
}

int systemMidiOutOpen(std::uint32_t index, SystemMidiOut **out) {
  *out = nullptr;
  auto *port = newRecord<SystemMidiOut>();
  if (port == nullptr) return 1;
  if (::midiOutOpen(&port->device, index, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    memFree(port);
    return 1;
  }
  *out = port;
  return 0;
}

int systemMidiOutShortMsg(SystemMidiOut *port, std::uint32_t message) {
  // winmm packs a short message the same way, status in the lowest byte, so it passes through
  // unchanged.
  return ::midiOutShortMsg(port->device, message) == MMSYSERR_NOERROR ? 0 : 1;
}

int systemMidiOutReset(SystemMidiOut *port) {
  return ::midiOutReset(port->device) == MMSYSERR_NOERROR ? 0 : 1;
}

int systemMidiOutClose(SystemMidiOut *port) {
  const int rc = ::midiOutClose(port->device) == MMSYSERR_NOERROR ? 0 : 1;
  memFree(port);
  return rc;
}

}  // namespace tarvo::platform
