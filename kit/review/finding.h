// A finding of a check as the library holds it, and the list handed to callers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvo/kit.h"

namespace tarvo::kit {

struct Finding {
  const char *kind;  // static: "link", "loop", ...
  std::uint32_t severity;
  std::string record;
  std::optional<std::string> field;
  std::string text;
};

// What checks a loaded bank: the findings in their order (check_rules.cpp).
std::vector<Finding> checkBank(SFBankHandle bank);

}  // namespace tarvo::kit

struct TKFindings {
  std::vector<tarvo::kit::Finding> rows;
};
