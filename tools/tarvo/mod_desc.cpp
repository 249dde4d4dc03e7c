// Modulator descriptions, through tarvokit.
#include "mod_desc.h"

#include "tarvo/kit.h"

namespace tarvo::cli {
namespace {

// The field code picks the vocabulary, since the same 16-bit value reads differently as a source,
// a destination or a transform. Returning a std::string copies the text out of the stack buffer.
std::string describe(std::uint32_t field, std::uint16_t value) {
  char text[TK_MOD_TEXT_SIZE];
  (void)tkModFieldDescribe(field, value, text);
  return text;
}

}  // namespace

std::string describeModSource(std::uint16_t src) { return describe(TK_MOD_SOURCE, src); }
std::string describeModDest(std::uint16_t dest) { return describe(TK_MOD_DEST, dest); }
std::string describeModTransform(std::uint16_t trans) { return describe(TK_MOD_TRANSFORM, trans); }

}  // namespace tarvo::cli
