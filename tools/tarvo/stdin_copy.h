// A bank on standard input ("-" for BANK: `curl ... | tarvo ls -`): the engine reads a bank
// from a file it can seek in, so the input is copied once into a private temporary file.
#pragma once

#include <string>

namespace tarvo::cli {

// The file to open for the operand `path`: `path` itself, or for "-" the copy of standard
// input (made at the first call, in TMP, readable by the user alone, removed when the tool
// ends). Throws ToolError when standard input cannot be read or copied.
const std::string &readablePath(const std::string &path);

}  // namespace tarvo::cli
