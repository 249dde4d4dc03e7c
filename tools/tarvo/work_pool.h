// A few worker threads for the tool's own work that needs no engine call (encoding and decoding
// audio files), so that it runs beside the engine calls, which stay on the calling thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvo::cli {

class WorkPool {
 public:
  // Up to four threads, fewer on a machine with fewer processors.
  WorkPool();
  // Finishes the jobs handed in, then ends the threads.
  ~WorkPool();
  WorkPool(const WorkPool &) = delete;
  WorkPool &operator=(const WorkPool &) = delete;

  // Runs `job` on a worker; the future gives its end, or rethrows what it threw.
  std::future<void> submit(std::function<void()> job);
  unsigned threads() const { return static_cast<unsigned>(workers_.size()); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> jobs_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tarvo::cli
