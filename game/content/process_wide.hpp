#pragma once
// The content layer's process-wide flags.
#include <atomic>

namespace device_lost {
// Raised by the first report of a lost device; never lowered again. The
// render thread reports, so it cannot live in the world.
std::atomic<bool>& device_loss_reported();
}  // namespace device_lost
