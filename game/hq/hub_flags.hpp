#pragma once
// The headquarters hub's process-wide flags that other features read: the
// hub is running, and the player stands in one of its armed areas.
namespace hq {

struct HubFlags {
  bool running = false;
  bool in_armed_area = false;
};
HubFlags hub_flags();
void set_hub_flags(HubFlags flags);

}  // namespace hq
