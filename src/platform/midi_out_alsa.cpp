// The system's MIDI outputs over the ALSA sequencer. The ports are the sequencer ports that
// other clients offer for writing (synthesizers, MIDI interfaces), in client and port order;
// a port's product name is the name of its client. A machine without a sequencer device has
// no ports. Each open port is a sequencer client of its own with one source port connected to
// the chosen destination; messages are sent directly, unqueued.
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cstring>

#include "platform/memory.h"
#include "platform/midi_out_system.h"

struct tarvo::platform::SystemMidiOut {
  snd_seq_t *seq;
  int sourcePort;
  snd_midi_event_t *encoder;
};

namespace tarvo::platform {
namespace {

constexpr char kSequencerDevice[] = "/dev/snd/seq";
constexpr unsigned int kResetControllers[] = {123, 121};  // all notes off, reset all controllers

struct PortAddress {
  int client;
  int port;
  char name[kMidiProductNameSize];
};

// Opens the sequencer, or null when the machine has none (checked first, so that ALSA has no
// cause to print anything).
snd_seq_t *openSequencer(int mode) {
  if (::access(kSequencerDevice, R_OK | W_OK) != 0) return nullptr;
  snd_seq_t *seq = nullptr;
  if (snd_seq_open(&seq, "default", mode, 0) < 0) return nullptr;
  return seq;
}

// Walks the writable ports; stops at number `wanted` and stores it. Returns the number of
// ports seen (all of them when `wanted` is beyond the last).
std::uint32_t walkPorts(snd_seq_t *seq, std::uint32_t wanted, PortAddress *found) {
  snd_seq_client_info_t *client;
  snd_seq_port_info_t *port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  const int self = snd_seq_client_id(seq);
  constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  std::uint32_t n = 0;
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      if ((caps & kWritable) != kWritable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
      if (n == wanted) {
        found->client = id;
        found->port = snd_seq_port_info_get_port(port);
        std::strncpy(found->name, snd_seq_client_info_get_name(client), kMidiProductNameSize - 1);
        found->name[kMidiProductNameSize - 1] = '\0';
        return n + 1;
      }
      ++n;
    }
  }
  return n;
}

bool findPort(std::uint32_t index, PortAddress *found) {
  snd_seq_t *seq = openSequencer(SND_SEQ_OPEN_OUTPUT);
  if (seq == nullptr) return false;
  const bool ok = walkPorts(seq, index, found) == index + 1;
  snd_seq_close(seq);
  return ok;
}

int sendEvent(SystemMidiOut *port, snd_seq_event_t *ev) {
  snd_seq_ev_set_source(ev, port->sourcePort);
  snd_seq_ev_set_subs(ev);
  snd_seq_ev_set_direct(ev);
  if (snd_seq_event_output_direct(port->seq, ev) < 0) return 1;
  return 0;
}

}  // namespace

std::uint32_t systemMidiOutCount() {
  snd_seq_t *seq = openSequencer(SND_SEQ_OPEN_OUTPUT);
  if (seq == nullptr) return 0;
  PortAddress unused;
  const std::uint32_t n = walkPorts(seq, UINT32_MAX, &unused);
  snd_seq_close(seq);
  return n;
}

int systemMidiOutName(std::uint32_t index, char name[kMidiProductNameSize]) {
  PortAddress found{};
  if (!findPort(index, &found)) return 1;
  std::memcpy(name, found.name, kMidiProductNameSize);
  return 0;
}

int systemMidiOutOpen(std::uint32_t index, SystemMidiOut **out) {
  *out = nullptr;
  PortAddress found{};
  if (!findPort(index, &found)) return 1;
  auto *port = newRecord<SystemMidiOut>();
  if (port == nullptr) return 1;
  port->seq = openSequencer(SND_SEQ_OPEN_OUTPUT);
  if (port->seq == nullptr) {
    memFree(port);
    return 1;
  }
  snd_seq_set_client_name(port->seq, "Tarvo");
  port->sourcePort = snd_seq_create_simple_port(
      port->seq, "audition", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port->sourcePort < 0 ||
      snd_seq_connect_to(port->seq, port->sourcePort, found.client, found.port) < 0 ||
      snd_midi_event_new(16, &port->encoder) < 0) {
    snd_seq_close(port->seq);
    memFree(port);
    return 1;
  }
  *out = port;
  return 0;
}

int systemMidiOutShortMsg(SystemMidiOut *port, std::uint32_t message) {
  const unsigned char status = static_cast<unsigned char>(message);
  if (status < 0x80) return 1;
  unsigned char bytes[3] = {status, static_cast<unsigned char>((message >> 8) & 0x7F),
                            static_cast<unsigned char>((message >> 16) & 0x7F)};
  const int kind = status >> 4;
  const long length = status >= 0xF0 ? 1 : (kind == 0xC || kind == 0xD ? 2 : 3);
  snd_midi_event_reset_encode(port->encoder);
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  if (snd_midi_event_encode(port->encoder, bytes, length, &ev) != length) return 1;
  if (ev.type == SND_SEQ_EVENT_NONE) return 1;
  return sendEvent(port, &ev);
}

int systemMidiOutReset(SystemMidiOut *port) {
  int rc = 0;
  for (unsigned char channel = 0; channel < 16; ++channel) {
    for (const unsigned int controller : kResetControllers) {
      snd_seq_event_t ev;
      snd_seq_ev_clear(&ev);
      snd_seq_ev_set_controller(&ev, channel, controller, 0);
      rc |= sendEvent(port, &ev);
    }
  }
  return rc;
}

int systemMidiOutClose(SystemMidiOut *port) {
  snd_midi_event_free(port->encoder);
  const int rc = snd_seq_close(port->seq) < 0 ? 1 : 0;
  memFree(port);
  return rc;
}

}  // namespace tarvo::platform
