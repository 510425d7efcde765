#pragma once
// The content layer's process-wide flags.
//
// settings_apply/applied.cpp: whether PlayStation pads are read directly
// over HID (playstation_pad_switch): the settings' apply writes it and the
// HID reader's own thread reads it. What the settings publish for the
// systems (the pad record, the use key's name) is settings_apply::InputRecords.
#include <atomic>

namespace device_lost {
// Raised by the first report of a lost device; never lowered again. The
// render thread reports, so it cannot live in the world.
std::atomic<bool>& device_loss_reported();
}  // namespace device_lost

// Also process-wide in this layer: the crash log (device_lost/crash_log.cpp):
// its path, the hooks it replaced and whether an entry for the crash in
// progress (or a failed allocation) was written (atomics). The panic hook and
// the signal handler read them on whichever thread fails, where no world can
// be reached; they are set once at start-up.
