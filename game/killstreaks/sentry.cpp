/*
 * Runs the sentry gun from call-in to wreck. A pawn listed in Calls gets a Carrying component and
 * a ghost that shows where the gun would stand; placing it replaces the ghost with a root entity
 * holding Sentry, a hit box and the model. From then on the gun scans, turns, fires and heats up
 * each frame, until damage or age swaps it for a Wreck that smokes and disappears. The systems run
 * chained in that order, working mostly on copies of the components that are written back at the
 * end.
 */
#include "game/killstreaks/sentry.hpp"
#include "game/killcam/streak_gun.hpp"
#include "game/content/zone_routines.hpp"
#include "game/match/records/role.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/guarded.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/pending_rebuild.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/match_rules.hpp"
#include "game/explosives/explosives.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/fx/fx.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/killstreaks/streak_props.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace killstreaks::sentry {
namespace {

constexpr std::string_view kLog = "tarnwick::killstreaks::sentry";
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;
// 1800 inches. It limits target search and also caps the free distances compared by best_facing.
constexpr float kRange = 45.72f;
// 40 inches above a pawn's origin, the point that the arc and line-of-sight tests look at.
constexpr float kTargetUp = 1.016f;

// Angle 0 faces +x and a positive angle turns towards -z. That is why yaws in this code are taken
// as atan2(-z, x); dropping the minus would mirror the gun.
glm::quat about_up(float a) { return glm::angleAxis(a, glm::vec3(0, 1, 0)); }

// Draws come from the match's shared generator, so adding or removing a draw shifts the later
// ones.
float uniform(eng::World& world) { return state::match_random(world).unit(); }
// Uniform in [0, hi].
std::uint32_t uniform_int(eng::World& world, std::uint32_t hi) {
  // Widened to 64 bits before adding 1, so the largest hi does not wrap to 0.
  return static_cast<std::uint32_t>(state::match_random(world).below(std::uint64_t(hi) + 1));
}

bool ray_clear(const eng::physics::SpatialQuery& spatial, glm::vec3 from, glm::vec3 to, std::uint32_t mask) {
  const glm::vec3 v = to - from;
  const float len = glm::length(v);
  // Written as a negated comparison so that NaN is caught as well. Coinciding or non-finite points
  // count as clear, and the division below never sees a zero length.
  if (!(len > 0.0f) || !std::isfinite(len)) return true;
  return !spatial.cast_ray({from, v / len, len, true}, eng::physics::QueryFilter::layers(mask));
}

std::optional<std::string> known(const eng::World& world, std::span<const std::string_view> names) {
  return first_known_sound(world.try_resource<audio::bank::SoundBank>(), names);
}

void play_at(eng::World& world, const std::optional<std::string>& name, glm::vec3 at) {
  if (name) world.resource_mut<audio::Sfx>().play(*name, at);
}

// Whether a pawn is an enemy of the gun (by its owner while the owner is a
// pawn, else by the gun's team).
bool is_enemy(const eng::World& world, const Sentry& s, const combat::Pawn& p) {
  if (const auto* owner = world.is_alive(s.owner) ? world.get<combat::Pawn>(s.owner) : nullptr) {
    // In free-for-all teams say nothing, so ids are compared, which still spares the owner. In
    // team modes the owner is spared by sharing a team with himself.
    if (combat::match_mode(world) == combat::kModeFreeForAll) return p.id != owner->id;
    return p.team != owner->team;
  }
  return static_cast<std::uint8_t>(p.team) != s.team;
}

// A ghost copy in a see-through colour (sRGB, alpha 0.45).
std::optional<eng::Entity> ghost_copy(eng::World& world, eng::Entity root, glm::vec3 srgb, bool shown) {
  // Two of these copies, one per colour, hang from the same ghost, so showing a blocked spot is a
  // change of visibility and not of material.
  const eng::Entity holder = world.commands()
                                 .spawn(eng::Transform{}, shown ? eng::Visibility::Inherited : eng::Visibility::Hidden,
                                        eng::ChildOf{root})
                                 .id();
  const auto model = build_sentry_model(world, holder, false);
  if (!model) return std::nullopt;
  if (auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>()) {
    eng::StandardMaterial m;
    m.base_color = eng::srgb_to_linear(glm::vec4(srgb, 0.45f));
    m.alpha_mode = eng::AlphaMode::blend();
    const auto handle = materials->add(std::move(m));
    // The one new material replaces those the model was loaded with, on each of its meshes.
    // Without the material assets the copy keeps its own look.
    for (eng::Entity mesh : model->meshes) world.commands().insert(mesh, eng::MeshMaterial3d{handle});
  }
  return holder;
}

void set_shown(eng::World& world, std::optional<eng::Entity> e, bool shown) {
  if (!e || !world.is_alive(*e)) return;
  const eng::Visibility want = shown ? eng::Visibility::Inherited : eng::Visibility::Hidden;
  // Inserts only on a difference, since this is called for both copies every frame of a carry.
  if (const auto* v = world.get<eng::Visibility>(*e); !v || *v != want) world.commands().insert(*e, want);
}

// The fire action's key (action 10).
std::string fire_label(const eng::World& world) {
  return action_key_label(world.try_resource<KeyLabels>(), 10);
}

// The gun root's hit box: a capsule from 8 in to 66 in above its origin.
void spawn_hitbox(eng::World& world, eng::Entity root) {
  // The centre lies at (0.2032 + 1.6764) / 2 = 0.9398 m. The Hitbox names the root as its pawn, so
  // a shot's Damage arrives with the gun as victim, which is how damage_sentries finds it.
  const float a = 0.2032f, b = 1.6764f;
  world.commands().spawn(eng::Transform::from_xyz(0.0f, (a + b) / 2.0f, 0.0f),
                         eng::physics::Collider{eng::physics::Shape::capsule(0.3556f, b - a)},
                         eng::physics::CollisionLayers{combat::kHitboxLayer, 0},
                         combat::Hitbox{root, combat::HitLocation::Torso}, eng::ChildOf{root});
}

}  // namespace

// ---- placement spot -------------------------------------------------------------

Spot placement_spot(const eng::physics::SpatialQuery& spatial, glm::vec3 f, glm::vec3 e, glm::vec3 d) {
  // Tries one spot for feet f, eye e and look direction d. The pose is filled in even when the
  // spot is refused, so that the ghost has somewhere to stand; placeable turns true only after
  // ground, slope, room and sight have all passed.
  glm::vec2 h(d.x, d.z);
  const float len = glm::length(h);
  // Looking straight up or down leaves no horizontal part, so the direction falls back to -z; h.y
  // holds the world's z.
  h = len > 0.0f && std::isfinite(len) ? h / len : glm::vec2(0, -1);
  Spot out;
  out.pose.rotation = about_up(std::atan2(-h.y, h.x));
  // Starts 1.016 m ahead and 0.762 m above the feet. The ray is 2.032 m long, so it finds ground
  // from 0.762 m above the feet to 1.27 m below them.
  const glm::vec3 s(f.x + 1.016f * h.x, f.y + 0.762f, f.z + 1.016f * h.y);
  const auto hit = spatial.cast_ray({s, {0, -1, 0}, 2.032f, true},
                                    eng::physics::QueryFilter::layers(collision::kMaskWorldPlayerClip));
  // No ground in reach, as at a ledge: the ghost floats ahead at foot height and stays refused.
  if (!hit) {
    out.pose.translation = glm::vec3(s.x, f.y, s.z);
    return out;
  }
  const glm::vec3 g = s - glm::vec3(0, hit->distance, 0);
  out.pose.translation = g;
  // A zero distance means the ray began inside something solid. A normal.y under 0.82 is a slope
  // steeper than about 35 degrees.
  if (!(hit->distance > 0.0f) || hit->normal.y < 0.82f) return out;
  eng::physics::Pose room;
  // The centre is 0.9652 m up, more than 1.6256 / 2 = 0.8128, so level ground just found does not
  // count as an obstacle.
  room.position = g + glm::vec3(0, 0.9652f, 0);
  if (spatial.any_overlap(eng::physics::Shape::cylinder(0.3556f, 1.6256f / 2.0f), room,
                          eng::physics::QueryFilter::layers(collision::kMaskWorldPlayerClip)))
    return out;
  // The carrier must see the middle of the gun, which stops it being planted through a wall. This
  // test uses the world mask without the player clip.
  out.placeable = ray_clear(spatial, e, g + glm::vec3(0, 0.9652f, 0), collision::kMaskWorld);
  return out;
}

// Turns the look direction l in steps of 45 degrees and takes the first spot that passes, so the
// way the carrier already looks has priority.
std::optional<Spot> search_spot(const eng::physics::SpatialQuery& spatial, glm::vec3 f, glm::vec3 e, glm::vec3 l) {
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 turned = about_up(static_cast<float>(i) * 45.0f * kDeg) * l;
    Spot s = placement_spot(spatial, f, e, turned);
    if (s.placeable) return s;
  }
  return std::nullopt;
}

// Returns the angle of the longest free distance. The negated comparison lets a later entry win a
// tie: with free = {5, 9, 9, 1, 1, 1, 1, 1} index 2 wins, giving 90 degrees, and eight equal
// values give 315.
float best_facing_of(std::span<const float, 8> free) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < 8; ++i)
    if (!(free[best] > free[i])) best = i;
  return static_cast<float>(best) * 45.0f * kDeg;
}

float best_facing(const eng::physics::SpatialQuery& spatial, glm::vec3 p) {
  float free[8];
  const glm::vec3 o = p + glm::vec3(0, kEyeHeight, 0);
  for (int i = 0; i < 8; ++i) {
    // The direction (cos a, 0, -sin a) is +x turned by about_up(a), so the index picked by
    // best_facing_of converts straight into a rotation.
    const float a = static_cast<float>(i) * 45.0f * kDeg;
    const auto hit = spatial.cast_ray({o, {std::cos(a), 0, -std::sin(a)}, kRange, true},
                                      eng::physics::QueryFilter::layers(collision::kMaskWorld));
    // Open directions all count as kRange and therefore tie with one another.
    free[i] = hit ? hit->distance : kRange;
  }
  return best_facing_of(std::span<const float, 8>(free, 8));
}

// ---- aiming ---------------------------------------------------------------------------

float wrap_angle(float a) {
  // Brings the angle into [-pi, pi). For 190 degrees: 370 mod 360 = 10, minus 180 = -170. fmod
  // keeps the sign of its input, so a negative remainder needs one more turn added.
  a = std::fmod(a + kPi, 2.0f * kPi);
  if (a < 0) a += 2.0f * kPi;
  return a - kPi;
}

std::pair<float, float> yaw_pitch(glm::vec3 v) {
  const float d = glm::length(v);
  // A zero or non-finite vector has no direction and yields zero angles.
  if (!(d > 0.0f) || !std::isfinite(d)) return {0.0f, 0.0f};
  // Rounding can push the ratio just past 1, where asin would return NaN; the clamp prevents that.
  return {std::atan2(-v.z / d, v.x / d), std::asin(std::clamp(v.y / d, -1.0f, 1.0f))};
}

// Measured against base_yaw, fixed when the gun was planted, and not against where the barrel
// points now. The covered sector therefore does not move as the gun turns.
bool in_arc(glm::vec3 eye, float base_yaw, glm::vec3 pawn) {
  const glm::vec3 v = pawn + glm::vec3(0, kTargetUp, 0) - eye;
  if (glm::length(v) > kRange) return false;
  const auto [yaw, pitch] = yaw_pitch(v);
  if (pitch > 45.0f * kDeg || pitch < -20.0f * kDeg) return false;
  // Wrapping is needed across the half turn: yaw -170 against base 170 differs by -340, which
  // wraps to 20 and is inside the 60 degree limit.
  return std::abs(wrap_angle(yaw - base_yaw)) <= 60.0f * kDeg;
}

bool can_engage(const eng::physics::SpatialQuery* spatial, glm::vec3 eye, float base_yaw, glm::vec3 pawn) {
  // The cheap arc test comes first, so rays are cast only for pawns inside the sector. A null
  // spatial skips the sight test.
  if (!in_arc(eye, base_yaw, pawn)) return false;
  return !spatial ||
         ray_clear(*spatial, eye, pawn + glm::vec3(0, kTargetUp, 0), collision::kMaskWorldShotClipSightBlock);
}

// s.yaw is relative to base_yaw. Each axis moves towards its clamped goal by at most its rate
// times dt: 200 degrees a second in yaw and 60 in pitch, so 10 and 3 degrees for dt = 0.05. Goals
// stay within 60 degrees either side, so the difference needs no wrapping.
void turn_gun(Sentry& s, float want_yaw, float want_pitch, float dt) {
  s.yaw += std::clamp(std::clamp(want_yaw, -60.0f * kDeg, 60.0f * kDeg) - s.yaw, -200.0f * kDeg * dt, 200.0f * kDeg * dt);
  s.pitch += std::clamp(std::clamp(want_pitch, -20.0f * kDeg, 45.0f * kDeg) - s.pitch, -60.0f * kDeg * dt,
                        60.0f * kDeg * dt);
}

// One sweep takes 8 seconds: +60 degrees at 2 s, back to 0 at 4 s, -60 at 6 s. Its fastest rate is
// about 47 degrees a second, well below turn_gun's limit, so the barrel keeps up.
float sweep_yaw(float sweep_time) { return 60.0f * kDeg * std::sin(2.0f * kPi * sweep_time / 8.0f); }

// Tilts a unit aim by angle, towards the side picked by around, using two axes perpendicular to
// the aim.
glm::vec3 deflect(glm::vec3 aim, float angle, float around) {
  // With an aim close to vertical the cross product with +y would shrink to nothing and could not
  // be normalised, so +x takes over.
  const glm::vec3 helper = std::abs(aim.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  const glm::vec3 side = glm::normalize(glm::cross(helper, aim));
  const glm::vec3 up = glm::cross(aim, side);
  const glm::vec3 off = side * std::cos(around) + up * std::sin(around);
  return glm::normalize(aim * std::cos(angle) + off * std::sin(angle));
}

std::optional<float> blast_on_sentry(glm::vec3 sentry, glm::vec3 centre, float r, float d0, float d1) {
  // Distance in inches from the blast to a point 0.762 m above the gun's origin, less 14 inches
  // and not below 0. The radius r is in inches too.
  const float k = std::max(glm::length(sentry + glm::vec3(0, 0.762f, 0) - centre) / 0.0254f - 14.0f, 0.0f);
  if (!(r > k) || !(d0 + d1 > 0.0f)) return std::nullopt;
  // Falls in a straight line from d0 at the centre to d1 at the edge. For a blast 114 inches away
  // k is 100, so r = 200, d0 = 300 and d1 = 100 give 200. A blast whose r does not exceed k
  // returned nothing above.
  return d0 + (d1 - d0) * k / std::max(r, 1.0f);
}

// ---- model -------------------------------------------------------------------------------

std::optional<SentryModel> build_sentry_model(eng::World& world, eng::Entity parent, bool shadows) {
  // Hangs two branches from the parent: the tripod at 0.7 scale, and a pivot that carries the gun.
  // The pivot is returned so that run_sentries can turn the gun while the tripod stands still, and
  // the meshes so that ghost_copy can recolour them.
  SentryModel out;
  eng::Transform small;
  small.scale = glm::vec3(0.7f);
  const eng::Entity tripod_holder =
      world.commands().spawn(small, eng::Visibility::Inherited, eng::ChildOf{parent}).id();
  const std::string_view tripod_names[] = {"com_tripod"};
  const auto tripod = carepackage::load_first_model(world, tripod_names, tripod_holder, shadows);
  // Without a tripod the gun rests at the parent's origin instead of floating at tripod height.
  const eng::Entity pivot = world.commands()
                                .spawn(eng::Transform::from_xyz(0.0f, tripod ? 1.072134f : 0.0f, 0.0f),
                                       eng::Visibility::Inherited, eng::ChildOf{parent})
                                .id();
  const eng::Entity gun_holder =
      world.commands().spawn(eng::Transform{}, eng::Visibility::Inherited, eng::ChildOf{pivot}).id();
  const std::string_view gun_names[] = {"weapon_m60", "weapon_saw"};
  const auto gun = carepackage::load_first_model(world, gun_names, gun_holder, shadows);
  // The gun is required and the tripod is not. Entities spawned so far stay under the parent on
  // this path.
  if (!gun) return std::nullopt;
  // Shifts the gun so that the centre of its bounds lands 0.0381 m above the pivot. It then turns
  // about its middle, wherever the model's own origin lies.
  const glm::vec3 mid = (gun->min + gun->max) * 0.5f;
  world.commands().insert(gun_holder, eng::Transform::from_xyz(-mid.x, 0.0381f - mid.y, -mid.z));
  out.pivot = pivot;
  if (tripod) out.meshes.insert(out.meshes.end(), tripod->meshes.begin(), tripod->meshes.end());
  out.meshes.insert(out.meshes.end(), gun->meshes.begin(), gun->meshes.end());
  return out;
}

// ---- systems -----------------------------------------------------------------------------

void start_carrying_sentries(eng::World& world) {
  // Takes the whole list at once, so a call is handled a single time even if it is refused below.
  // The clear afterwards guarantees an empty list, which a moved-from vector alone does not.
  std::vector<eng::Entity> calls = std::move(world.resource_mut<Calls>().pawns);
  world.resource_mut<Calls>().pawns.clear();
  const float now = world.resource<eng::Time>().elapsed_secs();
  for (eng::Entity e : calls) {
    if (!world.is_alive(e) || !world.has<combat::Pawn>(e) || !world.has<eng::Transform>(e)) continue;
    // A dead pawn, or one already carrying a gun, cannot start a carry, so the streak's bit is set
    // again and the call is not lost.
    if (world.has<movement::Dead>(e) || world.has<Carrying>(e)) {
      if (auto* ks = world.get_mut<killstreaks::Killstreak>(e)) ks->held |= killstreaks::streak_bit(killstreaks::StreakKind::Sentry);
      continue;
    }
    const glm::vec3 p = world.get<eng::Transform>(e)->translation;
    const eng::Entity ghost = world.commands()
                                  .spawn(eng::Name{"sentry ghost"}, eng::Transform::from_translation(p),
                                         eng::Visibility::Inherited)
                                  .id();
    Carrying c;
    c.pose = eng::Transform::from_translation(p);
    c.ghost = ghost;
    // Starts with the green copy shown; place_sentries corrects this as soon as it has tested a
    // spot.
    c.ghost_ok = ghost_copy(world, ghost, {0.3f, 1.0f, 0.35f}, true);
    c.ghost_blocked = ghost_copy(world, ghost, {1.0f, 0.25f, 0.2f}, false);
    c.since = now;
    world.commands().insert(e, c);
  }
}

void place_sentries(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  // Collected first because the loop below adds and removes components.
  std::vector<eng::Entity> carriers;
  for (auto [e, c] : world.query<const Carrying>()) carriers.push_back(e);
  for (eng::Entity e : carriers) {
    // A working copy, stored back only on the path where the carry goes on.
    Carrying c = *world.get<Carrying>(e);
    const auto* slot = world.get<splitscreen::LocalSlot>(e);
    // Ends the carry in one place for both death and planting: ghost, components and the player's
    // hint go together, so none of them outlives the others.
    const auto drop_carry = [&] {
      world.commands().despawn(c.ghost);
      world.commands().entity(e).remove<Carrying>().remove<PlaceNow>();
      if (slot) set_sentry_hint(world, slot->slot, std::nullopt);
    };
    if (world.has<movement::Dead>(e)) {
      drop_carry();
      // Dying while carrying gives the streak back.
      if (auto* ks = world.get_mut<killstreaks::Killstreak>(e)) ks->held |= killstreaks::streak_bit(killstreaks::StreakKind::Sentry);
      continue;
    }
    const auto* tf = world.get<eng::Transform>(e);
    const auto* mover = world.get<movement::Mover>(e);
    const auto* view = world.get<movement::ViewAngles>(e);
    if (!tf || !mover || !view) continue;
    const glm::vec3 feet = tf->translation;
    const glm::vec3 eye = feet + glm::vec3(0, mover->eye_height, 0);
    const glm::vec3 look = view_direction(view->yaw, view->pitch);
    const auto* input = world.get<splitscreen::PlayerInput>(e);
    Spot spot;
    spot.pose = eng::Transform::from_translation(feet);
    // With a PlayerInput the spot follows the look direction strictly. Without one the nearby
    // directions are searched, and the gun is turned to face the longest open view.
    if (input) {
      spot = placement_spot(spatial, feet, eye, look);
    } else if (auto found = search_spot(spatial, feet, eye, look)) {
      spot = *found;
      spot.pose.rotation = about_up(best_facing(spatial, spot.pose.translation));
    } else {
      spot = placement_spot(spatial, feet, eye, look);
    }
    c.pose = spot.pose;
    // A good spot is still refused while the carrier is in the air.
    c.valid = spot.placeable && mover->on_ground;
    if (auto* gtf = world.get_mut<eng::Transform>(c.ghost)) *gtf = c.pose;
    // The colours swap only when both copies exist; a lone copy keeps the visibility it was
    // spawned with.
    if (c.ghost_ok && c.ghost_blocked) {
      set_shown(world, c.ghost_ok, c.valid);
      set_shown(world, c.ghost_blocked, !c.valid);
    }

    bool requested = world.has<PlaceNow>(e);
    // Input is ignored for the first 0.25 s, so the press that began the carry does not plant the
    // gun at once.
    if (!requested && input && input->active && now - c.since > 0.25f) {
      const auto* ks = world.get<killstreaks::Killstreak>(e);
      std::optional<eng::KeyCode> slot_key;
      if (ks) {
        // The key follows the sentry's position among the chosen streaks: with Uav, Sentry and
        // Helicopter chosen it is at index 1, so Digit6.
        const eng::KeyCode digits[3] = {eng::KeyCode::Digit5, eng::KeyCode::Digit6, eng::KeyCode::Digit7};
        for (std::size_t i = 0; i < ks->chosen.size() && i < 3; ++i)
          if (ks->chosen[i] == killstreaks::StreakKind::Sentry) {
            slot_key = digits[i];
            break;
          }
      }
      requested = input->mouse_pressed(eng::MouseButton::left()) || input->key_pressed(eng::KeyCode::KeyF) ||
                  (input->device != splitscreen::kKeyboardMouse && input->pad_west_held) ||
                  (slot_key && input->key_pressed(*slot_key)) || input->key_pressed(eng::KeyCode::F13);
    } else if (!requested && !input) {
      // Without input the gun goes down after 0.6 s if the spot is valid, and after 6 s wherever
      // it is, so such a carry cannot last forever.
      requested = now - c.since > 0.6f && (now - c.since > 6.0f || c.valid);
    }
    if (slot) {
      carepackage::UseHint hint;
      hint.text = c.valid ? fmt::format("Press [{}] or [{}] to place the Sentry Gun", carepackage::use_button_label(world, input),
                                        fire_label(world))
                          : std::string("Can't place the Sentry Gun here");
      set_sentry_hint(world, slot->slot, hint);
    }
    // A player's request on a bad spot is refused and the carry goes on. A PlaceNow component is
    // left on the pawn here, so that request still stands when the spot turns valid.
    if (!requested || (input && !c.valid)) {
      *world.get_mut<Carrying>(e) = c;
      continue;
    }

    drop_carry();
    // Recovers the yaw from the final rotation, in the same convention as about_up; the aiming
    // code measures its angles from it.
    const glm::vec3 x = c.pose.rotation * glm::vec3(1, 0, 0);
    const float base_yaw = std::atan2(-x.z, x.x);
    const eng::Entity root =
        world.commands().spawn(eng::Name{"sentry gun"}, c.pose, eng::Visibility::Inherited).id();
    const auto model = build_sentry_model(world, root, true);
    eng::log::info_to(kLog, "sentry: planted ({}) at Wrenfall {}", model ? "tripod and gun" : "no model",
                      wrenfall_point(c.pose.translation));
    spawn_hitbox(world, root);
    Sentry s;
    s.owner = e;
    // With no model the root stands in as pivot. run_sentries recognises that case and leaves the
    // root unturned, while the gun still aims and fires.
    s.pivot = model ? model->pivot : root;
    // The gun lasts 90 seconds unless it is destroyed sooner.
    s.expires_at = now + 90.0f;
    s.base_yaw = base_yaw;
    s.next_scan_at = now;
    s.next_shot_at = now;
    s.next_ping_at = now + 3.0f;
    // Copied now so that is_enemy still has a side to compare once the owner is no longer a pawn.
    if (const auto* pawn = world.get<combat::Pawn>(e)) s.team = static_cast<std::uint8_t>(pawn->team);
    world.commands().insert(root, s);
    world.commands().insert(root, killcam::StreakGun{e, killcam::StreakSource::Sentry});
    const std::string_view plant[] = {"claymore_plant_concrete", "claymore_plant_asphalt", "weap_pickup"};
    play_at(world, known(world, plant), c.pose.translation);
  }
}

void block_carrier_weapons(eng::World& world) {
  // Clears the triggers again every frame of a carry; otherwise the click that plants the gun
  // could also fire the pawn's weapon.
  for (auto [e, input] : world.query<eng::Mut<weapons::WeaponInput>>(eng::With<Carrying>{})) {
    input.fire = false;
    input.aim = false;
    input.reload = false;
  }
}

void clear_sentry_calls(eng::World& world) { world.resource_mut<Calls>().pawns.clear(); }

void damage_sentries(eng::World& world) {
  const float t = world.resource<eng::Time>().elapsed_secs();
  struct Record {
    eng::Entity sentry;
    std::optional<eng::Entity> attacker;
    float amount = 0;
  };
  std::vector<Record> records;
  // Takes in damage to any victim; those that are not sentries drop out when the Sentry lookup
  // fails below.
  for (const combat::Damage& d : world.read<combat::Damage>()) records.push_back({d.victim, d.attacker, d.amount});
  std::vector<std::pair<eng::Entity, glm::vec3>> sentries;
  for (auto [e, s, tf] : world.query<const Sentry, const eng::Transform>()) sentries.push_back({e, tf.translation});
  // Blasts become records here from their distance to each gun, so one explosion can hurt several.
  for (const grenades::Exploded& x : world.read<grenades::Exploded>())
    for (const auto& [e, at] : sentries)
      if (auto amount = blast_on_sentry(at, x.position, x.radius, x.inner_damage, x.outer_damage))
        records.push_back({e, x.attacker, *amount});

  std::vector<eng::Entity> removal;
  const std::uint8_t mode = combat::match_mode(world);
  for (const Record& r : records) {
    Sentry* s = world.is_alive(r.sentry) ? world.get_mut<Sentry>(r.sentry) : nullptr;
    // Ignores hits without a living attacker and hits by the owner. A gun already at 1000 takes no
    // more, so it enters the removal list once even if several hits arrive in the same frame.
    if (!s || s->damage_taken >= 1000.0f || !r.attacker || *r.attacker == s->owner || !world.is_alive(*r.attacker))
      continue;
    const auto* by = world.get<combat::Pawn>(*r.attacker);
    if (!by) continue;
    bool enemy;
    // The same rule as is_enemy, applied to the attacker: friendly fire neither hurts the gun nor
    // confirms a hit.
    if (const auto* owner = world.is_alive(s->owner) ? world.get<combat::Pawn>(s->owner) : nullptr)
      enemy = mode == combat::kModeFreeForAll ? by->id != owner->id : by->team != owner->team;
    else
      enemy = static_cast<std::uint8_t>(by->team) != s->team;
    if (!enemy) continue;
    world.send(weapons::HitConfirmed{*r.attacker, false});
    s->damage_taken += r.amount;
    // Sentry shots deal 20 to a gun, so 50 of them reach the 1000 needed to destroy it.
    if (s->damage_taken >= 1000.0f) {
      eng::log::info_to(kLog, "sentry: destroyed by {}", by->name);
      removal.push_back(r.sentry);
    }
  }
  // Age is checked after damage; the search keeps a gun destroyed in this same frame from being
  // removed twice.
  for (auto [e, s] : world.query<const Sentry>())
    if (t >= s.expires_at && std::find(removal.begin(), removal.end(), e) == removal.end()) {
      eng::log::info_to(kLog, "sentry: timed out");
      removal.push_back(e);
    }
  const bool effects = world.has_resource<fx::FxState>();
  for (eng::Entity e : removal) {
    // Copied out because the entity is despawned at the end of this pass.
    const Sentry s = *world.get<Sentry>(e);
    const eng::Transform tf = *world.get<eng::Transform>(e);
    if (s.firing_point) world.commands().despawn(*s.firing_point);
    eng::Transform tipped = tf;
    // Tips the wreck about 74 degrees around its own forward axis, onto its side.
    tipped.rotation = tf.rotation * glm::angleAxis(1.3f, glm::vec3(1, 0, 0));
    // The wreck is a new entity without Sentry or hit box, so it neither fires nor takes damage.
    // It lasts 6 s and first smokes after 1.5 s.
    const eng::Entity wreck = world.commands()
                                  .spawn(eng::Name{"sentry wreck"}, tipped, eng::Visibility::Inherited,
                                         Wreck{t + 6.0f, t + 1.5f})
                                  .id();
    build_sentry_model(world, wreck, true);
    const glm::vec3 at = tf.translation + glm::vec3(0, kEyeHeight, 0);
    if (effects) fx::fx_queue_play(world, "explosions/small_vehicle_explosion", fx::WorldPlacement{at});
    const std::string_view blast[] = {"detpack_explo_main"};
    play_at(world, known(world, blast), at);
    world.commands().despawn(e);
  }
}

void run_sentries(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  const float dt = time.delta_secs();
  const std::string_view fire_names[] = {"weap_m249saw_turret_fire_npc", "weap_m60_fire_npc"};
  const std::string_view ping_names[] = {"claymore_activated"};
  const std::string_view spin_names[] = {"bradley_turret_spin"};
  const auto fire_sound = known(world, fire_names);
  const auto ping_sound = known(world, ping_names);
  const auto spin_sound = known(world, spin_names);
  const auto* spatial = &world.resource<eng::physics::SpatialQuery>();
  const bool effects = world.has_resource<fx::FxState>();

  struct PawnSeen {
    eng::Entity e;
    combat::Pawn pawn;
    glm::vec3 at;
    float eye_height;
  };
  // A snapshot of the living pawns shared by all guns this frame. A dead or vanished pawn is not
  // in it, so find_pawn returns null and the target is dropped.
  std::vector<PawnSeen> pawns;
  for (auto [e, pawn, tf, mover] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover>(eng::Without<movement::Dead>{}))
    pawns.push_back({e, pawn, tf.translation, mover.eye_height});
  const auto find_pawn = [&](eng::Entity e) -> const PawnSeen* {
    for (const PawnSeen& p : pawns)
      if (p.e == e) return &p;
    return nullptr;
  };

  std::vector<eng::Entity> guns;
  for (auto [e, s, tf] : world.query<const Sentry, const eng::Transform>()) guns.push_back(e);
  for (eng::Entity g : guns) {
    // Works on a copy that is stored back at the end of the pass; a change made to the component
    // in between would be overwritten.
    Sentry s = *world.get<Sentry>(g);
    const eng::Transform root = *world.get<eng::Transform>(g);
    const glm::vec3 eye = root.translation + glm::vec3(0, kEyeHeight, 0);

    // 1. Keep the target.
    if (s.target) {
      const PawnSeen* t = find_pawn(*s.target);
      // Checked every frame, not just at scans, so the gun stops as soon as its target leaves the
      // sector or gets behind cover.
      if (!t || !is_enemy(world, s, t->pawn) || !can_engage(spatial, eye, s.base_yaw, t->at)) {
        s.target.reset();
        s.engaged = false;
      }
    }
    // 2. Scan.
    if (now >= s.next_scan_at) {
      // Scans ten times a second at most, which limits the sight rays.
      s.next_scan_at = now + 0.1f;
      const PawnSeen* best = nullptr;
      float best_d = 0;
      for (const PawnSeen& p : pawns) {
        if (!is_enemy(world, s, p.pawn) || !can_engage(spatial, eye, s.base_yaw, p.at)) continue;
        const glm::vec3 v = p.at - eye;
        // Squared distances are enough to find the nearest enemy.
        const float d = glm::dot(v, v);
        if (!best || d < best_d) best = &p, best_d = d;
      }
      if (best && (!s.target || *s.target != best->e)) {
        // Taking aim from idle is an information line; a switch between
        // targets (every scan, with two enemies in a crowd) is a debug one.
        eng::log::log_to(s.target ? eng::log::Level::Debug : eng::log::Level::Info, kLog, "sentry: targets {}",
                         best->pawn.name);
        // Sounds and the reaction delay belong to taking aim from idle. A switch between targets
        // keeps acquired_at, so the gun does not wait again.
        if (!s.target) {
          play_at(world, spin_sound, eye);
          // Three pings, 0.1 s apart.
          if (ping_sound)
            for (float delay : {0.0f, 0.1f, 0.2f})
              world.resource_mut<audio::Sfx>().play_after(*ping_sound, eye, now, delay);
          s.engaged = true;
          s.acquired_at = now;
        }
        s.target = best->e;
      }
    }
    // 3. Desired aim.
    float want_yaw, want_pitch;
    const PawnSeen* t = s.target ? find_pawn(*s.target) : nullptr;
    if (t) {
      // Blends the pawn's eye height with the fixed kTargetUp, so the aim sinks partly when the
      // eyes do. An eye height of 1.5 m gives 0.45 + 0.7112 = 1.1612 m above the origin.
      const glm::vec3 a(t->at.x, t->at.y + 0.3f * t->eye_height + 0.7f * kTargetUp, t->at.z);
      const glm::vec3 w = a - eye;
      want_yaw = wrap_angle(std::atan2(-w.z, w.x) - s.base_yaw);
      const float len = glm::length(w);
      want_pitch = len > 0.0f ? std::asin(std::clamp(w.y / len, -1.0f, 1.0f)) : 0.0f;
    } else {
      // Advances only without a target, so the sweep resumes at the phase where it stopped.
      s.sweep_time += dt;
      want_yaw = sweep_yaw(s.sweep_time);
      want_pitch = 0.0f;
    }
    // 4. Turn.
    turn_gun(s, want_yaw, want_pitch, dt);
    const glm::quat pitch_q = glm::angleAxis(s.pitch, glm::vec3(0, 0, 1));
    // The pivot gets the relative yaw because the root already carries base_yaw. When the pivot is
    // the root itself, turning it would overwrite the planted pose.
    if (s.pivot != g) {
      if (auto* ptf = world.get_mut<eng::Transform>(s.pivot)) ptf->rotation = about_up(s.yaw) * pitch_q;
    }
    // The world direction of the barrel, so base_yaw is added here. Pitch applies first, about the
    // gun's own z axis, then yaw.
    const glm::vec3 aim = (about_up(s.base_yaw + s.yaw) * pitch_q) * glm::vec3(1, 0, 0);

    // 5. Fire or not.
    bool fires = false;
    if (s.overheated) {
      // Cools by 1 a second, and an overheated gun must reach 0 before it may fire again, so
      // cooling from 8 takes about 8 s.
      s.heat = std::max(s.heat - dt, 0.0f);
      if (s.heat <= 0.0f) s.overheated = false;
    } else {
      // Waits 0.3 s after taking aim, then needs the barrel within 6 degrees in yaw and 12 in
      // pitch of the wanted aim.
      fires = s.target && s.engaged && now - s.acquired_at >= 0.3f && std::abs(want_yaw - s.yaw) < 6.0f * kDeg &&
              std::abs(want_pitch - s.pitch) < 12.0f * kDeg;
      // Pauses between bursts do not cool the gun, since fires stays true through them.
      if (!fires) s.heat = std::max(s.heat - dt, 0.0f);
    }
    if (fires) {
      // This child entity exists while the gun is firing: it is made on the first such frame and
      // removed on the first one without.
      if (!s.firing_point)
        s.firing_point = world.commands()
                             .spawn(eng::Transform::from_xyz(0.0f, kEyeHeight, 0.0f), eng::Visibility::Inherited,
                                    eng::ChildOf{g})
                             .id();
      const glm::vec3 m = eye + 0.254f * aim;
      int shots = 0;
      // The muzzle is 0.254 m out and the gun's hit box has a radius of 0.3556 m, so its own boxes
      // are excluded lest shots strike the gun itself.
      std::vector<eng::Entity> own_boxes;
      if (const auto* kids = world.get<eng::Children>(g))
        for (eng::Entity k : kids->list)
          if (world.has<combat::Hitbox>(k)) own_boxes.push_back(k);
      // Slow frames can owe several shots; the cap of 4 bounds the work done in one frame.
      while (now >= s.next_shot_at && shots < 4) {
        // A new burst has 20 to 120 shots, both ends included.
        if (s.burst_left == 0) s.burst_left = 20 + uniform_int(world, 100);
        const bool last = s.burst_left == 1;
        s.burst_left -= 1;
        // Shots are 0.05 s apart, and a burst's last shot adds a pause of 0.15 to 0.35 s. The max
        // drops old debt: with now = 10 and the next shot due at 3, it becomes 10, not 3.05, so a
        // long idle spell does not release a flood of shots.
        s.next_shot_at = last ? now + 0.15f + 0.2f * uniform(world) : std::max(s.next_shot_at, now - 0.05f) + 0.05f;
        // At 20 shots a second this adds about 1 per second of steady fire.
        s.heat += 0.05f;
        ++shots;
        // Sounds on every second shot.
        if (fire_sound && s.burst_left % 2 == 0) play_at(world, fire_sound, m);
        // Spread within a cone of 0.6 degrees. The square root spreads shots evenly over the disc;
        // without it they would crowd the centre.
        const glm::vec3 dir = deflect(aim, 0.6f * kDeg * std::sqrt(uniform(world)), 2.0f * kPi * uniform(world));
        eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(collision::kMaskWorldShotClipHitbox);
        filter.excluded = own_boxes;
        const auto hit = spatial->cast_ray({m, dir, 68.58f, true}, filter);
        // A miss has already used up its shot, heat and spread draws, but leaves no impact.
        if (!hit) continue;
        // Passed on to the impact effect: 2 for a hit on no hit box, 4 for a box that is not a
        // pawn's, 1 for a pawn's head and 0 for the rest of the pawn.
        std::int32_t kind = 2;
        if (const auto* box = world.is_alive(hit->entity) ? world.get<combat::Hitbox>(hit->entity) : nullptr) {
          const bool pawn = world.is_alive(box->pawn) && world.has<combat::Pawn>(box->pawn);
          if (!pawn) {
            world.send(combat::Damage{box->pawn, "sentry_minigun_mp", s.owner, 20.0f, box->location,
                                      combat::DamageKind::Streak, "sentry_minigun_mp"});
            kind = 4;
          } else {
            // The owner takes no damage from his own gun, though the impact is still shown on him.
            // Other pawns are sent damage whatever their team.
            if (box->pawn != s.owner)
              world.send(combat::Damage{box->pawn, "sentry_minigun_mp", s.owner, 10.0f, box->location,
                                        combat::DamageKind::Streak, "sentry_minigun_mp"});
            kind = box->location == combat::HitLocation::Head ? 1 : 0;
          }
        }
        world.send(fx::BulletImpact{m, m + hit->distance * dir, 2, kind, hit->normal});
      }
      // One muzzle flash a frame, however many shots were fired in it.
      if (shots > 0 && effects) {
        const glm::vec3 up = std::abs(aim.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        const glm::vec3 side = glm::normalize(glm::cross(up, aim));
        fx::WorldPlacement place;
        place.origin = m;
        place.forward = aim;
        place.left = side;
        place.up = glm::cross(aim, side);
        fx::fx_queue_play(world, "muzzleflashes/saw_flash_wv", place);
      }
      // Checked after the shots, so heat can pass 8 slightly before the gun locks itself.
      if (s.heat > 8.0f) s.overheated = true;
    } else {
      if (s.firing_point) world.commands().despawn(*s.firing_point);
      s.firing_point.reset();
      // Breaking off ends the burst, so the next engagement draws a fresh length.
      s.burst_left = 0;
      // The timer is not moved on while firing, so a ping may follow right after a long
      // engagement.
      if (now >= s.next_ping_at) {
        s.next_ping_at = now + 3.0f;
        play_at(world, ping_sound, eye);
      }
    }
    *world.get_mut<Sentry>(g) = s;
  }
}

void smoke_wrecks(eng::World& world) {
  const float t = world.resource<eng::Time>().elapsed_secs();
  const bool effects = world.has_resource<fx::FxState>();
  std::vector<eng::Entity> gone;
  std::vector<glm::vec3> puffs;
  // Expired wrecks and smoke positions are only noted here and acted on after the query, because
  // despawning changes what it walks over.
  for (auto [e, w, tf] : world.query<eng::Mut<Wreck>, const eng::Transform>()) {
    if (t >= w.until) {
      gone.push_back(e);
    } else if (t >= w.next_smoke) {
      // Counted from the current frame, so a wreck that smokes from 1.5 s to 6 s gives at most 12
      // puffs.
      w.next_smoke = t + 0.4f;
      puffs.push_back(tf.translation + glm::vec3(0, kEyeHeight, 0));
    }
  }
  for (eng::Entity e : gone) world.commands().despawn(e);
  if (effects)
    for (glm::vec3 p : puffs) fx::fx_queue_play(world, "smoke/damaged_vehicle_smoke", fx::WorldPlacement{p});
}

std::array<std::optional<carepackage::UseHint>, 4> sentry_hints(const eng::World& world) {
  const auto* hints = world.try_resource<carepackage::UseHints>();
  return hints ? hints->sentry : std::array<std::optional<carepackage::UseHint>, 4>{};
}

void set_sentry_hint(eng::World& world, std::size_t slot, std::optional<carepackage::UseHint> hint) {
  // There are four player slots, 0 to 3; a larger index is ignored instead of writing past the
  // array.
  if (slot > 3) return;
  auto* hints = world.try_resource_mut<carepackage::UseHints>();
  // Writes only a changed hint, since a carrier's hint is offered again every frame.
  if (hints && hints->sentry[slot] != hint) hints->sentry[slot] = std::move(hint);
}

void add_sentry_systems(eng::App& app) {
  // Adds each resource only when absent, so one that was set up earlier keeps its contents.
  if (!app.world().has_resource<Calls>()) app.init_resource<Calls>();
  if (!app.world().has_resource<carepackage::UseHints>()) app.init_resource<carepackage::UseHints>();
  const auto in_match = eng::in_state(GameState::InGame);
  // After the match's streak reset, which clears the calls too.
  app.add_systems(eng::OnEnter(GameState::InGame), clear_sentry_calls).after(streak_match_reset).writes<Calls>();
  // A sentry is picked up, placed and run after the hands' frame, which
  // starts and lowers the carry.
  app.add_systems(eng::Update, {start_carrying_sentries, place_sentries, damage_sentries, run_sentries, smoke_wrecks})
      .in_set(state::Step::Streaks)
      .chain()
      .after(call_in_streaks)
      .after(hands::HandsOrder::AdvanceHardpointHands)
      // After the streaks' core and the helicopter, which move what a
      // sentry aims at.
      .after(StreakSet::Helicopter)
      .run_if(in_match)
      .run_if(match::not_net_guest)
      .reads<combat::MatchRules>()
      .reads<audio::bank::SoundBank, combat::Pawn, eng::State<state::GameState>, eng::Time, eng::Transform,
             eng::physics::SpatialQuery, Carrying, Sentry, movement::Mover, match::NetStart>()
      .writes<Calls, Wreck>()
      .writes<killstreaks::sentry::Sentry>()
      .reads<killstreaks::Killstreak, killstreaks::models::StreakProps, movement::ViewAngles, settings::Settings,
             splitscreen::LocalSlot, splitscreen::PlayerInput, killstreaks::KeyLabels>()
      .writes<audio::Sfx, combat::Hitbox, content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::MeshMaterial3d, eng::NotShadowCaster, eng::Transform, eng::physics::PendingRebuild, eng::physics::SpatialQuery, fx::FxState, killstreaks::sentry::Carrying, killstreaks::sentry::PlaceNow, ::models::ModelExtent>()
      .writes<killstreaks::sentry::Sentry, killcam::StreakGun, carepackage::UseHints>()
      // The gun's bursts and spread draw from the match's generator.
      .writes<state::MatchRandom, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .after(carepackage::CarepackageOrder::UseCrates)
      .sends<combat::Damage, fx::BulletImpact, weapons::HitConfirmed>()
      .reads<eng::Messages<combat::Damage>, eng::Messages<grenades::Exploded>>()
      .in_set(smoke_wrecks, killstreaks::sentry::SentryOrder::SmokeWrecks)
          .inserts<eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::Name, eng::NoFrustumCulling, eng::SkinnedMesh, eng::physics::Collider, eng::physics::CollisionLayers, eng::physics::Position, eng::physics::Rotation>()
      // The streaks' machines move and take hits with the streaks' calls in the input phase: a
      // frame's shots and blasts reach them in the next frame.
      .reads_previous<::eng::Messages<::combat::Damage>, ::eng::Messages<::grenades::Exploded>>()
      .writes<eng::Visibility>();
  app.add_systems(eng::Update, block_carrier_weapons)
      .in_set(state::Step::Streaks)
      .after(hands::HandsOrder::EndCallingIn)
      // A guest sends its pawn's trigger with the carrier's block applied.
      .run_if(in_match)
      .reads<eng::State<state::GameState>>()
      .writes<weapons::WeaponInput>();
}

}  // namespace killstreaks::sentry
