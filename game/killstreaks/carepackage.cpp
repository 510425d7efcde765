/*
 * Takes a care package from the call to the opened crate. A call becomes a thrown marker grenade;
 * the marker smokes and draws one courier, which flies in with the crate as its child, lets it go
 * and leaves. The crate falls as a loose body, crushes pawns beneath it, settles, turns solid and
 * waits for a pawn to hold the use button long enough. Progress lives in the Courier, CarePackage
 * and MovingCrate components, which the chained systems pass from one to the next, while plain
 * functions work out paths, ranges, times and odds.
 */
#include "game/killstreaks/carepackage.hpp"
#include "game/combat/live_grenade.hpp"
#include "game/content/zone_routines.hpp"
#include "game/match/records/role.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/killstreaks/records/streaks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/guarded.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/pending_rebuild.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/bindings/keys.hpp"
#include "game/bots/bot.hpp"
#include "game/clutter/clutter.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/fx/fx.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/heli_paths.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/killstreaks/streak_props.hpp"
#include "game/models/zone_model.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/settings/settings.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"
#include "game/world/clip_play.hpp"

namespace killstreaks::carepackage {
namespace {

constexpr std::string_view kLog = "tarnwick::killstreaks::carepackage";
constexpr float kIn = 0.0254f;
constexpr float kSpeed = 35.56f;  // 1,400 inches per second
constexpr std::uint8_t kMarkerRelease = 5;  // a call-in's marker grenade
constexpr std::uint8_t kMarkerDef = 3;      // the marker's grenade definition

glm::quat yaw_rotation(float yaw) { return glm::angleAxis(yaw, glm::vec3(0, 1, 0)); }

// A marker that went off counts at once; `extra` delays just the fallback by time. marker_smoke
// passes 0 and spawn_couriers 1.5 s, so a marker that has not gone off smokes first and draws its
// courier later.
bool marker_active(const combat::LiveGrenade& g, float now, float extra) {
  return g.release == kMarkerRelease && (g.went_off || now > g.explode_at + extra);
}


void play_point(eng::World& world, std::string_view name, glm::vec3 at) {
  const std::string_view one[] = {name};
  const auto alias = first_known_sound(world.try_resource<audio::bank::SoundBank>(), one);
  if (alias) world.resource_mut<audio::Sfx>().play(*alias, at);
}

// The plain box a crate without a trusted model shows, with its collider.
constexpr glm::vec3 kFallbackCenter{0.0f, 0.381f, 0.0f};
// Half the height equals the centre's height, 0.381 m, so the box stands on the crate's origin.
constexpr glm::vec3 kFallbackHalf{0.762f, 0.381f, 0.4064f};
// The visible box needs both asset stores and is left out without them, while the collider is
// spawned either way. The mesh takes full sizes and the collider half sizes, which is why the
// mesh's are doubled.
void spawn_care_package_crate(eng::World& world, eng::Entity crate) {
  auto cmd = world.commands();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  if (meshes && materials) {
    eng::StandardMaterial m;
    m.base_color = eng::srgb_to_linear(glm::vec4(0.33f, 0.36f, 0.24f, 1.0f));
    auto mesh = meshes->add(eng::Mesh::cuboid(2 * kFallbackHalf.x, 2 * kFallbackHalf.y, 2 * kFallbackHalf.z));
    cmd.spawn(eng::Mesh3d{mesh}, eng::MeshMaterial3d{materials->add(std::move(m))},
              eng::Transform::from_translation(kFallbackCenter), eng::Visibility::Inherited, eng::ChildOf{crate});
  }
  // The crate falls with it: a kinematic body, which a mark on it rides.
  cmd.spawn(eng::Transform::from_translation(kFallbackCenter),
            eng::physics::Collider{eng::physics::Shape::box(kFallbackHalf)},
            eng::physics::CollisionLayers{collision::bits(collision::Layer::World), 0},
            eng::physics::RigidBody{eng::physics::BodyKind::Kinematic}, eng::ChildOf{crate});
}

}  // namespace

// ---- contents ---------------------------------------------------------------------

std::uint8_t contents_byte(const CrateContents& c) {
  if (const auto* k = std::get_if<killstreaks::StreakKind>(&c)) return static_cast<std::uint8_t>(*k);
  // Ammo is 255 so that the plus one in contents_name wraps to 0 in eight bits, the place of
  // "Ammo" in its table.
  return 255;
}

std::string contents_debug(const CrateContents& c) {
  if (const auto* k = std::get_if<killstreaks::StreakKind>(&c)) return fmt::format("Streak({})", killstreaks::streak_debug_name(*k));
  return "Ammo";
}

std::string_view contents_name(const CrateContents& c) {
  // Entry 0 is ammo and a streak of value n reads entry n + 1, so the order here must follow
  // StreakKind's values. A value past the end reads as "Ammo".
  static constexpr std::string_view kNames[] = {"Ammo", "UAV", "Care Package", "Airstrike", "Sentry Gun",
                                                "Helicopter"};
  const std::uint8_t i = static_cast<std::uint8_t>(contents_byte(c) + 1);
  return i < std::size(kNames) ? kNames[i] : kNames[0];
}

std::array<std::uint32_t, 5> contents_weights(std::span<const killstreaks::StreakKind> chosen, bool heli_routes) {
  const auto has = [&](killstreaks::StreakKind k) { return std::find(chosen.begin(), chosen.end(), k) != chosen.end(); };
  // The order is that of the table in contents_from_draw, and the two must change together. Ammo's
  // 20 depends on nothing, so the total lies between 20 and 100; spawn_couriers relies on it not
  // being zero when it takes one off.
  return {has(killstreaks::StreakKind::Uav) ? 30u : 0u, 20u, has(killstreaks::StreakKind::Airstrike) ? 20u : 0u,
          has(killstreaks::StreakKind::Sentry) ? 22u : 0u, has(killstreaks::StreakKind::Helicopter) && heli_routes ? 8u : 0u};
}

CrateContents contents_from_draw(const std::array<std::uint32_t, 5>& w, std::uint32_t n) {
  const CrateContents order[5] = {killstreaks::StreakKind::Uav, CrateAmmo{}, killstreaks::StreakKind::Airstrike, killstreaks::StreakKind::Sentry,
                                  killstreaks::StreakKind::Helicopter};
  std::uint32_t edge = 0;
  // Walks the running sum until it passes n. With the airstrike alone chosen the weights are 0,
  // 20, 20, 0, 0, and n = 24 is not below 0 or 20 but is below 40, so it picks the airstrike. A
  // weight of 0 leaves the sum as it was, so its entry cannot be picked.
  for (std::size_t i = 0; i < 5; ++i) {
    edge += w[i];
    if (n < edge) return order[i];
  }
  return CrateAmmo{};
}

// ---- the courier ---------------------------------------------------------------------

CourierPlan plan_courier(glm::vec3 target, float u) {
  // `u` is a share of a full turn. The courier starts 177.8 m back from the hover and 7.62 m above
  // it, and leaves the same distance ahead, climbing 15.24 m, so seen from above it flies straight
  // over the target.
  const float a = 2.0f * std::numbers::pi_v<float> * u;
  const glm::vec3 d(std::cos(a), 0.0f, std::sin(a));
  CourierPlan p;
  p.hover = target + glm::vec3(0, 20.32f, 0);
  p.from = p.hover - d * 177.8f + glm::vec3(0, 7.62f, 0);
  p.exit = p.hover + d * 177.8f + glm::vec3(0, 15.24f, 0);
  // The direction is (cos a, 0, sin a), so the turn about up that lays the model's +X on it is
  // minus a.
  p.yaw = std::atan2(-std::sin(a), std::cos(a));
  return p;
}

float courier_flight_time(const CourierPlan& plan) { return glm::length(plan.hover - plan.from) / kSpeed; }

// The pose follows from the courier's fixed times and `t` alone, so nothing builds up between
// frames and a long frame lands in the right phase: approach until arrives_at, hover until
// leaves_at, then departure.
CourierPose courier_pose(const Courier& c, float t) {
  CourierPose p;
  if (t < c.arrives_at) {
    const float span = std::max(c.arrives_at - c.started_at, 0.01f);
    const float s = std::clamp((t - c.started_at) / span, 0.0f, 1.0f);
    // Slows into the hover: at half the time three quarters of the way is done. The velocity below
    // is the slope of this curve, twice the average at the start and zero on arrival.
    const float w = 1.0f - (1.0f - s) * (1.0f - s);
    p.position = c.from * (1.0f - w) + c.hover * w;
    p.velocity = (c.hover - c.from) * (2.0f * (1.0f - s) / span);
  } else if (t < c.leaves_at) {
    p.position = c.hover + glm::vec3(0, 0.1524f * std::sin(2.0f * t), 0);
  } else {
    const float dur = std::max(glm::length(c.exit - c.hover) / kSpeed, 1e-4f);
    const float s = std::clamp((t - c.leaves_at) / dur, 0.0f, 1.0f);
    if (s >= 1.0f) {
      p.gone = true;
      p.position = c.exit;
      return p;
    }
    // Half steady motion and half smooth step, so the courier moves off at half its average speed:
    // a quarter of the time gives 0.125 + 0.078 = 0.203 of the way. The velocity reported below is
    // the average, not the slope of this curve.
    const float e = s / 2.0f + s * s * (3.0f - 2.0f * s) / 2.0f;
    p.position = c.hover * (1.0f - e) + c.exit * e;
    p.velocity = (c.exit - c.hover) / dur;
  }
  return p;
}

glm::quat courier_rotation(const Courier& c, glm::vec3 v) {
  // The heading comes from the whole path rather than from the velocity, so the nose keeps its
  // direction through the hover. A path without length on the ground falls back to +X.
  glm::vec2 f(c.exit.x - c.from.x, c.exit.z - c.from.z);
  const float len = glm::length(f);
  f = len > 1e-6f ? f / len : glm::vec2(1, 0);
  // The model's +X along f: a turn about up by atan2(-f.z, f.x).
  const float yaw = std::atan2(-f.y, f.x);
  const float forward = (f.x * v.x + f.y * v.z) / kSpeed;
  // Forward speed tips the nose down, by 0.25 rad or about 14 degrees at kSpeed. The approach
  // begins at about twice that speed, and the clamp keeps the tilt from growing with it.
  const float pitch = -0.25f * std::clamp(forward, -1.0f, 1.0f);
  // The pitch acts before the yaw, so it turns about the model's own side axis. In the other order
  // the tilt would be about the world's z, whatever way the courier flies.
  return yaw_rotation(yaw) * glm::angleAxis(pitch, glm::vec3(0, 0, 1));
}

clutter::Body crate_body(glm::vec3 center, glm::vec3 half_extents) {
  clutter::Body b;
  b.sound_prefix = "physics_wood";
  b.center = center;
  b.half_extents = half_extents;
  b.mass = 60.0f;
  b.bounce = 0.2f;
  b.friction = 0.6f;
  b.bullet_force_scale = 1.0f;
  b.explosive_force_scale = 1.0f;
  b.pieces_spread_fraction = 0.3f;
  b.pieces_upward_velocity = 60.0f;
  return b;
}

// ---- the fall ---------------------------------------------------------------------------

glm::vec3 crate_world_center(const eng::Transform& tf, glm::vec3 center) {
  return tf.translation + tf.rotation * (tf.scale * center);
}

bool crushes(glm::vec3 c, glm::vec3 half, glm::vec3 feet) {
  const float r = std::max(half.x, half.z) + 0.254f;
  const float bottom = c.y - half.y;
  const float dx = c.x - feet.x, dz = c.z - feet.z;
  return feet.y + 0.762f < bottom && bottom < feet.y + 1.9304f && std::sqrt(dx * dx + dz * dz) < r;
}

bool inside_grown_box(const eng::Transform& tf, glm::vec3 center, glm::vec3 half, glm::vec3 feet) {
  const glm::vec3 c = crate_world_center(tf, center);
  // The pawn's middle, 0.9144 m above the feet, is brought into the crate's own axes, so the test
  // follows a crate that lies tilted. Growing the box by half a pawn turns body against box into
  // point against box.
  const glm::vec3 local = glm::inverse(tf.rotation) * (feet + glm::vec3(0, 0.9144f, 0) - c);
  const glm::vec3 grown = half + glm::vec3(0.4064f, 0.9144f, 0.4064f);
  return std::abs(local.x) <= grown.x && std::abs(local.y) <= grown.y && std::abs(local.z) <= grown.z;
}

// ---- opening ------------------------------------------------------------------------------

std::string use_button_label(const eng::World& world, const splitscreen::PlayerInput* input) {
  if (!input) return "F";
  return splitscreen::use_button_label(
      input->device, settings::bound_key_name(world.resource<settings::Settings>(), "bind_activate"));
}

float required_use_time(bool is_owner, bool same_side) {
  if (is_owner) return 0.5f;
  return same_side ? 2.0f : 3.0f;
}

// Height is checked first, then the distance to the crate's footprint. Within 1.016 m the facing
// does not matter, from 2.286 m on the crate is out of reach, and in between a player must look
// towards it while other pawns need not.
bool crate_in_range(const ReachView& pawn, glm::vec3 c, const glm::quat& rotation, glm::vec3 half) {
  const glm::vec3 p = pawn.feet;
  if (!(c.y - p.y < 2.286f && p.y - c.y < 2.032f)) return false;
  const glm::vec3 local = glm::inverse(rotation) * (p - c);
  // The distance past the box's sides, zero above or inside its outline. A pawn 1.5 m from the
  // centre along x of the plain box is 0.738 m from its side, so it is in the near ring.
  const float ox = std::max(std::abs(local.x) - half.x, 0.0f), oz = std::max(std::abs(local.z) - half.z, 0.0f);
  const float h = std::sqrt(ox * ox + oz * oz);
  if (h < 1.016f) return true;
  if (h >= 2.286f) return false;
  if (!pawn.player) return true;
  const glm::vec3 eye = p + glm::vec3(0, pawn.eye_height, 0);
  const glm::vec3 to = c - eye;
  const float len = glm::length(to);
  if (!(len > 0.0f)) return true;
  // A dot above 0.5 means that the crate's centre is within 60 degrees of the view.
  return glm::dot(view_direction(pawn.yaw, pawn.pitch), to / len) > 0.5f;
}

std::array<std::optional<UseHint>, 4> use_hints(const eng::World& world) {
  const auto* hints = world.try_resource<UseHints>();
  return hints ? hints->crate : std::array<std::optional<UseHint>, 4>{};
}

void set_use_hint(eng::World& world, std::size_t slot, std::optional<UseHint> hint) {
  if (slot > 3) return;
  auto* hints = world.try_resource_mut<UseHints>();
  if (hints && hints->crate[slot] != hint) hints->crate[slot] = std::move(hint);
}

// ---- models and crates ---------------------------------------------------------------------

std::optional<LoadedModel> load_first_model(eng::World& world, std::span<const std::string_view> candidates,
                                            eng::Entity parent, bool shadows) {
  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  const auto* props = world.try_resource<killstreaks::models::StreakProps>();
  // For one name the loaded zones are tried before the streak props, and both before the next
  // name. A prop of an earlier candidate therefore wins over a zone model of a later one.
  for (std::string_view name : candidates) {
    std::shared_ptr<const ::models::ZoneModel> model;
    if (content && content->zones && meshes && materials && images && bindposes) {
      model = ::models::spawn_zone_model(*content, name,
                                         {*meshes, *materials, *images, *bindposes, ::models::asset_records_of(world)});
      // A model without parts would show nothing, so it counts as not found and the props get
      // their turn.
      if (model && model->parts.empty()) model.reset();
    }
    if (!model && props) model = props->find(name);
    if (!model) continue;
    LoadedModel out;
    out.name = std::string(name);
    out.min = model->bounds_min;
    out.max = model->bounds_max;
    eng::Commands cmd = world.commands();
    ::models::SkeletonSpawnRequest req{std::nullopt, model, parent, std::nullopt, shadows};
    out.meshes = ::models::spawn_skeleton(cmd, out.skeleton, req);
    if (!shadows)
      for (eng::Entity m : out.meshes) cmd.insert(m, eng::NotShadowCaster{});
    return out;
  }
  return std::nullopt;
}

eng::Entity spawn_crate(eng::World& world, eng::Entity owner, std::uint8_t team, CrateContents contents,
                        eng::Entity parent) {
  // Hangs 2.286 m below the courier's origin and moves with it as its child until fly_couriers
  // detaches it.
  const eng::Entity crate = world.commands()
                                .spawn(eng::Name{"care package"}, eng::Transform::from_xyz(0.0f, -2.286f, 0.0f),
                                       eng::Visibility::Inherited, eng::ChildOf{parent})
                                .id();
  const std::string_view names[] = {"com_plasticcase_beige_big"};
  const auto model = load_first_model(world, names, crate, true);
  CarePackage cp;
  const glm::vec3 size = model ? model->max - model->min : glm::vec3(0.0f);
  // Bounds of 4 m or more are not taken as a crate's. In that case, as without a model, the plain
  // box and its sizes serve.
  if (model && std::max({size.x, size.y, size.z}) < 4.0f) {
    cp.center = (model->min + model->max) * 0.5f;
    cp.half_extents = glm::max(size * 0.5f, glm::vec3(0.1016f));
  } else {
    spawn_care_package_crate(world, crate);
    cp.center = kFallbackCenter;
    cp.half_extents = kFallbackHalf;
  }
  cp.owner = owner;
  cp.team = team;
  cp.contents = contents;
  world.commands().insert(crate, std::move(cp));
  return crate;
}

float care_uniform(eng::World& world) { return state::match_random(world).unit(); }

// ---- systems -------------------------------------------------------------------------------------

void take_care_package_calls(eng::World& world) {
  struct Throw {
    eng::Entity pawn;
    float called_at = 0;
  };
  auto& pending = world.local<std::vector<Throw>>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (auto& calls = world.resource<Calls>(); !calls.pawns.empty()) {
    for (eng::Entity e : calls.pawns) pending.push_back({e, now});
    world.resource_mut<Calls>().pawns.clear();
  }
  const grenades::GrenadeDefs& defs = world.resource<grenades::GrenadeDefs>();
  std::vector<Throw> kept;
  for (const Throw& t : pending) {
    if (!world.is_alive(t.pawn)) continue;
    // A pawn that has died or waited over 10 s gets the package back among its held streaks, so
    // the call is not lost. One that no longer exists was dropped just above.
    if (world.has<movement::Dead>(t.pawn) || now - t.called_at > 10.0f) {
      if (auto* ks = world.get_mut<killstreaks::Killstreak>(t.pawn)) ks->held |= killstreaks::streak_bit(killstreaks::StreakKind::CarePackage);
      continue;
    }
    const bool busy = world.has<grenades::Offhand>(t.pawn) || world.has<sentry::Carrying>(t.pawn);
    const auto loadout = combat::loadout_of(world, t.pawn);
    // The marker's throw is the play record of the definitions' slot 3, as
    // long as the gun's quick drop (at least 0.05 s).
    world::ClipTable slots;
    if (defs.find(kMarkerDef)) slots[kMarkerDef] = {kMarkerDef};
    const auto* ws = world.get<weapons::WeaponState>(t.pawn);
    const float q = ws && ws->stats ? ws->stats->quick_drop_time : 0.0f;
    const world::ClipPlay play = world::clip_play_from_slot(slots, {q}, now);
    // The call waits while the pawn has something in its offhand or carries a sentry, while
    // switch_variant is not 2, or while the slot gives no play. It is tried again in the next run,
    // up to the 10 s above.
    if (busy || (loadout && loadout->switch_variant != 2) || play.tag != world::kClipPlay) {
      kept.push_back(t);
      continue;
    }
    const grenades::GrenadeDef* def = defs.find(static_cast<std::uint8_t>(play.clip));
    // The record's flags are the throw's released, call-in and kind.
    grenades::Offhand off;
    off.weapon = def->weapon;
    off.phase_start = play.start;
    off.phase_end = play.end;
    off.released = play.flags[0] != 0;
    off.call_in = play.flags[1] != 0;
    off.kind = play.flags[2];
    off.phase = grenades::Phase::Drop;
    // Once inserted, the Offhand makes the pawn busy, so a further call of the same pawn waits
    // until the throw is over.
    world.commands().insert(t.pawn, off);
  }
  pending = std::move(kept);
}

void marker_smoke(eng::World& world) {
  struct Timers {
    float medium = 0, large = 0;
  };
  auto& timers = world.local<std::unordered_map<eng::Entity, Timers>>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Entries of markers that are gone are removed here, so the map does not grow over the match.
  std::erase_if(timers, [&](const auto& kv) { return !world.is_alive(kv.first) || !world.has<combat::LiveGrenade>(kv.first); });
  std::vector<std::pair<eng::Entity, glm::vec3>> markers;
  for (auto [e, g, tf] : world.query<const combat::LiveGrenade, const eng::Transform>())
    if (marker_active(g, now, 0.0f)) markers.push_back({e, tf.translation});
  const bool effects = world.has_resource<fx::FxState>();
  for (auto [e, at] : markers) {
    auto it = timers.find(e);
    if (it == timers.end()) {
      // Both timers start at `now`, so the first puffs come in this very run. The entry also marks
      // that the light has been made, which keeps it to one per marker, and the light comes even
      // when effects are absent.
      it = timers.emplace(e, Timers{now, now}).first;
      eng::PointLight light;
      light.color = glm::vec3(eng::srgb_to_linear(glm::vec4(1.0f, 0.15f, 0.08f, 1.0f)));
      light.intensity = 5000.0f;
      light.range = 2.0f;
      light.shadows_enabled = false;
      world.commands().spawn(light, eng::Transform::from_xyz(0.0f, 0.2032f, 0.0f), eng::Visibility::Inherited,
                             eng::ChildOf{e});
    }
    if (!effects) continue;
    const glm::vec3 puff = at + glm::vec3(0, 0.0508f, 0);
    if (it->second.medium <= now) {
      // Counted from `now` and not from the time it was due, so a late run gives one puff rather
      // than several to catch up.
      it->second.medium = now + 0.25f;
      fx::fx_queue_play(world, "smoke/thin_light_smoke_m", fx::WorldPlacement{puff});
    }
    if (it->second.large <= now) {
      it->second.large = now + 0.7f;
      fx::fx_queue_play(world, "smoke/thin_light_smoke_l", fx::WorldPlacement{puff});
    }
  }
}

void spawn_couriers(eng::World& world) {
  // Markers that already have their courier. A marker stays active over many runs, and without
  // this set each of them would send another one.
  auto& served = world.local<std::unordered_set<eng::Entity>>();
  std::erase_if(served, [&](eng::Entity e) { return !world.is_alive(e) || !world.has<combat::LiveGrenade>(e); });
  const float now = world.resource<eng::Time>().elapsed_secs();
  struct Marker {
    eng::Entity e;
    eng::Entity thrower;
    glm::vec3 at;
  };
  std::vector<Marker> markers;
  for (auto [e, g, tf] : world.query<const combat::LiveGrenade, const eng::Transform>()) {
    if (!marker_active(g, now, 1.5f) || served.contains(e)) continue;
    served.insert(e);
    markers.push_back({e, g.thrower, tf.translation});
  }
  if (markers.empty()) return;
  const bool heli_routes = !world.resource<helicopter::HeliPaths>().starts.empty();
  for (const Marker& m : markers) {
    const bool alive = world.is_alive(m.thrower);
    const auto* pawn = alive ? world.get<combat::Pawn>(m.thrower) : nullptr;
    const std::uint8_t team = pawn ? static_cast<std::uint8_t>(pawn->team) : 0;
    const auto* ks = alive ? world.get<killstreaks::Killstreak>(m.thrower) : nullptr;
    // A thrower that is gone has no chosen streaks here. The weights then leave ammo alone, and
    // the crate still comes.
    const std::vector<killstreaks::StreakKind> chosen = ks ? ks->chosen : std::vector<killstreaks::StreakKind>{};
    const CourierPlan plan = plan_courier(m.at, care_uniform(world));
    eng::Transform tf = eng::Transform::from_translation(plan.from);
    tf.rotation = yaw_rotation(plan.yaw);
    const eng::Entity courier =
        world.commands().spawn(eng::Name{"care package helicopter"}, tf, eng::Visibility::Inherited).id();
    const std::string_view axis_models[] = {"vehicle_mi24p_hind_desert", "vehicle_cobra_helicopter_fly"};
    // The name stands twice so that both arrays have two entries: the spans carry the length in
    // their type, and the conditional below needs one type for both branches.
    const std::string_view allies_models[] = {"vehicle_cobra_helicopter_fly", "vehicle_cobra_helicopter_fly"};
    const auto model = load_first_model(world, team == 1 ? std::span(axis_models) : std::span(allies_models),
                                        courier, true);
    const float flight = courier_flight_time(plan);
    const auto weights = contents_weights(chosen, heli_routes);
    std::uint32_t total = 0;
    for (std::uint32_t w : weights) total += w;
    // Turns the draw into 0 to total - 1: 0.6 of a total of 40 gives 24. The min is for a product
    // that rounds up to the total itself, and the subtraction cannot wrap because the total is at
    // least 20.
    const auto n = std::min(static_cast<std::uint32_t>(care_uniform(world) * static_cast<float>(total)), total - 1);
    const CrateContents contents = contents_from_draw(weights, n);
    const eng::Entity crate = spawn_crate(world, m.thrower, team, contents, courier);
    Courier c;
    c.crate_entity = crate;
    c.from = plan.from;
    c.hover = plan.hover;
    c.exit = plan.exit;
    c.started_at = now;
    c.arrives_at = now + flight;
    c.leaves_at = c.arrives_at + 1.6f;
    world.commands().insert(courier, c);
    world.resource_mut<audio::Sfx>().requests.push_back(
        {team == 1 ? "mp_hind_helicopter" : "mp_cobra_helicopter", std::nullopt, courier, 1.0f, 1.0f, false});
    eng::log::info_to(kLog, "care package: {} ({}) to Wrenfall {}, {}", model ? model->name : "no model",
                      team == 1 ? "Axis" : "Allies", wrenfall_point(m.at), contents_debug(contents));
  }
}

void fly_couriers(eng::World& world) {
  const float t = world.resource<eng::Time>().elapsed_secs();
  std::vector<eng::Entity> couriers;
  for (auto [e, c, tf] : world.query<const Courier, const eng::Transform>()) couriers.push_back(e);
  for (eng::Entity e : couriers) {
    Courier c = *world.get<Courier>(e);
    const CourierPose pose = courier_pose(c, t);
    if (pose.gone) {
      world.commands().despawn(e);
      continue;
    }
    eng::Transform* tf = world.get_mut<eng::Transform>(e);
    tf->translation = pose.position;
    tf->rotation = courier_rotation(c, pose.velocity);
    if (c.released || t < c.arrives_at + 0.6f) continue;
    c.released = true;
    // Takes the crate out of the courier's hands. Together with `released`, written back on the
    // next line, this makes the drop happen once.
    const std::optional<eng::Entity> crate = std::exchange(c.crate_entity, std::nullopt);
    *world.get_mut<Courier>(e) = c;
    if (!crate || !world.is_alive(*crate)) continue;
    eng::Transform pose_tf = eng::Transform::from_translation(pose.position - glm::vec3(0, 2.286f, 0));
    // The crate's own Transform is relative to the courier. Once ChildOf is removed it is read as
    // a world pose, so the world pose must take its place, or the crate would jump to near the
    // world's origin. The place 2.286 m under the courier serves when no global pose exists.
    if (const auto* g = world.get<eng::GlobalTransform>(*crate)) pose_tf = g->compute_transform();
    glm::vec3 center(0.0f), half(0.3f);
    if (const auto* cp = world.get<CarePackage>(*crate)) {
      center = cp->center;
      half = cp->half_extents;
    }
    clutter::Moving moving;
    const glm::vec3 v = pose.velocity;
    moving.linear_velocity = glm::vec3(v.x / 2.0f, v.y / 2.0f - 0.5f, v.z / 2.0f);
    // Drawn as separate variables because the order of evaluation inside the constructor's
    // arguments is not fixed, and the same random sequence could then give another spin. The spin
    // stays within 0.6 about x and z and 0.4 about y.
    const float u1 = care_uniform(world), u2 = care_uniform(world), u3 = care_uniform(world);
    moving.angular_velocity = glm::vec3(u1 * 1.2f - 0.6f, u2 * 0.8f - 0.4f, u3 * 1.2f - 0.6f);
    auto cmd = world.commands();
    cmd.entity(*crate).remove<eng::ChildOf>();
    cmd.insert(*crate, pose_tf, MovingCrate{}, crate_body(center, half), moving);
  }
}

// fly_couriers gives the body and the motion together, so this serves a crate that came by its
// motion another way. The crates are gathered first and changed after the query has ended.
void add_crate_bodies(eng::World& world) {
  std::vector<std::pair<eng::Entity, clutter::Body>> bodies;
  for (auto [e, cp] : world.query<const CarePackage>(eng::With<clutter::Moving>{}, eng::Without<clutter::Body>{}))
    bodies.push_back({e, crate_body(cp.center, cp.half_extents)});
  for (auto& [e, b] : bodies) world.commands().insert(e, std::move(b));
}

void watch_crates(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float t = time.elapsed_secs();
  // The floor keeps the speed below finite when the clock stands still.
  const float dt = std::max(time.delta_secs(), 0.0001f);
  // Pairs of crate and pawn already struck, kept between runs, so that one crate strikes a pawn
  // once though it may be above it for several frames.
  auto& crushed = world.local<std::set<std::pair<eng::Entity, eng::Entity>>>();
  std::vector<std::pair<eng::Entity, glm::vec3>> pawns;
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>(eng::Without<movement::Dead>{}))
    pawns.push_back({e, tf.translation});
  std::vector<eng::Entity> crates;
  for (auto [e, cp, tf] : world.query<const CarePackage, const eng::Transform>()) crates.push_back(e);

  for (eng::Entity e : crates) {
    CarePackage cp = *world.get<CarePackage>(e);
    const eng::Transform tf = *world.get<eng::Transform>(e);
    if (world.has<MovingCrate>(e)) {
      const glm::vec3 c = crate_world_center(tf, cp.center);
      glm::vec3 v(0.0f);
      // The first run has no earlier centre to compare with, so the speed is taken as zero and the
      // fall's clock starts. From then on the speed is measured from how far the centre really
      // moved.
      if (!cp.tracking) {
        cp.tracking = true;
        cp.fall_started_at = t;
      } else {
        v = (c - cp.last_center) / dt;
      }
      cp.last_center = c;
      if (v.y < -3.81f) {
        for (const auto& [pawn, feet] : pawns) {
          // The order matters: a pair is recorded only after `crushes` has said yes. The other way
          // round, the first fast step would mark every pawn as struck, and the crate would pass
          // through them later.
          if (!crushes(c, cp.half_extents, feet) || !crushed.insert({e, pawn}).second) continue;
          eng::log::info_to(kLog, "care package: crushed a pawn at Wrenfall {}", wrenfall_point(feet));
          world.send(combat::Damage{pawn, "care_package", cp.owner, 1000.0f, combat::HitLocation::Head,
                                    combat::DamageKind::Streak, "care_package"});
        }
      }
      const bool slow = glm::length(v) < 0.2032f;
      if (!(slow && cp.slow)) cp.slow_since = t;
      cp.slow = slow;
      const bool moving = world.has<clutter::Moving>(e);
      // The crate has landed when it has been slow for more than 0.4 s, when 6 s have passed since
      // it was first seen falling, or when its clutter::Moving is gone. slow_since restarts at
      // every fast run, so a brief stop at the top of a bounce does not end the fall.
      const bool keeps_falling = moving && (!slow || t - cp.slow_since <= 0.4f) && t - cp.fall_started_at <= 6.0f;
      if (!keeps_falling) {
        world.commands().entity(e).remove<MovingCrate>().remove<clutter::Moving>();
        cp.settled = true;
        cp.settled_at = t;
        eng::log::info_to(kLog, "care package: landed at Wrenfall {}", wrenfall_point(c));
        play_point(world, "crate_impact", tf.translation);
      }
      *world.get_mut<CarePackage>(e) = cp;
      continue;
    }
    if (!cp.settled) continue;
    if (!cp.solid) {
      // A collider made around a living pawn would trap it, so the crate stays passable while
      // someone is inside and asks again in the next run.
      const bool someone_inside = std::any_of(pawns.begin(), pawns.end(), [&](const auto& p) {
        return inside_grown_box(tf, cp.center, cp.half_extents, p.second);
      });
      if (!someone_inside) {
        world.get_mut<CarePackage>(e)->solid = true;
        world.commands().spawn(eng::Transform::from_translation(cp.center),
                               eng::physics::Collider{eng::physics::Shape::box(cp.half_extents)},
                               eng::physics::CollisionLayers{collision::bits(collision::Layer::World), 0},
                               eng::physics::RigidBody{}, eng::ChildOf{e});
      }
    }
    if (t - cp.settled_at > 90.0f) world.commands().despawn(e);
  }
  std::erase_if(crushed, [&](const auto& pair) {
    return !world.is_alive(pair.first) || !world.has<CarePackage>(pair.first);
  });
}

namespace {

struct ScannedPawn {
  eng::Entity e;
  ReachView view;
  combat::Pawn pawn;
  const splitscreen::PlayerInput* input = nullptr;
  std::optional<std::uint64_t> slot;
  bool use_crate = false;
  bool bot = false;
};

bool use_held(const ScannedPawn& p) {
  // Either source is enough: an active input without a button held still falls through to the
  // UseCrate flag, which is also what counts for pawns without an input.
  if (p.input && p.input->active) {
    if (p.input->key_held(eng::KeyCode::KeyF)) return true;
    if (p.input->device != splitscreen::kKeyboardMouse && p.input->pad_west_held) return true;
  }
  return p.use_crate;
}

// Gives the opener what the crate holds; the contents actually given.
CrateContents give_contents(eng::World& world, eng::Entity opener, const CrateContents& contents) {
  if (const auto* k = std::get_if<killstreaks::StreakKind>(&contents)) {
    auto* ks = world.get_mut<killstreaks::Killstreak>(opener);
    // The weights came from the thrower's streaks, but the opener may be someone else. The streak
    // is given only if the opener chose it and does not hold it yet; otherwise the ammo below is
    // given, and the return value says so for the notice and the voice.
    if (ks && std::find(ks->chosen.begin(), ks->chosen.end(), *k) != ks->chosen.end() && !ks->holds(*k)) {
      ks->held |= killstreaks::streak_bit(*k);
      return contents;
    }
  }
  // These steps raise and never lower: the reserve to its maximum, the frags to at least one, and
  // the specials likewise when the pawn has a kind of them.
  if (auto* ws = world.get_mut<weapons::WeaponState>(opener); ws && ws->stats)
    ws->reserve = std::max(ws->reserve, ws->stats->max_ammo);
  if (auto* g = world.get_mut<grenades::Grenades>(opener)) {
    g->frags = std::max(g->frags, 1u);
    if (g->special_kind != grenades::kNoKind) g->specials = std::max(g->specials, 1u);
  }
  return CrateAmmo{};
}

}  // namespace

void use_crates(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float t = time.elapsed_secs();
  const float dt = time.delta_secs();
  const std::uint8_t mode = combat::match_mode(world);
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();

  std::vector<ScannedPawn> pawns;
  for (auto [e, pawn, tf, mover, view, input, slot, use, bot] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover, const movement::ViewAngles,
                   const splitscreen::PlayerInput*, const splitscreen::LocalSlot*, const killstreaks::carepackage::UseCrate*, const bots::Bot*>(
           eng::Without<movement::Dead>{})) {
    ScannedPawn p;
    p.e = e;
    p.view = {tf.translation, mover.eye_height, view.yaw, view.pitch, input && input->active};
    p.pawn = pawn;
    p.input = input;
    if (slot) p.slot = slot->slot;
    p.use_crate = use && use->value;
    p.bot = bot != nullptr;
    pawns.push_back(std::move(p));
  }

  // Starts empty in each run and is written out at the end, so a hint disappears once its player
  // steps away.
  std::array<std::optional<UseHint>, 4> hints;
  std::vector<killstreaks::carepackage::CrateGoal> goals;
  std::vector<std::pair<eng::Entity, eng::Entity>> opened;  // crate, opener
  std::vector<eng::Entity> crates;
  for (auto [e, cp, g] : world.query<const CarePackage, const eng::GlobalTransform>())
    if (cp.settled) crates.push_back(e);

  for (eng::Entity crate : crates) {
    CarePackage cp = *world.get<CarePackage>(crate);
    const eng::Transform gt = world.get<eng::GlobalTransform>(crate)->compute_transform();
    const glm::vec3 c = crate_world_center(gt, cp.center);
    const combat::Pawn* owner = world.is_alive(cp.owner) ? world.get<combat::Pawn>(cp.owner) : nullptr;
    std::optional<eng::Entity> user;
    for (const ScannedPawn& p : pawns) {
      if (p.bot) {
        const float d = glm::distance(p.view.feet, c);
        const bool is_owner = p.e == cp.owner;
        // The owner's bot heads for the crate at once from up to 101.6 m, while other bots wait 8
        // s after the landing and must be within 30.48 m. This comes before the range test, since
        // a bot needs the goal in order to get into range.
        if ((is_owner && d < 101.6f) || (!is_owner && t - cp.settled_at > 8.0f && d < 30.48f))
          goals.push_back({p.e, c, d});
      }
      if (!crate_in_range(p.view, c, gt.rotation, cp.half_extents)) continue;
      const glm::vec3 eye = p.view.feet + glm::vec3(0, p.view.eye_height, 0);
      const glm::vec3 to = c - eye;
      const float len = glm::length(to);
      if (len > 0.0f) {
        // The ray stops short by the longest half size plus 0.1524 m, so that the crate's own
        // collider does not block the view of it. From 2 m away the plain box gives 2 - 0.762 -
        // 0.1524 = 1.0856 m.
        const float reach = std::max(len - std::max({cp.half_extents.x, cp.half_extents.y, cp.half_extents.z}) - 0.1524f, 0.0f);
        if (reach > 0.0f && spatial.cast_ray({eye, to / len, reach, true}, eng::physics::QueryFilter::layers(kStreakSightMask)))
          continue;
      }
      const bool holds = use_held(p);
      if (p.slot && *p.slot <= 3) {
        UseHint h;
        h.text = fmt::format("Hold [{}] for {}", use_button_label(world, p.input), contents_name(cp.contents));
        h.opening = cp.user && *cp.user == p.e;
        if (h.opening) {
          const bool is_owner = p.e == cp.owner;
          const bool same = owner ? combat::same_side(p.pawn, *owner, mode)
                                  : static_cast<std::uint8_t>(p.pawn.team) == cp.team && mode != combat::kModeFreeForAll;
          // Shows the time gathered up to the last run, as this run's share is added after the
          // pawns have been gone through.
          h.progress = std::min(cp.use_time / required_use_time(is_owner, same), 1.0f);
        }
        hints[*p.slot] = std::move(h);
      }
      // The first pawn found holding the button gets the crate, and the loop goes on because the
      // others still need their hints and goals. A pawn already opening it keeps its claim against
      // the rest.
      if (!holds || user) continue;
      if (cp.user && *cp.user != p.e) continue;
      user = p.e;
    }
    if (user) {
      if (cp.user && *cp.user == *user) cp.use_time += dt;
      else {
        cp.user = *user;
        cp.use_time = dt;
      }
      cp.last_use_at = t;
      const auto* up = world.get<combat::Pawn>(*user);
      const bool is_owner = *user == cp.owner;
      // With the owner gone the crate's own team decides the side. In free-for-all nobody is then
      // on it, so opening takes the full 3 s.
      const bool same = owner && up ? combat::same_side(*up, *owner, mode)
                                    : up && static_cast<std::uint8_t>(up->team) == cp.team && mode != combat::kModeFreeForAll;
      if (cp.use_time >= required_use_time(is_owner, same)) opened.push_back({crate, *user});
    } else if (cp.user && t - cp.last_use_at > 0.35f) {
      // A gap of up to 0.35 s keeps the time already gathered. After that the crate is free, and
      // the next user starts again from a single frame's time.
      cp.user.reset();
    }
    *world.get_mut<CarePackage>(crate) = cp;
  }

  for (auto [crate, opener] : opened) {
    // Copied before the despawn, since the owner and contents are read after it. The crate goes
    // even when the opener lacks what is needed to receive them.
    const CarePackage cp = *world.get<CarePackage>(crate);
    world.commands().despawn(crate);
    const auto* pawn = world.get<combat::Pawn>(opener);
    const auto* tf = world.get<eng::Transform>(opener);
    if (!pawn || !tf || !world.has<killstreaks::Killstreak>(opener) || !world.has<weapons::WeaponState>(opener)) continue;
    eng::log::info_to(kLog, "care package: {} opened {}'s {}", pawn->name, cp.owner,
                      contents_name(cp.contents));
    play_point(world, "weap_pickup", tf->translation);
    const std::uint8_t team = static_cast<std::uint8_t>(pawn->team);
    const CrateContents given = give_contents(world, opener, cp.contents);
    const std::optional<std::uint64_t> slot = local_slot_of(world, opener);
    // The gift has been made by now; the notice and the voice are for pawns with a local slot on
    // this machine.
    if (!slot) continue;
    world.send(StreakNotice{StreakNotice::CrateOpened{given}, *slot});
    const auto* kind = std::get_if<killstreaks::StreakKind>(&given);
    std::string_view line;
    // Three of the streaks have a voice line. The others and ammo leave it empty, and nothing is
    // then announced.
    if (kind && *kind == killstreaks::StreakKind::Uav) line = "_1mc_uavrecon";
    else if (kind && *kind == killstreaks::StreakKind::Airstrike) line = "_1mc_airstrike";
    else if (kind && *kind == killstreaks::StreakKind::Helicopter) line = "_1mc_helisupport";
    const auto* prefixes = world.try_resource<modes::AnnouncerPrefixes>();
    if (prefixes && !line.empty())
      world.resource_mut<audio::Sfx>().play_after(prefixes->of(team == 0 ? 0 : 1) + std::string(line), std::nullopt, t,
                                                  0.5f);
  }

  world.resource_mut<killstreaks::carepackage::CrateGoals>().set(std::move(goals));
  for (std::size_t i = 0; i < 4; ++i) set_use_hint(world, i, std::move(hints[i]));
}

void care_package_match_reset(eng::World& world) {
  world.resource_mut<Calls>().pawns.clear();
  world.resource_mut<killstreaks::carepackage::CrateGoals>().clear();
}

void add_care_package_systems(eng::App& app) {
  if (!app.world().has_resource<Calls>()) app.init_resource<Calls>();
  if (!app.world().has_resource<UseHints>()) app.init_resource<UseHints>();
  if (!app.world().has_resource<killstreaks::carepackage::CrateGoals>()) app.init_resource<killstreaks::carepackage::CrateGoals>();
  // After the match's streak reset, which clears the calls too.
  app.add_systems(eng::OnEnter(GameState::InGame), care_package_match_reset)
      .after(streak_match_reset)
      .writes<Calls, killstreaks::carepackage::CrateGoals>();
  // The chain sets the order in which a package moves on: couriers are flown before falling crates
  // are measured, and a crate that watch_crates settles is seen as settled by use_crates in the
  // same run.
  app.add_systems(eng::Update, {take_care_package_calls, spawn_couriers, marker_smoke, fly_couriers, add_crate_bodies,
                                watch_crates, use_crates})
      .in_set(state::Step::Streaks)
      .chain()
      .after(call_in_streaks)
      // After the streaks' core and the helicopter, which move what a
      // courier and a crate meet.
      .after(StreakSet::Helicopter)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(match::not_net_guest)
      .reads<combat::MatchRules>()
      .reads<bots::Bot, combat::Pawn, eng::GlobalTransform, eng::State<state::GameState>, eng::Time, eng::Transform,
             eng::physics::SpatialQuery, grenades::GrenadeDefs, combat::LiveGrenade, Calls, CarePackage, Courier,
             killstreaks::carepackage::UseCrate, movement::Mover, movement::ViewAngles, match::NetStart,
             splitscreen::LocalSlot, splitscreen::PlayerInput>()
      .reads<audio::bank::SoundBank, combat::LoadoutFacts, killstreaks::helicopter::HeliPaths,
             killstreaks::models::StreakProps, modes::AnnouncerPrefixes, settings::Settings>()
      .writes<weapons::OffhandHeld>()
      .writes<audio::Sfx, clutter::Moving, content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::ChildOf, eng::Transform, eng::physics::PendingRebuild, eng::physics::SpatialQuery, fx::FxState, grenades::Grenades, killstreaks::Killstreak, killstreaks::carepackage::Calls, killstreaks::carepackage::CarePackage, killstreaks::carepackage::Courier, killstreaks::carepackage::MovingCrate, ::models::ModelExtent, state::MatchRandom, weapons::WeaponState>()
      .writes<killstreaks::carepackage::CrateGoals, UseHints, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .sends<killstreaks::StreakNotice>()
                                .in_set(use_crates, killstreaks::carepackage::CarepackageOrder::UseCrates)
          .inserts<clutter::Body, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::Name, eng::NoFrustumCulling, eng::PointLight, eng::SkinnedMesh, eng::Visibility, eng::physics::Collider, eng::physics::CollisionLayers, eng::physics::Position, eng::physics::RigidBody, eng::physics::Rotation, grenades::Offhand>();
}

}  // namespace killstreaks::carepackage
