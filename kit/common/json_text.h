// Bank bytes as JSON strings: the library's documents hold valid UTF-8 whatever a bank holds.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::kit {

// `bytes` as UTF-8: well-formed UTF-8 stays as it is, every other byte of 0x80 and above stands
// for the Latin-1 character of that value (names in SoundFont banks are 8-bit text of no
// declared encoding), as the tool's JSON writes them.
std::string utf8OrLatin1(std::string_view bytes);

}  // namespace tarvo::kit
