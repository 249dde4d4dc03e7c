// Writes the seed corpus of the SoundFont 3 fuzzer: small banks made by the tests' SF2 builder
// and converted to SoundFont 3 (mono and stereo samples, a loop, a ROM sample, a 24-bit bank).
#include <cmath>
#include <string>

#include "formats/sf3_convert.h"
#include "sf2_builder.h"

using namespace tarvo::test;

namespace {

std::vector<std::int16_t> tone(std::size_t n, double step) {
  std::vector<std::int16_t> p(n);
  for (std::size_t i = 0; i < n; ++i)
    p[i] = static_cast<std::int16_t>(8000 * std::sin(step * static_cast<double>(i)));
  return p;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  Sf2Builder mono;
  const int s = mono.sample("Tone", tone(400, 0.1)).rate(22050).loop(50, 350);
  mono.preset("Tone", 0, 0).zone().instrumentId(mono.instrument("Tone").zone().sampleId(s));
  Sf2Builder stereo;
  const int l = stereo.sample("L", tone(300, 0.2)).rate(11025);
  const int r = stereo.sample("R", tone(300, 0.3)).rate(11025);
  stereo.stereoPair(l, r);
  stereo.romSample("Rom", 0, 100);
  Sf2Builder deep;
  deep.version(2, 4);
  std::vector<std::int32_t> points(200);
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i] = static_cast<std::int32_t>(i * 3000) - 300000;
  deep.sample24("Deep", points).rate(48000);
  int n = 0;
  for (Sf2Builder *b : {&mono, &stereo, &deep}) {
    const std::string sf2 = dir + "/seed" + std::to_string(n) + ".sf2",
                      sf3 = dir + "/seed" + std::to_string(n) + ".sf3";
    b->write(sf2);
    tarvo::kit::ConvertOptions options;
    options.quality = 0;
    tarvo::kit::convertSf2ToSf3(sf2, sf3, options);
    std::remove(sf2.c_str());
    ++n;
  }
  return 0;
}
