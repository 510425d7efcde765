#include "game/perks/last_stand.hpp"

#include <algorithm>
#include <array>

namespace perks {
namespace {

constexpr std::array<std::string_view, 12> kNeverDown = {
    "Flashbang", "Frag Grenade", "Stun Grenade", "Smoke Grenade", "C4",     "M203",
    "RPG-7",     "GP-25",        "knife",        "Claymore",      "Rifle Grenade", "briefcase_bomb_mp"};

}  // namespace

// The kill streaks' weapons never down either; the kill-streak plugin adds
// them to the rule (this layer does not know them).
combat::LastStandRule last_stand_rule() {
  combat::LastStandRule rule{"specialty_pistoldeath", {}};
  for (std::string_view cause : kNeverDown) rule.never_down.emplace_back(cause);
  return rule;
}

bool last_stand_gives_up(Downed& d, bool use_held, float now) {
  if (!use_held) {
    d.held_since.reset();
    return now >= d.bleed_out_at;
  }
  if (!d.held_since) d.held_since = now;
  return now >= d.bleed_out_at || now - *d.held_since > kGiveUpHold;
}

void downed_move_input(movement::MoveInput& input) {
  input.forward = 0.0f;
  input.right = 0.0f;
  input.stance = 2;
  input.jump = false;
  input.sprint = false;
}

}  // namespace perks
