// libFuzzer target for the tool's MIDI file reader (tarvo play --midi): any bytes are read as a
// standard MIDI file. A file is refused with MidiFileError or read into messages in time order,
// each a channel message with 7-bit data, none later than the file's end, within the limits.
#include <cstdint>
#include <cstdlib>

#include "midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tarvo::cli;
  try {
    const MidiSong song = readMidiFile(data, size);
    if (song.format > 1 || song.messages.size() > kMidiMaxMessages || song.endNs > kMidiMaxNs)
      std::abort();
    std::uint64_t last = 0;
    for (const MidiMessage &m : song.messages) {
      if (m.ns < last || m.ns > song.endNs || m.status < 0x80 || m.status >= 0xF0 ||
          m.data1 > 0x7F || m.data2 > 0x7F)
        std::abort();
      last = m.ns;
    }
  } catch (const MidiFileError &) {
  }
  return 0;
}
