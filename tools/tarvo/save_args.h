// What save and new share: the --version option and the line a finished save shows.
#pragma once

#include <cstdint>
#include <string>

#include "cli_args.h"

namespace tarvo::cli {

// The save version code of --version (given); UsageError for a version the tool does not write.
std::uint32_t versionOption(const ParsedArgs &args, const std::string &command);

// "saved OUT (1.2 MiB, version 2.01)".
std::string savedLine(const std::string &out, std::uint32_t code);

}  // namespace tarvo::cli
