// Bytes from a bank made fit for a terminal, and the small text helpers the commands share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::cli {

// The bytes of a 20-byte name field up to its first zero byte (all 20 when it has none).
std::string nameFromField(const char field[20]);

// A 20-byte zero-padded field from a name typed by the user; false when the name is longer than
// 20 bytes.
bool nameToField(std::string_view name, char field[20]);

// The length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when none starts there. A
// lone ASCII byte counts as a sequence of 1.
std::size_t utf8SequenceLength(const unsigned char *p, std::size_t n);

// Bank text for a terminal: printable ASCII and well-formed UTF-8 stay, a backslash and every
// other byte are written as \\ and \xNN, so no byte from a file can move the cursor or change
// the terminal's state. With `keepNewlines`, a line feed starts a new line indented by `indent`
// spaces (a carriage return before it is dropped).
std::string forTerminal(std::string_view bytes, bool keepNewlines = false, int indent = 0);

// `text` padded with spaces to `width` characters (counting a UTF-8 sequence as one).
std::string padRight(const std::string &text, std::size_t width);

// "1 layer", "2 layers".
std::string countOf(std::uint64_t n, const char *singular, const char *plural);

// "5.7 MiB" style size of a byte count.
std::string humanBytes(std::uint64_t bytes);

// printf-style formatting into a std::string.
#if defined(__MINGW32__)
// MinGW checks against msvcrt's printf unless told that its own C99 one is used.
std::string format(const char *fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
#endif

}  // namespace tarvo::cli
