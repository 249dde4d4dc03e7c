// Standard MIDI files (format 0 and 1; format 2 is refused): the channel messages of every track
// merged into one list in time order, each at its time in nanoseconds from the start after the
// tempo map (tempo changes in any track apply to all, as in format 1 files they stand in the
// first). The file is untrusted input: every length is checked against the bytes there are,
// and the sizes are bounded (the limits below), so a bad file is refused with a message that
// says where, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvo::cli {

struct MidiMessage {
  std::uint64_t ns;     // time from the start of the file
  std::uint8_t status;  // 0x80 to 0xEF: the kind in the upper four bits, the channel below
  std::uint8_t data1;   // note, controller, program, pressure, or the low 7 bits of a bend
  std::uint8_t data2;   // velocity, value, or the high 7 bits of a bend; 0 when unused
};

struct MidiSong {
  unsigned format = 0;  // 0 or 1
  unsigned tracks = 0;
  std::vector<MidiMessage> messages;  // in time order; messages at one time keep track order
  std::uint64_t endNs = 0;            // the last event of any track (end-of-track included)
};

inline constexpr std::size_t kMidiFileMaxBytes = 64u << 20;
inline constexpr std::size_t kMidiMaxMessages = 4u << 20;
inline constexpr std::uint64_t kMidiMaxNs = 3600ull * 1000000000ull;  // an hour

// Why a file is not a usable MIDI file: "track 2 at byte 118: ...".
class MidiFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a standard MIDI file's bytes; throws MidiFileError.
MidiSong readMidiFile(const std::uint8_t *data, std::size_t size);

}  // namespace tarvo::cli
