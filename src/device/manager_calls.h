// Every call into a manager goes through call(), which counts it and lets a test make a chosen
// call fail (the manager is then not called). A slot the manager left null fails as well.
#pragma once

#include <cstdint>

namespace tarvo::device {

bool managerCallFault();

template <class Fn, class... Args>
[[nodiscard]] std::uint32_t call(Fn fn, Args... args) {
  if (managerCallFault()) return 1;
  if (fn == nullptr) return 1;
  return fn(args...);
}

// Test hooks: managerCallFailAt(n) makes the n-th manager call from now fail with 1 (1 = the
// next one; 0 disarms), once. managerCalls counts the calls made since load.
void managerCallFailAt(std::uint64_t nth);
std::uint64_t managerCalls();

// Test hook: forgets the device table and every part of the binding, as a fresh load of the
// engine would find it (held libraries and ports are released first).
void deviceStateReset();

}  // namespace tarvo::device
