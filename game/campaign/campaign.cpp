/*
 * Sets up a mission's starting state and match settings, reads its title and keeps the list of
 * script messages bounded.
 */
#include "game/campaign/campaign.hpp"

#include <algorithm>
#include <limits>

#include "base/env.hpp"
#include "game/state/match_config.hpp"

namespace campaign {

Campaign campaign_script_runner_new(const Mission& mission) {
  Campaign c;
  c.mission = mission;
  if (mission.level_actors) {
    c.level_actors = true;
  } else {
    const auto v = base::env_text("TARNWICK_CAMPAIGN_SCRIPT");
    c.level_actors = v && *v != "0";
  }
  return c;
}

state::MatchConfig campaign_match_config() {
  state::MatchConfig config;
  config.time_limit = std::numeric_limits<float>::infinity();
  config.score_limit = state::kNoScoreLimit;
  config.bot_skill = 0.5f;
  config.mode = 0;
  return config;
}

std::optional<std::string> campaign_title(const eng::World& world) {
  const auto* c = world.try_resource<Campaign>();
  return c ? std::optional<std::string>(c->mission.title) : std::nullopt;
}

void campaign_add_message(Campaign& c, std::string_view text, float now) {
  // A cut inside a UTF-8 character moves back over its continuation bytes: with a three-byte
  // character at bytes 1022 to 1024, the cut goes from 1024 to 1022 and drops it whole.
  std::size_t cut = std::min(text.size(), kMaxScriptMessageBytes);
  if (cut < text.size())
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  std::erase_if(c.messages, [&](const auto& m) { return !(now - m.second < kScriptMessageSeconds); });
  // Removes one more than the excess to make room for the new line: a list of 32 loses its oldest
  // and is 32 again afterwards.
  if (c.messages.size() >= kMaxScriptMessages)
    c.messages.erase(c.messages.begin(), c.messages.begin() + static_cast<std::ptrdiff_t>(c.messages.size() - kMaxScriptMessages + 1));
  c.messages.emplace_back(std::string(text.substr(0, cut)), now);
}

}  // namespace campaign
