// libFuzzer target for WAV import: the input is written to a file and imported into a new bank.
// A refused file must leave the bank empty and no sample data file behind; an imported one must
// have made files no larger than the input justifies, must export again and import from the
// export with the same number of points. After the release no temporary file and no heap block
// may be left.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/records.h"
#include "platform/heap.h"
#include "tarvo.h"

namespace {

struct Dirs {
  std::string root;
  std::string temp;  // TMP: where the sample data files go
};

const Dirs &dirs() {
  static const Dirs d = [] {
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr ? base : "/tmp") + "/tarvo-wavfuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    Dirs made{tmpl, tmpl + "/tmp"};
    std::filesystem::create_directory(made.temp);
    setenv("TMP", made.temp.c_str(), 1);
    return made;
  }();
  return d;
}

void require(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "wav_fuzz: %s\n", what);
    std::abort();
  }
}

bool tempEmpty() { return std::filesystem::is_empty(dirs().temp); }

void writeInput(const std::string &path, const std::uint8_t *data, std::size_t size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
}

constexpr char kName[20] = "Fuzz";

// Exports the sample (with its partner when it has one) and imports the file into a new bank:
// the same number of points must come back.
void exportAndImportAgain(SFBankHandle bank, SFSmplHandle s) {
  const std::string out = dirs().root + "/out.wav";
  const bool pair = s->linked != nullptr;
  const SFErr exported = pair ? sfSPSmplExport2Wave(bank, s, out.c_str())
                              : sfSmplExport2Wave(bank, s, out.c_str());
  require(exported == SF_OK, "an imported sample does not export");
  SFBankHandle again = nullptr;
  require(sfNew(&again) == SF_OK, "sfNew");
  SFSmplHandle back = nullptr;
  require(sfImportSmplWave(out.c_str(), again, kName, &back) == SF_OK, "an export does not import");
  require(back->shdr.end == s->shdr.end - s->shdr.start, "the export changed the length");
  require((back->linked != nullptr) == pair, "the export changed the channels");
  require(sfRelease(again) == SF_OK, "sfRelease");
  std::filesystem::remove(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string path = dirs().root + "/in.wav";
  writeInput(path, data, size);
  const std::size_t blocks = tarvo::platform::heapLiveBlocks();
  SFBankHandle bank = nullptr;
  if (sfNew(&bank) != SF_OK) std::abort();
  SFSmplHandle s = nullptr;
  const SFErr err = sfImportSmplWave(path.c_str(), bank, kName, &s);
  if (err != SF_OK) {
    require(s == nullptr && bank->smpls == nullptr && bank->tempFiles == nullptr,
            "a refused import changed the bank");
    require(tempEmpty(), "a refused import left a file");
  } else {
    for (const SFSmpl *m = bank->smpls; m != nullptr; m = m->next) {
      // At most two bytes of sample data per input byte (8-bit data doubles).
      require(std::filesystem::file_size(m->dataFile) <= 28 + 2 * std::uint64_t{size},
              "a sample data file larger than the input justifies");
    }
    (void)sfCheckDuplicateSmpl(bank, 1);
    SFSmplHandle second = nullptr;
    const SFErr dup = sfImportSmplWave(path.c_str(), bank, kName, &second);
    require(dup == SF_OK || dup == SF_ERR_SMPL_DUPLICATE, "a second import failed otherwise");
    exportAndImportAgain(bank, s);
  }
  require(sfRelease(bank) == SF_OK, "sfRelease");
  require(tempEmpty(), "the release left a sample data file");
  require(tarvo::platform::heapLiveBlocks() == blocks, "heap blocks left after the release");
  return 0;
}
