// The tool's own file work around the engine: telling whether two paths are one file, writing
// a new file under a temporary name beside its target and putting it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// ---- Outputs ----
// What an output path names (through any symbolic links): nothing yet, a regular file (which a
// complete new file replaces), or a stream (a character device or FIFO such as /dev/null or a
// pipe: the output is written into it as onto standard output, never by replacing it).
enum class OutputKind { missing, file, stream };
// Throws ToolError for anything else ("cannot write OUT: it is a directory"), which no output
// may replace.
OutputKind outputKindOf(const std::string &path);
// True when `path` is a regular file that writing the output would replace (so that, without
// --force, the command refuses); false for a missing file or a stream; throws as outputKindOf.
bool outputWouldReplace(const std::string &path);
// Copies a whole file into `out`: standard output for "-", else a stream outputKindOf found.
void copyToStream(const std::string &path, const std::string &out);
// Puts the complete, durable file `temp` (made by makeTempFor(out)) in the place of the output
// `out`: copied into a stream and removed, or renamed over the file `out` or its links lead to.
// One rule for every output: a file replaced keeps its permissions (and, where the user may
// keep them, its owner and group), a new file has those the umask gives. Throws ToolError;
// `temp` is the caller's to remove on failure.
void putOutputInPlace(const std::string &temp, const std::string &out,
                      DirectorySync sync = DirectorySync::now);
// Gives a file the permissions a new file gets from the umask (0644 under umask 022).
void giveNewFileMode(const std::string &file);
// A temporary file for an output that is written elsewhere first: in TMP (else /tmp) for "-"
// or a stream, else beside the output's target.
std::string makeTempFor(const std::string &out);

// A test hook: when the environment variable `variable` names a file (a FIFO), reads it to its
// end, so that a test holds the tool at that point until it closes the FIFO. The points:
// TARVO_TEST_HOLD_BEFORE_RENAME (a bank written back under its lock, before the check that it is
// unchanged), TARVO_TEST_HOLD_AFTER_CHECK (pack, between checking the tree and building).
void testHold(const char *variable);

// ---- Read-modify-write of one file ----
// What a file was when it was read: the file itself (device and inode, or volume and index),
// its size and its modification time. A file written in place or replaced has another stamp.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified = 0;  // nanoseconds on POSIX, 100 ns units on Windows
  bool operator==(const FileStamp &) const = default;
};
// The stamp of the file `path` leads to; nullopt when it cannot be read.
std::optional<FileStamp> fileStampOf(const std::string &path);

// An advisory lock that every tarvo run which writes a bank back holds on the bank from before
// it reads the file until after the new file has taken its place, so that two edits of one
// bank run one after the other instead of both starting from the same content. It is taken on
// the file a symbolic link leads to, and held while the process lives (other processes that
// ignore it are caught by the stamp check before the rename).
class FileLock {
 public:
  // Locks the file `path` leads to. When another process holds the lock: with `wait`, calls
  // `waiting` with a description of the holder ("process 1234") and waits; without it, throws
  // ToolError naming the holder. Returns nullptr when `path` is not a regular file that can be
  // opened (the read that follows reports why).
  static std::unique_ptr<FileLock> take(const std::string &path, bool wait,
                                        const std::function<void(const std::string &)> &waiting);
  ~FileLock();
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;

  const std::string &path() const { return path_; }
  // The file as it was when the lock was taken, before it was read.
  const FileStamp &stamp() const { return stamp_; }
  // Called just before the new file is renamed over the locked one. Windows cannot replace a
  // file this process holds open, so there the lock ends here: an edit that takes it in the
  // moment before the rename reads the old file and is then refused by its own stamp check,
  // never applied over this one. Elsewhere the lock stays until it is destroyed.
  void releaseForReplace();

 private:
  FileLock(std::intptr_t handle, std::string path, FileStamp stamp)
      : handle_(handle), path_(std::move(path)), stamp_(stamp) {}
  std::intptr_t handle_;
  std::string path_;
  FileStamp stamp_;
};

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
