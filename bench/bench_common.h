// What the benchmarks share: medians of interleaved rounds, the plain copy every file benchmark
// is held against, and programs run as fresh processes with their time and peak memory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Copies `bytes` bytes (or up to the end of `in`) from `in` to `out` by read and write through
// `buffer`. With `writeBackEvery` (Linux), the write-back of what has been written is started
// after every that many bytes, as a save does.
inline void copyThrough(int in, int out, std::uint64_t bytes, std::vector<char> *buffer,
                        std::uint64_t writeBackEvery = 0) {
  std::uint64_t sinceWriteBack = 0;
  for (std::uint64_t done = 0; done < bytes;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer->size(), bytes - done));
    const ssize_t n = ::read(in, buffer->data(), want);
    if (n <= 0) break;
    if (::write(out, buffer->data(), static_cast<std::size_t>(n)) != n) std::abort();
    done += static_cast<std::uint64_t>(n);
    sinceWriteBack += static_cast<std::uint64_t>(n);
#if defined(__linux__)
    if (writeBackEvery != 0 && sinceWriteBack >= writeBackEvery) {
      (void)::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
      sinceWriteBack = 0;
    }
#endif
  }
}

// A copy of `from` into a new file `to` by `copy(in, out)`: the target is removed and everything
// written back before the clock starts; with `durable` the copy ends with an fsync of the target,
// as a save does before it renames its file into place. Milliseconds, or a negative value when
// `copy` returns false (nothing is timed then).
template <class Copy>
double timedCopyMs(const std::string &from, const std::string &to, bool durable, Copy copy) {
  std::filesystem::remove(to);
  ::sync();
  const auto start = Clock::now();
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) std::abort();
  const bool copied = copy(in, out);
  if (copied && durable && ::fsync(out) != 0) std::abort();
  ::close(in);
  ::close(out);
  return copied ? msSince(start) : -1;
}

// The reference of every file benchmark: the first `bytes` bytes of `from` (all of it when
// `bytes` is UINT64_MAX) copied into a new file `to` by read and write through a 1 MiB buffer,
// as timedCopyMs times it. `writeBackEvery` (see copyThrough) starts its write-back on the way,
// as a save does: with `durable`, the least this disk takes to get the bytes to stable storage.
inline double plainCopyMs(const std::string &from, const std::string &to,
                          std::uint64_t bytes = UINT64_MAX, bool durable = false,
                          std::uint64_t writeBackEvery = 0) {
  return timedCopyMs(from, to, durable, [&](int in, int out) {
    std::vector<char> buffer(1 << 20);
    copyThrough(in, out, bytes, &buffer, writeBackEvery);
    return true;
  });
}

// The least a copy of `from` into a new file `to` takes on this machine: the system copies the
// bytes itself (copy_file_range in 8 MiB pieces, on Linux), without passing them through this
// process, as `cp` does; with `durable`, the write-back started after every piece and an fsync
// at the end, as a save does. The plain copy where the system has no such copy. Milliseconds.
inline double systemCopyMs(const std::string &from, const std::string &to, bool durable) {
#if defined(__linux__)
  const double ms = timedCopyMs(from, to, durable, [&](int in, int out) {
    for (;;) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 8u << 20, 0);
      if (n < 0) return false;
      if (n == 0) return true;
      if (durable) (void)::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
  });
  if (ms >= 0) return ms;
#endif
  return plainCopyMs(from, to, UINT64_MAX, durable, durable ? 8u << 20 : 0);
}

// The same copy cut into consecutive pieces of `from`, one new file of `dir` per entry of
// `sizes` (the directory is made afresh): the reference's cost when it makes as many files.
inline double plainCopyIntoFilesMs(const std::string &from, const std::filesystem::path &dir,
                                   const std::vector<std::uint64_t> &sizes) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ::sync();
  const auto start = Clock::now();
  const int in = ::open(from.c_str(), O_RDONLY);
  if (in < 0) std::abort();
  std::vector<char> buffer(1 << 20);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string to = (dir / (std::to_string(i) + ".bin")).string();
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) std::abort();
    copyThrough(in, out, sizes[i], &buffer);
    ::close(out);
  }
  ::close(in);
  return msSince(start);
}

// A program run as a new process: its wall time from fork to exit and its peak resident memory.
struct ChildRun {
  double ms = 0;
  long maxRssKiB = 0;
};

// Runs argv[0] with its arguments, standard output discarded; aborts unless it exits with 0.
inline ChildRun runChild(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  // fork, not posix_spawn: a child that shares this process's memory until it execs reports
  // this process's peak as its own. The fork's cost grows with what this process maps, so the
  // benchmarks run their children while they are still small.
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) ::dup2(devnull, 1);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) std::abort();
  ChildRun run;
  run.ms = msSince(start);
  run.maxRssKiB = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
    std::exit(1);
  }
  return run;
}

// fsync of an existing file; milliseconds.
inline double fsyncMs(const std::string &path) {
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0 || ::fsync(fd) != 0) std::abort();
  ::close(fd);
  return msSince(start);
}

// Where the probe programs (bench/probe/) are: beside the benchmark that runs them.
inline std::string probePath(const char *self, const char *name) {
  return (std::filesystem::path(self).parent_path() / "probe" / name).string();
}

}  // namespace bench
