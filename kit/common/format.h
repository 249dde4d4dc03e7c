// printf-style formatting into a std::string, for the library's texts.
#pragma once

#include <string>

namespace tarvo::kit {

#if defined(__MINGW32__)
// MinGW checks against msvcrt's printf unless told that its own C99 one is used.
std::string format(const char *fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
#endif

}  // namespace tarvo::kit
