// Display names and name comparison of presets, instruments and samples.
#pragma once

#include <cstdint>

namespace tarvo {

inline constexpr int kNameSize = 20;
inline constexpr std::uint32_t kMaxCopyNum = 999;

// Forms into `out` (20 bytes) the stored name with the copy number appended: after the name
// with a terminating zero when both fit in 19 characters, else over the last digits of the
// field with no terminator. copyNum 0 gives the stored name. False when copyNum is above 999;
// `out` then holds the stored name.
[[nodiscard]] bool formDisplayName(const char stored[kNameSize], std::uint32_t copyNum,
                                   char out[kNameSize]);

// Equal when the bytes agree up to and including the first zero byte, or over all 20 bytes
// when neither holds one before that. Case matters.
[[nodiscard]] bool namesEqual(const char a[kNameSize], const char b[kNameSize]);

// True when the display name of a record (its stored name and copy number) equals `name`, or
// cannot be formed: a name then counts as in use, since it could clash with that one unseen.
[[nodiscard]] bool displayNameClashes(const char stored[kNameSize], std::uint32_t copyNum,
                                      const char name[kNameSize]);

// Characters before the first zero byte; 20 when there is none.
[[nodiscard]] int nameLength(const char name[kNameSize]);

}  // namespace tarvo
