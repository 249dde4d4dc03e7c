// Shared core of the substitute device managers: the configuration, the record of calls, the
// failures a test asks for, and the model of device state (open handles, attach values, sample
// memory). Built into each manager library; includes only the manager interface header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarvo/manager.h"

namespace substitute {

struct Sound;  // a device that sounds (sounding.h)

struct Device {
  std::string name = "Tarvo Synth";
  std::uint32_t flags = MGR_FLAG_SOUNDFONT;
  std::string romName = "1MGM";
  std::uint32_t romVersion = 0x10002;
  std::string engine = "TarvoSE";
  // Sample memory in 16-bit words: 1 GiB unless configured, room for any real bank.
  std::uint32_t memoryWords = 1u << 29;
  std::uint32_t attr = 1;
  std::uint32_t identity = 0x1000;
  std::uint32_t versionA = 0x10000;
  std::uint32_t versionB = 0x10000;
  std::uint16_t verMajor = 1;  // KORVA getVerPair
  std::uint16_t verMinor = 0;
  std::string servingLibrary = KORVA_LIBRARY_NAME;  // KORVA: who serves the device
  std::string servingEntry;
  std::vector<std::uint32_t> preload;  // samples held from the start: their sizes in words
  // Model state.
  std::uint32_t freeWords = 0;
  struct Held {
    std::uint32_t handle;
    std::uint32_t words;       // memory counted against the device
    std::uint32_t totalBytes;  // announced by the first chunk
    std::uint16_t bits;
    std::vector<std::uint8_t> data;  // the points received so far
    std::uint32_t rate = 0;          // sample rate announced by the first chunk
  };
  std::vector<Held> samples;
  std::vector<std::uint8_t> lastImage;  // the last hydra image accepted
  std::vector<std::uint32_t> playing;   // sample handles of play requests not yet stopped
  // Sound (sounding.h): "" a silent device, "audio" the system's audio, "wav PATH" a file.
  std::string soundOutput;
  std::string soundEvents;  // where a WAV device writes its event log; "" none
  std::uint32_t soundRate = 44100;
  std::shared_ptr<Sound> sound;  // while the device is open and sounds
};

struct Failure {
  std::string call;
  std::uint32_t code;
  std::uint32_t skip;  // calls of that name that succeed first
};

struct Manager {
  std::string tag;                 // the name written in the record of calls
  std::uint16_t versionMajor = 1;  // dispatch: MGR_GET_VERSION
  std::uint16_t versionMinor = 44;
  std::vector<std::uint32_t> grants;  // KORVA: interface versions granted
  std::string logPath;
  std::string romImage;  // dispatch: raw 16-bit ROM points for MGR_ROM_EXTRACT
  std::vector<Failure> failures;
  std::vector<Device> devices;
  std::uint32_t nextSampleHandle = 1;
};

// Reads the configuration named by the environment variable `envName` (the built-in default
// of one ordinary device when it is unset), once per load of the library.
Manager &manager(const char *tag, const char *envName);

// Appends one line "TAG text" to the record of calls, when one is configured.
void logLine(const Manager &m, const std::string &text);
// Records the call and its answer; returns the answer.
std::uint32_t logged(const Manager &m, const std::string &call, std::uint32_t answer);
// The configured failure of this call, or 0 (counts the call).
std::uint32_t injected(Manager &m, const std::string &call);

// Copies text into a fixed field, zero-padded, cut to `size` (no terminator when it fills it).
void putText(char *field, std::size_t size, const std::string &text);
std::string hex(std::uint32_t value);

// Sample memory: a sample of `words` words is stored; 0 when there is no room.
std::uint32_t sampleStore(Manager &m, Device &d, std::uint32_t words);
bool sampleFree(Device &d, std::uint32_t handle);
// Takes one sample chunk (MgrSampleChunk header and its data): a first chunk (handle
// 0xFFFFFFFF) makes room for the whole sample and writes the new handle into the header; the
// others add to the sample they name. Chunks whose sizes disagree with their header or with the
// sample, or data past the announced length, are refused with 1; no room gives
// MGR_ANSWER_NO_ROOM, a bit depth other than 16 or 24 MGR_ANSWER_NOT_SUPPORTED.
std::uint32_t sampleChunk(Manager &m, Device &d, std::uint8_t *chunk);
// Checks a hydra image as an independent reader of the SoundFont 2.01 pdta layout: sub-chunks
// in order, each a whole number of records with its terminal record, rising bag, generator and
// modulator indices, instrument and sample indices in range, every RAM sample header inside a
// sample this device holds. Keeps an accepted image as the device's last; 1 refuses it.
std::uint32_t hydraLoad(Device &d, const std::uint8_t *image);
// A play request (MGR_PLAY_SAMPLE): a RAM play names a held sample and a loop inside it (or
// none), a ROM play a range that rises; a stop names a sample that is playing. 1 refuses it.
std::uint32_t samplePlay(Device &d, const MgrPlayRecord &record);
// The last image any device accepted, or null.
const std::vector<std::uint8_t> *lastImage(Manager &m);
// The sample a handle names on any device, or null.
const Device::Held *heldSample(Manager &m, std::uint32_t handle);
// A clear unloads the hydra image; sample memory is given back only by freeing samples.
void deviceClear(Device &d);

}  // namespace substitute
