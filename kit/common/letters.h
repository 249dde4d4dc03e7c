// Comparing words typed by a person with the library's names, in any letter case.
#pragma once

#include <string_view>

namespace tarvo::kit {

// ASCII letters compared without regard to case; every other byte must be equal.
bool sameLetters(std::string_view a, std::string_view b);

}  // namespace tarvo::kit
