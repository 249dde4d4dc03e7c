// Writes the seed corpus of midi_fuzz into the directory given: small MIDI files of both formats
// made by the tests' MIDI builder (running status, tempo changes, meta and system-exclusive
// events, a time-code division).
#include <cstdio>
#include <string>

#include "midi_builder.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_midi_corpus DIR\n");
    return 2;
  }
  using tarvo::test::MidiBuilder;
  const std::string dir = argv[1];
  MidiBuilder zero(0, 96);
  zero.track()
      .runningStatus()
      .tempo(0, 400000)
      .message(0, 0x90, 60, 100)
      .message(48, 0x90, 64, 90)
      .message(96, 0x90, 60, 0)
      .message(96, 0xE0, 0, 80)
      .message(120, 0xD0, 30)
      .end(192);
  zero.write(dir + "/format0.mid");
  MidiBuilder one(1, 480);
  one.track().tempo(0, 500000).tempo(960, 250000).end(1920);
  one.track()
      .meta(0, 0x03, {'p', 'n', 'o'})
      .message(0, 0xB0, 0, 0)
      .message(0, 0xC0, 24)
      .message(0, 0x90, 52, 110)
      .sysex(240, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
      .message(480, 0x80, 52, 0)
      .end(1920);
  one.track().message(960, 0xC9, 0).message(960, 0x99, 36, 120).message(1200, 0x89, 36, 0);
  one.write(dir + "/format1.mid");
  MidiBuilder smpte(0, 0xE728);  // 25 frames a second, 40 ticks a frame
  smpte.track().message(0, 0x90, 60, 100).message(1000, 0x80, 60).end(1000);
  smpte.write(dir + "/timecode.mid");
  return 0;
}
