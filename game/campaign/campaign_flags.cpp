#include "game/campaign/campaign_flags.hpp"

#include <atomic>

namespace campaign {
namespace {
std::atomic<bool> g_running{false}, g_taken{false};
}

CampaignFlags campaign_flags() {
  return {g_running.load(std::memory_order_relaxed), g_taken.load(std::memory_order_relaxed)};
}
void set_campaign_flags(CampaignFlags flags) {
  g_running.store(flags.level_running, std::memory_order_relaxed);
  g_taken.store(flags.weapons_taken, std::memory_order_relaxed);
}

}  // namespace campaign
