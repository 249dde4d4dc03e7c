// The banks of the import and search tests.
#include "xbank_fixture.h"

#include <cstdlib>

namespace tarvo::test {

// Has the engine extract the sample to a file, joins that file's bytes from offset 28 on into
// 16-bit points, low byte first, then deletes the file and frees its path; without a path the
// result is empty.
std::vector<std::int16_t> samplePoints(SFBank *bank, SFSmpl *sample) {
  char *path = nullptr;
  EXPECT_EQ(sfSmplExtract(bank, sample, &path), SF_OK);
  if (path == nullptr) return {};
  const Bytes bytes = readFile(path);
  (void)platform::fileRemove(path);
  std::free(path);
  std::vector<std::int16_t> out;
  for (std::size_t i = 28; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return out;
}

}  // namespace tarvo::test
