#include "game/hq/hub_flags.hpp"

#include <atomic>

namespace hq {
namespace {
std::atomic<bool> g_running{false}, g_armed{false};
}

HubFlags hub_flags() { return {g_running.load(std::memory_order_relaxed), g_armed.load(std::memory_order_relaxed)}; }
void set_hub_flags(HubFlags flags) {
  g_running.store(flags.running, std::memory_order_relaxed);
  g_armed.store(flags.in_armed_area, std::memory_order_relaxed);
}

}  // namespace hq
