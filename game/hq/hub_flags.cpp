#include "game/hq/hub_flags.hpp"

#include "game/hq/base/base.hpp"
#include "game/hq/hub.hpp"

namespace hq {

HubFlags hub_flags() { return {hub_active().load(std::memory_order_relaxed), base::armed()}; }
void set_hub_flags(HubFlags flags) {
  hub_active().store(flags.running, std::memory_order_relaxed);
  base::set_armed(flags.in_armed_area);
}

}  // namespace hq
