// libFuzzer target for writing: a bank loaded from arbitrary bytes is saved as 2.04 and as 2.01,
// and each saved file must load again. Anything the sanitizers see, a saved file the engine
// cannot read back, or a heap block left after the releases fails the run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/heap.h"
#include "tarvo.h"

namespace {

std::string scratchPath(const char *what) {
  const char *dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/tarvo-save-fuzz-" +
         std::to_string(getpid()) + what;
}

void writeInput(const std::string &path, const std::uint8_t *data, std::size_t size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
}

// A file the engine wrote must open and load again.
void expectLoads(const std::string &path) {
  SFBankHandle bank = nullptr;
  if (sfOpen(path.c_str(), &bank) != SF_OK) std::abort();
  if (sfLoadFile(bank) != SF_OK) std::abort();
  (void)sfRelease(bank);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::size_t blocksBefore = tarvo::platform::heapLiveBlocks();
  const std::string input = scratchPath(".sf2");
  const std::string saved = scratchPath("-out.sf2");
  writeInput(input, data, size);
  SFBankHandle bank = nullptr;
  if (sfOpen(input.c_str(), &bank) == SF_OK) {
    if (sfLoadFile(bank) == SF_OK) {
      // Saves fail cleanly on data the source file does not hold; those that succeed must give
      // a file the loader reads.
      if (sfSaveToTempFile(bank, saved.c_str(), 0, 0x20004) == SF_OK) expectLoads(saved);
      if (sfSaveAsToOrg(bank, saved.c_str(), 0, 0x20001) == SF_OK) expectLoads(saved);
    }
    (void)sfRelease(bank);
  }
  std::remove(input.c_str());
  std::remove(saved.c_str());
  if (tarvo::platform::heapLiveBlocks() != blocksBefore) std::abort();
  return 0;
}
