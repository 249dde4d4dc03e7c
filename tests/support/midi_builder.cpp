/*
 * Builds Standard MIDI Files in memory for tests. Each track turns absolute ticks into delta times
 * as events are appended, so events must arrive in time order, and it remembers the last status
 * byte for running status. The builder then puts the header and the track chunks together and can
 * write them to disk. Nothing adds an end-of-track event by itself, and raw bytes or a false track
 * count can be put in to make unusual files.
 */
#include "midi_builder.h"

#include <fstream>
#include <stdexcept>

namespace tarvo::test {

// Seven bits per byte, highest group first, with the top bit set on all but the last: 200 becomes
// 0x81 0x48, and 0 is a single zero byte.
std::vector<std::uint8_t> midiQuantity(std::uint32_t value) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(value & 0x7F)};
  while ((value >>= 7) != 0)
    out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  return out;
}

void MidiTrack::delta(std::uint32_t tick) {
  // An equal tick is allowed and gives a delta of 0.
  if (tick < last_) throw std::logic_error("MIDI events must be added in time order");
  const std::vector<std::uint8_t> q = midiQuantity(tick - last_);
  bytes_.insert(bytes_.end(), q.begin(), q.end());
  last_ = tick;
}

MidiTrack &MidiTrack::message(std::uint32_t tick, std::uint8_t status, std::uint8_t data1,
                              std::uint8_t data2) {
  delta(tick);
  if (!running_ || status != status_) bytes_.push_back(status);
  status_ = status;
  bytes_.push_back(data1);
  const unsigned kind = status & 0xF0u;
  // Program change and channel pressure carry one data byte, so data2 is dropped for them.
  if (kind != 0xC0 && kind != 0xD0) bytes_.push_back(data2);
  return *this;
}

MidiTrack &MidiTrack::meta(std::uint32_t tick, std::uint8_t type,
                           const std::vector<std::uint8_t> &data) {
  delta(tick);
  bytes_.push_back(0xFF);
  bytes_.push_back(type);
  const std::vector<std::uint8_t> q = midiQuantity(static_cast<std::uint32_t>(data.size()));
  bytes_.insert(bytes_.end(), q.begin(), q.end());
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  // A meta event cancels running status; 0 matches no channel status, so the next message writes
  // its status byte in full.
  status_ = 0;
  return *this;
}

MidiTrack &MidiTrack::tempo(std::uint32_t tick, std::uint32_t microsPerQuarter) {
  // Three bytes, high first: 500000 becomes 07 A1 20.
  return meta(tick, 0x51,
              {static_cast<std::uint8_t>(microsPerQuarter >> 16),
               static_cast<std::uint8_t>(microsPerQuarter >> 8),
               static_cast<std::uint8_t>(microsPerQuarter)});
}

MidiTrack &MidiTrack::sysex(std::uint32_t tick, const std::vector<std::uint8_t> &data) {
  delta(tick);
  bytes_.push_back(0xF0);
  // The length counts `data` without the F0, so a closing F7 has to be part of `data`.
  const std::vector<std::uint8_t> q = midiQuantity(static_cast<std::uint32_t>(data.size()));
  bytes_.insert(bytes_.end(), q.begin(), q.end());
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  status_ = 0;
  return *this;
}

MidiTrack &MidiTrack::end(std::uint32_t tick) { return meta(tick, 0x2F, {}); }

MidiTrack &MidiTrack::runningStatus(bool on) {
  running_ = on;
  return *this;
}

// Bypasses delta() and leaves last_ and status_ alone, so the caller supplies any delta time, and
// later events are still timed from the last regular one.
MidiTrack &MidiTrack::raw(const std::vector<std::uint8_t> &bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

MidiTrack &MidiBuilder::track() {
  tracks_.emplace_back();
  return tracks_.back();
}

MidiBuilder &MidiBuilder::announce(unsigned tracks) {
  announced_ = static_cast<int>(tracks);
  return *this;
}

namespace {
void be(std::vector<std::uint8_t> &b, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

std::vector<std::uint8_t> MidiBuilder::bytes() const {
  std::vector<std::uint8_t> b{'M', 'T', 'h', 'd'};
  // Six bytes follow: format, track count and division, two each.
  be(b, 6, 4);
  be(b, format_, 2);
  be(b,
     announced_ >= 0 ? static_cast<std::uint32_t>(announced_)
                     : static_cast<std::uint32_t>(tracks_.size()),
     2);
  be(b, division_, 2);
  for (const MidiTrack &t : tracks_) {
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    // Measured from the stored bytes, so raw ones are counted too.
    be(b, static_cast<std::uint32_t>(t.bytes().size()), 4);
    b.insert(b.end(), t.bytes().begin(), t.bytes().end());
  }
  return b;
}

void MidiBuilder::write(const std::string &path) const {
  const std::vector<std::uint8_t> b = bytes();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tarvo::test
