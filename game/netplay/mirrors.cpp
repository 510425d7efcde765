/*
 * Lists the host's kill-streak objects as pose records and keeps matching entities on a guest. On
 * the host, streak_mirrors_build turns helicopters, couriers, crates and sentries into records. On
 * a guest, streak_mirror_apply decodes the section of a new snapshot and apply_list spawns,
 * retargets or despawns entities to match it; between snapshots the same system eases them and
 * sends their shots. The Mirrored component links the two halves: apply_list writes the target and
 * firing flag, the per-frame part reads them. mirror_angles and mirror_rotation must stay inverse
 * to each other, as one runs on the host and the other on the guest.
 */
#include "game/netplay/mirrors.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "game/audio/audio.hpp"
#include "game/collision/layers.hpp"
#include "game/content/content.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/heli.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/netplay/netplay.hpp"
#include "game/weapons/shot.hpp"

namespace netplay::streaks {

namespace {

// The record's id has 16 bits, so only the low part of the index is kept: index 65538 becomes 2.
// apply_list compares the id together with the kind.
std::uint16_t low_id(eng::Entity e) { return static_cast<std::uint16_t>(e.index & 0xFFFF); }

// Couriers are left out although they use the same models, so their mirrors get no rotor sound and
// fire no shots.
bool is_helicopter(MirrorKind k) { return k == MirrorKind::Cobra || k == MirrorKind::Hind; }
bool is_crate(MirrorKind k) { return k == MirrorKind::CrateAllies || k == MirrorKind::CrateAxis; }

// In order of preference: a courier falls back to the other side's helicopter when its own does
// not load. The views point at string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> model_candidates(MirrorKind k) {
  switch (k) {
    case MirrorKind::Cobra: return {"vehicle_cobra_helicopter_fly"};
    case MirrorKind::Hind: return {"vehicle_mi24p_hind_desert"};
    case MirrorKind::Courier: return {"vehicle_cobra_helicopter_fly", "vehicle_mi24p_hind_desert"};
    case MirrorKind::CrateAllies:
    case MirrorKind::CrateAxis: return {"com_plasticcase_beige_big"};
    case MirrorKind::Sentry: return {"weapon_m60", "weapon_saw"};
    case MirrorKind::CourierAxis: return {"vehicle_mi24p_hind_desert", "vehicle_cobra_helicopter_fly"};
  }
  return {};
}

// The first candidate model that loads (from the loaded zones, else the
// streak props), as children of `parent`.
bool load_first_model(eng::World& world, std::span<const std::string_view> candidates, eng::Entity parent) {
  return killstreaks::carepackage::load_first_model(world, candidates, parent, true).has_value();
}

// The entity's world matrix composed from its own and its ancestors'
// transforms, so an object spawned this frame (its global transform not yet
// propagated) is listed where it is, not at the origin.
glm::mat4 world_matrix(const eng::World& world, eng::Entity e) {
  // Each ancestor's matrix is multiplied on the left, so a crate at (0, -2, 0) under a courier at
  // (5, 30, 0) ends at (5, 28, 0). An entity without a Transform adds nothing, but the walk goes
  // on to its parent. The limit of 64 levels ends the walk even if the parent links form a loop.
  glm::mat4 m(1.0f);
  for (int depth = 0; depth < 64; ++depth) {
    if (const auto* tf = world.get<eng::Transform>(e)) m = tf->to_matrix() * m;
    const auto* parent = world.get<eng::ChildOf>(e);
    if (!parent) break;
    e = parent->parent;
  }
  return m;
}

// A record of an object's world pose, its rotation without scale, turned by `turn` in its own frame.
MirrorRecord record_at(const eng::World& world, eng::Entity e, MirrorKind kind, glm::quat turn = {1, 0, 0, 0}) {
  const eng::Transform tf = eng::Transform::from_matrix(world_matrix(world, e));
  // Multiplying on the right applies `turn` before the object's own rotation, that is, about the
  // object's own axes. A sentry planted at yaw 1.0 with its turret at 0.5 is listed at yaw 1.5.
  // The firing flag is left for the caller to set.
  const glm::vec3 a = mirror_angles(glm::normalize(tf.rotation) * turn);
  MirrorRecord r;
  r.id = low_id(e);
  r.kind = kind;
  r.position = tf.translation;
  r.yaw = a.x;
  r.pitch = a.y;
  r.roll = a.z;
  return r;
}

// The plain box that stands in for a crate without a model.
void spawn_plain_crate(eng::World& world, eng::Entity parent) {
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  // Without the mesh or material store nothing is drawn, but spawn_mirror still adds the crate's
  // collider.
  if (!meshes || !materials) return;
  eng::StandardMaterial m;
  m.base_color = eng::srgb_to_linear(glm::vec4(0.33f, 0.36f, 0.24f, 1.0f));
  auto mesh = meshes->add(eng::Mesh::cuboid(1.52f, 0.82f, 0.76f));
  auto material = materials->add(std::move(m));
  world.spawn(eng::Mesh3d{mesh}, eng::MeshMaterial3d{material}, eng::Transform::from_xyz(0.0f, 0.38f, 0.0f),
              eng::Visibility::Inherited, eng::ChildOf{parent});
}

// The entity starts at the listed pose with its target set to the same pose, so a new mirror
// appears in place instead of sliding in from the origin. Model and colliders are children of the
// mirror: they move with it and go when it is despawned.
void spawn_mirror(eng::World& world, const MirrorRecord& r) {
  eng::Transform tf = eng::Transform::from_translation(r.position);
  tf.rotation = mirror_rotation(r.yaw, r.pitch, r.roll);
  Mirrored m;
  m.target_rotation = tf.rotation;
  m.target_position = r.position;
  m.id = r.id;
  m.kind = r.kind;
  m.firing = r.firing;
  const std::string_view name = mirror_kind_name(r.kind);
  const eng::Entity e = world.spawn(eng::Name{fmt::format("mirrored {}", name)}, tf, eng::Visibility::Visible, m);
  const auto candidates = model_candidates(r.kind);
  const bool modelled = load_first_model(world, candidates, e);
  if (is_crate(r.kind)) {
    if (!modelled) spawn_plain_crate(world, e);
    // The mirror follows the host's crate: a kinematic body, which a mark on it rides.
    world.spawn(eng::Transform::from_xyz(0.0f, 0.38f, 0.0f),
                eng::physics::Collider{eng::physics::Shape::box({0.76f, 0.38f, 0.41f})},
                eng::physics::CollisionLayers{collision::bits(collision::Layer::World), 0},
                eng::physics::RigidBody{eng::physics::BodyKind::Kinematic}, eng::ChildOf{e});
  } else if (r.kind == MirrorKind::Sentry) {
    // Raised by 0.58, about half of the 1.17 height, so the cylinder stands on the mirror's origin
    // instead of being centred on it. It goes on the PlayerClip layer, where the crate's box goes
    // on World.
    world.spawn(eng::Transform::from_xyz(0.0f, 0.58f, 0.0f),
                eng::physics::Collider{eng::physics::Shape::cylinder(0.36f, 1.17f / 2.0f)},
                eng::physics::CollisionLayers{collision::bits(collision::Layer::PlayerClip), 0}, eng::ChildOf{e});
  } else if (is_helicopter(r.kind)) {
    const char* rotor = r.kind == MirrorKind::Hind ? "mp_hind_helicopter" : "mp_cobra_helicopter";
    // The request carries the mirror entity so that the sound belongs to it. The Sfx resource is
    // fetched without a check, so the world needs it before a helicopter is listed.
    world.resource_mut<audio::Sfx>().requests.push_back({rotor, std::nullopt, e, 1.0f, 1.0f, false});
  }
  eng::log::info("netplay: the host's {} ({})", name, r.id);
}

// `list` is the complete set, not a change to it: a mirror missing from it is removed, and an
// empty list removes them all. Id and kind together identify an object, so a Cobra 7 and a
// CrateAxis 7 are two mirrors.
void apply_list(eng::World& world, const std::vector<MirrorRecord>& list) {
  struct Have {
    eng::Entity e;
    std::uint16_t id;
    MirrorKind kind;
  };
  // The mirrors are copied out first, so that nothing is spawned or despawned while the query is
  // being walked.
  std::vector<Have> have;
  for (auto [e, m] : world.query<const Mirrored>()) have.push_back({e, m.id, m.kind});
  for (const Have& h : have) {
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [&](const MirrorRecord& r) { return r.id == h.id && r.kind == h.kind; });
    if (!listed) world.despawn(h.e);
  }
  for (const MirrorRecord& r : list) {
    auto found = std::find_if(have.begin(), have.end(), [&](const Have& h) { return h.id == r.id && h.kind == r.kind; });
    // `have` still holds the entries despawned above, but no listed record matches those.
    if (found == have.end() || !world.is_alive(found->e)) {
      spawn_mirror(world, r);
      continue;
    }
    // The transform is left alone, since ease_mirror moves it. next_shot is kept as well;
    // resetting it here would let each snapshot start a new shot early.
    Mirrored& m = *world.get_mut<Mirrored>(found->e);
    m.target_rotation = mirror_rotation(r.yaw, r.pitch, r.roll);
    m.target_position = r.position;
    m.firing = r.firing;
  }
}

}  // namespace

std::string_view mirror_kind_name(MirrorKind kind) {
  switch (kind) {
    case MirrorKind::Cobra: return "Cobra";
    case MirrorKind::Hind: return "Hind";
    case MirrorKind::Courier: return "Courier";
    case MirrorKind::CrateAllies: return "CrateAllies";
    case MirrorKind::CrateAxis: return "CrateAxis";
    case MirrorKind::Sentry: return "Sentry";
    case MirrorKind::CourierAxis: return "CourierAxis";
  }
  return "";
}

// Applied to a vector, the roll acts first, then the pitch, then the yaw. mirror_angles reads
// matrix entries that hold for this order alone, so change both together.
glm::quat mirror_rotation(float yaw, float pitch, float roll) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)) *
         glm::angleAxis(roll, glm::vec3(0, 0, 1));
}

// In Ry * Rx * Rz the third column is (sin yaw cos pitch, -sin pitch, cos yaw cos pitch), which
// gives pitch and yaw; the second row gives roll in the same way. The clamp keeps rounding from
// pushing the sine past 1, where asin returns NaN.
glm::vec3 mirror_angles(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[column][row]; the rotation is Ry * Rx * Rz.
  const float s = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float pitch = std::asin(s);
  // Beyond a pitch of about 89.2 degrees cos pitch is almost zero, and yaw and roll turn about
  // nearly the same axis. The roll is set to 0 and the yaw takes the whole turn, read from the
  // first column instead.
  if (std::fabs(s) > 0.9999f) return {std::atan2(-m[0][2], m[0][0]), pitch, 0.0f};
  return {std::atan2(m[2][0], m[2][2]), pitch, std::atan2(m[0][1], m[1][1])};
}

std::vector<MirrorRecord> streak_mirrors_build(const eng::World& world) {
  namespace cp = killstreaks::carepackage;
  std::vector<MirrorRecord> out;
  // The type is told by comparing model pointers, so this relies on heli_model(true) returning a
  // reference to the same object each time. A helicopter with another pointer is listed as a
  // Cobra.
  const auto* hind = &killstreaks::helicopter::heli_model(true);
  for (auto [e, h] : world.query<const killstreaks::helicopter::Helicopter>()) {
    MirrorRecord r = record_at(world, e, h.model == hind ? MirrorKind::Hind : MirrorKind::Cobra);
    r.firing = h.cannon.kind == killstreaks::helicopter::Cannon::Kind::Firing;
    out.push_back(r);
  }
  for (auto [e, courier, children] : world.query<const cp::Courier, const eng::Children*>()) {
    // The side comes from the crate hanging under the courier, where team 1 is Axis. A courier
    // without a crate is listed as a plain Courier.
    bool axis = false;
    if (children)
      for (eng::Entity c : *children)
        if (const auto* crate = world.get<cp::CarePackage>(c); crate && crate->team == 1) axis = true;
    out.push_back(record_at(world, e, axis ? MirrorKind::CourierAxis : MirrorKind::Courier));
  }
  for (auto [e, crate] : world.query<const cp::CarePackage>())
    out.push_back(record_at(world, e, crate.team == 1 ? MirrorKind::CrateAxis : MirrorKind::CrateAllies));
  for (auto [e, sentry] : world.query<const killstreaks::sentry::Sentry>()) {
    // The gun turned about its own vertical by the turret's current yaw.
    MirrorRecord r = record_at(world, e, MirrorKind::Sentry, glm::angleAxis(sentry.yaw, glm::vec3(0, 1, 0)));
    r.firing = sentry.firing_point.has_value();
    out.push_back(r);
  }
  return out;
}

// At 60 frames a second k is 0.25, so after four frames about 0.32 of the gap is left (0.75 to the
// fourth power). The cap at 1 keeps a long frame from overshooting the target.
void ease_mirror(eng::Transform& tf, const Mirrored& m, float dt) {
  const float k = std::min(dt * 15.0f, 1.0f);
  if (glm::distance(tf.translation, m.target_position) > 20.0f) {
    tf.translation = m.target_position;
    tf.rotation = m.target_rotation;
    return;
  }
  tf.translation += (m.target_position - tf.translation) * k;
  glm::quat to = m.target_rotation;
  float dot = glm::dot(tf.rotation, to);
  // A quaternion and its negative are the same rotation; flipping the sign makes the blend take
  // the shorter way round.
  if (dot < 0.0f) {
    to = -to;
    dot = -dot;
  }
  tf.rotation = dot > 0.9999999f ? glm::normalize(glm::mix(tf.rotation, to, k)) : glm::slerp(tf.rotation, to, k);
}

void streak_mirror_apply(eng::World& world) {
  // The tick last applied, kept by this system between frames. The test is for a different tick,
  // not a higher one, so a tick that starts again from a low number still counts as new.
  std::optional<std::uint32_t>& last = world.local<std::optional<std::uint32_t>>();
  if (const auto* g = world.try_resource<GuestState>(); g && g->latest && (!last || *last != g->latest->tick)) {
    // Stored before decoding, so a damaged section is reported once and not on every frame until
    // the next snapshot.
    last = g->latest->tick;
    const std::vector<std::uint8_t> extra = g->latest->extra;
    // Stays empty when decoding fails, and apply_list then removes every mirror.
    std::vector<MirrorRecord> list;
    if (auto decoded = read_mirror_section(extra)) list = std::move(*decoded);
    else eng::log::warn("netplay: bad mirrors: {}", decoded.error().message());
    apply_list(world, list);
  }
  const auto& time = world.resource<eng::Time>();
  const float dt = time.delta_secs(), now = time.elapsed_secs();
  struct Shot {
    eng::Entity e;
    bool heli;
    eng::Transform tf;
  };
  // Shots are gathered during the query and sent after it. Each takes a copy of the transform
  // after easing, so it leaves from this frame's pose.
  std::vector<Shot> shots;
  for (auto [e, m, tf] : world.query<eng::Mut<Mirrored>, eng::Mut<eng::Transform>>()) {
    ease_mirror(tf, m, dt);
    if (!m.firing || now < m.next_shot) continue;
    if (!is_helicopter(m.kind) && m.kind != MirrorKind::Sentry) continue;
    // Counted from now rather than from the time the shot was due, so a long frame yields one shot
    // and no burst to catch up.
    m.next_shot = now + 0.1f;
    shots.push_back({e, is_helicopter(m.kind), tf});
  }
  if (shots.empty()) return;
  const content::Content* catalogue = world.try_resource<content::Content>();
  for (const Shot& s : shots) {
    weapons::ShotFired shot;
    shot.weapon = build_weapon_from_spec(catalogue, s.heli ? "cobra_20mm_mp" : "saw_mp");
    shot.shooter = s.e;
    const glm::vec3 ahead = s.tf.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    // The height offset is along the world's y axis and does not tilt with the body, while `ahead`
    // is the body's own x axis. The impact is simply a point 40 further on, not the result of a
    // ray cast.
    shot.origin = s.tf.translation + glm::vec3(0.0f, s.heli ? -1.0f : 0.9f, 0.0f) + ahead;
    shot.impact = shot.origin + ahead * 40.0f;
    world.send(std::move(shot));
  }
}

}  // namespace netplay::streaks
