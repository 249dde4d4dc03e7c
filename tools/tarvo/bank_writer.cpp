// Saving banks: version codes, saving over the source or to a new file.
#include "bank_writer.h"

#include "errors.h"
#include "file_ops.h"
#include "text.h"

namespace tarvo::cli {

std::optional<std::uint32_t> saveVersionCode(const std::string &text) {
  if (text == "2.00") return 0x20000;
  if (text == "2.01") return 0x20001;
  if (text == "2.04") return 0x20004;
  return std::nullopt;
}

std::string saveVersionText(std::uint32_t code) {
  return format("%u.%02u", code >> 16, code & 0xFFFF);
}

std::uint32_t keptVersionCode(const Bank &bank) {
  std::uint16_t version[2] = {0, 0};
  check(sfGetINFO(bank.handle(), 1, sizeof version, version),
        "cannot read the version of " + bank.path());
  if (version[0] == 2 && version[1] == 4) return 0x20004;
  for (const SampleRow &s : listSamples(bank)) {
    if (s.bits == 24) return 0x20004;
  }
  return 0x20001;
}

void saveBank(const Bank &bank, const std::string &out, bool keepBackup, std::uint32_t versionCode,
              Progress &progress) {
  const std::string what = "cannot save " + out;
  if (!bank.path().empty() && sameFile(bank.path(), out)) {
    // The engine recognises its own source by the path it was opened with; pass exactly that,
    // or a second spelling of the same file would be truncated while it is still being read.
    progress.phase("saving " + out);
    check(sfSaveAsToOrg(bank.handle(), bank.path().c_str(), keepBackup ? 1 : 0, versionCode), what);
    return;
  }
  const std::string temp = makeTempBeside(out);
  progress.phase("saving " + out, temp);
  const SFErr err = sfSaveAsToOrg(bank.handle(), temp.c_str(), 1, versionCode);
  if (err != SF_OK) {
    removeQuietly(temp);
    throw EngineError(err, what);
  }
  try {
    moveFile(temp, out);
  } catch (...) {
    removeQuietly(temp);
    throw;
  }
}

}  // namespace tarvo::cli
