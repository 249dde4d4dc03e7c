// Low-level file services: the only place where the engine touches files. Every call returns 0
// on success and 1 on failure (create may also return 11); a short read or write is a failure.
// Handles are 32-bit signed; -1 means no file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo::platform {

using FileHandle = std::int32_t;
inline constexpr FileHandle kNoFile = -1;

// A chunk header as read from a file: the four characters of the id in file order packed
// little-endian into `id`, then the 32-bit size.
struct ChunkHeader {
  std::uint32_t id;
  std::uint32_t size;
};

// Opens a plain file read-only, binary; anything else (a directory, a device, a FIFO) fails at
// once. On failure stores -1.
[[nodiscard]] int fileOpenRead(const char *path, FileHandle *out);
// Opens for writing: creates, or truncates an existing file; a new file is readable and
// writable by its owner. On failure stores -1. Writes to the handle are buffered: they reach
// the system when the buffer is full and before a seek, read, length query, sync or close
// (fileTell counts the buffered bytes), so a failing system write may be reported by one of
// those calls rather than by the fileWrite that made the bytes. The engine's own files (save
// files, low-byte files, sample data files) are made with fileCreateNew or tempFileCreate
// instead, so that no file of another program or process is ever truncated.
[[nodiscard]] int fileCreate(const char *path, FileHandle *out);

// Temporary files in use are marked by an advisory lock, so that the leftovers of a process that
// died (killed, or its machine stopped) can be told from the files of a live one. The lock is
// held through a guard: a second read-only handle on the file that takes an exclusive lock
// without waiting and keeps it, through renames, until fileGuardRelease. The guard is the
// file's mark only: it takes no part in reading or writing, and its calls pass the fault hooks
// by. 0 with *guard set; kFileTaken when another holds the lock (a cleaner that is about to
// remove the file: the name is then to be passed over); 1 when no lock can be had here (a file
// system without locks: the file is then used unmarked, *guard is kNoFile).
[[nodiscard]] int fileGuardTake(const char *path, FileHandle *guard);
// Releases a guard (kNoFile is ignored) and sets it to kNoFile.
void fileGuardRelease(FileHandle *guard);
// Removes the file at `path` when it is a leftover of a dead process: a plain file (not a link),
// locked by no live guard, and empty or an incomplete RIFF form of a bank or a WAV file ("RIFF",
// a size that the file's length does not reach, then "sfbk" or "WAVE"): what a save or an export
// killed while writing leaves. Anything else (a user's file that happens to bear the name, a
// file another process is writing, a complete bank that a failed save kept as the only copy of
// the new one) is left alone. True when it was removed.
[[nodiscard]] bool fileRemoveLeftover(const char *path);

// Returned by the exclusive creations when the name is already taken by another file.
inline constexpr int kFileTaken = 2;
// Creates a new file for writing, exclusively: when anything exists under the name (a file, a
// link, a directory) nothing is opened and the result is kFileTaken. `privateFile` gives the
// file owner-only permissions (temporary files in a shared directory); otherwise it gets those
// of fileCreate. Buffered as fileCreate's handles are.
[[nodiscard]] int fileCreateNew(const char *path, FileHandle *out, bool privateFile);
// Closes *field and sets it to -1; on failure (closing -1 included) leaves it as it was, except
// that a handle whose buffered bytes cannot be written is released (-1) and 1 returned.
[[nodiscard]] int fileClose(FileHandle *field);

[[nodiscard]] int fileSeek(FileHandle h, std::uint32_t offset);
[[nodiscard]] int fileTell(FileHandle h, std::uint32_t *pos);
// Length of the open file in bytes.
[[nodiscard]] int fileLength(FileHandle h, std::uint64_t *length);

[[nodiscard]] int fileRead(FileHandle h, void *buffer, std::uint32_t count);
// Reads `count` bytes at `offset` (a read for the fault hooks); the position afterwards is
// unspecified, so the caller seeks before its next read or write. One system call where the
// system has one.
[[nodiscard]] int fileReadAt(FileHandle h, std::uint32_t offset, void *buffer, std::uint32_t count);
[[nodiscard]] int fileReadWords(FileHandle h, void *buffer, std::uint32_t wordCount);
[[nodiscard]] int fileReadChunkHeader(FileHandle h, ChunkHeader *header);
[[nodiscard]] int fileReadId(FileHandle h, std::uint32_t *id);

[[nodiscard]] int fileWrite(FileHandle h, const void *buffer, std::uint32_t count);
// Writes `count` zero bytes at the position, as fileWrite of a block of zeros would (one write for
// the fault hooks). Many zeros past the end of the file are not written: the file is extended
// over them (a hole where the file system makes one), where the system guarantees that such
// bytes read as zeros.
[[nodiscard]] int fileWriteZeros(FileHandle h, std::uint32_t count);
// Writes count bytes and, when count is odd, one zero byte (whose failure is not noticed).
[[nodiscard]] int fileWritePadded(FileHandle h, const void *buffer, std::uint32_t count);
[[nodiscard]] int fileWriteWords(FileHandle h, const void *buffer, std::uint32_t wordCount);
[[nodiscard]] int fileWriteChunkHeader(FileHandle h, const ChunkHeader &header);
[[nodiscard]] int fileWriteU32(FileHandle h, std::uint32_t value);
// Returned by fileCopy when reading the source failed (or it ended early).
inline constexpr int kCopyReadFailed = 2;
// Copies `count` bytes from the position of `from` to the position of `to`, moving both on, as
// a fileRead of `from` followed by a fileWrite to `to` would do (and as those two calls for the
// fault hooks). A long copy between positions at the same place within a page is made inside
// the system where it can (copy_file_range), after what the target's buffer holds: the bytes do
// not pass through this process. Other copies,
// and what the system leaves (a system or file system without the call, a refusal part-way),
// are read straight into the target's write buffer, so they reach the system in the same large
// writes as the bytes written around them (many small or unaligned writes make the system's
// write-back slower); a target without a write buffer gets them through `buffer` (`bufferSize`
// bytes, at least 1). 0, kCopyReadFailed, or 1 when writing failed.
[[nodiscard]] int fileCopy(FileHandle from, FileHandle to, std::uint32_t count, void *buffer,
                           std::uint32_t bufferSize);
// Declares that the file being written will be synced when it is complete: from now on its bytes
// start on their way to storage every few MiB as they are written, so that the final fileSync
// waits only for the last of them. Only a hint (nothing changes on a system without the call).
void fileWriteBackEarly(FileHandle h);
// Forces the file's data to stable storage.
[[nodiscard]] int fileSync(FileHandle h);

// Forces the entries of the directory that holds `path` (a rename or a new file in it) to
// stable storage. A file system that cannot sync a directory is no failure.
[[nodiscard]] int fileSyncDirectoryOf(const char *path);
// Gives the open file the permission bits of the file at `like` and, as far as the process may
// (a user can give a file only to a group they belong to; the superuser to anyone), its owner
// and group; 1 when `like` cannot be examined or the bits cannot be set. An owner that cannot be
// kept is no failure: the file is then the user's own, as any file they write.
[[nodiscard]] int fileCopyMode(FileHandle h, const char *like);

// Size of the path buffers below; a longer path has no such name.
inline constexpr std::size_t kPathSize = 256;
// The file that writing to `path` must replace: when `path` is a symbolic link (or a chain of
// them), the file the last link names, so that the links stay links; otherwise `path` itself
// (also when nothing is there). 1 when a link cannot be read, the chain is too long (a loop) or
// the result does not fit. Systems without symbolic links give `path`.
[[nodiscard]] int fileFinalTarget(const char *path, char out[kPathSize]);
// True when `path` names a plain file (links followed).
[[nodiscard]] bool isRegularFile(const char *path);
// The name of a file written beside `path` to replace it: the path up to the first '.' of its
// file name (the part after the last '/' or '\'; the whole name when it has none), then the
// attempt number when it is not 0, then '.' and `extension`; with `tilde` the file name's first
// character becomes '~' ("dir/piano.sf2", "tmp", tilde: "dir/~iano.tmp", attempt 2
// "dir/~iano2.tmp"; a name that begins with its '.' keeps the number after the '~').
// False, with `out` empty, when it does not fit or the path has no file name.
[[nodiscard]] bool besideName(const char *path, const char *extension, bool tilde, unsigned attempt,
                              char out[kPathSize]);
// Makes `newPath` a second name (hard link) of the file at `existing`, exclusively: kFileTaken
// when the name exists, 1 when it fails otherwise (a file system without links among others).
[[nodiscard]] int fileLink(const char *existing, const char *newPath);

[[nodiscard]] int fileRemove(const char *path);
// Renames; when that fails, makes the target writable, removes it and renames again.
[[nodiscard]] int fileRenameReplace(const char *oldPath, const char *newPath);
// Clears the read-only state of a file.
[[nodiscard]] int fileMakeWritable(const char *path);
[[nodiscard]] bool fileExists(const char *path);
// True when both paths name existing files and they are the same file (same device and file
// number), however the paths are spelt.
[[nodiscard]] bool sameExistingFile(const char *a, const char *b);
[[nodiscard]] bool isDirectory(const char *path);

// What tells a file's content as it was found apart from what another program may make of it:
// the file itself (device and file number), its size and its modification time.
struct FileStamp {
  std::uint64_t device;
  std::uint64_t inode;
  std::uint64_t size;
  std::int64_t modifiedSeconds;
  std::int64_t modifiedNanoseconds;
  std::uint32_t known;  // 0: no stamp was taken; such a stamp equals nothing
};
// The stamp of an open file, or of the file a path names now; 1 when it cannot be had (known
// is then 0).
[[nodiscard]] int fileStampOf(FileHandle h, FileStamp *out);
[[nodiscard]] int fileStampAt(const char *path, FileStamp *out);
[[nodiscard]] bool fileStampsEqual(const FileStamp &a, const FileStamp &b);

// Makes a temporary file <dir>/~SF2<n> and opens it for writing. n is a decimal number from a
// process-wide counter: 0 to 9999 first, then on with more digits (~SF210000, ...). The directory
// is TMP when it names a directory, else the MORLAN2 directory under the system's temporary root,
// else that root, else ".". The file is created exclusively (owner-only permissions): a name that
// is taken, by a file that was there or by another process that created it a moment earlier, is
// passed over for the next number, so two processes never share a temporary file. The name is
// allocated with malloc and is freed with free by the caller, who also removes the file. On
// failure (no free name, or the directory cannot take the file) nothing is left behind, *name
// is null and *out -1.
[[nodiscard]] int tempFileCreate(char **name, FileHandle *out);
// Test hook: the root that stands for the drive's root in the fallback steps (default /tmp);
// null restores the default. The string must outlive its use.
void tempRootSet(const char *root);
// Test hook: the number the next temporary name tries first.
void tempCounterSet(std::uint32_t next);

// Test hooks: fileFailAt(op, n) makes the n-th call of op from now fail (1 = the next one);
// 0 disarms it. Each hook fires once. fileOpCalls counts the calls of op made so far.
enum class FileOp {
  Open,
  Create,
  Close,
  Seek,
  Tell,
  Length,
  Read,
  Write,
  Sync,
  Remove,
  Rename,
  Link,
  Count
};
void fileFailAt(FileOp op, std::uint64_t nth);
// Makes `count` calls of op in a row fail, from the n-th call from now on.
void fileFailRun(FileOp op, std::uint64_t nth, std::uint64_t count);
// Clears every armed fault hook and the limit below.
void fileFaultsClear();
// Test hook: the copies fileCopy makes inside the system stop, as a system that refuses them
// part-way does, once they have moved `bytes` bytes in all from now on (0: every one is refused
// at once, as on a system without the call; UINT64_MAX lifts the limit).
void fileSystemCopyLimit(std::uint64_t bytes);
std::uint64_t fileOpCalls(FileOp op);

}  // namespace tarvo::platform
