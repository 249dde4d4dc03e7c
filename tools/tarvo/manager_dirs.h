// Where the tool's engine finds the device managers: the build tree's own when the tool runs
// from one, and the one line that says where it looked when it finds none.
#pragma once

#include <cstdint>

namespace tarvo::cli {

// sfDrvGetNumDev, after adding the managers built beside a tool that runs from its build tree
// to TARVO_MANAGER_PATH (after the directories named there, so that those still come first).
// A failure to find any manager says where the managers were looked for and how to point
// elsewhere.
std::uint16_t deviceCount();

}  // namespace tarvo::cli
