// Text handed to callers: copies they own, and the free call that releases them.
#include "common/owned_text.h"

#include <cstdlib>
#include <cstring>

namespace tarvo::kit {

TKErr giveText(std::string_view text, char **out) noexcept {
  if (out == nullptr) return TK_OK;
  *out = nullptr;
  auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy == nullptr) return TK_ERR_NOMEM;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  *out = copy;
  return TK_OK;
}

void copyToBuffer(std::string_view text, char *buffer, std::size_t size) noexcept {
  if (buffer == nullptr || size == 0) return;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n != 0) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace tarvo::kit

extern "C" TK_API void tkFree(void *block) { std::free(block); }
