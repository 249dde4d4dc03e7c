// Fault hooks and counters of the run-time library loading (dynlib.h), the same on every system.
#include "platform/dynlib_hooks.h"

namespace tarvo::platform {
namespace {

std::uint64_t g_calls[static_cast<int>(LibraryOp::Count)];
// The absolute call number at which each op fails, not a countdown; 0 means disarmed.
std::uint64_t g_failAt[static_cast<int>(LibraryOp::Count)];
std::size_t g_live;
const char *g_defaultDir = nullptr;

}  // namespace

bool libraryInjectedFault(LibraryOp op) {
  const int i = static_cast<int>(op);
  ++g_calls[i];
  if (g_failAt[i] != 0 && g_calls[i] == g_failAt[i]) {
    // Disarmed as it fires, so one arming fails one call.
    g_failAt[i] = 0;
    return true;
  }
  return false;
}

// Signed arithmetic lets a delta of -1 lower the unsigned count.
void libraryLiveAdd(int delta) { g_live = static_cast<std::size_t>(static_cast<long long>(g_live) + delta); }
const char *libraryDefaultDirOverride() { return g_defaultDir; }

void libraryFailAt(LibraryOp op, std::uint64_t nth) {
  const int i = static_cast<int>(op);
  // With 5 calls already made, nth = 1 stores 6, which the next call reaches.
  g_failAt[i] = nth == 0 ? 0 : g_calls[i] + nth;
}

void libraryFaultsClear() {
  // The call counts are kept.
  for (auto &f : g_failAt) f = 0;
}

std::uint64_t libraryOpCalls(LibraryOp op) { return g_calls[static_cast<int>(op)]; }
std::size_t libraryLiveCount() { return g_live; }
void libraryDefaultDirSet(const char *dir) { g_defaultDir = dir; }

}  // namespace tarvo::platform
