/*
 * Sets up a practice range in a running match and keeps it standing. Three chained systems carry
 * each target through its life: it is spawned on the player without a spot, given a spot in the
 * most open direction, then held there every frame. The optional spot on the target is the shared
 * state that tells the last two which work is due. A separate system tops up the player's UAV. All
 * of this needs exactly one local player, except the holding, which goes on without one.
 */
#include "game/target_practice/target_practice.hpp"
#include "game/combat/match_rules.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/target_practice/tunables.hpp"
#include "game/tune/store.hpp"
#include "game/weapons/probes.hpp"
#include "game/weapons/record.hpp"

namespace target_practice {
namespace {

// The heading, side and ground rays share this mask, so they are all measured against the same
// layers.
constexpr std::uint32_t kWorldMask = collision::kMaskWorld;
constexpr float kInch = 0.0254f;

// The row was placed in this world: it is placed once, never again after
// the match that placed it.
struct Placed {
  bool done = false;
};

// Read once when the plugin is built and again when the row is spawned, so the variable has to
// stay set until then.
std::vector<float> env_distances() {
  auto text = base::env_text("TARNWICK_TARGETS");
  return text ? match::parse_distances(*text) : std::vector<float>{};
}

// Gives nothing for two or more local players as well as for none, since the range is laid out
// around a single view.
std::optional<eng::Entity> only_local_player(const eng::World& world) {
  std::optional<eng::Entity> found;
  int n = 0;
  for (auto [e, local] : world.query<const movement::LocalPlayer>()) {
    found = e;
    ++n;
  }
  if (n != 1) return std::nullopt;
  return found;
}

void spawn_targets(eng::World& world) {
  Placed& placed = world.local<Placed>();
  // Each early return leaves the flag unset, so the spawn is tried again next frame until the
  // match and the player are ready.
  if (placed.done || !world.has_resource<combat::CombatReady>()) return;
  const auto player = only_local_player(world);
  if (!player) return;
  for ([[maybe_unused]] auto [e, t] : world.query<const match::Target>()) return;
  const combat::Pawn* pawn = world.get<combat::Pawn>(*player);
  const eng::Transform* tf = world.get<eng::Transform>(*player);
  if (!pawn || !tf) return;
  // Flipping the lowest bit swaps team values 0 and 1, which puts the row on the side opposing the
  // player.
  const auto team = static_cast<combat::Team>(static_cast<std::uint8_t>(pawn->team) ^ 1);
  const glm::vec3 at = tf->translation;
  eng::Commands commands = world.commands();
  const std::vector<float> distances = env_distances();
  for (std::size_t i = 0; i < distances.size(); ++i) {
    const eng::Entity t = combat::spawn_pawn(commands, fmt::format("Target {}", i + 1), team, {at.x, at.y, at.z, 0});
    // The empty spot marks the target as unplaced; until it is filled in, the pawn stands at the
    // player's own position.
    commands.insert(t, match::Target{std::nullopt, distances[i], false}, movement::Frozen{});
  }
  const eng::Entity buddy = combat::spawn_pawn(commands, "Buddy", pawn->team, {at.x, at.y, at.z, 0});
  commands.insert(buddy, match::Target{std::nullopt, 0.0f, true}, movement::Frozen{});
  placed.done = true;
}

void place_targets(eng::World& world) {
  bool unplaced = false;
  float farthest = 1.0f;
  std::vector<eng::Entity> rows, buddies;
  for (auto [e, t] : world.query<const match::Target>()) {
    if (!t.spot) unplaced = true;
    farthest = std::max(farthest, t.distance);
    (t.buddy ? buddies : rows).push_back(e);
  }
  // The usual way out once the row stands. A single unplaced target makes the whole row be placed
  // again and the player turned again.
  if (!unplaced) return;
  const auto player = only_local_player(world);
  if (!player) return;
  const eng::Transform* ptf = world.get<eng::Transform>(*player);
  const movement::Mover* mover = world.get<movement::Mover>(*player);
  const movement::ViewAngles* view = world.get<movement::ViewAngles>(*player);
  if (!ptf || !mover || !view) return;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const glm::vec3 feet = ptf->translation;
  const glm::vec3 eye = feet + glm::vec3(0, mover->eye_height, 0);
  // The most open of the player's yaw and the fifteen after it, 22.5 degrees
  // apart (a later one wins ties), rays up to the farthest distance + 1 m.
  weapons::Probe probe{eye,
                       [&](glm::vec3 from, glm::vec3 dir, float max) -> std::optional<float> {
                         auto hit = spatial.cast_ray({from, dir, max, true},
                                                     eng::physics::QueryFilter::layers(kWorldMask));
                         return hit ? std::optional<float>(hit->distance) : std::nullopt;
                       },
                       view->yaw, farthest};
  // The starting best has a free length of -1, below any real distance, so a probed heading can
  // replace it.
  const auto [yaw, open] = weapons::target_open_heading(probe, 0, 16, {view->yaw, -1.0f});
  world.get_mut<movement::ViewAngles>(*player)->yaw = yaw;
  world.get_mut<movement::ViewAngles>(*player)->pitch = 0.0f;
  const glm::vec3 f = movement::yaw_forward(yaw);
  const glm::vec3 r = movement::yaw_right(yaw);

  auto ground = [&](glm::vec3 p) {
    // The ray starts 1.524 m above the point and reaches 8.636 m below it, so it finds raised
    // floors as well as drops. With no hit the point keeps its own height.
    auto hit = spatial.cast_ray({p + glm::vec3(0, 1.524f, 0), {0, -1, 0}, 10.16f, true},
                                eng::physics::QueryFilter::layers(kWorldMask));
    return hit ? hit->point : p;
  };
  // The spot holds the ground point itself, while the pawn is set an inch above it. The holding
  // system repeats that lift.
  auto put = [&](eng::Entity e, glm::vec3 p, float facing) {
    world.get_mut<match::Target>(e)->spot = std::pair(p, facing);
    if (eng::Transform* tf = world.get_mut<eng::Transform>(e)) tf->translation = p + glm::vec3(0, kInch, 0);
  };
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const float d = world.get<match::Target>(rows[k])->distance;
    // Half a turn from the heading makes the row face the player.
    put(rows[k], ground(target_point(feet, yaw, d, open, k, rows.size())), yaw + std::numbers::pi_v<float>);
  }
  // The buddy goes to the more open side (the left on a tie), behind the player.
  const glm::vec3 sides[] = {r, -r};
  const auto [side, side_free] = weapons::target_open_direction(probe, sides, {r, -1.0f});
  // Keeps 0.762 m from the wall, within 1.524 to 4.064 m: 3 m free gives 2.238, 1 m gives 1.524
  // and 20 m gives 4.064.
  const float away = std::min(std::max(side_free - 0.762f, 1.524f), 4.064f);
  for (eng::Entity b : buddies) put(b, ground(feet + side * away - f * 1.524f), yaw);
}

void keep_targets(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Entities are gathered first because the loop below changes their components.
  std::vector<eng::Entity> list;
  for (auto [e, t] : world.query<const match::Target>())
    if (t.spot) list.push_back(e);
  for (eng::Entity e : list) {
    const auto [spot, facing] = *world.get<match::Target>(e)->spot;
    if (movement::Dead* dead = world.has<movement::Dead>(e) ? world.get_mut<movement::Dead>(e) : nullptr) {
      // Taking the minimum keeps the earliest time although this runs each frame: a death at 10 s
      // due back at 15 becomes 11, and later frames cannot push it out again.
      dead->respawn_at = std::min(dead->respawn_at, now + 1.0f);
      continue;
    }
    // The distance includes the one-inch lift. An inch sideways gives about 0.036 m and is left
    // alone; three inches give about 0.080 m and send the pawn back.
    if (const eng::Transform* tf = world.get<eng::Transform>(e); tf && glm::distance(tf->translation, spot) > 0.0508f)
      world.get_mut<eng::Transform>(e)->translation = spot + glm::vec3(0, kInch, 0);
    world.set_if_changed(e, movement::ViewAngles{facing, 0.0f});
    if (const movement::Mover* m = world.get<movement::Mover>(e)) {
      // Edited as a copy, so a mover already at rest compares equal and is not written.
      movement::Mover held = *m;
      held.velocity = glm::vec3(0.0f);
      held.on_ground = true;
      world.set_if_changed(e, std::move(held));
    }
    if (!world.has<movement::Frozen>(e)) world.commands().insert(e, movement::Frozen{});
  }
}

// Empty while the UAV is held; otherwise the time of the first frame that found it gone.
struct RefillTimer {
  std::optional<float> started;
};

// The local pawn's chosen kill streaks begin with the UAV, and its UAV is
// held again a while after each use (never while a call-in's hands run).
void refill_uav(eng::World& world) {
  using killstreaks::StreakKind;
  const auto player = only_local_player(world);
  if (!player) return;
  const auto* streaks = world.get<killstreaks::Killstreak>(*player);
  if (!streaks) return;
  std::vector<std::uint8_t> kinds;
  for (StreakKind k : streaks->chosen) kinds.push_back(static_cast<std::uint8_t>(k));
  put_uav_first(kinds);
  std::vector<StreakKind> chosen;
  // Bytes that name no streak are dropped on the way back.
  for (std::uint8_t b : kinds)
    if (auto k = killstreaks::streak_kind_from_byte(b)) chosen.push_back(*k);
  if (chosen != streaks->chosen) world.get_mut<killstreaks::Killstreak>(*player)->chosen = chosen;
  auto& timer = world.local<RefillTimer>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (streaks->holds(StreakKind::Uav)) {
    timer.started.reset();
    return;
  }
  if (!timer.started) timer.started = now;
  const bool calling_in = world.has<killstreaks::hands::HardpointHands>(*player);
  // The timer keeps running during a call-in, so if the delay has already passed, the refill comes
  // on the first frame without the hands.
  if (!calling_in && now - *timer.started >= tune::get(tunable::kPracticeUavRefill)) {
    world.get_mut<killstreaks::Killstreak>(*player)->held |= killstreaks::streak_bit(StreakKind::Uav);
    timer.started.reset();
  }
}

}  // namespace

// The lower bound is applied last and wins over the wall: with 1 m free, the room is -0.016 and
// the target still stands at 1.524. A NaN free length leaves the distance as asked.
glm::vec3 target_point(glm::vec3 feet, float yaw, float distance, float free, std::size_t k, std::size_t n) {
  float d = distance;
  const float room = free - 1.016f;
  if (!std::isnan(room)) d = std::min(d, room);
  d = std::max(d, 1.524f);
  // Centres the row on the line of fire: three targets sit at -1.016, 0 and 1.016. The casts come
  // before the subtraction, so the unsigned index cannot wrap.
  const float across = (static_cast<float>(k) - (static_cast<float>(n) - 1.0f) / 2.0f) * 1.016f;
  return feet + movement::yaw_forward(yaw) * d + movement::yaw_right(yaw) * across;
}

void put_uav_first(std::vector<std::uint8_t>& kinds) {
  if (!kinds.empty() && kinds.front() == 0) return;
  // Zero is the UAV's byte. Erasing before inserting leaves just one: 3,0,4,0,5 becomes 3,4,5,
  // then 0,3,4,5, and is cut to 0,3,4.
  std::erase(kinds, static_cast<std::uint8_t>(0));
  kinds.insert(kinds.begin(), 0);
  if (kinds.size() > 3) kinds.resize(3);
}

void TargetPracticePlugin::build(eng::App& app) {
  // The targets stand where the collision world leaves the range open.
  eng::needs<TargetPracticePlugin, eng::physics::PhysicsPlugin>(app);
  // Without a usable distance no system is added, so the UAV refill stays off too.
  if (env_distances().empty()) return;
  app.add_systems(eng::Update, {spawn_targets, place_targets, keep_targets}).in_set(state::Step::Score).chain()
      .reads<combat::MatchRules, weapons::StockWeapon>();
  app.add_systems(eng::Update, refill_uav).in_set(state::Step::Score);
}

}  // namespace target_practice
