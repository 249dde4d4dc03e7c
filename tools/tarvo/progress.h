// Progress on a terminal for operations that take a while (saving a large bank). The engine
// takes no callbacks, so what is shown is what the tool can observe: the phase, the time spent
// and, when the output file is known, how much of it has been written so far.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tarvo::cli {

// -q/--quiet: no progress line, no done line and no notes on standard error (failures are
// still told).
void setQuiet(bool quiet);

// One line of information on standard error, "tarvo: TEXT", unless quiet.
void note(const std::string &text);

class Progress {
 public:
  // Shows nothing unless standard error is a terminal.
  Progress();
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // Starts a phase: "saving out.sf2". With a `watchPath`, its size is shown as it grows.
  void phase(const std::string &label, const std::string &watchPath = {});
  // Ends the work with a done line "tarvo: TEXT in 1.2 s".
  void done(const std::string &text);
  // Ends the work and clears the line; the failure is reported by the caller.
  void clear();

  bool enabled() const { return enabled_; }

 private:
  void run();
  void stopThread();
  void draw(int tick);

  bool enabled_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool stop_ = false;
  std::string label_;
  std::string watchPath_;
  double start_ = 0.0;
};

}  // namespace tarvo::cli
