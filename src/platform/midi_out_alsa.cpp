// The system's MIDI outputs over the ALSA sequencer. The ports are the sequencer ports that
// other clients offer for writing (synthesizers, MIDI interfaces), in client and port order;
// a port's product name is the name of its client. A machine without a sequencer device has
// no ports. Each open port is a sequencer client of its own with one source port connected to
// the chosen destination; messages are sent directly, unqueued.
//
// libasound is loaded the first time a port is looked for on a machine that has a sequencer,
// not with the engine: a host that only reads and writes banks does not map it at all.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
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

// The libasound calls used here, looked up once. Each entry has the type of the function of
// the same name in the ALSA headers.
struct Alsa {
  decltype(&snd_midi_event_encode) midi_event_encode;
  decltype(&snd_midi_event_free) midi_event_free;
  decltype(&snd_midi_event_new) midi_event_new;
  decltype(&snd_midi_event_reset_encode) midi_event_reset_encode;
  decltype(&snd_seq_client_id) client_id;
  decltype(&snd_seq_client_info_get_client) client_info_get_client;
  decltype(&snd_seq_client_info_get_name) client_info_get_name;
  decltype(&snd_seq_client_info_set_client) client_info_set_client;
  decltype(&snd_seq_client_info_sizeof) client_info_sizeof;
  decltype(&snd_seq_close) close;
  decltype(&snd_seq_connect_to) connect_to;
  decltype(&snd_seq_create_simple_port) create_simple_port;
  decltype(&snd_seq_event_output_direct) event_output_direct;
  decltype(&snd_seq_open) open;
  decltype(&snd_seq_port_info_get_capability) port_info_get_capability;
  decltype(&snd_seq_port_info_get_port) port_info_get_port;
  decltype(&snd_seq_port_info_set_client) port_info_set_client;
  decltype(&snd_seq_port_info_set_port) port_info_set_port;
  decltype(&snd_seq_port_info_sizeof) port_info_sizeof;
  decltype(&snd_seq_query_next_client) query_next_client;
  decltype(&snd_seq_query_next_port) query_next_port;
  decltype(&snd_seq_set_client_name) set_client_name;
};

Alsa g_alsa;
enum class AlsaState { NotTried, Loaded, Missing };
AlsaState g_alsaState = AlsaState::NotTried;

template <class Fn>
bool lookUp(void *lib, const char *name, Fn *out) {
  void *symbol = ::dlsym(lib, name);
  *out = reinterpret_cast<Fn>(symbol);
  return symbol != nullptr;
}

// The calls, or null when libasound cannot be loaded (then the machine has no ports). The
// library stays loaded until the process ends.
const Alsa *alsa() {
  if (g_alsaState == AlsaState::NotTried) {
    g_alsaState = AlsaState::Missing;
    void *lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return nullptr;
    Alsa a{};
    const bool all = lookUp(lib, "snd_midi_event_encode", &a.midi_event_encode) &&
                     lookUp(lib, "snd_midi_event_free", &a.midi_event_free) &&
                     lookUp(lib, "snd_midi_event_new", &a.midi_event_new) &&
                     lookUp(lib, "snd_midi_event_reset_encode", &a.midi_event_reset_encode) &&
                     lookUp(lib, "snd_seq_client_id", &a.client_id) &&
                     lookUp(lib, "snd_seq_client_info_get_client", &a.client_info_get_client) &&
                     lookUp(lib, "snd_seq_client_info_get_name", &a.client_info_get_name) &&
                     lookUp(lib, "snd_seq_client_info_set_client", &a.client_info_set_client) &&
                     lookUp(lib, "snd_seq_client_info_sizeof", &a.client_info_sizeof) &&
                     lookUp(lib, "snd_seq_close", &a.close) &&
                     lookUp(lib, "snd_seq_connect_to", &a.connect_to) &&
                     lookUp(lib, "snd_seq_create_simple_port", &a.create_simple_port) &&
                     lookUp(lib, "snd_seq_event_output_direct", &a.event_output_direct) &&
                     lookUp(lib, "snd_seq_open", &a.open) &&
                     lookUp(lib, "snd_seq_port_info_get_capability", &a.port_info_get_capability) &&
                     lookUp(lib, "snd_seq_port_info_get_port", &a.port_info_get_port) &&
                     lookUp(lib, "snd_seq_port_info_set_client", &a.port_info_set_client) &&
                     lookUp(lib, "snd_seq_port_info_set_port", &a.port_info_set_port) &&
                     lookUp(lib, "snd_seq_port_info_sizeof", &a.port_info_sizeof) &&
                     lookUp(lib, "snd_seq_query_next_client", &a.query_next_client) &&
                     lookUp(lib, "snd_seq_query_next_port", &a.query_next_port) &&
                     lookUp(lib, "snd_seq_set_client_name", &a.set_client_name);
    if (!all) {
      (void)::dlclose(lib);
      return nullptr;
    }
    g_alsa = a;
    g_alsaState = AlsaState::Loaded;
  }
  return g_alsaState == AlsaState::Loaded ? &g_alsa : nullptr;
}

struct PortAddress {
  int client;
  int port;
  char name[kMidiProductNameSize];
};

// Opens the sequencer, or null when the machine has none (checked first, so that ALSA has no
// cause to print anything).
snd_seq_t *openSequencer(int mode) {
  if (::access(kSequencerDevice, R_OK | W_OK) != 0) return nullptr;
  const Alsa *a = alsa();
  if (a == nullptr) return nullptr;
  snd_seq_t *seq = nullptr;
  if (a->open(&seq, "default", mode, 0) < 0) return nullptr;
  return seq;
}

// Walks the writable ports; stops at number `wanted` and stores it. Returns the number of
// ports seen (all of them when `wanted` is beyond the last).
std::uint32_t walkPorts(snd_seq_t *seq, std::uint32_t wanted, PortAddress *found) {
  // What snd_seq_client_info_alloca and snd_seq_port_info_alloca do, through the table.
  const Alsa &a = g_alsa;
  auto *client = static_cast<snd_seq_client_info_t *>(__builtin_alloca(a.client_info_sizeof()));
  auto *port = static_cast<snd_seq_port_info_t *>(__builtin_alloca(a.port_info_sizeof()));
  std::memset(client, 0, a.client_info_sizeof());
  std::memset(port, 0, a.port_info_sizeof());
  const int self = a.client_id(seq);
  constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  std::uint32_t n = 0;
  a.client_info_set_client(client, -1);
  while (a.query_next_client(seq, client) >= 0) {
    const int id = a.client_info_get_client(client);
    if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
    a.port_info_set_client(port, id);
    a.port_info_set_port(port, -1);
    while (a.query_next_port(seq, port) >= 0) {
      const unsigned caps = a.port_info_get_capability(port);
      if ((caps & kWritable) != kWritable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
      if (n == wanted) {
        found->client = id;
        found->port = a.port_info_get_port(port);
        std::strncpy(found->name, a.client_info_get_name(client), kMidiProductNameSize - 1);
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
  g_alsa.close(seq);
  return ok;
}

int sendEvent(SystemMidiOut *port, snd_seq_event_t *ev) {
  snd_seq_ev_set_source(ev, port->sourcePort);
  snd_seq_ev_set_subs(ev);
  snd_seq_ev_set_direct(ev);
  if (g_alsa.event_output_direct(port->seq, ev) < 0) return 1;
  return 0;
}

}  // namespace

std::uint32_t systemMidiOutCount() {
  snd_seq_t *seq = openSequencer(SND_SEQ_OPEN_OUTPUT);
  if (seq == nullptr) return 0;
  PortAddress unused;
  const std::uint32_t n = walkPorts(seq, UINT32_MAX, &unused);
  g_alsa.close(seq);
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
  g_alsa.set_client_name(port->seq, "Tarvo");
  port->sourcePort = g_alsa.create_simple_port(
      port->seq, "audition", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port->sourcePort < 0 ||
      g_alsa.connect_to(port->seq, port->sourcePort, found.client, found.port) < 0 ||
      g_alsa.midi_event_new(16, &port->encoder) < 0) {
    g_alsa.close(port->seq);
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
  g_alsa.midi_event_reset_encode(port->encoder);
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  if (g_alsa.midi_event_encode(port->encoder, bytes, length, &ev) != length) return 1;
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
  g_alsa.midi_event_free(port->encoder);
  const int rc = g_alsa.close(port->seq) < 0 ? 1 : 0;
  memFree(port);
  return rc;
}

}  // namespace tarvo::platform
