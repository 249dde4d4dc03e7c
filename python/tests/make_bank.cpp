// Writes the small banks the Python binding's tests read, with the tests' SF2 builder (no engine
// code): make_bank KIND PATH, KIND "small" (two instruments, a stereo pair, generators, a
// modulator, a global layer) or "truncated" (the small bank cut short inside its pdta list).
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
                            .globalZone().gen(34, -1200)
                            .zone().keyRange(0, 63).gen(8, 5000).mod({0x0502, 48, 960, 0, 0})
                            .sampleId(piano)
                            .zone().keyRange(64, 127).velRange(1, 100).gen(17, -250)
                            .sampleId(piano);
  const int stringsInst = b.instrument("Strings")
                              .zone().gen(17, -500).sampleId(left)
                              .zone().gen(17, 500).sampleId(right);
  b.preset("Grand", 0, 0).globalZone().gen(48, 100).zone().instrumentId(pianoInst);
  b.preset("Ensemble", 0, 48).zone().keyRange(20, 100).instrumentId(stringsInst);
  b.preset("Layered", 128, 5).zone().instrumentId(pianoInst).zone().instrumentId(stringsInst);
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_bank small|truncated PATH\n");
    return 2;
  }
  const std::string kind = argv[1];
  Sf2Builder b = small();
  Bytes bytes = b.build();
  if (kind == "truncated") {
    bytes.resize(b.offsetOf("pdta") + 40);
  } else if (kind != "small") {
    std::fprintf(stderr, "make_bank: unknown kind %s\n", kind.c_str());
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
