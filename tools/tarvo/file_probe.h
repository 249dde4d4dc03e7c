// A look at a bank file's own bytes, for what the engine's codes cannot say: why a file does
// not load (another RIFF kind, SoundFont 3, cut short, a sample past the sample data, a zone
// whose target does not exist) and the flaws a loaded bank no longer shows.
#pragma once

#include <string>
#include <vector>

namespace tarvo::cli {

struct FileFinding {
  std::string record;  // "file", "sample \"Piano\"", "instrument \"Piano\" split 2", ...
  std::string text;    // "ends at point 120, past the sample data (100 points)"
};

// What is wrong with the file at `path` as a SoundFont 2 bank, as far as its chunks show; empty
// when nothing is found (or the file cannot be read). Sizes from the file are checked against
// the file's own length before anything is read by them.
std::vector<FileFinding> probeBankFile(const std::string &path);

// The first finding in words, for an error line ("SoundFont 3 (compressed samples) is not
// supported"); empty when there is none.
std::string loadFailureReason(const std::string &path);

}  // namespace tarvo::cli
