// Low bytes of 24-bit samples: read from the sample data file the engine extracts.
#include "low_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "errors.h"
#include "file_ops.h"
#include "records_out.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// The engine's sample data file: a 28-byte header, then the points, 3 bytes each for 24-bit
// data, least significant byte first.
constexpr long kHeaderBytes = 28;

bool fileLowBytesZero(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw ToolError("cannot read " + path + ": " + systemError(errno));
  bool zero = std::fseek(f, kHeaderBytes, SEEK_SET) == 0;
  unsigned char buf[3 * 65536];
  std::size_t n = 0;
  while (zero && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // A final odd byte is padding, never a point.
    for (std::size_t i = 0; i + 2 < n; i += 3) zero = zero && buf[i] == 0;
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw ToolError("cannot read " + path);
  return zero;
}

bool lowBytesZero(const Bank &bank, const SampleRow &s) {
  char *temp = nullptr;
  check(sfSmplExtract(bank.handle(), s.handle, &temp),
        "cannot read the points of " + quotedName(s.name) + " in " + bank.path());
  const std::string path = temp;
  std::free(temp);  // allocated by the engine with malloc; the file is ours
  try {
    const bool zero = fileLowBytesZero(path);
    removeQuietly(path);
    return zero;
  } catch (...) {
    removeQuietly(path);
    throw;
  }
}

}  // namespace

void markZeroLowBytes(const Bank &bank, SampleRow &row) {
  if (row.bits == 24 && (row.type & 0x8000) == 0) row.lowBytesZero = lowBytesZero(bank, row);
}

void markZeroLowBytes(const Bank &bank, std::vector<SampleRow> &rows) {
  for (SampleRow &s : rows) markZeroLowBytes(bank, s);
}

std::string depthText(const SampleRow &s) {
  return format("%u-bit", s.bits) + (s.lowBytesZero ? " (low bytes 0)" : "");
}

}  // namespace tarvo::cli
