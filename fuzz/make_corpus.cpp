// Writes the seed corpus of the load fuzzer: small banks made by the tests' SF2 builder that
// together reach every part of the reader (INFO items, foreign chunks, 24-bit data, ROM samples,
// stereo links, global zones, list orders).
#include <cstdio>
#include <string>
#include <vector>

#include "sf2_builder.h"

using namespace tarvo::test;

namespace {

// The smallest complete chain, one sample, one instrument and one preset, each linked by the index
// the builder returned. main also reorders its lists for two more seeds.
Sf2Builder small() {
  Sf2Builder b;
  b.name("Small");
  const int s = b.sample("Sine", std::vector<std::int16_t>(16, 100));
  const int i = b.instrument("Inst").zone().sampleId(s);
  b.preset("Pre", 0, 0).zone().instrumentId(i);
  return b;
}

Sf2Builder rich() {
  Sf2Builder b;
  b.version(2, 4).name("Rich");
  b.infoChunk("ICMT", textBytes("comment")).infoChunk("iver", {1, 0, 2, 0});
  b.infoChunk("irom", textBytes("ROM")).infoChunk("ISBJ", {1, 2, 3});
  const int rom = b.romSample("Rom", 0, 2000);
  // 0x10203 does not fit in 16 bits: its upper part is 0x0102 and its low byte 0x03. The negative
  // -3 is 0xFFFFFD, so the sign has to survive the same split.
  const int l = b.sample24("L", std::vector<std::int32_t>(8, 0x10203));
  const int r = b.sample24("R", std::vector<std::int32_t>(8, -3));
  b.stereoPair(l, r);
  // The global zone comes first and names no sample; the three zones after it each name one, the
  // last the ROM sample.
  const int i = b.instrument("Pair")
                    .globalZone()
                    .gen(34, -1200)
                    .mod({0x0502, 48, 960, 0, 0})
                    .zone()
                    .keyRange(0, 63)
                    .sampleId(l)
                    .gen(8, 1)
                    .zone()
                    .velRange(1, 100)
                    .sampleId(r)
                    .zone()
                    .sampleId(rom);
  b.preset("Strings", 0, 48)
      .library(1)
      .globalZone()
      .gen(21, -500)
      .zone()
      .keyRange(10, 90)
      .instrumentId(i);
  b.preset("Drums", 128, 0).zone().instrumentId(i).mod({1, 2, 3, 4, 5});
  // One unknown chunk at each level: beside the lists, inside sdta and inside pdta.
  b.riffChunk("junk", {1, 2}).sdtaChunk("zzzz", {3, 4}).pdtaChunk("xtra", {5, 6});
  return b;
}

Sf2Builder romOnlyPdtaFirst() {
  Sf2Builder b;
  // Puts the records ahead of the sample data list; the only sample is a ROM one.
  b.listOrder({"INFO", "pdta", "sdta"});
  const int s = b.romSample("Rom", 0, 100);
  b.preset("P", 0, 0).zone().instrumentId(b.instrument("I").zone().sampleId(s));
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Each call to small() builds a fresh bank, so a changed list order stays within its own seed.
  std::vector<std::pair<std::string, Sf2Builder>> seeds = {
      {"small", small()},
      {"rich", rich()},
      {"rom_pdta_first", romOnlyPdtaFirst()},
      {"empty", Sf2Builder()},
      {"no_pdta", small().listOrder({"INFO", "sdta"})},
      {"info_last", small().listOrder({"sdta", "pdta", "INFO"})},
  };
  // The seed's name becomes the file name, so two equal names would share one path.
  for (auto &[name, builder] : seeds) builder.write(dir + "/" + name + ".sf2");
  return 0;
}
