// MIDI output ports: the system's MIDI outputs that the audition of a bound device may use.
// Ports are numbered 0 .. count-1 in the system's order; a machine without MIDI output has no
// ports, and that is not a failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo::platform {

struct MidiOutPort;
using MidiOutHandle = MidiOutPort *;

// Product names are at most 31 characters and a zero byte.
inline constexpr std::size_t kMidiProductNameSize = 32;

[[nodiscard]] std::uint32_t midiOutCount();
// The product name of port `index`; 1 when there is no such port (name then empty).
[[nodiscard]] int midiOutProductName(std::uint32_t index, char name[kMidiProductNameSize]);
// Opens port `index` for output; 1 and null on failure.
[[nodiscard]] int midiOutOpen(std::uint32_t index, MidiOutHandle *out);
// A short message: status in the lowest byte, the first data byte in the next, the second
// data byte in the third. Sent at once.
[[nodiscard]] int midiOutShortMsg(MidiOutHandle port, std::uint32_t message);
// Ends every note and resets the controllers on all 16 channels.
[[nodiscard]] int midiOutReset(MidiOutHandle port);
// Closes the port; the handle is dead afterwards whatever the result.
[[nodiscard]] int midiOutClose(MidiOutHandle port);

// Test hook: in-memory ports in place of the system's. midiTestPortsSet(names, count) puts
// `count` ports with those product names in place (the names are copied); a name starting
// with '!' is a port whose open fails (the '!' is not part of its name). A null list restores
// the system's ports. Every open, message, reset and close on an in-memory port is recorded.
enum class MidiEventKind { Open, Message, Reset, Close };
struct MidiTestEvent {
  std::uint32_t port;  // index of the in-memory port
  MidiEventKind kind;
  std::uint32_t message;  // the short message (Message only)
};
void midiTestPortsSet(const char *const *names, std::size_t count);
std::size_t midiTestEventCount();
MidiTestEvent midiTestEvent(std::size_t i);
void midiTestEventsClear();
// Ports opened and not yet closed, system and in-memory alike.
std::size_t midiOutOpenCount();

}  // namespace tarvo::platform
