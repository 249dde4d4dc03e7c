// Temporary directories, heap leak checks and fault loops for the tests.
#include "test_support.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <stdlib.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tarvo::test {

// path_ is set only once the directory exists, and failure throws, so a constructed TempDir always
// has a directory of its own to remove.
TempDir::TempDir() {
#if defined(_WIN32)
  // No mkdtemp: a random name, created exclusively (create_directory fails on an existing one).
  std::random_device random;
  // The try number is part of the name, so a retry asks for a new name even if the random source
  // repeats itself.
  for (int tries = 0; tries < 100; ++tries) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tarvo-test-" + std::to_string(random()) + std::to_string(tries));
    std::error_code ec;
    // False means either that the name is taken or that creation failed; both lead to another try.
    if (std::filesystem::create_directory(dir, ec)) {
      path_ = dir.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
#else
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer, and tmpl then holds the real
  // name.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files and directories must not stop the clean-up.
  for (auto &entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // The iterator visits what is inside path_ but not path_ itself, and removing entries needs
  // write permission on their parent.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  // ec is not examined: a directory that cannot be removed does not fail the test.
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (auto &entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name) {
  const char *old = std::getenv(name);
  hadOld_ = old != nullptr;
  // Copied before setVariable() runs, because changing the environment may invalidate the pointer
  // getenv returned.
  if (hadOld_) old_ = old;
  setVariable(name, value);
}

// hadOld_ tells a variable that was unset from one set to an empty string; null makes
// setVariable() remove it.
ScopedEnv::~ScopedEnv() { setVariable(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }

void ScopedEnv::setVariable(const char *name, const char *value) {
#if defined(_WIN32)
  (void)_putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

std::vector<unsigned char> readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators do no formatting, so whitespace and zero bytes are kept; an empty file
  // gives an empty vector.
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string &path) {
#if defined(_WIN32)
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing;
  // lstat does the same below.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
#else
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
#endif
}

std::size_t openDescriptors() {
#if defined(_WIN32)
  DWORD handles = 0;
  (void)::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return handles;
#else
  std::size_t n = 0;
  // The count includes the descriptor opened for this very listing. Each call adds the same one,
  // so compare two counts rather than relying on one.
  for ([[maybe_unused]] auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
#endif
}

}  // namespace tarvo::test

namespace tarvo::platform {
void PrintTo(FileOp op, std::ostream *os) {
  static constexpr const char *kNames[] = {"Open", "Create", "Close", "Seek",   "Tell",   "Length",
                                           "Read", "Write",  "Sync",  "Remove", "Rename", "Link"};
  // Catches an operation added without a name, but not a changed order: the names must follow the
  // enum's order.
  static_assert(sizeof kNames / sizeof kNames[0] == static_cast<int>(FileOp::Count));
  *os << kNames[static_cast<int>(op)];
}
}  // namespace tarvo::platform
