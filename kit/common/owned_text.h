// Text handed to a caller that frees it with tkFree.
#pragma once

#include <string_view>

#include "tarvo/kit.h"

namespace tarvo::kit {

// A malloc'd, zero-terminated copy of `text` in *out (tkFree releases it). TK_ERR_NOMEM, with
// *out left null, when there is no memory for it. A null `out` is allowed and asks for nothing.
[[nodiscard]] TKErr giveText(std::string_view text, char **out) noexcept;

// Copies `text` into a caller's buffer of `size` bytes, cut to fit, always terminated.
void copyToBuffer(std::string_view text, char *buffer, std::size_t size) noexcept;

}  // namespace tarvo::kit
