// Saving a bank through the engine: the version to write and where the file goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bank.h"
#include "progress.h"

namespace tarvo::cli {

// The engine's save version code for "2.00", "2.01" or "2.04"; nullopt for anything else.
std::optional<std::uint32_t> saveVersionCode(const std::string &text);
// "2.01" for 0x20001.
std::string saveVersionText(std::uint32_t code);

// The version a bank keeps when no version is asked for: 2.04 when it is a 2.04 bank or holds
// 24-bit samples (so no low byte is lost), else 2.01.
std::uint32_t keptVersionCode(const Bank &bank);

// Saves `bank` to `out`. When `out` is the bank's own file the engine saves over it (keeping
// the old file as .bak when `keepBackup`); any other target is written under a temporary name
// beside it and renamed into place only once complete, so a failed save leaves it as it was.
void saveBank(const Bank &bank, const std::string &out, bool keepBackup, std::uint32_t versionCode,
              Progress &progress);

}  // namespace tarvo::cli
