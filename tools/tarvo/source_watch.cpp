// Loaded bank files and whether they changed since.
#include "source_watch.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tarvo::cli {
namespace {

// One bank file as it stood at loading; changedBankFilesNote describes the same path again and
// compares size and time with these.
struct LoadedFile {
  std::string path;
  std::uintmax_t size;
  std::filesystem::file_time_type modified;
};

// Built at the first call and kept for the whole run, so both functions below work on the same
// list.
std::vector<LoadedFile> &loadedFiles() {
  static std::vector<LoadedFile> files;
  return files;
}

// Reports failure through the error code instead of throwing; on false, `out` is only partly
// filled.
bool describe(const std::string &path, LoadedFile *out) {
  std::error_code ec;
  out->path = path;
  out->size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  out->modified = std::filesystem::last_write_time(path, ec);
  return !ec;
}

}  // namespace

void noteLoadedBankFile(const std::string &path) {
  LoadedFile file;
  if (describe(path, &file)) loadedFiles().push_back(file);
}

std::string changedBankFilesNote() {
  std::string note;
  for (const LoadedFile &loaded : loadedFiles()) {
    LoadedFile now;
    // A file that can no longer be described, such as a deleted one, counts as changed.
    if (describe(loaded.path, &now) && now.size == loaded.size && now.modified == loaded.modified) {
      continue;
    }
    if (!note.empty()) note += ' ';
    note += loaded.path +
            " changed on disk after tarvo loaded it (another program wrote, replaced or touched "
            "it): its sample data was not read and nothing was written. Run the command again to "
            "work on the file as it is now.";
  }
  return note;
}

}  // namespace tarvo::cli
