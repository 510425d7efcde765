#include "game/ui/challenges/tracking.hpp"

#include <tuple>

#include "base/ascii.hpp"
#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/challenges/challenges.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace ui::challenges {
namespace {

std::optional<eng::Entity> local_pawn(const eng::World& world) {
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<player::LocalPlayer>{})) return e;
  return std::nullopt;
}

bool enemies(const combat::Pawn& a, const combat::Pawn& b) {
  return combat::match_mode() == combat::kModeFreeForAll ? a.id != b.id : a.team != b.team;
}

void challenge_kill_tracking(eng::World& world) {
  const auto me = local_pawn(world);
  if (!me) return;
  std::vector<combat::Damage> damage;
  for (const combat::Damage& d : world.read<combat::Damage>()) damage.push_back(d);
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  auto& t = world.resource_mut<Tracking>();
  for (const combat::Damage& d : damage) t.last_damage[d.victim] = {d.weapon, static_cast<std::uint8_t>(d.location)};
  const combat::Pawn mine = *world.get<combat::Pawn>(*me);
  const auto* state = world.get<weapons::WeaponState>(*me);
  const weapons::WeaponStats* in_hand = state ? state->stats.get() : nullptr;
  const auto* mover = world.get<movement::Mover>(*me);
  std::vector<ChallengeEvent> events;
  auto queue = [&](std::string name) { events.push_back({std::move(name), 1}); };
  for (const combat::Killed& k : kills) {
    if (k.victim == *me) continue;
    if (!k.attacker || *k.attacker != *me || !world.is_alive(k.victim)) continue;
    const auto* victim = world.get<combat::Pawn>(k.victim);
    if (!victim || !enemies(*victim, mine)) continue;
    std::string weapon;
    std::uint8_t location = 255;
    if (auto it = t.last_damage.find(k.victim); it != t.last_damage.end()) std::tie(weapon, location) = it->second;
    if (!weapon.empty() && in_hand && weapon == in_hand->label) {
      const std::string short_name = weapon_short_name(in_hand->name);
      queue("ch_marksman_" + short_name);
      if (location == 0) queue("ch_expert_" + short_name);
    }
    if (mover && mover->stance == 1) queue("ch_crouchshot");
    if (mover && mover->stance == 2) queue("ch_proneshot");
    if (++t.life_kills == 10) queue("ch_fearless");
    if (++t.victim_kills[k.victim] == 5) queue("ch_rival");
  }
  if (!events.empty()) {
    auto& counts = world.resource_mut<Counts>().events;
    counts.insert(counts.end(), events.begin(), events.end());
  }
}

void challenge_state_tracking(eng::World& world) {
  const auto me = local_pawn(world);
  if (!me) return;
  const auto assists = static_cast<std::int32_t>(world.get<combat::Pawn>(*me)->spare);
  auto& t = world.resource_mut<Tracking>();
  if (assists > t.last_assists)
    world.resource_mut<Counts>().events.push_back({"ch_assists", assists - t.last_assists});
  t.last_assists = assists;
  if (world.has<combat::Dead>(*me)) t.life_kills = 0;
}

void reset_tracking(eng::World& world) { world.insert_resource(Tracking{}); }

}  // namespace

std::string weapon_short_name(std::string_view internal_name) {
  return base::to_ascii_lower(internal_name.substr(0, internal_name.find('_')));
}

void challenge_tracking_register(eng::App& app) {
  app.init_resource<Tracking>();
  app.add_systems(eng::OnEnter(GameState::InGame), reset_tracking);
  app.add_systems(eng::Update, {challenge_kill_tracking, challenge_state_tracking})
      .chain()
      .after(weapons::WeaponSet::Fire)
      .run_if(eng::and_(eng::in_state(GameState::InGame), progression::progression_runs));
}

}  // namespace ui::challenges
