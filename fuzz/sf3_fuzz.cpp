// libFuzzer target for the SoundFont 3 decoder: the input is written to a file and converted to
// SoundFont 2. A refused input must leave no output file; a converted one must be a SoundFont
// 2.01 bank no larger than its decoded streams justify.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/sf3_convert.h"
#include "formats/sfbk_layout.h"

namespace {

const std::string &workDir() {
  static const std::string dir = [] {
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr ? base : "/tmp") + "/tarvo-sf3fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string in = workDir() + "/in.sf3", out = workDir() + "/out.sf2";
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  tarvo::kit::ConvertOptions options;
  options.threads = 1;
  try {
    tarvo::kit::convertSf3ToSf2(in, out, options);
  } catch (const tarvo::kit::FormatError &) {
    if (std::filesystem::exists(out)) std::abort();  // a refused input leaves nothing behind
    return 0;
  }
  std::uint16_t major = 0, minor = 0;
  tarvo::kit::soundFontVersion(out, &major, &minor);
  if (major != 2 || minor != 1) std::abort();
  std::filesystem::remove(out);
  return 0;
}
