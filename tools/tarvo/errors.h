// Failures of the tool and how they are reported: one line on standard error, then an exit code.
#pragma once

#include <stdexcept>
#include <string>

#include "tarvo.h"

namespace tarvo::cli {

// Exit codes: 0 success, 1 a failed operation, 2 a command line that cannot be used.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The SF_ERR_... name of a code, or null for a code the table does not hold.
const char *errorName(SFErr code);
// The plain sentence that goes with a code, or null for a code the table does not hold.
const char *errorSentence(SFErr code);
// "error 4096 SF_ERR_FORMAT: The file is not ...", for any code.
std::string describeError(SFErr code);

// Where a file that does not load breaks the format, in the words of check's lines (record and
// text); empty when the engine's note names nothing.
struct FileFault {
  std::string record;  // "sample \"Far\"", "file", "pbag chunk"
  std::string text;    // "ends at point 5000, past the sample data (302 points)"
};

// An engine operation failed. `what` says what the tool was doing ("cannot open bank.sf2").
class EngineError : public std::runtime_error {
 public:
  EngineError(SFErr code, const std::string &what, std::string detail = {}, FileFault fault = {})
      : std::runtime_error(what),
        code_(code),
        detail_(std::move(detail)),
        fault_(std::move(fault)) {}
  SFErr code() const { return code_; }
  // For a bank that does not load: the fault the loader noted.
  const FileFault &fault() const { return fault_; }
  // What the tool could tell beyond the code ("SoundFont 3 (compressed samples) is not
  // supported"); printed after the code's sentence.
  const std::string &detail() const { return detail_; }
  // "cannot read bank.sf2: error 4096 SF_ERR_FORMAT: The file is not ... DETAIL.": the line a
  // failure prints after its prefix.
  std::string line() const;

 private:
  SFErr code_;
  std::string detail_;
  FileFault fault_;
};

// The command line cannot be used; the message says why and how to get help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the tool's own work (a file it writes or moves, a name that does not exist).
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws EngineError(code, what) unless code is SF_OK.
void check(SFErr code, const std::string &what);

// The message of errno, for ToolError texts.
std::string systemError(int err);

// Prints the one line for the exception that ended a command and returns its exit code.
// `prefix` is "tarvo" or "tarvo CMD".
int reportFailure(const std::string &prefix);

}  // namespace tarvo::cli
