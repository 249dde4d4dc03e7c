// The substitute managers export SubstituteSoundClock and SubstituteSoundProblem (see
// managers/README.md). The engine loads them privately, so they are found among the libraries
// loaded into the process. The Windows build of the managers does not sound: there the play
// runs on the wall clock and no problem is reported.
#include "sound_device.h"

#include <chrono>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>
#endif

namespace tarvo::cli {
namespace {

using ClockFn = void (*)(std::uint64_t);
using ProblemFn = int (*)(char *, std::uint32_t);

// The addresses of `symbol` in every loaded library that exports it.
std::vector<void *> loadedExports(const char *symbol) {
  std::vector<void *> found;
#if !defined(_WIN32)
  // The names first: a library is not opened while the loader's list is being walked.
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info *info, std::size_t, void *data) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string &name : names) {
    void *lib = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (lib == nullptr) continue;
    // Only the library's own definition: dlsym on a handle also searches what it depends on.
    void *address = dlsym(lib, symbol);
    Dl_info where{};
    if (address != nullptr && dladdr(address, &where) != 0 && where.dli_fname != nullptr &&
        name == where.dli_fname) {
      found.push_back(address);
    }
    dlclose(lib);  // gives back the reference RTLD_NOLOAD took; the engine keeps its own
  }
#else
  (void)symbol;
#endif
  return found;
}

std::uint64_t wallNs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

PlayClock::PlayClock(bool offline) : startNs_(wallNs()) {
  if (!offline) return;
  clocks_ = loadedExports("SubstituteSoundClock");
  offline_ = !clocks_.empty();
  for (void *f : clocks_) reinterpret_cast<ClockFn>(f)(0);
}

void PlayClock::at(std::uint64_t ns) {
  if (ns <= now_) return;
  now_ = ns;
  if (offline_) {
    for (void *f : clocks_) reinterpret_cast<ClockFn>(f)(now_);
    return;
  }
  const std::uint64_t due = startNs_ + now_;
  const std::uint64_t wall = wallNs();
  if (due > wall) std::this_thread::sleep_for(std::chrono::nanoseconds(due - wall));
}

std::string soundProblem() {
  for (void *f : loadedExports("SubstituteSoundProblem")) {
    char why[256] = {};
    if (reinterpret_cast<ProblemFn>(f)(why, sizeof why) != 0) return why;
  }
  return "";
}

QuietStderr::QuietStderr() {
#if !defined(_WIN32)
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  saved_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0) dup2(null, 2);
  close(null);
#endif
}

QuietStderr::~QuietStderr() {
#if !defined(_WIN32)
  if (saved_ < 0) return;
  dup2(saved_, 2);
  close(saved_);
#endif
}

}  // namespace tarvo::cli
