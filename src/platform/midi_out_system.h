// The system's MIDI output ports, one implementation per operating system (midi_out_alsa.cpp
// on Linux). Used only by midi_out.cpp; same contracts as the midiOut calls there.
#pragma once

#include <cstdint>

#include "platform/midi_out.h"

namespace tarvo::platform {

struct SystemMidiOut;

std::uint32_t systemMidiOutCount();
[[nodiscard]] int systemMidiOutName(std::uint32_t index, char name[kMidiProductNameSize]);
[[nodiscard]] int systemMidiOutOpen(std::uint32_t index, SystemMidiOut **out);
[[nodiscard]] int systemMidiOutShortMsg(SystemMidiOut *port, std::uint32_t message);
[[nodiscard]] int systemMidiOutReset(SystemMidiOut *port);
[[nodiscard]] int systemMidiOutClose(SystemMidiOut *port);

}  // namespace tarvo::platform
