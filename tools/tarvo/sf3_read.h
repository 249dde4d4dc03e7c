// Reading a SoundFont 3 bank with the engine, which reads SoundFont 2: through a decoded copy.
#pragma once

#include <string>

namespace tarvo::cli {

// Whether `path` is a SoundFont bank of version 3 (false for anything else, a file that cannot
// be read included: the engine's own open then says what is wrong).
bool isSoundFont3(const std::string &path);

// Decodes the SoundFont 3 bank `path` into the SoundFont 2 file `out`, saying so on standard
// error, where the bank is called `shown`. Throws ToolError naming what is wrong (the sample,
// for a bad stream).
void decodeSoundFont3(const std::string &path, const std::string &out, const std::string &shown);

}  // namespace tarvo::cli
