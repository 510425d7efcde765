/*
 * Turns the map's glass records into pane entities, finds the panes that shots, blasts and melee
 * swings reach, and replaces each broken pane with a spray of short-lived shards. On entering the
 * game, spawning stores every pane's corners, normal, centre and radius in engine metres, and the
 * break systems later test against those stored values. Each break system first collects its hits
 * in a list, then hands them to one shared routine that queues the removals, sounds and shards as
 * commands. Shard randomness comes from a seed made of the time and the pane's entity index, so
 * the same break gives the same shards. The last system in the chain moves the shards and removes
 * the expired ones.
 */
#include "game/glass/glass.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/physics/shape.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/character_look/character_look.hpp"
#include "game/collision/layers.hpp"
#include "game/content/content.hpp"
#include "game/content/material.hpp"
#include "game/content/zone_routines.hpp"
#include "game/fog/fog_set.hpp"
#include "game/glass/order_set.hpp"
#include "game/grenades/exploded.hpp"
#include "game/melee/melee.hpp"
#include "game/melee/swings.hpp"
#include "game/movement/mover.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/order_set.hpp"
#include "game/world/sorrel_records.hpp"
#include "game/world/world.hpp"

namespace glass {

namespace {
// Metres per inch. Records, blast radii and several tuning values are in inches, while positions
// and stored panes are in metres.
constexpr float kInch = 0.0254f;

// Swaps a z-up vector to y-up without scaling, so it serves normals as well as points: (0, -1, 0)
// becomes (0, 0, 1). Points still need the factor kInch.
glm::vec3 to_engine(const std::array<float, 3>& v) { return {v[0], v[2], -v[1]}; }

// Advances the caller's seed and returns a number from 0 up to but not including 1. Dropping the
// low 8 bits leaves 24, which a float holds exactly, so rounding can't produce 1.
float draw(std::uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
}
}  // namespace

// Works for any corner count: an empty outline leaves the centre and radius at zero and the index
// and slab lists empty.
PaneShape pane_shape(const world::GlassPane& piece) {
  PaneShape out;
  for (const auto& p : piece.outline) out.corners.push_back(to_engine(p) * kInch);
  const glm::vec3 n = to_engine(piece.normal);
  const float nl = glm::length(n);
  // A zero, infinite or NaN length would spoil every later plane test, so such a normal becomes
  // straight up.
  out.normal = nl > 0.0f && std::isfinite(nl) ? n / nl : glm::vec3(0, 1, 0);
  if (!out.corners.empty()) {
    for (const glm::vec3& c : out.corners) out.centre += c;
    // The mean of the corners, not the centre of area. The radius then reaches the farthest
    // corner, so the circle holds the whole outline; a 1 m square gives about 0.707.
    out.centre /= static_cast<float>(out.corners.size());
    for (const glm::vec3& c : out.corners) out.radius = std::max(out.radius, glm::length(c - out.centre));
  }
  // Triangles fan out from corner 0, which covers a convex outline. Writing the test as i + 1 <
  // size avoids unsigned wraparound and gives no triangles below three corners.
  for (std::uint32_t i = 1; i + 1 < out.corners.size(); ++i) out.indices.insert(out.indices.end(), {0, i, i + 1});
  // h is laid off on both sides of the plane, so a piece of thickness 0 gets a slab one inch deep
  // and one of thickness 2 gets four inches. The minimum keeps the hull from being flat.
  const float h = std::max(piece.thickness, 0.5f) * kInch;
  for (const glm::vec3& c : out.corners) {
    out.slab.push_back(c + h * out.normal);
    out.slab.push_back(c - h * out.normal);
  }
  return out;
}

// Narrows down in three steps: the pane's plane, the circle around its centre, then the outline
// itself. Since d has unit length, t is a distance in metres and can be compared with reach.
std::optional<PaneHit> pane_hit(const Pane& pane, glm::vec3 o, glm::vec3 d, float reach) {
  const float denom = glm::dot(d, pane.normal);
  // Rays almost parallel to the pane never hit, which also avoids dividing by nearly zero. This
  // and the next two tests are written negated so that a NaN fails them.
  if (!(std::abs(denom) >= 0.00001f)) return std::nullopt;
  const float t = glm::dot(pane.centre - o, pane.normal) / denom;
  if (!(t >= 0.0f && t <= reach)) return std::nullopt;
  const glm::vec3 p = o + t * d;
  if (!(glm::length(p - pane.centre) <= pane.radius)) return std::nullopt;
  const std::size_t n = pane.polygon.size();
  int sign = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3& a = pane.polygon[i];
    const glm::vec3& b = pane.polygon[(i + 1) % n];
    // The sign tells on which side of edge a-b the point lies. Inside a convex outline it is the
    // same for every edge, whichever way the corners wind, so the first clear sign sets the one to
    // match.
    const float s = glm::dot(glm::cross(b - a, p - a), pane.normal);
    // A point on an edge's line, or an edge between two equal corners, has no usable side and must
    // not decide the result.
    if (std::abs(s) < 0.000001f) continue;
    const int here = s > 0.0f ? 1 : -1;
    if (sign == 0) sign = here;
    else if (here != sign) return std::nullopt;
  }
  return PaneHit{t, p};
}

// Uses half the pane's radius, not its outline, and mixes units: a 0.8 m pane and a 200 inch blast
// give 0.4 + 5.08, so the centre must be nearer than 5.48 m.
bool blast_reaches(const Pane& pane, glm::vec3 q, float radius_inches) {
  return glm::length(pane.centre - q) < pane.radius * 0.5f + radius_inches * kInch;
}

// A quarter of the pane's radius, held between 0.04 and 0.3 m: the lower limit applies below a
// radius of 0.16, the upper one above 1.2.
float shard_size(float pane_radius) { return std::min(0.3f, std::max(0.04f, 0.25f * pane_radius)); }

// The multiplier is odd and the product wraps at 32 bits, so different pane indices breaking at
// the same time always get different seeds.
std::uint32_t shard_seed(float time, std::uint32_t pane_index) {
  return std::bit_cast<std::uint32_t>(time) ^ (pane_index * 2654435761u);
}

// All shards draw from one running seed, fifteen numbers each. Adding, removing or reordering a
// draw changes everything that follows it, for this shard and the later ones.
std::vector<ShardSpec> shard_specs(const Pane& pane, std::uint32_t pane_index, glm::vec3 impact, glm::vec3 dir,
                                   float time) {
  std::vector<ShardSpec> out;
  if (pane.polygon.size() < 2) return out;  // no in-plane axes
  const glm::vec3 edge = pane.polygon[1] - pane.polygon[0];
  const float el = glm::length(edge);
  // Two equal first corners give no direction, so the x axis stands in.
  const glm::vec3 u = el > 0.0f && std::isfinite(el) ? edge / el : glm::vec3(1, 0, 0);
  const glm::vec3 v = glm::cross(pane.normal, u);
  const float size = shard_size(pane.radius);
  // Shards start around the point halfway between the impact and the pane's centre; for a blast
  // the two coincide.
  const glm::vec3 mid = (impact + pane.centre) * 0.5f;
  std::uint32_t s = shard_seed(time, pane_index);
  for (int i = 0; i < 14; ++i) {
    ShardSpec spec;
    const float a = draw(s) - 0.5f, b = draw(s) - 0.5f;
    // a and b lie within half a unit of zero, so a shard starts at most half a radius from mid
    // along each axis.
    spec.position = mid + pane.radius * (a * u + b * v);
    for (glm::vec3& c : spec.corners) {
      const float cu = draw(s) - 0.5f, cv = draw(s) - 0.5f;
      c = size * (cu * u + cv * v);
    }
    // 60 to 200 inches per second, or 1.524 to 5.08 m/s, along the break direction.
    const float speed = (60.0f + 140.0f * draw(s)) * kInch;
    // Separate declarations fix the order of the draws; as arguments of one constructor call their
    // order would be unspecified.
    const float px = draw(s), py = draw(s), pz = draw(s);
    // The sideways push is even, up to 1.524 m/s either way, but subtracting 0.2 tilts the
    // vertical one upward: from about -0.61 to 2.44 m/s.
    spec.shard.velocity = dir * speed + glm::vec3((px - 0.5f) * 3.048f, (py - 0.2f) * 3.048f, (pz - 0.5f) * 3.048f);
    const float sx = draw(s), sy = draw(s), sz = draw(s);
    // Up to 10 radians per second about each axis.
    spec.shard.spin = {(sx - 0.5f) * 20.0f, (sy - 0.5f) * 20.0f, (sz - 0.5f) * 20.0f};
    // Must be on the same clock as the now given to shard_step; both come from the elapsed time.
    spec.shard.expires_at = time + 2.5f;
    out.push_back(spec);
  }
  return out;
}

// Velocity is updated before position, so the new speed already counts in this frame. The fall is
// 20.32 m/s², which is 800 inches per second squared.
bool shard_step(Shard& shard, eng::Transform& tf, float dt, float now) {
  if (shard.expires_at < now) return false;
  shard.velocity.y -= 20.32f * dt;
  tf.translation += shard.velocity * dt;
  const glm::vec3 a = shard.spin * dt;
  const float al = glm::length(a);
  // The guard avoids dividing by zero when the spin or the time step is zero. Multiplying from the
  // left turns the shard about fixed axes, not its own.
  if (al > 0.0f) tf.rotation = glm::angleAxis(al, a / al) * tf.rotation;
  return true;
}

// The aliases are tried in order of preference. With none in the bank the pane still breaks,
// silently.
std::optional<std::string> break_sound(const audio::bank::SoundBank& bank) {
  for (const char* alias :
       {"glass_pane_break", "glass_break", "glass_pane_shatter", "bullet_large_glass", "bullet_small_glass"})
    if (audio::bank::sound_bank_lookup(bank, alias)) return std::string(alias);
  return std::nullopt;
}

// The removals are only queued, so pane can still be read for the sound and the shards below.
void shatter_pane(eng::Commands& commands, eng::Entity pane_entity, const Pane& pane, glm::vec3 impact,
                  glm::vec3 dir, audio::Sfx* sfx, const audio::bank::SoundBank* bank, float time) {
  commands.despawn(pane_entity);
  if (pane.blocker) commands.despawn(*pane.blocker);
  if (bank && sfx)
    if (auto alias = break_sound(*bank)) sfx->play(*alias, impact);
  for (const ShardSpec& spec : shard_specs(pane, pane_entity.index, impact, dir, time)) {
    eng::Mesh mesh;
    mesh.positions = {spec.corners.begin(), spec.corners.end()};
    // The three corners lie in the pane's plane, so they share its normal.
    mesh.normals.assign(3, pane.normal);
    mesh.uv0 = {{0, 0}, {1, 0}, {0, 1}};
    // The command runs after this call, when the pane may be gone, so it carries its own mesh,
    // material handle and spec. It is mutable so the mesh can be moved out; without a mesh table
    // no shard appears.
    commands.run([mesh = std::move(mesh), material = pane.material, spec](eng::World& w) mutable {
      auto* meshes = w.try_resource_mut<eng::Assets<eng::Mesh>>();
      if (!meshes) return;
      eng::Transform tf;
      tf.translation = spec.position;
      w.spawn(eng::Name{"glass shard"}, eng::Mesh3d{meshes->add(std::move(mesh))}, eng::MeshMaterial3d{material}, tf,
              eng::Visibility::Inherited, eng::NotShadowCaster{}, spec.shard);
    });
  }
}

// ---- systems ---------------------------------------------------------------

void spawn_glass_panes(eng::World& world) {
  const auto* source = world.try_resource<world::CurrentMapSource>();
  if (!source || source->glass_panes.empty()) return;
  const std::vector<world::GlassPane>& pieces = source->glass_panes;
  auto* content = world.try_resource_mut<content::Content>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  eng::Commands cmds = world.commands();
  const eng::Entity root = cmds.spawn(eng::Name{"glass"}, eng::Transform{}, eng::Visibility::Inherited).id();
  // One converted material per index. An empty entry records a failed conversion, so later pieces
  // with that index skip it without trying again.
  std::map<std::uint32_t, std::optional<eng::Handle<eng::StandardMaterial>>> cache;
  std::size_t spawned = 0;
  for (const world::GlassPane& piece : pieces) {
    // A skipped piece gets neither a visible pane nor a blocker, since both are made further down.
    if (!piece.material || !content || content->zone_count() == 0 || !materials || !images || !meshes) continue;
    auto [it, fresh] = cache.try_emplace(*piece.material);
    if (fresh && *piece.material < content->zone(0).assets.size()) {
      const content::ConvertedMaterial c = content::convert_zone_material(
          *content, 0, *piece.material, *materials, *images, &world.resource_mut<content::MaterialInfos>());
      if (c.material) {
        const eng::StandardMaterial* base = materials->get(c.material->id());
        // Changes a copy, so other users of the converted material keep their culling while glass
        // shows from both sides.
        eng::StandardMaterial m = base ? *base : eng::StandardMaterial{};
        m.double_sided = true;
        m.cull_mode = eng::CullMode::None;
        it->second = materials->add(std::move(m));
      }
    }
    if (!it->second) continue;
    PaneShape shape = pane_shape(piece);
    eng::Mesh mesh;
    mesh.positions = shape.corners;
    mesh.normals.assign(shape.corners.size(), shape.normal);
    for (std::size_t i = 0; i < shape.corners.size(); ++i) {
      // Missing texture coordinates become (0, 0), keeping one per corner.
      const auto uv = i < piece.texture_coordinates.size() ? piece.texture_coordinates[i] : std::array<float, 2>{};
      mesh.uv0.emplace_back(uv[0], uv[1]);
    }
    mesh.indices = shape.indices;
    Pane pane;
    // These corners are already in world space and the entity's transform is identity. The hit
    // tests read them directly, so moving the transform would not move where the pane breaks.
    pane.polygon = shape.corners;
    pane.material = *it->second;
    pane.normal = shape.normal;
    pane.centre = shape.centre;
    pane.radius = shape.radius;
    // Without a hull the pane is still drawn and breakable but has no blocker. The blocker isn't a
    // child of the pane, so its id is kept for shatter_pane to remove it.
    if (auto hull = eng::physics::Shape::convex_hull(shape.slab))
      pane.blocker =
          cmds.spawn(eng::Name{"glass blocker"}, eng::physics::Collider{*hull},
                     eng::physics::RigidBody{eng::physics::BodyKind::Static},
                     eng::physics::CollisionLayers{collision::bits(collision::Layer::PlayerClip), 0}, eng::Transform{})
              .id();
    cmds.spawn(eng::Name{"glass pane"}, eng::Mesh3d{meshes->add(std::move(mesh))}, eng::MeshMaterial3d{pane.material},
               eng::Transform{}, eng::Visibility::Inherited, eng::NotShadowCaster{}, std::move(pane),
               eng::ChildOf{root});
    ++spawned;
  }
  spdlog::info("glass: {} of {} panes", spawned, pieces.size());
}

namespace {

// A hit waiting to be carried out: the pane, where its sound plays and the unit direction its
// shards fly.
struct Break {
  eng::Entity e;
  glm::vec3 point, dir;
};

void shatter_all(eng::World& world, const std::vector<Break>& breaks) {
  // Leaves before the time, sound and command lookups, as most calls may have nothing to do.
  if (breaks.empty()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto* bank = world.try_resource<const audio::bank::SoundBank>();
  auto* sfx = &world.resource_mut<audio::Sfx>();
  eng::Commands cmds = world.commands();
  for (const Break& b : breaks)
    if (const Pane* pane = world.get<Pane>(b.e)) shatter_pane(cmds, b.e, *pane, b.point, b.dir, sfx, bank, now);
}

}  // namespace

void glass_shot_breaks(eng::World& world) {
  std::vector<Break> breaks;
  for (const weapons::ShotFired& shot : world.read<weapons::ShotFired>()) {
    const glm::vec3 d = shot.impact - shot.origin;
    const float len = glm::length(d);
    // A shot without length has no direction, and dividing by it would give NaN.
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    const glm::vec3 dir = d / len;
    // No early exit: one shot breaks every pane along its path. The extra 2 inches let a shot that
    // ends just in front of a pane still break it.
    for (auto [e, pane] : world.query<Pane>())
      if (auto hit = pane_hit(pane, shot.origin, dir, len + 2.0f * kInch)) breaks.push_back({e, hit->point, dir});
  }
  shatter_all(world, breaks);
}

void glass_blast_breaks(eng::World& world) {
  std::vector<Break> breaks;
  for (const grenades::Exploded& blast : world.read<grenades::Exploded>())
    for (auto [e, pane] : world.query<Pane>())
      if (blast_reaches(pane, blast.position, blast.radius)) {
        const glm::vec3 away = pane.centre - blast.position;
        const float l = glm::length(away);
        // The pane's centre serves as impact point and the shards fly away from the blast, or
        // straight up when it sits exactly on the centre.
        breaks.push_back({e, pane.centre, l > 0.0f ? away / l : glm::vec3(0, 1, 0)});
      }
  shatter_all(world, breaks);
}

void glass_melee_breaks(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Kept by the system between frames and passed to struck_swings on each run.
  auto& handled = world.local<std::unordered_map<eng::Entity, float>>();
  std::vector<Break> breaks;
  for (const melee::StruckSwing& s : melee::struck_swings(world, handled, now)) {
    // Unlike a shot, a swing breaks only the nearest pane within 1.6764 m, or 66 inches, of the
    // eye.
    std::optional<Break> best;
    float best_t = 0.0f;
    for (auto [e, pane] : world.query<Pane>())
      if (auto hit = pane_hit(pane, s.eye, s.dir, 1.6764f); hit && (!best || hit->t < best_t)) {
        best = Break{e, hit->point, s.dir};
        best_t = hit->t;
      }
    if (best) breaks.push_back(*best);
  }
  shatter_all(world, breaks);
}

void glass_shard_motion(eng::World& world) {
  const float dt = world.resource<eng::Time>().delta_secs();
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Expired shards are removed through commands, so the query isn't changed while it is being
  // walked.
  eng::Commands cmds = world.commands();
  for (auto [e, shard, tf] : world.query<eng::Mut<Shard>, eng::Mut<eng::Transform>>())
    if (!shard_step(shard, tf, dt, now)) cmds.despawn(e);
}

void GlassPlugin::build(eng::App& app) {
  // A shattering pane queues its sound.
  // The panes' materials are converted into the character look's material table.
  eng::needs<GlassPlugin, audio::SfxPlugin, character_look::CharacterLookPlugin>(app);
  app.add_message<weapons::ShotFired>();
  app.add_message<grenades::Exploded>();
  // The panes, their blockers and their root are spawned through commands
  // (every component written), their materials converted from the zone's;
  // before the map's camera and what follows it (the clutter, the terrain
  // index).
  app.add_systems(eng::OnEnter(GameState::InGame), spawn_glass_panes)
      .in_set(MatchStartSet::Spawn)
      .after(fog::FogSet::Read)
      .before(world::WorldOrder::SpawnMapCamera)
      .reads<world::CurrentMapSource>()
      .writes<content::Content, eng::Assets<eng::StandardMaterial>, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>,
              content::MaterialInfos>()
      .writes<Pane, eng::Transform>()
      .in_set(glass::GlassOrder::SpawnGlassPanes)
          .inserts<eng::Name, eng::Mesh3d, eng::MeshMaterial3d, eng::GlobalTransform, eng::Visibility, eng::InheritedVisibility, eng::NotShadowCaster, eng::ChildOf, eng::Children, eng::physics::Collider, eng::physics::RigidBody, eng::physics::CollisionLayers>();
  // A break despawns the pane and spawns its shards through commands; the
  // shards fall and fade here.
  app.add_systems(eng::Update, {glass_shot_breaks, glass_melee_breaks, glass_blast_breaks, glass_shard_motion})
      .chain()
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Effects)
      .reads<eng::State<GameState>, eng::Time, melee::Melee, movement::Mover, movement::ViewAngles,
             audio::bank::SoundBank>()
      .writes<Pane, Shard, audio::Sfx, eng::Assets<eng::Mesh>, eng::Transform>()
      .reads<eng::Messages<grenades::Exploded>, eng::Messages<weapons::ShotFired>>()
      .in_set(glass_shot_breaks, glass::GlassOrder::GlassShotBreaks)
          .inserts<eng::Name, eng::Mesh3d, eng::MeshMaterial3d, eng::GlobalTransform, eng::Visibility, eng::InheritedVisibility, eng::NotShadowCaster>();
}

}  // namespace glass
