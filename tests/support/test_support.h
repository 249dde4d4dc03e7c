// Helpers shared by the tests: temporary directories, heap leak checks, fault loops.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/heap.h"

namespace tarvo::test {

// A fresh directory under the system's temporary root, removed with its contents on scope exit.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  // path/name, with the system's separator (the engine's temporary names use it too).
  std::string file(const std::string &name) const {
#if defined(_WIN32)
    return path_ + "\\" + name;
#else
    return path_ + "/" + name;
#endif
  }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// Sets an environment variable for the scope and restores the old value afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value);  // value null: unset
  ~ScopedEnv();

 private:
  static void setVariable(const char *name, const char *value);
  std::string name_;
  std::string old_;
  bool hadOld_;
};

// Heap blocks held now; compare before and after an operation to find leaks.
inline std::size_t liveBlocks() { return platform::heapLiveBlocks(); }

std::vector<unsigned char> readFile(const std::string &path);
void writeFile(const std::string &path, const std::vector<unsigned char> &bytes);
bool fileExists(const std::string &path);

// Descriptors the process holds, to show that an operation left no file open (on Windows, the
// process's handles).
std::size_t openDescriptors();

// Runs `op` with the n-th heap allocation failing, for n = 1, 2, ... until a run makes no
// failing allocation; `check(failed, result)` is called after each run. Returns the number of
// allocations the successful run made.
template <class Op, class Check>
int heapFaultLoop(Op op, Check check, int limit = 100000) {
  for (int n = 1; n <= limit; ++n) {
    const std::uint64_t before = platform::heapAllocCalls();
    platform::heapFailAt(static_cast<std::uint64_t>(n));
    auto result = op();
    const bool hit = platform::heapAllocCalls() - before >= static_cast<std::uint64_t>(n);
    platform::heapFailAt(0);
    check(hit, result);
    if (!hit) return n - 1;
  }
  return limit;
}

// The same for the n-th call of the file operation `which`, for n = 1, 2, ... until a run makes
// fewer than n such calls: `prepare()` runs first with no fault armed (set-up whose own calls
// must not count), then `op()` with the fault armed; `check(failed, result)` is called after the
// fault is cleared. Failures name the operation and n; a fatal failure in prepare or check ends
// the loop. Returns the number of runs in which the fault fired (the calls the last run made),
// or `limit` when it always fired.
template <class Prepare, class Op, class Check>
int fileFaultLoop(platform::FileOp which, Prepare prepare, Op op, Check check, int limit = 100000) {
  for (int n = 1; n <= limit; ++n) {
    SCOPED_TRACE(::testing::PrintToString(which) + " call " + std::to_string(n));
    prepare();
    if (::testing::Test::HasFatalFailure()) return n - 1;
    const std::uint64_t before = platform::fileOpCalls(which);
    platform::fileFailAt(which, static_cast<std::uint64_t>(n));
    auto result = op();
    const bool hit = platform::fileOpCalls(which) - before >= static_cast<std::uint64_t>(n);
    platform::fileFaultsClear();
    check(hit, result);
    if (!hit || ::testing::Test::HasFatalFailure()) return n - (hit ? 0 : 1);
  }
  return limit;
}

// With no set-up before each run.
template <class Op, class Check>
int fileFaultLoop(platform::FileOp which, Op op, Check check, int limit = 100000) {
  return fileFaultLoop(
      which, [] {}, op, check, limit);
}

}  // namespace tarvo::test

namespace tarvo::platform {
// A file operation by its name, for tests that take one as their parameter.
void PrintTo(FileOp op, std::ostream *os);
}  // namespace tarvo::platform
