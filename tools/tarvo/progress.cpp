// The progress line: a spinner, the phase, bytes written and elapsed time, redrawn ten times a
// second on standard error while the engine works on the main thread.
#include "progress.h"

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>

#include "text.h"

namespace tarvo::cli {
namespace {

bool stderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

// The terminal's width in columns; 0 when it cannot be told.
std::size_t terminalColumns() {
#if defined(_WIN32)
  return 80;  // the console's usual width; a wider one just shows a shorter line
#else
  struct winsize ws {};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
#endif
}

double now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

bool quietRun = false;

}  // namespace

void setQuiet(bool quiet) { quietRun = quiet; }

void note(const std::string &text) {
  if (!quietRun) std::fprintf(stderr, "tarvo: %s\n", text.c_str());
}

Progress::Progress() : enabled_(stderrIsTerminal() && !quietRun), start_(now()) {}

Progress::~Progress() { clear(); }

void Progress::phase(const std::string &label, const std::string &watchPath) {
  if (!enabled_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    label_ = label;
    watchPath_ = watchPath;
  }
  if (!thread_.joinable()) {
    stop_ = false;
    thread_ = std::thread([this] { run(); });
  } else {
    wake_.notify_one();
  }
}

void Progress::stopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Progress::done(const std::string &text) {
  if (!enabled_) return;
  stopThread();
  std::fprintf(stderr, "\r\033[Ktarvo: %s in %.1f s\n", text.c_str(), now() - start_);
  enabled_ = false;
}

void Progress::clear() {
  if (!enabled_) return;
  stopThread();
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  enabled_ = false;
}

void Progress::draw(int tick) {
  static const char kSpinner[] = {'|', '/', '-', '\\'};
  std::string line = format("\r\033[K%c %s", kSpinner[tick % 4], label_.c_str());
  struct stat st {};
  if (!watchPath_.empty() && stat(watchPath_.c_str(), &st) == 0) {
    line += ": " + humanBytes(static_cast<std::uint64_t>(st.st_size)) + " written";
  }
  line += format(", %.1f s", now() - start_);
  // One line only: a line longer than the terminal would wrap and the next redraw, which
  // clears just the cursor's line, would leave the wrapped part behind.
  const std::size_t prefix = 4;  // "\r\033[K"
  const std::size_t columns = terminalColumns();
  if (columns > 1 && line.size() > prefix + columns - 1) line.resize(prefix + columns - 1);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void Progress::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (int tick = 0; !stop_; ++tick) {
    draw(tick);
    wake_.wait_for(lock, std::chrono::milliseconds(100));
  }
}

}  // namespace tarvo::cli
