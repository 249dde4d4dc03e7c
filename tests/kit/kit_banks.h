// Banks for the library's tests: a builder bank written to a directory of the test's own and
// opened through the engine, as a host opens one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

namespace tarvo::test {

// An open, loaded bank, released at scope end.
class OpenBank {
 public:
  OpenBank(Sf2Builder builder, const TempDir &dir, const std::string &name) {
    const std::string path = dir.file(name);
    builder.write(path);
    if (sfOpen(path.c_str(), &handle_) != SF_OK || sfLoadFile(handle_) != SF_OK) {
      ADD_FAILURE() << "the builder bank " << path << " does not load";
    }
  }
  ~OpenBank() {
    if (handle_ != nullptr) sfRelease(handle_);
  }
  OpenBank(const OpenBank &) = delete;
  OpenBank &operator=(const OpenBank &) = delete;
  SFBankHandle handle() const { return handle_; }

 private:
  SFBankHandle handle_ = nullptr;
};

inline std::vector<std::int16_t> wave(std::size_t n) { return std::vector<std::int16_t>(n, 1000); }

}  // namespace tarvo::test
