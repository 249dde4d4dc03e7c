// Names beside a save target: the temporary save file and the backup file, and the comparison
// that tells whether a target names the bank's own source file.
#pragma once

#include <cstddef>

#include "platform/files.h"

namespace tarvo {

// Both names are made in buffers of this size; a path of 256 characters or more never names a
// bank's source (pathsName) and needs no such name.
inline constexpr std::size_t kSaveNameSize = platform::kPathSize;

// The temporary save file: the path up to and including the first '.' of its file name (the
// part after the last '/' or '\'), then "tmp", with the file name's first character replaced by
// '~' ("dir/piano.sf2" gives "dir/~iano.tmp"). A file name without '.' gets ".tmp" appended.
// When that name is taken the save moves on to the next attempt: attempt n > 0 puts the number
// before the '.' ("dir/~iano1.tmp", "dir/~iano2.tmp", ...). False, with `out` left empty, when
// the name does not fit or the path has no file name.
[[nodiscard]] bool tempSaveName(const char *path, unsigned attempt, char out[kSaveNameSize]);
// Attempts made for a free temporary save name before the save gives up.
inline constexpr unsigned kTempSaveAttempts = 1000;
// The backup file: the same without the '~' ("dir/piano.sf2" gives "dir/piano.bak").
[[nodiscard]] bool backupName(const char *path, char out[kSaveNameSize]);

// True when the paths name the same file as far as a save is concerned: equal character by
// character regardless of case, where the longer may go on with spaces and tabs only. A path
// whose 257th character is reached is never equal.
[[nodiscard]] bool pathsName(const char *a, const char *b);

// Whether a save to `target` writes over the bank's source `srcPath`. When both name existing
// files the file system decides: "dir/./x.sf2" or a hard link still names the source, and on a
// case-sensitive file system "Ref.sf2" is not "ref.sf2". A target that does not exist is not the
// source. Only when the source cannot be found do the names decide (pathsName).
[[nodiscard]] bool saveTargetIsSource(const char *srcPath, const char *target);

}  // namespace tarvo
