// Standard MIDI files for tests, written byte by byte: a header (format, division) and tracks
// of events at absolute ticks, turned into delta times when written. Running status is used
// when asked, and any bytes can be appended raw, so that broken files can be made too.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tarvo::test {

class MidiTrack {
 public:
  // A channel message at `tick` (not before the last event's).
  MidiTrack &message(std::uint32_t tick, std::uint8_t status, std::uint8_t data1,
                     std::uint8_t data2 = 0);
  MidiTrack &tempo(std::uint32_t tick, std::uint32_t microsPerQuarter);
  // A meta event of any type and contents (0x03 track name, ...).
  MidiTrack &meta(std::uint32_t tick, std::uint8_t type, const std::vector<std::uint8_t> &data);
  MidiTrack &sysex(std::uint32_t tick, const std::vector<std::uint8_t> &data);
  // The end-of-track event; without it the track just ends with its chunk.
  MidiTrack &end(std::uint32_t tick);
  // Leave out the status byte of a message that repeats the one before it.
  MidiTrack &runningStatus(bool on = true);
  // Bytes as they are, after the events so far.
  MidiTrack &raw(const std::vector<std::uint8_t> &bytes);
  const std::vector<std::uint8_t> &bytes() const { return bytes_; }

 private:
  void delta(std::uint32_t tick);
  std::vector<std::uint8_t> bytes_;
  std::uint32_t last_ = 0;
  std::uint8_t status_ = 0;
  bool running_ = false;
};

class MidiBuilder {
 public:
  MidiBuilder(unsigned format, unsigned division) : format_(format), division_(division) {}
  MidiTrack &track();
  // The header's track count; by default the number of tracks made.
  MidiBuilder &announce(unsigned tracks);
  std::vector<std::uint8_t> bytes() const;
  void write(const std::string &path) const;

 private:
  unsigned format_, division_;
  int announced_ = -1;
  std::deque<MidiTrack> tracks_;  // track() hands out references that stay valid
};

// A variable-length quantity as MIDI files write it.
std::vector<std::uint8_t> midiQuantity(std::uint32_t value);

}  // namespace tarvo::test
