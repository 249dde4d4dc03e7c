// Runs the per-sample work of a conversion on every processor while the output is written in
// sample order: workers read and code samples ahead of the writer, at most a window of them, so
// memory holds a few samples at a time whatever the bank's size.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvo::kit {

inline unsigned conversionThreads(unsigned asked) {
  if (asked != 0) return asked;
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

// code(i, in) runs on a worker, `in` being that worker's own stream of `inputPath`; write(i)
// runs on the calling thread for i = 0, 1, ... in order, once code(i) is done. The first
// exception thrown by either ends the run and is rethrown here.
inline void runPipelined(std::size_t count, unsigned threads, const std::string &inputPath,
                         const std::function<void(std::size_t, std::istream &)> &code,
                         const std::function<void(std::size_t)> &write) {
  const std::size_t window = std::size_t{threads} * 4;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> ready(count, 0);
  std::size_t next = 0, written = 0;
  bool stop = false;
  std::exception_ptr failure;

  auto fail = [&](std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = e;
    stop = true;
    changed.notify_all();
  };
  auto work = [&] {
    std::ifstream in(inputPath, std::ios::binary);
    for (;;) {
      std::size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || next >= count || next < written + window; });
        if (stop || next >= count) return;
        i = next++;
      }
      try {
        if (!in) throw std::runtime_error("cannot open " + inputPath);
        code(i, in);
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      std::lock_guard<std::mutex> lock(mutex);
      ready[i] = 1;
      changed.notify_all();
    }
  };

  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::max(1u, threads); ++t) pool.emplace_back(work);
  for (std::size_t i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return stop || ready[i]; });
      if (stop) break;
    }
    try {
      write(i);
    } catch (...) {
      fail(std::current_exception());
      break;
    }
    std::lock_guard<std::mutex> lock(mutex);
    written = i + 1;
    changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    changed.notify_all();
  }
  for (std::thread &t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvo::kit
