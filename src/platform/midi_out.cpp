// MIDI output: the in-memory test ports, and the dispatch between them and the system's ports
// (midi_out_alsa.cpp).
#include "platform/midi_out.h"

#include <cstring>

#include "platform/memory.h"
#include "platform/midi_out_system.h"

// Routes MIDI output calls either to ports simulated in memory or to the system's ports. The list
// set through midiTestPortsSet decides where counting, naming and opening go. A handle then
// remembers its own side, so later messages, resets and closes follow the handle even if the list
// has changed since. In-memory ports send nothing and only append to one shared event log, which
// is read back by position. A handle comes from a successful midiOutOpen and is freed by
// midiOutClose.
struct tarvo::platform::MidiOutPort {
  bool inMemory;
  std::uint32_t index;    // in-memory port number
  SystemMidiOut *system;  // the system port otherwise
};

namespace tarvo::platform {
namespace {

constexpr std::size_t kMaxTestPorts = 16;
constexpr std::size_t kMaxTestEvents = 4096;

struct TestPort {
  char name[kMidiProductNameSize];
  bool failOpen;
};

bool g_testMode = false;
TestPort g_testPorts[kMaxTestPorts];
std::size_t g_testPortCount = 0;
MidiTestEvent g_events[kMaxTestEvents];
std::size_t g_eventCount = 0;
std::size_t g_open = 0;

void record(std::uint32_t port, MidiEventKind kind, std::uint32_t message) {
  // Once the log holds 4096 events, further ones are dropped silently, so a count of 4096 may mean
  // a cut-off log.
  if (g_eventCount < kMaxTestEvents) g_events[g_eventCount++] = {port, kind, message};
}

}  // namespace

std::uint32_t midiOutCount() {
  if (g_testMode) return static_cast<std::uint32_t>(g_testPortCount);
  return systemMidiOutCount();
}

int midiOutProductName(std::uint32_t index, char name[kMidiProductNameSize]) {
  name[0] = '\0';
  if (!g_testMode) return systemMidiOutName(index, name);
  if (index >= g_testPortCount) return 1;
  std::memcpy(name, g_testPorts[index].name, kMidiProductNameSize);
  return 0;
}

int midiOutOpen(std::uint32_t index, MidiOutHandle *out) {
  *out = nullptr;
  // The record comes back cleared, so inMemory stays false unless the test branch sets it.
  auto *port = newRecord<MidiOutPort>();
  if (port == nullptr) return 1;
  if (g_testMode) {
    if (index >= g_testPortCount || g_testPorts[index].failOpen) {
      memFree(port);
      return 1;
    }
    port->inMemory = true;
    port->index = index;
    record(index, MidiEventKind::Open, 0);
  } else if (systemMidiOutOpen(index, &port->system) != 0) {
    memFree(port);
    return 1;
  }
  ++g_open;
  *out = port;
  return 0;
}

int midiOutShortMsg(MidiOutHandle port, std::uint32_t message) {
  if (port->inMemory) {
    record(port->index, MidiEventKind::Message, message);
    return 0;
  }
  return systemMidiOutShortMsg(port->system, message);
}

int midiOutReset(MidiOutHandle port) {
  if (port->inMemory) {
    record(port->index, MidiEventKind::Reset, 0);
    return 0;
  }
  return systemMidiOutReset(port->system);
}

int midiOutClose(MidiOutHandle port) {
  int rc = 0;
  if (port->inMemory) {
    record(port->index, MidiEventKind::Close, 0);
  } else {
    rc = systemMidiOutClose(port->system);
  }
  memFree(port);
  --g_open;
  return rc;
}

// A non-null list with count 0 acts as a machine without ports. Names beyond the first 16 are
// ignored, and the event log is left as it was.
void midiTestPortsSet(const char *const *names, std::size_t count) {
  g_testMode = names != nullptr;
  g_testPortCount = 0;
  if (names == nullptr) return;
  for (std::size_t i = 0; i < count && i < kMaxTestPorts; ++i) {
    const char *n = names[i];
    TestPort &p = g_testPorts[g_testPortCount++];
    p.failOpen = n[0] == '!';
    if (p.failOpen) ++n;
    // At most 31 characters are kept; "!Synth" is stored as "Synth" with failOpen set.
    std::strncpy(p.name, n, kMidiProductNameSize - 1);
    p.name[kMidiProductNameSize - 1] = '\0';
  }
}

std::size_t midiTestEventCount() { return g_eventCount; }
MidiTestEvent midiTestEvent(std::size_t i) { return g_events[i]; }
void midiTestEventsClear() { g_eventCount = 0; }
std::size_t midiOutOpenCount() { return g_open; }

}  // namespace tarvo::platform
