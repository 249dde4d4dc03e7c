// Reporting failures: engine codes with their names and sentences from the one error table.
#include "errors.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "source_watch.h"

namespace tarvo::cli {
namespace {

// Turns engine codes into text, and the exception that ended a command into one line on standard
// error plus an exit code. A failed engine call becomes an EngineError in check; reportFailure
// later rethrows the active exception to find its type, and for that one prints line(), which
// builds on describeError. The lookups by code share one constant table.
struct ErrorEntry {
  SFErr code;
  const char *name;
  const char *sentence;
};

// Stringizing with # keeps the identifier as the table spells it, so the printed name cannot drift
// from the code's own.
#define TARVO_CLI_ERROR_ENTRY(name, value, text) {value, #name, text},
constexpr ErrorEntry kErrors[] = {TARVO_ERROR_TABLE(TARVO_CLI_ERROR_ENTRY)};
#undef TARVO_CLI_ERROR_ENTRY

// The result points into the static table, so callers may keep it.
const ErrorEntry *findError(SFErr code) {
  for (const ErrorEntry &e : kErrors) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

}  // namespace

const char *errorName(SFErr code) {
  const ErrorEntry *e = findError(code);
  return e != nullptr ? e->name : nullptr;
}

const char *errorSentence(SFErr code) {
  const ErrorEntry *e = findError(code);
  return e != nullptr ? e->sentence : nullptr;
}

std::string describeError(SFErr code) {
  std::string text = "error " + std::to_string(code);
  const ErrorEntry *e = findError(code);
  if (e != nullptr) {
    text += ' ';
    text += e->name;
    text += ": ";
    text += e->sentence;
  } else {
    text += ": The engine returned a code it does not document.";
  }
  return text;
}

std::string EngineError::line() const {
  std::string text = std::string(what()) + ": " + describeError(code_);
  // The full stop is added here, so a detail must come without one.
  if (!detail_.empty()) text += " " + detail_ + ".";
  return text;
}

void check(SFErr code, const std::string &what) {
  if (code != SF_OK) throw EngineError(code, what);
}

// Pass a saved errno if other calls come between, since they may overwrite it.
std::string systemError(int err) { return std::strerror(err); }

namespace {

// "cannot create directories tree/presets: Permission denied" for the library's
// "filesystem error: cannot create directories: Permission denied [tree/presets]".
std::string filesystemErrorLine(const std::filesystem::filesystem_error &e) {
  std::string what = e.what();
  const std::string prefix = "filesystem error: ";
  if (what.rfind(prefix, 0) == 0) what.erase(0, prefix.size());
  // The first ": " ends the operation, here "cannot create directories"; the paths and the reason
  // are then taken from the exception's own members, not from the rest of the text.
  const std::size_t colon = what.find(": ");
  std::string line =
      colon == std::string::npos ? std::string("cannot do it") : what.substr(0, colon);
  if (!e.path1().empty()) line += " " + e.path1().string();
  if (!e.path2().empty()) line += " to " + e.path2().string();
  return line + ": " + e.code().message();
}

}  // namespace

int reportFailure(const std::string &prefix) {
  try {
    // Needs an exception being handled: call this only from within a catch block, as a bare throw
    // without one ends the process. The std::exception handler must stay last, because the types
    // above derive from it.
    throw;
  } catch (const EngineError &e) {
    std::string line = e.line();
    // 3 is also the engine's refusal to read a bank file that changed since it was loaded.
    if (e.code() == SF_ERR_OPEN) {
      const std::string changed = changedBankFilesNote();
      if (!changed.empty()) line += " " + changed;
    }
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), line.c_str());
    return kExitFailure;
  } catch (const UsageError &e) {
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), e.what());
    return kExitUsage;
  } catch (const ToolError &e) {
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), e.what());
    return kExitFailure;
  } catch (const std::filesystem::filesystem_error &e) {
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), filesystemErrorLine(e).c_str());
    return kExitFailure;
  } catch (const std::bad_alloc &) {
    // Fixed text, so that reporting exhausted memory builds no new string.
    std::fprintf(stderr, "%s: out of memory\n", prefix.c_str());
    return kExitFailure;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), e.what());
    return kExitFailure;
  }
}

}  // namespace tarvo::cli
