// Writes the small banks the Python binding's tests read, with the tests' SF2 builder (no engine
// code): make_bank KIND PATH, KIND "small" (two instruments, a stereo pair, generators, a
// modulator, a global layer), "truncated" (the small bank cut short inside its pdta list),
// "flawed" (what check warns about) or "awkward" (sample names that make awkward file names).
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
  const int secondMono = b.sample("Mono", ramp);  // a name two samples share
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
  b.instrument("Unused").zone().sampleId(secondMono);
  b.preset("Odd Gens", 0, 1)
      .zone()
      .gen(54, 1)
      .gen(14, 3)
      .instrumentId(looped)
      .zone()
      .instrumentId(pair);
  b.preset("Odd Gens", 0, 2).zone().instrumentId(looped);
  return b;
}

// Sample names a file system takes badly, for the export of every sample: separators and the
// characters Windows refuses, a control byte, a Latin-1 byte, trailing dots and blanks, dots
// alone, names that come out alike once cleaned, pairs named "(L)"/"(R)" and " L"/" R", a pair
// whose halves differ otherwise, a one-sided link, a 24-bit sample and a ROM sample.
Sf2Builder awkward() {
  Sf2Builder b;
  b.version(2, 4).name("Awkward Names");
  std::vector<std::int16_t> ramp(120);
  for (int i = 0; i < 120; ++i) ramp[i] = static_cast<std::int16_t>((i - 60) * 300);
  for (const char *name : {"Kick/Snare", "Hat\\Open", "Tom:1", "Tom*1", "Tom?1", "Q\"<>|",
                           "Bell\x01Ring", "Caf\xE9", "Dots..", "Blank  ", "...", "Same", "Same"}) {
    b.sample(name, ramp).loop(10, 100);
  }
  const int pl = b.sample("Piano(L)", ramp).pitch(64, 0);
  const int pr = b.sample("Piano(R)", std::vector<std::int16_t>(120, 5)).pitch(65, 0);
  b.stereoPair(pl, pr);
  const int sr = b.sample("Str R", ramp);  // the right half first in the list
  const int sl = b.sample("Str L", ramp);
  b.stereoPair(sl, sr);
  const int ol = b.sample("Organ Left", ramp);
  const int orr = b.sample("Organ Right", ramp);
  b.stereoPair(ol, orr);
  const int one = b.sample("One Sided(L)", ramp).type(4);
  const int other = b.sample("One Sided(R)", ramp);  // mono: it does not link back
  b.samples()[one].link = static_cast<std::uint16_t>(other);
  std::vector<std::int32_t> deep(80);
  for (int i = 0; i < 80; ++i) deep[i] = (i - 40) * 50000 + 0x5A;
  b.sample24("Deep", deep);
  b.romSample("Rom Piano", 0, 1000);
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_bank small|truncated|flawed|awkward PATH\n");
    return 2;
  }
  const std::string kind = argv[1];
  Sf2Builder b = kind == "flawed" ? flawed() : kind == "awkward" ? awkward() : small();
  Bytes bytes = b.build();
  if (kind == "truncated") {
    bytes.resize(b.offsetOf("pdta") + 40);
  } else if (kind != "small" && kind != "flawed" && kind != "awkward") {
    std::fprintf(stderr, "make_bank: unknown kind %s\n", kind.c_str());
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
