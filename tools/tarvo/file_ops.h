// The tool's own file work around the engine: telling whether two paths are one file, writing
// a new file under a temporary name beside its target and putting it in place.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::cli {

// True when both paths exist and name the same file (same device and inode).
bool sameFile(const std::string &a, const std::string &b);
bool pathExists(const std::string &path);
// The size of a file, or 0 when it cannot be read.
std::uint64_t fileSize(const std::string &path);

// A new, empty file beside `target` (same directory, hidden name), with the permissions a new
// file gets from the umask. Throws ToolError when the directory cannot take it.
std::string makeTempBeside(const std::string &target);

// Renames `from` over `to`; across file systems copies through a temporary file beside `to`
// and removes `from`. Throws ToolError; on failure `to` is untouched and `from` stays.
void moveFile(const std::string &from, const std::string &to);

// Removes a file, ignoring a failure (used on paths that are being cleaned up).
void removeQuietly(const std::string &path);

}  // namespace tarvo::cli
