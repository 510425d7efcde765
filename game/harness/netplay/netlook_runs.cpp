#include "game/harness/netplay/netlook_runs.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/bipod/bipod.hpp"
#include "game/bots/sim.hpp"
#include "game/campaign/hud.hpp"
#include "game/bipod/order_set.hpp"
#include "game/campaign/order_set.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/cover/bots.hpp"
#include "game/grenades/grenades.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/hq/hub.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/match/match.hpp"
#include "game/cover/order_set.hpp"
#include "game/match/records/objectives.hpp"
#include "game/match/records/role.hpp"
#include "game/modes/objectives.hpp"
#include "game/modes/order_set.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"

namespace harness::netplay {

float look_yaw(glm::vec3 d) { return std::atan2(-d.x, -d.z); }

bool netlook_fire_pulse(float distance, std::int64_t ms) {
  if (!(distance < 35.0f)) return false;
  return ms < 0 || (ms / 150) % 2 == 0;
}

namespace {

// "bot": a living enemy bot of the friend's soldier stands 8 m in front of
// it, facing away and held there (frozen), whenever the friend is alive, so
// that the guest only has to pull its trigger to hit it.
void hold_bot_in_front(eng::World& world, eng::Entity friend_pawn) {
  const glm::vec3 at = world.get<eng::Transform>(friend_pawn)->translation;
  const float yaw = world.get<movement::ViewAngles>(friend_pawn)->yaw;
  const auto team = world.get<combat::Pawn>(friend_pawn)->team;
  std::optional<eng::Entity> bot;
  float best = std::numeric_limits<float>::infinity();
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>(
           eng::Without<movement::Dead>{}, eng::Without<::netplay::RemotePlayer>{}, eng::Without<movement::LocalPlayer>{})) {
    if (pawn.team == team) continue;
    const float d = glm::length(tf.translation - at);
    if (d < best) best = d, bot = e;
  }
  if (!bot) return;
  const glm::vec3 forward(-std::sin(yaw), 0.0f, -std::cos(yaw));
  const glm::vec3 to = at + forward * 8.0f;
  if (!world.has<movement::Frozen>(*bot)) {
    world.insert(*bot, movement::Frozen{});
    eng::log::info("netplay: test: {} held in front of the friend at ({:.1f}, {:.1f}, {:.1f}) from ({:.1f}, {:.1f}, {:.1f})",
                   world.get<combat::Pawn>(*bot)->name, to.x, to.y, to.z, at.x, at.y, at.z);
  }
  world.get_mut<eng::Transform>(*bot)->translation = to;
  world.get_mut<movement::ViewAngles>(*bot)->yaw = yaw;
  // The held bot throws no grenade: held where it stands, its own frag
  // would end its life again and again beside the guest, whose slow shots
  // (a loaded guest's) would then never hit it or kill it.
  if (auto* stock = world.get_mut<::grenades::Grenades>(*bot); stock && (stock->frags || stock->specials))
    stock->frags = stock->specials = 0;
}

// "plant": the friend's soldier, alive on the attacking side, carries the
// bomb and stands at the first site standing (once a life), and nobody
// takes damage until the bomb is planted, so that the guest only has to
// hold its use button to plant (no bot's shot takes the bomb to a bot, and
// no round ends by a side's fall before the plant).
void bring_to_site(eng::World& world, eng::Entity friend_pawn, bool& placed) {
  auto* o = &world.resource_mut<match::Objectives>();
  const combat::Pawn* pawn = world.get<combat::Pawn>(friend_pawn);
  if (o->planted_site >= 0 || o->bomb_state == 2 || !pawn) return;
  if (static_cast<std::uint8_t>(pawn->team) != combat::sd_attacking_side(world)) return;
  std::vector<eng::Entity> hurtable;
  for (auto [e, p, scale] : world.query<const combat::Pawn, const combat::DamageScale*>())
    if (!scale || scale->value != 0.0f) hurtable.push_back(e);
  for (eng::Entity e : hurtable) world.insert(e, combat::DamageScale{0.0f});
  o = &world.resource_mut<match::Objectives>();
  pawn = world.get<combat::Pawn>(friend_pawn);
  const auto site = std::find_if(o->sites.begin(), o->sites.end(), [](const match::BombSite& s) { return !s.destroyed; });
  if (site == o->sites.end()) return;
  if (o->carrier != friend_pawn) o->carrier = friend_pawn;
  if (placed) return;
  placed = true;
  const glm::vec3 mid = (site->trigger_min + site->trigger_max) * 0.5f;
  const std::string name = pawn->name;
  const std::string letter(1, static_cast<char>(site->label));
  world.get_mut<eng::Transform>(friend_pawn)->translation = glm::vec3(mid.x, site->position.y, mid.z);
  eng::log::info("netplay: test: {} carries the bomb at site {}", name, letter);
}

// The bots stand where they are and nobody takes damage: the guest's scene
// is its own to play, no bot's shot or walk ending it first.
void hold_the_bots_and_spare_all(eng::World& world) {
  std::vector<eng::Entity> bots, hurtable;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<::netplay::RemotePlayer>{},
                                                        eng::Without<movement::LocalPlayer>{}))
    if (!world.has<movement::Frozen>(e)) bots.push_back(e);
  for (auto [e, p, scale] : world.query<const combat::Pawn, const combat::DamageScale*>())
    if (!scale || scale->value != 0.0f) hurtable.push_back(e);
  for (eng::Entity e : bots) world.insert(e, movement::Frozen{});
  for (eng::Entity e : hurtable) world.insert(e, combat::DamageScale{0.0f});
}

// "defuse": the host's player, on the attacking side of search and destroy,
// carries the bomb to the first site standing and plants it (its use input
// held); then the friend's soldier, alive on the defending side, is put
// beside the bomb (once a life), so that the guest only has to hold its use
// button to defuse.
void plant_for_a_defuse(eng::World& world, eng::Entity friend_pawn, eng::Entity me, bool& placed) {
  const auto* o = &world.resource<match::Objectives>();
  const combat::Pawn* pawn = world.get<combat::Pawn>(friend_pawn);
  const combat::Pawn* own = world.get<combat::Pawn>(me);
  if (o->bomb_state == 2 || !pawn || !own || o->result_team != match::kNone) return;
  const std::uint8_t attacking = combat::sd_attacking_side(world);
  if (static_cast<std::uint8_t>(own->team) != attacking || static_cast<std::uint8_t>(pawn->team) == attacking) return;
  if (world.has<movement::Dead>(me)) return;
  hold_the_bots_and_spare_all(world);
  auto* obj = &world.resource_mut<match::Objectives>();
  if (obj->planted_site < 0) {
    const auto site = std::find_if(obj->sites.begin(), obj->sites.end(), [](const match::BombSite& s) { return !s.destroyed; });
    if (site == obj->sites.end()) return;
    const glm::vec3 mid = (site->trigger_min + site->trigger_max) * 0.5f;
    if (obj->carrier != me) {
      obj->carrier = me;
      world.get_mut<eng::Transform>(me)->translation = glm::vec3(mid.x, site->position.y, mid.z);
      eng::log::info("netplay: test: {} carries the bomb at site {}", world.get<combat::Pawn>(me)->name,
                     std::string(1, static_cast<char>(site->label)));
    }
    world.set_if_changed(me, match::UseObjective{true});
    return;
  }
  world.set_if_changed(me, match::UseObjective{false});
  if (placed) return;
  placed = true;
  // Beside the bomb, well within a defuser's reach of it.
  const glm::vec3 at = obj->bomb_position + glm::vec3(0.6f, 0.0f, 0.0f);
  const std::string name = world.get<combat::Pawn>(friend_pawn)->name;
  world.get_mut<eng::Transform>(friend_pawn)->translation = at;
  eng::log::info("netplay: test: {} stands at the planted bomb", name);
}

// "capture": the friend's soldier, alive, stands in the domination flag its
// side does not hold that lies farthest from the host's player (once a
// life), so that it takes the flag by staying there.
void bring_to_flag(eng::World& world, eng::Entity friend_pawn, eng::Entity me, bool& placed) {
  const auto* o = &world.resource<match::Objectives>();
  const combat::Pawn* pawn = world.get<combat::Pawn>(friend_pawn);
  if (o->flags.empty() || !pawn) return;
  const auto team = static_cast<std::uint8_t>(pawn->team);
  if (std::all_of(o->flags.begin(), o->flags.end(), [&](const match::Flag& f) { return f.owner == team; })) return;
  hold_the_bots_and_spare_all(world);
  if (placed) return;
  const glm::vec3 own = world.get<eng::Transform>(me)->translation;
  const match::Flag* best = nullptr;
  for (const match::Flag& f : o->flags)
    if (f.owner != team && (!best || glm::length(f.position - own) > glm::length(best->position - own))) best = &f;
  if (!best) return;
  placed = true;
  const glm::vec3 at = best->position;
  const std::string letter(1, static_cast<char>(best->label));
  const std::string name = pawn->name;
  world.get_mut<eng::Transform>(friend_pawn)->translation = at;
  eng::log::info("netplay: test: {} stands at flag {}", name, letter);
}

}  // namespace

void netlook_bring_or_kill(eng::World& world) {
  struct Placed {
    bool placed = false;
    float time = 0.0f;
    bool at_site = false;  // "plant": this life of the friend was brought to the site
  };
  Placed& st = world.local<Placed>();
  std::optional<eng::Entity> friend_pawn;
  for (auto [e, rp, tf] : world.query<const ::netplay::RemotePlayer, const eng::Transform>()) {
    friend_pawn = e;
    break;
  }
  std::optional<eng::Entity> me;
  for (auto [e, lp, tf, view] : world.query<const movement::LocalPlayer, const eng::Transform, const movement::ViewAngles>()) {
    me = e;
    break;
  }
  if (!friend_pawn || !me) return;
  const auto* drive = world.try_resource<NetLookDrive>();
  const std::string value = drive ? drive->value : std::string();
  const float now = ::netplay::real_now(world);
  if (value == "bot" || value == "plant" || value == "defuse" || value == "capture") {
    // These drives set the friend's scene up and leave its play to the guest.
    // The bots of a scene are held from the start, while the friend's soldier
    // still waits for its guest to come into the match.
    if (value != "bot") hold_the_bots_and_spare_all(world);
    if (world.has<movement::Dead>(*friend_pawn)) {
      st.at_site = false;
      return;
    }
    if (value == "bot") hold_bot_in_front(world, *friend_pawn);
    else if (value == "plant") bring_to_site(world, *friend_pawn, st.at_site);
    else if (value == "defuse") plant_for_a_defuse(world, *friend_pawn, *me, st.at_site);
    else bring_to_flag(world, *friend_pawn, *me, st.at_site);
    return;
  }
  const glm::vec3 own = world.get<eng::Transform>(*me)->translation;
  // "kill" waits for the friend's soldier to be alive (a joined guest's
  // waits for its class), so that its one kill meets a living soldier.
  const bool friend_dead = world.has<movement::Dead>(*friend_pawn);
  // A soldier killed by another before the host's shot is brought again in its next life.
  if (value == "kill" && st.placed && std::isfinite(st.time) && friend_dead) st.placed = false;
  const bool ready = value == "bring" || (value == "kill" && !friend_dead);
  if (!st.placed && ready) {
    st.placed = true;
    st.time = now;
    const float yaw = world.get<movement::ViewAngles>(*me)->yaw;
    const glm::vec3 forward(-std::sin(yaw), 0.0f, -std::cos(yaw));
    world.get_mut<eng::Transform>(*friend_pawn)->translation = own + forward * 8.0f;
  } else if (st.placed && value == "kill" && now > st.time + 3.0f) {
    st.time = std::numeric_limits<float>::infinity();
    eng::log::info("netplay: debug: killing the friend");
    world.send(combat::Damage{*friend_pawn, "m16_mp", *me, 500.0f, combat::HitLocation::Torso});
  }
  const glm::vec3 other = world.get<eng::Transform>(*friend_pawn)->translation;
  auto* view = world.get_mut<movement::ViewAngles>(*me);
  view->yaw = look_yaw(other - own);
  view->pitch = -0.08f;
}

void netlook_aim_and_fire(eng::World& world) {
  std::optional<eng::Entity> me;
  for (auto [e, lp, tf, pawn, view, input] : world.query<const movement::LocalPlayer, const eng::Transform, const combat::Pawn,
                                                          const movement::ViewAngles, const weapons::WeaponInput>()) {
    me = e;
    break;
  }
  if (!me) return;
  const combat::Pawn own_pawn = *world.get<combat::Pawn>(*me);
  const glm::vec3 own = world.get<eng::Transform>(*me)->translation;
  const auto* mode = world.try_resource<match::MatchState>();
  const bool ffa = mode && mode->mode == match::kFreeForAll;
  std::optional<glm::vec3> target;
  float best = std::numeric_limits<float>::infinity();
  for (auto [e, tf, pawn] : world.query<const eng::Transform, const combat::Pawn>()) {
    if (e == *me) continue;
    const bool enemy = ffa ? pawn.id != own_pawn.id : pawn.team != own_pawn.team;
    if (!enemy) continue;
    const float dist = glm::length(tf.translation - own);
    if (dist < best) {
      best = dist;
      target = tf.translation;
    }
  }
  auto* input = world.get_mut<weapons::WeaponInput>(*me);
  if (!target) {
    input->fire = false;
    return;
  }
  const glm::vec3 d = (*target + glm::vec3(0, 1.2f, 0)) - (own + glm::vec3(0, 1.5f, 0));
  auto* view = world.get_mut<movement::ViewAngles>(*me);
  view->yaw = look_yaw(d);
  view->pitch = std::atan(d.y / std::max(std::sqrt(d.x * d.x + d.z * d.z), 0.1f));
  // The app's own clock, so that a run on a fixed step fires on the same frames.
  const auto* clock = world.try_resource<eng::RealTime>();
  const std::int64_t ms = clock ? std::chrono::duration_cast<std::chrono::milliseconds>(clock->elapsed()).count() : 0;
  input->fire = netlook_fire_pulse(glm::length(d), ms);
}

void NetLookRunsPlugin::build(eng::App& app) {
  // The runs stand the friend at the bomb sites and the domination flags.
  eng::needs<NetLookRunsPlugin, modes::ModesPlugin>(app);
  // Any text turns on the host's look, "fire" the guest's aim and fire too.
  const std::optional<std::string> value = base::env_text("TARNWICK_NETLOOK");
  const bool look = value.has_value(), fire = value == std::optional<std::string>("fire");
  if (value) app.insert_resource(NetLookDrive{*value});
  // The defuse's scene is played by the host's own player, who plants the
  // bomb from its spawn with the class the start gave it. Nobody at this
  // program answers a class menu, so the spawn opens none: held by one, the
  // player stood up only when a later round's respawn did it, and with the
  // bots held and nobody hurt no round ends before its time runs out.
  if (value == std::optional<std::string>("defuse")) harness::skip_spawn_class_menu(app);
  const eng::Condition look_test = [look](const eng::World& w) { return match::is_host(w) && look; };
  const eng::Condition look_fire_test = [fire](const eng::World& w) { return match::is_guest(w) && fire; };
  // The host turns to its friend (and moves it) once the frame's input is
  // read, after the mission's HUD and the objectives' use input and before
  // the bipod, the streaks' input, the hub's stations and the pawns' move,
  // where the networked match ran it; a bot in cover and the bots' damage
  // report take its kill up in the next frame.
  app.add_systems(eng::Update, netlook_bring_or_kill)
      .in_set(state::Step::Players)
      .after(player::InputSet::Read)
      .after(::cover::CoverOrder::BotCover)
      .after(::campaign::hud::HudOrder::TitleFade)
      .after(modes::ModesOrder::UseBlocksMovement)
      .before(bipod::BipodOrder::BipodUpdate)
      .run_if(look_test)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<eng::RealTime, harness::netplay::NetLookDrive, movement::LocalPlayer, ::netplay::RemotePlayer, combat::Pawn>()
      .writes<eng::Transform, movement::ViewAngles, match::Objectives, match::UseObjective, combat::DamageScale>()
      .writes<movement::Frozen, ::grenades::Grenades>()
      .sends<combat::Damage>();
  // The guest aims and fires after the host's drive and before the bipod,
  // the streaks' input and its input going to the host, where the
  // networked match ran it.
  app.add_systems(eng::Update, netlook_aim_and_fire)
      .in_set(state::Step::Players)
      .after(player::InputSet::Read)
      .after(modes::ModesOrder::UseBlocksMovement)
      .after(netlook_bring_or_kill)
      .before(bipod::BipodOrder::BipodUpdate)
      .run_if(look_fire_test)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<combat::Pawn, eng::RealTime, eng::Transform, movement::LocalPlayer, match::MatchState>()
      .writes<movement::ViewAngles, weapons::WeaponInput>();
}

}  // namespace harness::netplay
