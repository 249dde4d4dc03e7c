// Comparing the ROM names of two banks.
#include "xbank/rom_names.h"

#include <algorithm>
#include <cstdint>

namespace tarvo {
namespace {

constexpr std::uint32_t kRomNameCompare = 256;
constexpr int kIromItem = 0;  // irom is the first of the INFO text items

// Characters of the ROM name, up to its first zero byte, within the item's bytes.
std::uint32_t romNameLength(const SFInfoItem &item) {
  std::uint32_t n = 0;
  while (n < item.length && item.text[n] != 0) ++n;
  return n;
}

}  // namespace

bool romNamesMatch(const SFBank *a, const SFBank *b) {
  const SFInfoItem &x = a->info[kIromItem];
  const SFInfoItem &y = b->info[kIromItem];
  if (x.text == nullptr || y.text == nullptr) return false;
  const std::uint32_t lx = std::min(romNameLength(x), kRomNameCompare);
  const std::uint32_t ly = std::min(romNameLength(y), kRomNameCompare);
  // An empty irom names no ROM.
  return lx != 0 && lx == ly && std::equal(x.text, x.text + lx, y.text);
}

}  // namespace tarvo
