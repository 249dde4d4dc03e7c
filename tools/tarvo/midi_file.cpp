// The reader of standard MIDI files: the header chunk, then the track chunks, each a list of
// events with variable-length delta times, running status, meta events (tempo, end of track)
// and system-exclusive events (skipped). Chunks of other kinds are skipped.
#include "midi_file.h"

#include <algorithm>
#include <cstring>

#include "text.h"

namespace tarvo::cli {
namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds a quarter note: 120 a minute

std::uint32_t be32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
unsigned be16(const std::uint8_t *p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }

// One event of one track before the tracks are merged: a channel message or a tempo change.
struct TrackEvent {
  std::uint64_t tick;
  bool tempo;
  std::uint32_t microsPerQuarter;  // tempo
  MidiMessage message;             // its time is set once the tracks are merged
};

// Reads the events of one track chunk, data[from, to).
class TrackReader {
 public:
  TrackReader(const std::uint8_t *data, std::size_t from, std::size_t to, unsigned track)
      : data_(data), pos_(from), end_(to), track_(track) {}

  // Appends the track's events to `out`; returns the tick of its last event.
  std::uint64_t read(std::vector<TrackEvent> &out, std::size_t &events) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (pos_ < end_) {
      if (++events > kMidiMaxMessages)
        fail(format("more than %zu events: the file is too large to play", kMidiMaxMessages));
      tick += quantity();
      const std::uint8_t lead = byte();
      if (lead == 0xFF) {
        const std::uint8_t type = byte();
        const std::uint32_t length = quantity();
        const std::size_t at = pos_;
        skip(length);
        running = 0;
        if (type == 0x2F) break;  // end of track: anything after it is not read
        if (type == 0x51) {
          if (length != 3) fail("a tempo event must hold 3 bytes");
          const std::uint32_t tempo =
              static_cast<std::uint32_t>(data_[at] << 16 | data_[at + 1] << 8 | data_[at + 2]);
          if (tempo == 0) fail("a tempo of 0 microseconds a quarter note");
          out.push_back({tick, true, tempo, {}});
        }
        continue;
      }
      if (lead == 0xF0 || lead == 0xF7) {
        skip(quantity());
        running = 0;
        continue;
      }
      std::uint8_t status = running;
      std::uint8_t first = 0;
      if ((lead & 0x80) != 0) {
        if (lead >= 0xF0) fail(format("status byte 0x%02X has no place in a MIDI file", lead));
        status = running = lead;
        first = data();
      } else {
        if (running == 0) fail("a data byte without a status byte before it");
        first = lead;
      }
      const unsigned kind = status & 0xF0u;
      const std::uint8_t second = kind == 0xC0 || kind == 0xD0 ? 0 : data();
      out.push_back({tick, false, 0, {0, status, first, second}});
    }
    return tick;
  }

 private:
  [[noreturn]] void fail(const std::string &why) const {
    throw MidiFileError(format("track %u at byte %zu: ", track_, pos_) + why);
  }
  std::uint8_t byte() {
    if (pos_ >= end_) fail("the track ends inside an event");
    return data_[pos_++];
  }
  std::uint8_t data() {
    const std::uint8_t b = byte();
    if ((b & 0x80) != 0) fail(format("0x%02X where a data byte (below 0x80) belongs", b));
    return b;
  }
  // A variable-length quantity: at most four bytes, seven bits each.
  std::uint32_t quantity() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b = byte();
      v = v << 7 | (b & 0x7Fu);
      if ((b & 0x80) == 0) return v;
    }
    fail("a variable-length number longer than four bytes");
  }
  void skip(std::uint32_t length) {
    if (length > end_ - pos_)
      fail(format("an event of %u bytes runs past the track's end", length));
    pos_ += length;
  }

  const std::uint8_t *data_;
  std::size_t pos_, end_;
  unsigned track_;
};

// Ticks to nanoseconds, one stretch of constant tempo at a time: a tick lasts num / den
// nanoseconds, and each time is worked out from the start of its stretch (no rounding adds up).
class TempoMap {
 public:
  explicit TempoMap(unsigned division) {
    if ((division & 0x8000u) == 0) {
      if (division == 0) throw MidiFileError("the header's division is 0 ticks a quarter note");
      ticksPerQuarter_ = division;
      num_ = static_cast<std::uint64_t>(kDefaultTempo) * 1000u;
      den_ = division;
      return;
    }
    // Time code: frames a second (24, 25, 29 for 29.97, 30) and ticks a frame.
    const int fps = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
    const unsigned perFrame = division & 0xFFu;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || perFrame == 0)
      throw MidiFileError(format("the header's time code division 0x%04X is not valid", division));
    timeCode_ = true;
    num_ = fps == 29 ? 100100000u : 1000000000u;  // 29.97 frames a second: 1001/30000 s a frame
    den_ = fps == 29 ? 3ull * perFrame : static_cast<std::uint64_t>(fps) * perFrame;
  }
  // A tempo change at the tick last asked for.
  void setTempo(std::uint32_t microsPerQuarter) {
    if (timeCode_) return;  // a time-code file keeps its fixed rate
    fromTick_ = lastTick_;
    fromNs_ = lastNs_;
    num_ = static_cast<std::uint64_t>(microsPerQuarter) * 1000u;
    den_ = ticksPerQuarter_;
  }
  // The time of `tick` (not before the last one asked).
  std::uint64_t at(std::uint64_t tick) {
    const std::uint64_t delta = tick - fromTick_;
    if (delta > (kMidiMaxNs - fromNs_) * den_ / num_ + 1)
      throw MidiFileError("the file plays for more than an hour");
    lastTick_ = tick;
    lastNs_ = fromNs_ + delta * num_ / den_;
    if (lastNs_ > kMidiMaxNs) throw MidiFileError("the file plays for more than an hour");
    return lastNs_;
  }

 private:
  bool timeCode_ = false;
  unsigned ticksPerQuarter_ = 0;
  std::uint64_t num_ = 0, den_ = 1;
  std::uint64_t fromTick_ = 0, fromNs_ = 0;  // where the stretch of the tempo began
  std::uint64_t lastTick_ = 0, lastNs_ = 0;
};

}  // namespace

MidiSong readMidiFile(const std::uint8_t *data, std::size_t size) {
  if (size > kMidiFileMaxBytes)
    throw MidiFileError(format("the file is larger than %zu MiB", kMidiFileMaxBytes >> 20));
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0)
    throw MidiFileError("not a standard MIDI file (no MThd header)");
  const std::uint32_t headerLength = be32(data + 4);
  if (headerLength < 6 || headerLength > size - 8)
    throw MidiFileError(format("the header chunk's length %u does not fit the file", headerLength));
  MidiSong song;
  song.format = be16(data + 8);
  song.tracks = be16(data + 10);
  const unsigned division = be16(data + 12);
  if (song.format > 1)
    throw MidiFileError(
        format("format %u files are not played (only formats 0 and 1)", song.format));
  TempoMap tempo(division);

  std::vector<TrackEvent> events;
  std::size_t eventCount = 0;
  std::uint64_t lastTick = 0;
  unsigned found = 0;
  for (std::size_t pos = 8 + headerLength; found < song.tracks && size - pos >= 8;) {
    const std::uint32_t length = be32(data + pos + 4);
    if (length > size - pos - 8)
      throw MidiFileError(format("the chunk at byte %zu runs past the end of the file", pos));
    if (std::memcmp(data + pos, "MTrk", 4) == 0) {
      TrackReader track(data, pos + 8, pos + 8 + length, found);
      lastTick = std::max(lastTick, track.read(events, eventCount));
      ++found;
    }
    pos += 8 + static_cast<std::size_t>(length);
  }
  if (found < song.tracks)
    throw MidiFileError(
        format("the header announces %u tracks, the file holds %u", song.tracks, found));

  // One list in time order; events at one tick keep their track's order, tracks in file order.
  std::stable_sort(events.begin(), events.end(),
                   [](const TrackEvent &a, const TrackEvent &b) { return a.tick < b.tick; });
  song.messages.reserve(events.size());
  for (const TrackEvent &e : events) {
    const std::uint64_t ns = tempo.at(e.tick);
    if (e.tempo) {
      tempo.setTempo(e.microsPerQuarter);
      continue;
    }
    song.messages.push_back(e.message);
    song.messages.back().ns = ns;
  }
  song.endNs = tempo.at(lastTick);
  return song;
}

}  // namespace tarvo::cli
