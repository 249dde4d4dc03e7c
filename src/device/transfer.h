// Sample transfer to device memory: making room, sending a sample in chunks, and the transfer
// with one retry. Used by the downloads and by sample playback.
#pragma once

#include <cstdint>

#include "model/records.h"

namespace tarvo::device {

// Makes room for `amount` sample points and transfers every marked RAM sample of the bank that
// is not in the device, in list order. 661 too little memory, 662 a sample could not be freed,
// 659 the clear failed; the transfer's codes. 3, before the device is touched, when the bank's
// source cannot be opened or is no longer the file it was loaded from.
[[nodiscard]] SFErr makeRoomAndLoad(SFBank *bank, std::uint32_t amount);
// Sends one sample's points in chunks and stores the device's handle in devHandle. 11 no
// buffer (or a refused chunk), 3 the source cannot be opened, 2 read or seek failed, 660 and
// 661 the manager's answers 32777 and 32778. A failure leaves the sample without device memory.
[[nodiscard]] SFErr transferSample(SFBank *bank, SFSmpl *sample);
// A failed transfer is retried once after every RAM sample of the bank is freed and the device
// cleared, except a failure to open the sample's data (3), which is returned at once. A ROM
// sample needs nothing: 0.
[[nodiscard]] SFErr transferWithRetry(SFBank *bank, SFSmpl *sample);

}  // namespace tarvo::device
