// The copy of standard input that stands for the bank operand "-".
#include "stdin_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "errors.h"
#include "file_ops.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace tarvo::cli {
namespace {

// Owns the copy and removes it when the tool ends, on success and failure alike.
struct StdinCopy {
  std::string path;
  ~StdinCopy() {
    if (!path.empty()) removeQuietly(path);
  }
};

std::string copyStandardInput() {
  const char *tmp = std::getenv("TMP");
  const std::string temp =
      makeTempBeside(std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/stdin.sf2");
#if defined(_WIN32)
  (void)_setmode(_fileno(stdin), _O_BINARY);
#else
  ::chmod(temp.c_str(), 0600);  // the bank may be private: no one else reads the copy
#endif
  std::FILE *out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) {
    const int err = errno;
    removeQuietly(temp);
    throw ToolError("cannot copy standard input to " + temp + ": " + systemError(err));
  }
  char buf[1 << 16];
  std::size_t n = 0;
  bool written = true;
  while (written && (n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
    written = std::fwrite(buf, 1, n, out) == n;
  }
  const bool readFailed = std::ferror(stdin) != 0;
  const int err = errno;
  written = std::fclose(out) == 0 && written;
  if (readFailed || !written) {
    removeQuietly(temp);
    throw ToolError(
        std::string(readFailed ? "cannot read standard input: " : "cannot copy standard input: ") +
        systemError(err));
  }
  return temp;
}

}  // namespace

const std::string &readablePath(const std::string &path) {
  if (path != "-") return path;
  static StdinCopy copy;
  if (copy.path.empty()) copy.path = copyStandardInput();
  return copy.path;
}

}  // namespace tarvo::cli
