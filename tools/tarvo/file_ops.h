// The tool's own file work around the engine: telling whether two paths are one file, writing
// a new file under a temporary name beside its target and putting it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::cli {

// True when both paths exist and name the same file (same device and inode).
bool sameFile(const std::string &a, const std::string &b);
bool pathExists(const std::string &path);
// The size of a file, or 0 when it cannot be read.
std::uint64_t fileSize(const std::string &path);

// A new, empty file beside `target` (same directory, hidden name), with the permissions a new
// file gets from the umask. Throws ToolError when the directory cannot take it.
std::string makeTempBeside(const std::string &target);

// Makes the content of `files` durable before they are renamed into place, so that a crash
// cannot leave an empty or partial file under a final name: one sync of their file system
// where the system has one and there are several files, else each file's own. `what` names
// the files in the error. Throws ToolError.
void syncFiles(const std::vector<std::string> &files, const std::string &what);

// Whether moveFile makes the rename durable itself, or leaves that to one syncDirectory after
// a batch of renames into the same directory.
enum class DirectorySync { now, byCaller };

// Renames `from` over `to`; across file systems copies through a temporary file beside `to`
// and removes `from`. `from` must already be durable (a bank the engine saved, or a file given
// to syncFiles). Throws ToolError; on failure `to` is untouched and `from` stays.
void moveFile(const std::string &from, const std::string &to,
              DirectorySync sync = DirectorySync::now);

// Makes the renames and new files in directory `dir` durable. A file system that cannot sync
// a directory does what it can; that is no failure.
void syncDirectory(const std::string &dir);

// Where writing to `path` must land: when `path` is a symbolic link (or a chain of them), the
// file it leads to, so that the link stays a link; otherwise `path` itself.
std::string writeTargetOf(const std::string &path);

// The backup name of a bank file: the path up to and including the file name's first '.', then
// "bak" ("piano.sf2" gives "piano.bak"; a name without '.' gets ".bak").
std::string backupPathOf(const std::string &path);

// Gives `file` the permission bits of `like` and, as far as the user may set them, its owner
// and group. Throws ToolError when the permissions cannot be set.
void copyOwnerAndMode(const std::string &like, const std::string &file);

// Keeps the current content of `path` as `backup`, replacing an old backup: a second link to
// the same file where the file system allows it, else a copy. `path` itself stays in place.
void keepAsBackup(const std::string &path, const std::string &backup);

// The position of the last directory separator of `path` ('/', on Windows also '\\'), or npos.
std::size_t lastSeparator(const std::string &path);

// A directory operand as the tool names it: "tree/" and "tree//" are "tree"; "/" stays "/".
std::string withoutTrailingSeparators(const std::string &path);

// Writes `bytes` to standard output. Throws ToolError when it cannot take them.
void writeStdout(const void *bytes, std::size_t size);
// Copies a whole file to standard output.
void copyToStdout(const std::string &path);

// Removes a file, ignoring a failure (used on paths that are being cleaned up).
void removeQuietly(const std::string &path);

// A file of the tool's own, named `name` in a new private directory (mode 0700) of TMP (else
// /tmp). The file is not made; the directory goes, with whatever it holds, with the object.
// A new directory of the tool's own beside `target` (hidden name, mode 0700) in which files are
// made before they are moved into place; it goes, with whatever is left in it, with the object.
class PrivateStaging {
 public:
  explicit PrivateStaging(const std::string &besideDir);
  ~PrivateStaging();
  PrivateStaging(const PrivateStaging &) = delete;
  PrivateStaging &operator=(const PrivateStaging &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

class PrivateTempFile {
 public:
  explicit PrivateTempFile(const std::string &name);
  ~PrivateTempFile();
  PrivateTempFile(const PrivateTempFile &) = delete;
  PrivateTempFile &operator=(const PrivateTempFile &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string dir_, path_;
};

}  // namespace tarvo::cli
