// Writes the seed corpus of the WAV import fuzzer: small WAV files made by the tests' WAV
// builder that reach every part of the parser and the converters (each bit depth, mono and
// stereo, sampler chunks, odd chunks with and without pad byte, upper-case ids).
#include <string>
#include <utility>
#include <vector>

#include "wav_builder.h"

using namespace tarvo::test;

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const WavBytes ramp = pcmBytes({-30000, -100, 0, 7, 3000, 29000, 12, -5}, 2);
  std::vector<std::pair<std::string, WavBuilder>> seeds;
  seeds.emplace_back("mono16", WavBuilder().format(1, 1, 44100, 16).data(ramp));
  seeds.emplace_back("mono16loop", WavBuilder().format(1, 1, 44100, 16).data(ramp).sampler(60, 1, 2));
  seeds.emplace_back("stereo16", WavBuilder().format(1, 2, 22050, 16).data(ramp).sampler(72, 0, 1));
  seeds.emplace_back("mono8", WavBuilder().format(1, 1, 8000, 8).data({0, 0x80, 0xFF, 3, 9}));
  seeds.emplace_back("stereo8", WavBuilder().format(1, 2, 8000, 8).data({0, 0x80, 0xFF, 3}));
  seeds.emplace_back("mono24", WavBuilder().format(1, 1, 96000, 24).data(pcmBytes({1, -2, 3}, 3)));
  seeds.emplace_back("stereo24",
                     WavBuilder().format(1, 2, 48000, 24).data(pcmBytes({1, -2, 3, 4}, 3)));
  seeds.emplace_back("oddchunks", WavBuilder()
                                      .chunk("LIST", {'I', 'N', 'F', 'O', 'x'})
                                      .unpadded()
                                      .chunk("junk", {1})
                                      .format(1, 1, 44100, 16)
                                      .data(ramp));
  seeds.emplace_back("upper", WavBuilder().chunk("FMT ", pcmBytes({1, 1, 0x5622, 0, 0x5622 * 2, 0, 2, 16}, 2))
                                  .chunk("DATA", ramp)
                                  .sampler(1, 2, 3, 0, 60));
  for (auto &[name, builder] : seeds) builder.write(dir + "/" + name + ".wav");
  return 0;
}
