// Text helpers: names from 20-byte fields, terminal-safe bank text, padding and sizes.
#include "text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tarvo::cli {

// Moves names between 20-byte fields and strings, and prepares text for display. forTerminal walks
// its input once, asks utf8SequenceLength about bytes from 0x80 up, and escapes through format
// what it may not pass on. The functions share no state.
std::string nameFromField(const char field[20]) {
  const void *zero = std::memchr(field, 0, 20);
  const std::size_t len = zero != nullptr ? static_cast<const char *>(zero) - field : 20;
  return std::string(field, len);
}

bool nameToField(std::string_view name, char field[20]) {
  // Cleared before the length test, so a refused name leaves the field all zero. A name of exactly
  // 20 bytes leaves no terminating zero.
  std::memset(field, 0, 20);
  if (name.size() > 20) return false;
  std::memcpy(field, name.data(), name.size());
  return true;
}

std::size_t utf8SequenceLength(const unsigned char *p, std::size_t n) {
  if (n == 0) return 0;
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80;  // allowed range of the second byte (rejects overlongs, surrogates)
  unsigned char hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    // F0 90 begins U+10000, the first code point that needs four bytes, and F4 8F leads up to
    // U+10FFFF, the last one there is.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before p[1] is read: a sequence cut off by the end of the input gives 0 instead of a
  // read past it.
  if (n < len) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return len;
}

std::string forTerminal(std::string_view bytes, bool keepNewlines, int indent) {
  std::string out;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (keepNewlines && c == '\n') {
      out += '\n';
      out.append(static_cast<std::size_t>(indent), ' ');
      ++i;
      continue;
    }
    // Only a carriage return directly before a line feed is dropped; a lone one falls through and
    // becomes \x0D.
    if (keepNewlines && c == '\r' && i + 1 < n && p[i + 1] == '\n') {
      ++i;
      continue;
    }
    // Doubled so that a name containing the literal characters \x41 cannot be mistaken for an
    // escaped byte.
    if (c == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t len = c >= 0x80 ? utf8SequenceLength(p + i, n - i) : 0;
    // C1 control characters (U+0080..U+009F) are as unsafe on a terminal as C0 ones.
    const bool c1Control = len == 2 && c == 0xC2 && p[i + 1] < 0xA0;
    if (len > 1 && !c1Control) {
      out.append(bytes.substr(i, len));
      i += len;
      continue;
    }
    // Advances by a single byte, so the one after a malformed start is judged afresh. The C1 pair
    // C2 85 comes out as \xC2\x85.
    out += format("\\x%02X", c);
    ++i;
  }
  return out;
}

std::string padRight(const std::string &text, std::size_t width) {
  std::size_t chars = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted, so a two-byte
    // letter takes one column.
    if ((c & 0xC0) != 0x80) ++chars;
  }
  std::string out = text;
  if (chars < width) out.append(width - chars, ' ');
  return out;
}

std::string countOf(std::uint64_t n, const char *singular, const char *plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

std::string humanBytes(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (b < 1024.0 * 1024.0) return format("%.1f KiB", b / 1024.0);
  if (b < 1024.0 * 1024.0 * 1024.0) return format("%.1f MiB", b / (1024.0 * 1024.0));
  return format("%.2f GiB", b / (1024.0 * 1024.0 * 1024.0));
}

std::string format(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  // vsnprintf uses up the list it is given, so the measuring pass takes a copy and leaves args for
  // the writing pass.
  va_copy(copy, args);
  const int len = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (len > 0) {
    // The extra byte holds the terminating zero vsnprintf writes, and is cut off again afterwards.
    out.resize(static_cast<std::size_t>(len) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(len));
  }
  va_end(args);
  return out;
}

}  // namespace tarvo::cli
