/*
 * Runs the map's loose objects from match start through every frame of play. spawn_clutter turns
 * the map's definitions into entities with a Body and no Moving; shots, swings and blasts then
 * either lower a breakable object's health or give another one a Moving, which is what makes
 * clutter_simulate step it. clutter_step computes the motion and reports sleep, falling out and
 * knocks, and the system acts on them. Breaks and the adding or removing of Moving go through
 * queued commands, so they take effect after the loop that asked for them. Positions and
 * velocities are metric, while impulses are in kilogram-inches per second.
 */
#include "game/clutter/clutter.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/physics/shape.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/clutter/order_set.hpp"
#include "game/collision/collision.hpp"
#include "game/content/content.hpp"
#include "game/content/material.hpp"
#include "game/content/zone_routines.hpp"
#include "game/fog/fog_set.hpp"
#include "game/fx/fx.hpp"
#include "game/fx/order_set.hpp"
#include "game/grenades/exploded.hpp"
#include "game/melee/melee.hpp"
#include "game/melee/swings.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/units.hpp"
#include "game/models/zone_model.hpp"
#include "game/movement/mover.hpp"
#include "game/player/order_set.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/supply/order_set.hpp"
#include "game/terrain/order_set.hpp"
#include "game/terrain/terrain_index.hpp"
#include "game/wardrobe/order_set.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/order_set.hpp"
#include "game/world/world.hpp"

namespace clutter {

namespace {

constexpr float kInch = 0.0254f;
constexpr float kMaxSpin = 40.0f;

// The greater-than test also rejects NaN, and the finite test rejects vectors whose squared length
// overflows, so dividing by the root is well defined.
bool usable(glm::vec3 v) {
  const float l2 = glm::dot(v, v);
  return l2 > 0.0f && std::isfinite(l2);
}
std::optional<glm::vec3> direction_of(glm::vec3 v) {
  if (!usable(v)) return std::nullopt;
  return v / std::sqrt(glm::dot(v, v));
}
void limit_spin(glm::vec3& w) {
  const float l = glm::length(w);
  if (l > kMaxSpin) w *= kMaxSpin / l;
}

// The shortest rotation taking unit vector a onto unit vector b.
glm::quat shortest_arc(glm::vec3 a, glm::vec3 b) {
  const float d = glm::dot(a, b);
  if (d < -0.999999f) {
    // For opposite vectors the cross product vanishes, so a half turn about some axis
    // perpendicular to a is used. When a lies along x this first choice is zero too, hence the
    // second try with y.
    glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), a);
    return glm::angleAxis(3.14159265f, glm::normalize(axis));
  }
  const glm::vec3 c = glm::cross(a, b);
  // (1 + cos, cross product) is 2 cos(half angle) times the wanted quaternion, so normalising
  // gives the turn without trigonometry. For 90 degrees, (1, axis) becomes (0.707, 0.707 axis).
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}
// A fraction t of the way from no rotation to q.
glm::quat partial_turn(glm::quat q, float t) {
  const glm::quat id(1, 0, 0, 0);
  float cosang = q.w;
  // q and -q are the same rotation; taking the one with positive w keeps the turn to at most 180
  // degrees.
  if (cosang < 0.0f) {
    q = -q;
    cosang = -cosang;
  }
  // Near no rotation sin(ang) goes to zero and the division below would blow up, so a plain linear
  // blend replaces it.
  if (cosang > 0.9999999f) return glm::normalize(id * (1.0f - t) + q * t);
  const float ang = std::acos(std::min(cosang, 1.0f));
  const float s = std::sin(ang);
  return glm::normalize(id * (std::sin((1.0f - t) * ang) / s) + q * (std::sin(t * ang) / s));
}

// Opposite directions sit side by side, so index / 2 is the box axis: faces 2 and 3 both belong to
// y. clutter_step relies on this order.
constexpr std::array<glm::vec3, 6> kAxes = {glm::vec3(1, 0, 0),  glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                            glm::vec3(0, -1, 0), glm::vec3(0, 0, 1),  glm::vec3(0, 0, -1)};

// The local axis (index into kAxes) among `candidates` whose world direction
// points most along `down`; a later one wins a tie.
std::size_t best_face(glm::quat rot, glm::vec3 down, std::span<const std::size_t> candidates) {
  std::size_t best = candidates[0];
  float best_dot = -std::numeric_limits<float>::infinity();
  for (std::size_t i : candidates) {
    const float d = glm::dot(rot * kAxes[i], down);
    if (d >= best_dot) {
      best_dot = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

glm::vec3 box_centre(const eng::Transform& tf, const Body& body) {
  return tf.translation + tf.rotation * (body.center * tf.scale);
}

void clutter_apply_impulse(Moving& m, const eng::Transform& tf, const Body& body, glm::vec3 point, glm::vec3 j) {
  // The impulse over the mass is a speed in inches per second; kInch makes it m/s. The mass must
  // not be zero, which is why apply_preset has a floor of 0.1.
  const glm::vec3 dv = j / body.mass * kInch;
  m.linear_velocity += dv;
  const glm::vec3 size = 2.0f * body.half_extents;
  // This inertia is per unit of mass, matching dv, which already has the mass divided out. A 0.2 m
  // cube gives 0.12 / 18 = 0.0067; the floor stops a tiny box from dividing by almost nothing.
  const float inertia = std::max(glm::dot(size, size) / 18.0f, 1e-4f);
  m.angular_velocity += glm::cross(point - box_centre(tf, body), dv) / inertia;
  limit_spin(m.angular_velocity);
  // A hit restarts the countdown to sleep, so a nearly resting body does not lose Moving right
  // after being struck.
  m.rest_time = 0.0f;
}

void clutter_push(Moving& m, const eng::Transform& tf, const Body& body, glm::vec3 point, glm::vec3 dir, float s) {
  // Half a unit of up is mixed in, so a level push leaves the ground at about 27 degrees. If the
  // sum has no direction, dir is used as it came.
  const glm::vec3 lifted = direction_of(dir + glm::vec3(0, 0.5f, 0)).value_or(dir);
  const float missing = s - glm::dot(m.linear_velocity / kInch, lifted);
  if (!(missing > 0.0f)) return;
  // Dividing by the mass later leaves a gain of missing x scale / (mass + 0.5), so 1000 in/s
  // becomes 182 in/s for a 5 kg body at scale 1.
  const float j = missing * body.bullet_force_scale * body.mass / (body.mass + 0.5f);
  const glm::vec3 c = box_centre(tf, body);
  // Tripling the lever arm triples the added spin and leaves the linear push unchanged.
  clutter_apply_impulse(m, tf, body, c + 3.0f * (point - c), j * lifted);
}

// Turns the ray into the box's own frame and intersects the three pairs of faces, narrowing [t0,
// t1] with each. A rotation keeps lengths, so the result is a distance along the world ray,
// provided dir has unit length.
std::optional<float> ray_box_entry(glm::vec3 origin, glm::vec3 dir, float max_distance, const eng::Transform& tf,
                                   const Body& body) {
  const glm::quat inv = glm::inverse(tf.rotation);
  const glm::vec3 o = inv * (origin - box_centre(tf, body));
  const glm::vec3 d = inv * dir;
  // Starting at 0 drops hits behind the origin and gives 0 for an origin inside the box; ending at
  // max_distance drops boxes out of reach.
  float t0 = 0.0f, t1 = max_distance;
  for (int a = 0; a < 3; ++a) {
    const float h = body.half_extents[a];
    // A ray parallel to these faces never crosses them, so it either lies between them throughout
    // or misses; dividing by d[a] is avoided.
    if (std::abs(d[a]) < 1e-6f) {
      if (o[a] < -h || o[a] > h) return std::nullopt;
      continue;
    }
    float near = (-h - o[a]) / d[a], far = (h - o[a]) / d[a];
    if (near > far) std::swap(near, far);
    t0 = std::max(t0, near);
    t1 = std::min(t1, far);
    if (t0 > t1) return std::nullopt;
  }
  return t0;
}

// Moves tf and m forward in a fixed order: gravity and damping, spin, settling onto a face, the
// swept move with bounces, a ground probe, then the rest timer. Settling uses grounded and
// ground_normal from the previous step, so these must persist in Moving. The caller supplies the
// world through cast and carries out what the outcome reports.
StepOutcome clutter_step(eng::Transform& tf, const Body& body, Moving& m, float dt, float now, const BoxCast& cast) {
  StepOutcome out;
  if (!(dt > 0.0f)) return out;
  glm::vec3& v = m.linear_velocity;
  glm::vec3& w = m.angular_velocity;
  v.y -= 20.32f * dt;
  // The damping shares are capped at 1 so that a long dt brings the speed to zero instead of
  // reversing it.
  v *= 1.0f - std::min(0.03f * dt, 1.0f);
  w *= 1.0f - std::min(0.5f * dt, 1.0f);
  // Both are shares per step: at dt 0.05 the body makes 30 percent of the settling turn and keeps
  // 60 percent of its spin.
  const float blend = std::min(6.0f * dt, 1.0f);
  const float settle_spin = 1.0f - std::min(8.0f * dt, 1.0f);

  const glm::vec3 local_c = body.center * tf.scale;
  // The box centre is fixed before the rotation changes; the translation is rebuilt from it
  // afterwards, so the body turns about its box and not about the entity's origin.
  const glm::vec3 c = tf.translation + tf.rotation * local_c;
  glm::quat rot = tf.rotation;
  if (glm::dot(w, w) > 1e-8f) {
    const float a = glm::length(w);
    rot = glm::normalize(glm::angleAxis(a * dt, w / a) * rot);
  }
  if (m.grounded != 0 && glm::length(v) < 1.5f) {
    const glm::vec3 down = -m.ground_normal;
    static constexpr std::array<std::size_t, 6> all = {0, 1, 2, 3, 4, 5};
    std::size_t face = best_face(rot, down, all);
    const std::size_t axis = face / 2;
    const float h = std::max(body.half_extents[axis], 1e-6f);
    const float across = std::min(body.half_extents[(axis + 1) % 3], body.half_extents[(axis + 2) % 3]);
    // Refuses to balance a long body on its end. With half extents 0.03 and 0.15, atan(0.2) is
    // 11.3 degrees and the four side faces are searched instead; a cube gives 45 and keeps its
    // face.
    if (std::atan2(across, h) < 15.0f * 0.017453292f) {
      std::array<std::size_t, 4> four{};
      std::size_t n = 0;
      for (std::size_t i = 0; i < 6; ++i)
        if (i / 2 != axis) four[n++] = i;
      face = best_face(rot, down, four);
    }
    // q is a world-space turn, so it multiplies rot from the left; doing a share of it each step
    // makes the body topple instead of snapping flat.
    const glm::quat q = shortest_arc(rot * kAxes[face], down);
    rot = glm::normalize(partial_turn(q, blend) * rot);
    w *= settle_spin;
  }
  tf.rotation = rot;
  tf.translation = c - rot * local_c;

  bool grounded = false;
  glm::vec3 ground_normal = m.ground_normal;
  glm::vec3 motion = v * dt;
  // A hit uses up part of the motion and the remainder slides along the surface, so a body in a
  // corner can need more than one cast. Motion left after three passes is dropped.
  for (int pass = 0; pass < 3; ++pass) {
    const auto dir = direction_of(motion);
    if (!dir) break;
    const float len = glm::length(motion);
    const auto hit = cast(box_centre(tf, body), tf.rotation, body.half_extents, *dir, len, true);
    if (!hit) {
      tf.translation += motion;
      break;
    }
    const float d = hit->distance;
    const glm::vec3 n = hit->normal;
    // Stops 2 mm short of the surface so that the next cast does not begin in contact.
    tf.translation += *dir * std::max(d - 0.002f, 0.0f);
    // At distance zero the box already touches or overlaps, so it is moved 6.35 mm out along the
    // normal; the negated test takes NaN too.
    if (!(d > 0.0f)) tf.translation += n * 0.00635f;
    // 0.6 is the cosine of about 53 degrees: steeper surfaces do not count as ground.
    if (n.y > 0.6f) {
      grounded = true;
      ground_normal = n;
    }
    const float vn = glm::dot(v, n);
    // Compares approach momentum in kilogram-inches per second, before the bounce changes v. A 5
    // kg body must hit at more than 50 in/s, or 1.27 m/s, and 0.12 s must have passed since its
    // last knock.
    if (-vn / kInch * body.mass > 250.0f && now - m.last_knock > 0.12f) {
      m.last_knock = now;
      out.knocks.push_back(*hit);
    }
    if (vn < 0.0f) {
      const glm::vec3 vt = v - vn * n;
      // Friction may take away at most this much sliding speed. With vn = -2, bounce 0.2 and
      // friction 0.6 it is 1.2 x 2 x 0.6 = 1.44 m/s; the cap by slide below keeps friction from
      // reversing the slide.
      const float jmax = (body.bounce + 1.0f) * -vn * body.friction;
      // Removes the approach speed and returns the bounce share: vn = -2 with bounce 0.2 leaves
      // 0.4 m/s away from the surface.
      v -= (1.0f + body.bounce) * vn * n;
      const float slide = glm::length(vt);
      if (slide > 0.0f && std::isfinite(slide)) v -= std::min(jmax, slide) * vt / slide;
      const float r =
          std::max(std::min({body.half_extents.x, body.half_extents.y, body.half_extents.z}), 0.02f);
      // Sliding turns into forward roll about n x vt. At 1 m/s with r = 0.1 this adds 3 rad/s; the
      // floor on r limits what a thin plate gains.
      w += 0.3f * glm::cross(n, vt) / r;
      limit_spin(w);
      // On a soft contact the rebound is removed, otherwise the speed gravity adds each step would
      // keep a resting body hopping.
      if (vn > -0.5f) {
        const float away = glm::dot(v, n);
        if (away > 0.0f) v -= away * n;
      }
    }
    // The unused distance is turned along the surface at full length, not shortened by the angle.
    // A head-on hit has no direction along the surface, so motion becomes zero and the next pass
    // ends the loop.
    const auto across = direction_of(motion - glm::dot(motion, n) * n);
    motion = across ? *across * std::max(len - d, 0.0f) : glm::vec3(0.0f);
  }
  // A resting body can hover in the small gap left at contact and miss the floor in the sweep.
  // Probing one inch down keeps it grounded and cancels its fall; without this the rest timer
  // would keep restarting.
  if (!grounded && m.grounded != 0) {
    const auto probe = cast(box_centre(tf, body), tf.rotation, body.half_extents, glm::vec3(0, -1, 0), kInch, false);
    if (probe && probe->normal.y > 0.6f) {
      grounded = true;
      ground_normal = probe->normal;
      if (v.y < 0.0f) v.y = 0.0f;
    }
  }
  m.grounded = grounded ? 1u : 0u;
  m.ground_normal = ground_normal;
  // All three conditions must hold without a break for more than 0.4 s; one step outside them sets
  // the timer back to zero.
  if (glm::length(v) < 0.08f && grounded && glm::length(w) < 0.3f) {
    m.rest_time += dt;
    if (m.rest_time > 0.4f) out.sleep = true;
  } else {
    m.rest_time = 0.0f;
  }
  out.fell_out = tf.translation.y < -508.0f;
  return out;
}

std::vector<std::string> knock_candidates(std::string_view prefix, std::string_view surface) {
  if (prefix.empty()) return {"collision_default"};
  return {std::string(prefix) + "_" + std::string(surface), std::string(prefix) + "_default"};
}

namespace {
std::int32_t saturating_whole(float v) {
  if (std::isnan(v)) return 0;
  // As a float, 2147483647 rounds up to 2^31, which int32 cannot hold, so equality must saturate
  // too; converting an out-of-range float is undefined.
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
// Health lowered without wrapping.
void lower_health(Body& body, std::int32_t damage) {
  // The subtraction is done in 64 bits. Callers pass zero or more, so only the lower bound can be
  // crossed.
  const std::int64_t h = static_cast<std::int64_t>(body.health) - damage;
  body.health = static_cast<std::int32_t>(std::max<std::int64_t>(h, std::numeric_limits<std::int32_t>::min()));
}
}  // namespace

std::int32_t whole_damage(float damage) {
  if (std::isnan(damage)) return 0;
  return saturating_whole(std::max(damage, 1.0f));
}

float blast_damage(float d, float radius, float centre_damage, float edge_damage) {
  // Falls in a straight line: with radius 6.5 and damages 130 and 50, distance 3.25 gives 0.5 x 80
  // + 50 = 90.
  return (1.0f - d / radius) * (centre_damage - edge_damage) + edge_damage;
}

float lcg_draw(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  // The upper 24 bits fit a float exactly; dividing by 2^23 gives [0, 2), shifted down by one.
  return static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

bool clutter_physics_enabled(const eng::World& world) { return settings::settings_of(world).clutter_physics; }

// ---- spawning --------------------------------------------------------------

namespace {

struct Box {
  glm::vec3 center{0.0f}, half{0.01f};
};
// The box of a model's bounds, in metres and engine axes.
Box model_box(const drelk::XModelAsset& model) {
  Box b;
  const glm::vec3 mn = models::game_pos_to_engine(model.mins), mx = models::game_pos_to_engine(model.maxs);
  b.center = (mn + mx) * 0.5f;
  // Converting the axes can leave mx below mn on some of them, hence abs. The 1 cm floor keeps a
  // flat model from becoming a box without thickness.
  b.half = glm::max(glm::abs(mx - mn) * 0.5f, glm::vec3(0.01f));
  return b;
}

const drelk::XModelAsset* model_at(const content::Content& content, std::size_t zone, std::size_t asset) {
  if (zone >= content.zone_count() || asset >= content.zone(zone).assets.size()) return nullptr;
  return drelk::asset_if<drelk::XModelAsset>(&content.zone(zone).assets[asset].value);
}

std::string trimmed(std::string_view name) {
  while (!name.empty() && name.front() == ',') name.remove_prefix(1);
  return std::string(name);
}

// The physics preset of a definition: the linked asset when it is a full
// preset, else the first full preset of that name in the loaded zones.
const drelk::PhysPresetAsset* find_preset(const content::Content& content, const drelk::AssetLink& link) {
  if (!link.index) return nullptr;
  const drelk::Zone& map = content.zone(0);
  if (*link.index >= map.assets.size()) return nullptr;
  const drelk::AssetValue& v = map.assets[*link.index].value;
  const auto* own = drelk::asset_if<drelk::PhysPresetAsset>(&v);
  if (own && !own->name.starts_with(',')) return own;
  const std::string name = trimmed(drelk::asset_name(v));
  for (std::size_t z = 0; z < content.zone_count(); ++z) {
    const drelk::Zone& zone = content.zone(z);
    for (const drelk::ZoneAsset& a : zone.assets) {
      const auto* p = drelk::asset_if<drelk::PhysPresetAsset>(&a.value);
      if (p && !p->name.starts_with(',') && p->name == name) return p;
    }
  }
  return nullptr;
}

void apply_preset(Body& body, const drelk::PhysPresetAsset& p) {
  body.mass = std::max(p.mass, 0.1f);
  // clamp returns NaN unchanged, since its comparisons are false, so NaN is replaced first.
  body.bounce = std::clamp(std::isnan(p.bounce) ? 0.0f : p.bounce, 0.0f, 1.0f);
  body.friction = std::max(p.friction, 0.0f);
  body.bullet_force_scale = std::max(p.bullet_force_scale, 0.0f);
  body.explosive_force_scale = std::max(p.explosive_force_scale, 0.0f);
  body.pieces_spread_fraction =
      std::clamp(std::isnan(p.pieces_spread_fraction) ? 0.0f : p.pieces_spread_fraction, 0.0f, 1.0f);
  body.pieces_upward_velocity = p.pieces_upward_velocity;
  body.sound_prefix = p.sound_alias_prefix;
}

struct Stores {
  eng::Assets<eng::Mesh>* meshes = nullptr;
  eng::Assets<eng::StandardMaterial>* materials = nullptr;
  eng::Assets<eng::Image>* images = nullptr;
  models::AssetRecords records;
};

// One child per surface of the model's first level of detail whose material
// and mesh can be made.
void spawn_model_surfaces(eng::Commands& commands, content::Content& content, std::size_t zone, std::size_t asset,
                          eng::Entity parent, Stores stores) {
  const drelk::XModelAsset* model = model_at(content, zone, asset);
  if (model == nullptr || model->lods.empty() || !stores.meshes || !stores.materials || !stores.images) return;
  const std::size_t first = model->lods[0].first_surf, count = model->lods[0].surf_count;
  for (std::size_t k = first; k < first + count; ++k) {
    // The surface number also picks the material, and an unusable one skips just this surface.
    if (k >= model->materials.size() || model->materials[k].empty()) continue;
    const auto [mz, ma] = content::resolve_material_ref(*content.zones, zone, *model->materials[k].index);
    if (mz >= content.zone_count() || ma >= content.zone(mz).assets.size()) continue;
    const content::ConvertedMaterial mat =
        content::convert_zone_material(content, mz, ma, *stores.materials, *stores.images, stores.records.materials);
    if (!mat.material) continue;
    const auto mesh = models::build_model_meshes(content, zone, asset, k, *stores.meshes, stores.records.boxes);
    if (!mesh) continue;
    commands.spawn(eng::Mesh3d{*mesh}, eng::MeshMaterial3d{*mat.material}, eng::Transform{}, eng::Visibility::Inherited,
                   eng::ChildOf{parent});
  }
}

Stores stores_of(eng::World& world) {
  return {world.try_resource_mut<eng::Assets<eng::Mesh>>(),
          world.try_resource_mut<eng::Assets<eng::StandardMaterial>>(),
          world.try_resource_mut<eng::Assets<eng::Image>>(), models::asset_records_of(world)};
}

}  // namespace

void spawn_clutter(eng::World& world) {
  // Comes before the early returns, so the list starts empty even on a map without clutter.
  world.resource_mut<Pieces>().entities.clear();
  auto* content = world.try_resource_mut<content::Content>();
  if (!content || content->zone_count() == 0) return;
  const auto* clip = world::first_asset<drelk::ClipMapAsset>(content->zone(0));
  if (!clip || clip->dyn_entities.empty()) return;
  const Stores stores = stores_of(world);
  eng::Commands cmds = world.commands();
  const eng::Entity root = cmds.spawn(eng::Name{"map clutter"}, eng::Transform{}, eng::Visibility::Inherited).id();
  std::size_t spawned = 0, breakable = 0, not_drawn = 0, no_preset = 0;
  for (std::size_t i = 0; i < clip->dyn_entities.size(); ++i) {
    const drelk::DynEntityDef& d = clip->dyn_entities[i];
    if (!d.model.index) {
      ++not_drawn;
      continue;
    }
    const auto [mz, ma] = content::resolve_model_ref(*content->zones, 0, *d.model.index);
    const drelk::XModelAsset* model = model_at(*content, mz, ma);
    if (model == nullptr) {
      ++not_drawn;
      continue;
    }
    Body body;
    const Box box = model_box(*model);
    body.center = box.center;
    body.half_extents = box.half;
    // Without a preset the body keeps the defaults of Body, such as 5 kg and bounce 0.2.
    if (const auto* preset = find_preset(*content, d.phys_preset)) apply_preset(body, *preset);
    else ++no_preset;
    if (d.type == 2 && d.health > 0) {
      body.breakable = 1;
      body.health = d.health;
    }
    if (d.destroy_fx.index && *d.destroy_fx.index < content->zone(0).assets.size())
      body.destroy_effect = trimmed(drelk::asset_name(content->zone(0).assets[*d.destroy_fx.index]));
    if (d.destroy_pieces.index && *d.destroy_pieces.index < content->zone(0).assets.size()) {
      if (const auto* pieces =
              drelk::asset_if<drelk::XModelPiecesAsset>(&content->zone(0).assets[*d.destroy_pieces.index].value)) {
        for (const drelk::XModelPiece& p : pieces->pieces) {
          if (!p.model.index) continue;
          const auto [pz, pa] = content::resolve_model_ref(*content->zones, 0, *p.model.index);
          body.pieces.push_back({pz, pa, {p.offset[0], p.offset[1], p.offset[2]}});
        }
      }
    }
    eng::Transform tf;
    tf.translation = models::game_pos_to_engine(d.origin);
    tf.rotation = world::dyn_entity_rotation(d.quat);
    // Counted before the spawn below, which moves body away.
    if (body.breakable) ++breakable;
    const eng::Entity e = cmds.spawn(eng::Name{"clutter " + model->name}, Clutter{i}, std::move(body),
                                     eng::Visibility::Inherited, tf, eng::ChildOf{root})
                              .id();
    spawn_model_surfaces(cmds, *content, mz, ma, e, stores);
    ++spawned;
  }
  std::string suffix;
  if (not_drawn > 0) suffix += fmt::format(", {} not drawn", not_drawn);
  if (no_preset > 0) suffix += fmt::format(", {} without a physics preset", no_preset);
  spdlog::info("clutter: {} pieces ({} breakable){}", spawned, breakable, suffix);
}

// ---- hits --------------------------------------------------------------------

namespace {

struct BreakRequest {
  eng::Entity object;
  glm::vec3 point, dir;
};

void queue_break(eng::Commands& cmds, const BreakRequest& r) {
  // r is captured by value because the command runs later, when the caller's locals are gone.
  cmds.run([r](eng::World& w) { clutter_break(w, r.object, r.point, r.dir); });
}

// The nearest clutter object whose box the ray enters within `reach`.
struct RayHitObject {
  eng::Entity e;
  float t = 0.0f;
};
std::optional<RayHitObject> nearest_on_ray(eng::World& world, glm::vec3 origin, glm::vec3 dir, float reach,
                                           bool sphere_test) {
  std::optional<RayHitObject> best;
  for (auto [e, clutter, tf, body] : world.query<Clutter, eng::Transform, Body>()) {
    (void)clutter;
    // Cheap rejection: the box fits in a sphere with its half diagonal as radius, so if the
    // nearest point of the path is farther from the centre than that, the exact test cannot
    // succeed.
    if (sphere_test) {
      const glm::vec3 c = box_centre(tf, body);
      const float t0 = std::clamp(glm::dot(c - origin, dir), 0.0f, reach);
      if (glm::length(c - (origin + t0 * dir)) > glm::length(body.half_extents)) continue;
    }
    const auto t = ray_box_entry(origin, dir, reach, tf, body);
    if (t && (!best || *t < best->t)) best = RayHitObject{e, *t};
  }
  return best;
}

// A copy of the object's motion (zeroed when asleep) with a push applied.
Moving pushed(const eng::Transform& tf, const Body& body, const Moving* current, glm::vec3 point, glm::vec3 dir,
              float strength) {
  // A sleeping object has no Moving, so it starts from zero; the caller inserts the copy, which
  // also wakes the object.
  Moving m = current ? *current : Moving{};
  clutter_push(m, tf, body, point, dir, strength);
  return m;
}

}  // namespace

void clutter_shots(eng::World& world) {
  const auto shots = world.read<weapons::ShotFired>();
  if (!clutter_physics_enabled(world)) return;
  eng::Commands cmds = world.commands();
  std::vector<BreakRequest> breaks;
  for (const weapons::ShotFired& shot : shots) {
    if (!shot.weapon) continue;
    // The ray ends at the impact, so objects behind what the shot struck are not reached.
    const glm::vec3 d = shot.impact - shot.origin;
    const auto dir = direction_of(d);
    if (!dir) continue;
    const float len = glm::length(d);
    const auto hit = nearest_on_ray(world, shot.origin, *dir, len, true);
    if (!hit) continue;
    Body* body = world.get_mut<Body>(hit->e);
    const eng::Transform& tf = *world.get<eng::Transform>(hit->e);
    const glm::vec3 point = shot.origin + hit->t * *dir;
    if (body->breakable == 0) {
      cmds.entity(hit->e).insert(pushed(tf, *body, world.get<Moving>(hit->e), point, *dir, 1000.0f));
      continue;
    }
    // Health drops at once while the break is queued, so a second shot in the same run can request
    // it again; clutter_break ignores an object that is gone.
    lower_health(*body, whole_damage(shot.weapon->damage));
    if (body->health < 1) breaks.push_back({hit->e, point, *dir});
  }
  for (const BreakRequest& r : breaks) queue_break(cmds, r);
}

void clutter_melee(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  auto& handled = world.local<std::unordered_map<eng::Entity, float>>();
  eng::Commands cmds = world.commands();
  for (const melee::StruckSwing& s : melee::struck_swings(world, handled, now)) {
    // 1.6256 m is 64 inches of reach. Swings do not ask clutter_physics_enabled, so they act with
    // the setting off too.
    const auto hit = nearest_on_ray(world, s.eye, s.dir, 1.6256f, false);
    if (!hit) continue;
    Body* body = world.get_mut<Body>(hit->e);
    const eng::Transform& tf = *world.get<eng::Transform>(hit->e);
    const glm::vec3 point = s.eye + hit->t * s.dir;
    if (body->breakable == 0) {
      cmds.entity(hit->e).insert(pushed(tf, *body, world.get<Moving>(hit->e), point, s.dir, 1000.0f));
      continue;
    }
    lower_health(*body, 135);
    if (body->health <= 0) queue_break(cmds, {hit->e, point, s.dir});
  }
}

void clutter_blasts(eng::World& world) {
  const auto blasts = world.read<grenades::Exploded>();
  if (!clutter_physics_enabled(world)) return;
  auto& state = world.local<std::uint32_t>();
  eng::Commands cmds = world.commands();
  for (const grenades::Exploded& blast : blasts) {
    const float r = blast.radius * kInch;
    if (!(r > 0.0f)) continue;
    struct Near {
      eng::Entity e;
      float d;
      glm::vec3 c;
    };
    std::vector<Near> near;
    for (auto [e, clutter, tf, body] : world.query<Clutter, eng::Transform, Body>()) {
      (void)clutter;
      const glm::vec3 c = box_centre(tf, body);
      const float d = glm::length(c - blast.position);
      if (d < r) near.push_back({e, d, c});
    }
    // Nearest first, because the limit of 20 pushes per blast then goes to the closest objects;
    // equal distances keep query order.
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.d < b.d; });
    std::size_t pushes = 0;
    for (const Near& n : near) {
      const glm::vec3 u = direction_of(n.c - blast.position).value_or(glm::vec3(0, 1, 0));
      const glm::vec3 dir = direction_of(u + glm::vec3(0, 0.5f, 0)).value_or(glm::vec3(0, 1, 0));
      Body* body = world.get_mut<Body>(n.e);
      if (body->breakable != 0) {
        // No minimum of 1 here, unlike whole_damage: a fraction truncates to 0 and the object is
        // left alone.
        const std::int32_t damage = saturating_whole(blast_damage(n.d, r, blast.inner_damage, blast.outer_damage));
        if (damage < 1) continue;
        lower_health(*body, damage);
        if (body->health <= 0) queue_break(cmds, {n.e, n.c, dir});
        continue;
      }
      const float j = (1.0f - n.d / r) * body->explosive_force_scale * 12500.0f;
      // Continues instead of leaving the loop, since breakable objects farther out must still take
      // damage after the push limit is reached.
      if (pushes >= 20 || j < 40.0f) continue;
      // Separate variables fix the order of the draws, which function arguments would not.
      const float r1 = lcg_draw(state), r2 = lcg_draw(state), r3 = lcg_draw(state);
      const eng::Transform& tf = *world.get<eng::Transform>(n.e);
      const Moving* cur = world.get<Moving>(n.e);
      Moving m = cur ? *cur : Moving{};
      // Pushing at a random point up to 7.6 cm from the centre on each axis is what gives the
      // object spin.
      clutter_apply_impulse(m, tf, *body, n.c + glm::vec3(r1, r2, r3) * 0.0762f, j * dir);
      cmds.entity(n.e).insert(m);
      ++pushes;
    }
  }
}

namespace {

std::vector<eng::Entity> spawn_broken_pieces(eng::World& world, const Body& body, const eng::Transform& tf,
                                             glm::vec3 point, glm::vec3 dir, std::uint32_t seed) {
  std::vector<eng::Entity> out;
  auto* content = world.try_resource_mut<content::Content>();
  if (!content) return out;
  const Stores stores = stores_of(world);
  eng::Commands cmds = world.commands();
  for (const PieceSpec& spec : body.pieces) {
    const drelk::XModelAsset* model = model_at(*content, spec.zone, spec.asset);
    if (model == nullptr) continue;
    const Box box = model_box(*model);
    eng::Transform ptf;
    ptf.rotation = tf.rotation;
    ptf.translation = tf.translation + tf.rotation * (models::game_pos_to_engine(spec.offset) * tf.scale);
    // breakable stays 0 and pieces stays empty, so a broken piece can be pushed but cannot break
    // again.
    Body pb;
    pb.sound_prefix = body.sound_prefix;
    pb.mass = body.mass;
    pb.bounce = body.bounce;
    pb.friction = body.friction;
    pb.bullet_force_scale = body.bullet_force_scale;
    pb.explosive_force_scale = body.explosive_force_scale;
    pb.pieces_spread_fraction = body.pieces_spread_fraction;
    pb.pieces_upward_velocity = body.pieces_upward_velocity;
    pb.center = box.center;
    pb.half_extents = box.half;
    const float r1 = lcg_draw(seed), r2 = lcg_draw(seed), r3 = lcg_draw(seed);
    const glm::vec3 n = direction_of(dir).value_or(glm::vec3(0, 1, 0));
    const glm::vec3 launch =
        direction_of(glm::vec3(r1, r2, r3) * body.pieces_spread_fraction + n).value_or(glm::vec3(0, 1, 0));
    Moving m;
    // Set before the push, which counts the part of this speed along its own direction towards the
    // 1000 in/s; the default 60 in/s is 1.52 m/s.
    m.linear_velocity = {0.0f, body.pieces_upward_velocity * kInch, 0.0f};
    clutter_push(m, ptf, pb, point, launch, 1000.0f);
    const eng::Entity e = cmds.spawn(eng::Name{"broken piece"}, Clutter{kPieceIndex}, BrokenPiece{}, std::move(pb), m,
                                     ptf, eng::Visibility::Inherited)
                              .id();
    spawn_model_surfaces(cmds, *content, spec.zone, spec.asset, e, stores);
    out.push_back(e);
  }
  return out;
}

}  // namespace

void clutter_break(eng::World& world, eng::Entity object, glm::vec3 point, glm::vec3 dir) {
  if (!world.is_alive(object)) return;
  const eng::Transform* tfp = world.get<eng::Transform>(object);
  const Body* bodyp = world.get<Body>(object);
  if (!tfp || !bodyp) return;
  // Copied because despawning the object below ends the life of what the pointers refer to.
  const eng::Transform tf = *tfp;
  const Body body = *bodyp;
  if (const Clutter* c = world.get<Clutter>(object)) spdlog::debug("clutter: {} broke", c->index);
  world.despawn(object);
  if (body.destroy_effect) {
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), tf.translation) * glm::mat4_cast(tf.rotation);
    fx::fx_queue_play(world, *body.destroy_effect, fx::placement_from_transform(m));
  }
  // The seed depends on the entity index alone, so an equal index gives the same sequence of
  // draws; the unsigned product wraps.
  const std::uint32_t seed = object.index * 2654435761u;
  const auto pieces = spawn_broken_pieces(world, body, tf, point, dir, seed);
  auto& list = world.resource_mut<Pieces>().entities;
  list.insert(list.end(), pieces.begin(), pieces.end());
  // New pieces go in at the back, so the oldest leave first: 98 plus 5 makes 103 and three are
  // removed. A piece that fell out of the world may still be listed, hence the is_alive check.
  while (list.size() > kMaxPieces) {
    const eng::Entity old = list.front();
    list.pop_front();
    if (world.is_alive(old)) world.despawn(old);
  }
}

// ---- simulation ----------------------------------------------------------------

void clutter_simulate(eng::World& world) {
  // A 0.2 s frame moves bodies by 0.05 s, so after a hitch clutter lags instead of leaping.
  const float dt = std::min(world.resource<eng::Time>().delta_secs(), 0.05f);
  if (!(dt > 0.0f)) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const auto* bank = world.try_resource<const audio::bank::SoundBank>();
  // Kept between runs and filled per prefix and surface. A pair without a sound is stored as none,
  // so the bank is not searched for it again.
  auto& cache = world.local<std::map<std::pair<std::string, std::string>, std::optional<std::string>>>();
  const BoxCast cast = [&](glm::vec3 centre, glm::quat rot, glm::vec3 half, glm::vec3 dir, float dist,
                           bool ignore_start) -> std::optional<CastHit> {
    const auto hit = spatial.cast_shape(
        eng::physics::Shape::box(half), {centre, rot}, dir, dist,
        ignore_start ? eng::physics::CastMode::IgnoreStartContacts : eng::physics::CastMode::StopAtStart,
        eng::physics::QueryFilter::layers(collision::kMaskWorld));
    if (!hit) return std::nullopt;
    return CastHit{hit->distance, hit->point, hit->normal_hit, hit->entity};
  };
  struct Knock {
    std::string prefix;
    CastHit hit;
  };
  std::vector<Knock> knocks;
  eng::Commands cmds = world.commands();
  for (auto [e, tf, body, moving] : world.query<eng::Mut<eng::Transform>, Body, eng::Mut<Moving>>()) {
    const StepOutcome o = clutter_step(tf, body, moving, dt, now, cast);
    for (const CastHit& k : o.knocks) knocks.push_back({body.sound_prefix, k});
    if (o.sleep) cmds.entity(e).remove<Moving>();
    if (o.fell_out) {
      spdlog::warn("clutter: a piece fell out of the world");
      cmds.entity(e).despawn();
    }
  }
  if (knocks.empty()) return;
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const Knock& k : knocks) {
    std::string surface = "default";
    // The surface comes from the entity that was hit, then from the terrain at the contact point,
    // and stays default if neither knows.
    const collision::Surfaces* s = world.is_alive(k.hit.entity) ? world.get<collision::Surfaces>(k.hit.entity) : nullptr;
    if (s) surface = std::string(collision::surface_name_for_hit(*s, k.hit.normal));
    else if (auto t = terrain::terrain_surface_at(world, k.hit.point)) surface = std::string(*t);
    auto [it, fresh] = cache.try_emplace({k.prefix, surface});
    if (fresh && bank) {
      for (const std::string& c : knock_candidates(k.prefix, surface))
        if (bank->index.contains(audio::bank::lower_ascii(c))) {
          it->second = c;
          break;
        }
    }
    if (it->second) {
      spdlog::debug("clutter: knock {}", *it->second);
      sfx.requests.push_back({*it->second, k.hit.point, std::nullopt, 1.0f, 1.0f, false});
    } else {
      spdlog::debug("clutter: no sound for {}_{}", k.prefix, surface);
    }
  }
}

// The four update systems are chained, so the frame's hits are handled before clutter_simulate
// moves the bodies.
void ClutterPlugin::build(eng::App& app) {
  // Falling clutter is swept against the collision world.
  // Knocked clutter queues its sound.
  eng::needs<ClutterPlugin, eng::physics::PhysicsPlugin, audio::SfxPlugin>(app);
  app.init_resource<Pieces>();
  app.add_message<weapons::ShotFired>();
  app.add_message<grenades::Exploded>();
  // After the map's fog is read from the content it adds to and the
  // players' cameras are spawned, and before the body camera's overlay, as
  // it ran.
  app.add_systems(eng::OnEnter(GameState::InGame), spawn_clutter)
      .in_set(MatchStartSet::Spawn)
      .after(fog::FogSet::Read)
      .after(world::WorldOrder::SpawnMapCamera)
      .after(player::PlayerOrder::SpawnPlayerCameras)
      .after(wardrobe::WardrobeOrder::FinishWardrobe)
      .before(terrain::TerrainOrder::BuildTerrainIndex)
      .before(supply::SupplyOrder::SupplyNoticeSpawn)
      .before(bodycam::BodycamSet::Overlay)
      .writes<clutter::Body, clutter::Pieces, content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::StandardMaterial>, eng::Transform, eng::Visibility, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .in_set(clutter::ClutterOrder::SpawnClutter)
          .inserts<clutter::Clutter, eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::Name>();
  // The pieces take the frame's hits and move after the frame's effects are
  // placed and played among them.
  app.add_systems(eng::Update, {clutter_shots, clutter_melee, clutter_blasts, clutter_simulate})
      .in_set(state::Step::Effects)
      .chain()
      .after(fx::FxOrder::FxPlaySounds)
      .run_if(eng::in_state(GameState::InGame))
      .reads<settings::Settings, audio::bank::SoundBank, clutter::Body, eng::State<state::GameState>,
             eng::Time, eng::physics::SpatialQuery, melee::Melee, movement::Mover, movement::ViewAngles>()
      .writes<clutter::Moving, eng::Transform>()
      .reads<clutter::Clutter>()
      .writes<clutter::Body>()
      .reads<collision::Surfaces, eng::ChildOf, terrain::MapTerrainIndex>()
      .writes<audio::Sfx, clutter::Pieces, content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>,
              eng::Assets<eng::StandardMaterial>, eng::Children, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .reads<eng::Messages<grenades::Exploded>, eng::Messages<weapons::ShotFired>>()
      .in_set(clutter_shots, clutter::ClutterOrder::ClutterShots)
      .in_set(clutter_simulate, clutter::ClutterOrder::ClutterSimulate);
}

}  // namespace clutter
