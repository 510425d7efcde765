/*
 * Turns the enemy entities of a map into frozen pawns and later wakes them into bots. Spawning
 * reads zone 0: placed_soldier filters and converts the entities, and character scripts in the
 * same zone supply the bodies. The wake system gathers the sleepers, hands plain positions and
 * flags to soldiers_wake_set, and applies the answer by index. Actor::awake and Frozen carry the
 * state between the two: spawning leaves a soldier frozen and not awake, waking reverses both, and
 * awake soldiers are passed over from then on.
 */
#include "game/campaign/soldiers.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/rng.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/script.hpp"
#include "game/collision/layers.hpp"
#include "game/campaign/tunables.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/campaign_lookups.hpp"
#include "game/content/content.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/player/local_player.hpp"
#include "game/match/brain.hpp"
#include "game/thirdperson/spawn.hpp"
#include "game/tune/store.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/brush_models.hpp"

namespace campaign {
namespace {

constexpr float kInch = 0.0254f;
// Eye height above a pawn's position in metres, 60 inches.
constexpr float kEye = 1.524f;

}  // namespace

loadout::PawnClass actor_pawn_class(std::string_view weapon_key) {
  const content::ActorClass c = content::campaign_actor_loadout(weapon_key);
  loadout::PawnClass out;
  out.name = c.name;
  for (const content::ClassGun& g : c.guns) out.guns.push_back({g.spec, g.display, g.value, g.flag});
  return out;
}

std::vector<std::string> character_script_models(std::string_view text) {
  // Calls are searched for in the lowered copy but names are cut from the original text. That
  // works because ASCII lowering keeps the length, so offsets agree in both.
  const std::string lower = base::to_ascii_lower(text);
  std::vector<std::string> out;
  // One pass over the whole text per call name, which puts the setModel names ahead of the
  // attached ones whatever their order in the script.
  for (std::string_view call : {"setmodel(", "attach("}) {
    for (std::size_t at = lower.find(call); at != std::string::npos; at = lower.find(call, at + call.size())) {
      const std::size_t open = lower.find('"', at + call.size());
      if (open == std::string::npos) continue;
      const std::size_t close = lower.find('"', open + 1);
      if (close == std::string::npos) continue;
      out.emplace_back(text.substr(open + 1, close - open - 1));
    }
  }
  return out;
}

std::vector<std::vector<std::string>> level_character_bodies(const drelk::Zone& zone) {
  const std::vector<std::string> models = thirdperson::zone_model_names(zone);
  std::vector<std::vector<std::string>> out;
  for (const drelk::ZoneAsset& a : zone.assets) {
    const auto* raw = std::get_if<drelk::RawFileAsset>(&a.value);
    if (!raw || !raw->name.starts_with("character/") || raw->name.find("_ally") != std::string::npos) continue;
    std::vector<std::string> body = character_script_models(base::utf8_lossy(raw->bytes));
    const bool all_there = std::all_of(body.begin(), body.end(), [&](const std::string& m) {
      return std::find(models.begin(), models.end(), m) != models.end();
    });
    // The empty check is needed on its own, since all_of is true for a script that names no model.
    if (!body.empty() && all_there) out.push_back(std::move(body));
  }
  return out;
}

std::optional<PlacedSoldier> placed_soldier(const drelk::MapEntity& e, std::size_t n) {
  static constexpr const char* kRoles[] = {"Mercenary", "Sentry", "Gunner", "Rifleman"};
  const std::string classname = base::to_ascii_lower(drelk::ent_classname(e));
  // The prefix is 12 characters long, so a name that passes can be cut at 12 below, even when no
  // weapon part follows.
  if (classname.size() <= 11 || !classname.starts_with("actor_enemy_")) return std::nullopt;
  const auto origin = drelk::ent_origin(e);
  if (!origin) return std::nullopt;
  const std::string targetname = drelk::ent_get(e, "targetname").value_or(std::string());
  if (targetname.ends_with("_old")) return std::nullopt;
  PlacedSoldier s;
  s.name = fmt::format("{} {}", kRoles[n % 4], n + 1);
  s.weapon_key = std::string(content::campaign_weapon_key(std::string_view(classname).substr(12)));
  s.targetname = targetname;
  // Map axes have z up and the game has y up, so (x, y, z) in inches becomes (x, z, -y) in metres:
  // (100, 200, 300) gives (2.54, 7.62, -5.08).
  s.position = glm::vec3((*origin)[0], (*origin)[2], -(*origin)[1]) * kInch;
  // The map's second angle is the yaw in degrees, turned back by 90: 180 becomes 90 degrees, or
  // about 1.5708 radians.
  s.yaw = (drelk::ent_angles(e)[1] - 90.0f) * 0.017453292f;
  return s;
}

WakeResult soldiers_wake_set(std::span<const Sleeper> sleepers, const WakeInputs& in) {
  WakeResult out;
  out.wakes.assign(sleepers.size(), false);
  std::vector<std::size_t> triggered;
  for (std::size_t i = 0; i < sleepers.size(); ++i) {
    const Sleeper& s = sleepers[i];
    const float d = glm::length(s.position - in.player);
    const bool near = d < 300 * kInch || (in.player_fired && d < 1200 * kInch);
    bool trigger = s.hurt || near || in.wake_all;
    // Sight is asked last, only for a sleeper within range that nothing else has triggered, which
    // keeps the number of ray casts down.
    if (!trigger && d < in.sight && in.sees) trigger = in.sees(i);
    if (trigger) triggered.push_back(i);
  }
  if (triggered.empty()) return out;
  out.first_trigger = triggered.front();
  // Waking spreads one step, from triggered sleepers only, and does not chain through the ones
  // they wake. With sleepers 250, 700 and 1100 inches from the player on one line, the first
  // triggers and wakes the second, 450 away; the third is 850 from the first and sleeps on, though
  // it is 400 from the second. A triggered sleeper wakes itself, being at distance 0.
  for (std::size_t i = 0; i < sleepers.size(); ++i)
    for (const std::size_t t : triggered) {
      const float d = glm::length(sleepers[i].position - sleepers[t].position);
      const bool group = !sleepers[t].targetname.empty() && sleepers[t].targetname == sleepers[i].targetname;
      if (d < 500 * kInch || (group && d < 1800 * kInch)) {
        out.wakes[i] = true;
        break;
      }
    }
  return out;
}

void campaign_soldiers_spawn(eng::World& world) {
  const auto* c = world.try_resource<Campaign>();
  if (!c || c->level_actors) return;
  const auto* content = world.try_resource<content::Content>();
  if (!content || content->zone_count() == 0) return;
  eng::Commands commands = world.commands();
  const std::vector<std::vector<std::string>> bodies = level_character_bodies(content->zone(0));
  std::size_t n = 0;
  for (const drelk::MapEntity& e : world::map_entities(content->zone(0))) {
    const auto s = placed_soldier(e, n);
    // Skipped entities do not advance n, so names are numbered without gaps and the bodies are
    // dealt out in turn among the soldiers that spawn.
    if (!s) continue;
    const eng::Entity pawn =
        combat::spawn_pawn(commands, s->name, combat::Team::Axis, {s->position.x, s->position.y, s->position.z, s->yaw});
    commands.insert(pawn, Actor{s->targetname, false}, movement::Frozen{},
                    actor_pawn_class(s->weapon_key));
    if (!bodies.empty()) commands.insert(pawn, thirdperson::BodyModels{bodies[n % bodies.size()], false});
    ++n;
  }
  eng::log::info("campaign: {} soldiers at their posts", n);
}

void campaign_soldiers_wake(eng::World& world) {
  std::optional<glm::vec3> player;
  std::uint32_t shots = 0;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{}, eng::Without<movement::Dead>{})) {
    player = tf.translation;
    if (const auto* w = world.get<weapons::WeaponState>(e)) shots = w->shots;
  }
  if (!player) return;
  std::uint32_t& last_shots = world.local<std::uint32_t>();
  const bool fired = shots != last_shots;
  // Stored before the returns below. Otherwise a shot that woke nobody would count again on the
  // next run, and could wake a soldier the player reaches much later.
  last_shots = shots;

  const float full = combat::max_health_for(combat::match_hardcore(world));
  std::vector<eng::Entity> ents;
  // Runs parallel to ents: both are filled together, and the index links a sleeper, its sight test
  // and its wake flag to the entity.
  std::vector<Sleeper> sleepers;
  for (auto [e, actor, tf, health] :
       world.query<const Actor, const eng::Transform, const combat::Health>(eng::Without<movement::Dead>{},
                                                                            eng::Without<script::ScriptEnt>{})) {
    if (actor.awake) continue;
    ents.push_back(e);
    sleepers.push_back({tf.translation, actor.targetname, health.hp < full});
  }
  if (sleepers.empty()) return;
  WakeInputs in;
  in.player = *player;
  in.player_fired = fired;
  in.sight = tune::get(tunable::kCampaignWakeSight) * kInch;
  in.wake_all = base::env_present("TARNWICK_CAMPAIGN_WAKE");
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  in.sees = [&](std::size_t i) {
    const glm::vec3 from = sleepers[i].position + glm::vec3(0, kEye, 0), to = *player + glm::vec3(0, kEye, 0);
    const float dist = glm::length(to - from);
    // At distance 0 there is no direction to cast along, and the division below would give NaN.
    if (!(dist > 0)) return false;
    return !spatial.cast_ray({from, (to - from) / dist, dist, true},
                             eng::physics::QueryFilter::layers(collision::kMaskWorld));
  };
  const WakeResult wake = soldiers_wake_set(sleepers, in);
  if (!wake.first_trigger) return;
  const float skill = tune::get(tunable::kCampaignSkill);
  bots::BotRng& rng = bots::bot_rng(world);
  eng::Commands commands = world.commands();
  std::size_t woken = 0;
  for (std::size_t i = 0; i < ents.size(); ++i) {
    if (!wake.wakes[i]) continue;
    // Set directly on the component, which takes the soldier out of the sleepers on the next run.
    world.get_mut<Actor>(ents[i])->awake = true;
    commands.remove<movement::Frozen>(ents[i]);
    commands.insert(ents[i], match::bot_brain_new(skill, rng), weapons::WeaponInput{});
    ++woken;
  }
  eng::log::info("campaign: {} soldiers woke ({})", woken, sleepers[*wake.first_trigger].targetname);
}

}  // namespace campaign
