#include "game/bots/switches.hpp"

#include <cmath>
#include <cstdlib>

#include "base/env.hpp"

namespace bots {

BotSwitches BotSwitches::from_env() {
  BotSwitches s;
  s.look_sources = base::env_present("TARNWICK_LOOKSRC");
  s.nav_explain = base::env_text("TARNWICK_NAVEXPLAIN");
  s.floor_line = base::env_text("TARNWICK_FLOORLINE");
  if (auto v = base::env_text("TARNWICK_AIMWANDER")) {
    char* end = nullptr;
    const float f = std::strtof(v->c_str(), &end);
    if (end && *end == '\0' && end != v->c_str() && std::isfinite(f)) s.aim_wander = f;
  }
  s.chat_log = base::env_present("TARNWICK_CHATLOG");
  s.nav_dump = base::env_text("TARNWICK_NAVDUMP");
  s.tactics_dump = base::env_text("TARNWICK_TACTICS_DUMP");
  s.holdfit = base::env_text("TARNWICK_HOLDFIT");
  return s;
}

}  // namespace bots
