#include "game/campaign/campaign.hpp"

#include <algorithm>
#include <atomic>
#include <limits>

#include "base/env.hpp"
#include "base/guarded.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/state/match_config.hpp"

namespace campaign {
namespace {

std::atomic<bool> g_active{false}, g_gun_hidden{false}, g_linked{false}, g_ammo_hidden{false}, g_hud_hidden{false};
base::Guarded<std::optional<std::string>> g_title;

}  // namespace

Campaign campaign_script_runner_new(const Mission& mission) {
  Campaign c;
  c.mission = mission;
  if (mission.level_actors) {
    c.level_actors = true;
  } else {
    const auto v = base::env_text("TARNWICK_CAMPAIGN_SCRIPT");
    c.level_actors = v && *v != "0";
  }
  set_campaign_title(mission.title);
  return c;
}

state::MatchConfig campaign_match_config() {
  state::MatchConfig config;
  config.time_limit = std::numeric_limits<float>::infinity();
  config.score_limit = std::numeric_limits<std::uint32_t>::max();
  config.bot_skill = 0.5f;
  config.mode = 0;
  return config;
}

bool campaign_active_flag() { return g_active.load(std::memory_order_relaxed); }
void set_campaign_active(bool on) {
  g_active.store(on, std::memory_order_relaxed);
  CampaignFlags f = campaign_flags();
  f.level_running = on;
  if (!on) f.weapons_taken = false;
  set_campaign_flags(f);
}
bool campaign_gun_hidden() { return g_gun_hidden.load(std::memory_order_relaxed); }
void set_campaign_gun_hidden(bool on) { g_gun_hidden.store(on, std::memory_order_relaxed); }
bool campaign_player_linked() { return g_linked.load(std::memory_order_relaxed); }
void set_campaign_player_linked(bool on) { g_linked.store(on, std::memory_order_relaxed); }
bool campaign_ammo_counter_hidden() { return g_ammo_hidden.load(std::memory_order_relaxed); }
void set_campaign_ammo_counter_hidden(bool on) { g_ammo_hidden.store(on, std::memory_order_relaxed); }
bool hud_hidden_by_script() { return g_hud_hidden.load(std::memory_order_relaxed); }
void set_hud_hidden_by_script(bool on) { g_hud_hidden.store(on, std::memory_order_relaxed); }

std::optional<std::string> campaign_title() { return g_title.get_or(std::nullopt); }
void set_campaign_title(std::optional<std::string> title) {
  g_title.with([&](std::optional<std::string>& t) { t = std::move(title); });
}

bool campaign_active(const eng::World&) { return campaign_active_flag(); }

void campaign_add_message(Campaign& c, std::string_view text, float now) {
  std::size_t cut = std::min(text.size(), kMaxScriptMessageBytes);
  if (cut < text.size())
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  std::erase_if(c.messages, [&](const auto& m) { return !(now - m.second < kScriptMessageSeconds); });
  if (c.messages.size() >= kMaxScriptMessages)
    c.messages.erase(c.messages.begin(), c.messages.begin() + static_cast<std::ptrdiff_t>(c.messages.size() - kMaxScriptMessages + 1));
  c.messages.emplace_back(std::string(text.substr(0, cut)), now);
}

}  // namespace campaign
