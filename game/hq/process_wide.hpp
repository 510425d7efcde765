#pragma once
// The headquarters hub's process-wide flags: one value for the whole program,
// written by the hub and read by the features above it (the menus, the HUD,
// the pads' prompts, the own body); the rest of the hub's state is ECS data.
#include <atomic>
#include <cstdint>

namespace hq {
// The headquarters hub runs; the prompts, menus, pad hints and own body follow it.
std::atomic<bool>& hub_active();
// One-shot latch of the hub's use key, taken with an exchange.
std::atomic<bool>& hub_use_pressed();
// The station the hub's player stands at (-1 none), for the HUD's labels.
std::atomic<std::int32_t>& hub_station_at();
// Stops added to the camera exposure while the hub runs, eased by the hub.
std::atomic<float>& hub_exposure_offset();
}  // namespace hq

namespace hq::reveal {
// The supply drop's reveal: its phase (0 none, 1 rising, 2 landed,
// 3 revealing, 4 revealed, 5 sinking), how far the open key has been held
// (0 to 1) and its clock, written by the reveal and read by the HUD.
std::atomic<std::uint32_t>& reveal_phase();
std::atomic<float>& reveal_hold_progress();
std::atomic<float>& reveal_time();
}  // namespace hq::reveal
