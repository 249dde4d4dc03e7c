// The table of device calls (model/device_calls.h).
#include "model/device_calls.h"

namespace tarvo {

DeviceCalls &deviceCalls() {
  static DeviceCalls calls{};
  return calls;
}

}  // namespace tarvo
