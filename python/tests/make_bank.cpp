// Writes the small banks the Python binding's tests read, with the tests' SF2 builder (no engine
// code): make_bank KIND PATH, KIND "small" (two instruments, a stereo pair, generators, a
// modulator, a global layer), "truncated" (the small bank cut short inside its pdta list) or
// "flawed" (what check warns about).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sf2_builder.h"

using namespace tarvo::test;

namespace {

Sf2Builder small() {
  Sf2Builder b;
  b.version(2, 1).name("Python Test");
  b.infoChunk("ICMT", textBytes("made by the builder"));
  std::vector<std::int16_t> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[i] = static_cast<std::int16_t>(i * 100);
  const int piano = b.sample("Piano C4", ramp).rate(44100).loop(10, 90).pitch(60, -5);
  const int left = b.sample("Strings L", std::vector<std::int16_t>(50, 3)).rate(22050);
  const int right = b.sample("Strings R", std::vector<std::int16_t>(50, -3)).rate(22050);
  b.stereoPair(left, right);
  const int pianoInst = b.instrument("Piano")
                            .globalZone()
                            .gen(34, -1200)
                            .zone()
                            .keyRange(0, 63)
                            .gen(8, 5000)
                            .mod({0x0502, 48, 960, 0, 0})
                            .sampleId(piano)
                            .zone()
                            .keyRange(64, 127)
                            .velRange(1, 100)
                            .gen(17, -250)
                            .sampleId(piano);
  const int stringsInst =
      b.instrument("Strings").zone().gen(17, -500).sampleId(left).zone().gen(17, 500).sampleId(
          right);
  b.preset("Grand", 0, 0).globalZone().gen(48, 100).zone().instrumentId(pianoInst);
  b.preset("Ensemble", 0, 48).zone().keyRange(20, 100).instrumentId(stringsInst);
  b.preset("Layered", 128, 5).zone().instrumentId(pianoInst).zone().instrumentId(stringsInst);
  return b;
}

// What a bank editor warns about: a one-sided stereo link, a right sample linked to another
// right one, a link to a mono sample, a short loop played looped, a loop past the end, an
// instrument-only generator and a non-generator in a preset, an unplayed instrument and sample.
Sf2Builder flawed() {
  Sf2Builder b;
  b.version(2, 1).name("Flawed");
  std::vector<std::int16_t> ramp(200);
  for (int i = 0; i < 200; ++i) ramp[i] = static_cast<std::int16_t>(i * 7);
  const int mono = b.sample("Mono", ramp).loop(20, 180);
  const int shortLoop = b.sample("Short", ramp).loop(40, 50);
  const int past = b.sample("Past", ramp).loop(100, 205);
  const int right1 = b.sample("Right One", ramp).type(2);
  const int right2 = b.sample("Right Two", ramp).type(2);
  const int toMono = b.sample("To Mono", ramp).type(4);
  const int lonely = b.sample("Lonely", ramp).type(4);
  b.sample("Unplayed", ramp);
  b.samples()[lonely].link = 99;
  b.samples()[right1].link = static_cast<std::uint16_t>(right2);
  b.samples()[right2].link = static_cast<std::uint16_t>(toMono);
  b.samples()[toMono].link = static_cast<std::uint16_t>(mono);
  const int looped = b.instrument("Looped")
                         .globalZone()
                         .gen(54, 1)
                         .zone()
                         .sampleId(shortLoop)
                         .zone()
                         .sampleId(past)
                         .zone()
                         .gen(54, 0)
                         .sampleId(mono);
  const int pair = b.instrument("Pairs")
                       .zone()
                       .sampleId(right1)
                       .zone()
                       .sampleId(right2)
                       .zone()
                       .sampleId(toMono)
                       .zone()
                       .sampleId(lonely);
  b.instrument("Unused").zone().sampleId(mono);
  b.preset("Odd Gens", 0, 1)
      .zone()
      .gen(54, 1)
      .gen(14, 3)
      .instrumentId(looped)
      .zone()
      .instrumentId(pair);
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_bank small|truncated|flawed PATH\n");
    return 2;
  }
  const std::string kind = argv[1];
  Sf2Builder b = kind == "flawed" ? flawed() : small();
  Bytes bytes = b.build();
  if (kind == "truncated") {
    bytes.resize(b.offsetOf("pdta") + 40);
  } else if (kind != "small" && kind != "flawed") {
    std::fprintf(stderr, "make_bank: unknown kind %s\n", kind.c_str());
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
