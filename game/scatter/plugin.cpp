/*
 * Dresses a match's map with decals and small props in three stages. At match start a Loading
 * resource is inserted, on the dressed map with a future for the companion zone; a per-frame
 * system polls it and, once it is ready, removes it and does the placing in one go. Placing first
 * turns spawn points, occupied boxes and found kinds into a Plan through ray casts and position
 * hashes, without touching the world, and then spawns entities from that Plan. Because the hashes
 * take the place of a random generator, the same inputs give the same Plan. A further system sets
 * the visibility of the entities marked Puddle from the weather.
 */
#include "game/scatter/scatter.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

#include "base/env.hpp"
#include "drelk/zone/kinds.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/collision/layers.hpp"
#include "game/content/content.hpp"
#include "game/content/editor_models.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/content/zone_routines.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/units.hpp"
#include "game/models/zone_model.hpp"
#include "game/scatter/tunables.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/records.hpp"
#include "game/world/world.hpp"

namespace scatter {

// Row order and repeats both matter. pick() chooses evenly among the rows whose model was found,
// so the doubled pallet row comes up twice as often as a single one. Lone strays draw from the
// first three found kinds, which are the two pallets and the first crate when all of them resolve.
const std::array<StrayRow, 25> kStrayTable = {{
    {"com_pallet", 1, false},
    {"com_pallet", 1, false},
    {"me_plastic_crate1", 2, false},
    {"me_plastic_crate3", 2, false},
    {"me_plastic_crate5", 1, false},
    {"com_red_toolbox", 1, false},
    {"com_plastic_bucket", 1, true},
    {"com_cardboardbox01", 2, false},
    {"com_cardboardbox04", 2, false},
    {"com_cardboardbox05", 1, false},
    {"com_pail_metal1", 1, true},
    {"com_soup_can", 5, true},
    {"com_bottle1", 4, true},
    {"cs_vodkabottle_broke01", 1, false},
    {"cs_vodkabottle_broke02", 1, false},
    {"cs_coffeemug01", 1, true},
    {"com_milk_carton", 1, true},
    {"fx_glass_piece_large_01", 2, false},
    {"fx_glass_piece_large_02", 2, false},
    {"com_barrel_piece", 1, false},
    {"com_barrel_piece2", 1, false},
    {"cs_iron_wire", 1, false},
    {"fx_rock_small", 6, false},
    {"fx_rifle_shell", 6, true},
    {"com_clipboard_wpaper", 1, false},
}};

// Any other map gives nullopt; scatter_start then inserts no Loading and scatter_place returns at
// its first check.
std::optional<MapKind> scatter_map_kind(std::string_view map) {
  if (map == kPuddleMap) return MapKind::Puddles;
  if (map == kDressedMap) return MapKind::Dressed;
  return std::nullopt;
}

// Subtracting the floor, rather than truncating, keeps the result from going negative when the
// sine is negative: -3.25 gives 0.75. Changing either the constant or the float width moves
// everything that is placed.
float scatter_hash(float v) {
  const float x = std::sin(v) * 43758.547f;
  return x - std::floor(x);
}

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
constexpr std::uint32_t kWorldMask = collision::kMaskWorldPlayerClip;  // the world's static colliders and the blockers

float smooth(float x) { return x * x * (3.0f - 2.0f * x); }
float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Hashes the four lattice corners around the point and blends them with smoothed weights, so
// neighbouring cells agree along their shared edge. The result stays within the range of the
// corner hashes, 0 to 1. An input running from -1 to 1 with `cells` 4 crosses eight lattice cells.
float value_noise(float x, float y, float cells) {
  const float fx = x * cells, fy = y * cells;
  const float cx = std::floor(fx), cy = std::floor(fy);
  const float tx = smooth(fx - cx), ty = smooth(fy - cy);
  auto corner = [](float a, float b) { return scatter_hash(a * 127.1f + b * 311.7f + 7395.3f); };
  const float a = corner(cx, cy), b = corner(cx + 1, cy), c = corner(cx, cy + 1), d = corner(cx + 1, cy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

eng::physics::QueryFilter world_filter() { return eng::physics::QueryFilter::layers(kWorldMask); }

}  // namespace

eng::Image scatter_decal_image(DecalKind kind) {
  constexpr std::uint32_t kSize = 64;
  // Starts fully transparent white, so the loop only has to write the alpha byte of each texel.
  eng::Image img = eng::Image::solid(kSize, kSize, {255, 255, 255, 0});
  for (std::uint32_t i = 0; i < kSize; ++i)
    for (std::uint32_t j = 0; j < kSize; ++j) {
      // Dividing by 63, not 64, puts the first and last texels exactly on -1 and 1, so masks that
      // reach zero at the edge do so on the border texels.
      const float s = static_cast<float>(i) / 63.0f * 2.0f - 1.0f;
      const float t = static_cast<float>(j) / 63.0f * 2.0f - 1.0f;
      const float n = 0.6f * value_noise(t, s, 4) + 0.4f * value_noise(t, s, 11);
      const float r = std::sqrt(s * s + t * t);
      float alpha = 0;
      switch (kind) {
        // The noise shifts the rim by up to 0.25 either way, which makes the outline irregular. At
        // middling noise of 0.5 the puddle is opaque out to radius 0.82 and gone at 1.
        case DecalKind::Puddle: alpha = smooth(clamp01((1.0f - ((n - 0.5f) * 0.5f + r)) / 0.18f)); break;
        case DecalKind::Grime:
          // Full strength over the first 40% of the columns, then fading to nothing at the last
          // one; along the rows it is full in the middle half and fades towards both ends. The
          // noise factor can reach 1.3, which is why alpha is clamped before it becomes a byte.
          alpha = (0.8f * n + 0.5f) * smooth(clamp01((1.0f - (t + 1.0f) * 0.5f) / 0.6f)) *
                  smooth(clamp01(2.0f * (1.0f - std::abs(s))));
          break;
        // Noise below 0.55 leaves no rust and 0.63 or more leaves it full, which breaks the disc
        // into separate patches; the disc itself fades out between radius 0.7 and 1.
        case DecalKind::Rust: alpha = smooth(clamp01((1.0f - r) / 0.3f)) * smooth(clamp01((n - 0.55f) / 0.08f)); break;
      }
      img.data[(std::size_t(i) * kSize + j) * 4 + 3] = static_cast<std::uint8_t>(clamp01(alpha) * 255.0f);
    }
  return img;
}

DecalLook scatter_decal_look(DecalKind kind) {
  switch (kind) {
    case DecalKind::Puddle: return {{0.03f, 0.035f, 0.04f, 0.85f}, 0.03f, 0.9f};
    case DecalKind::Grime: return {{0.09f, 0.07f, 0.05f, 0.7f}, 0.9f, 0.2f};
    case DecalKind::Rust: break;
  }
  // Rust leaves the switch and is answered here, so the function returns a value on every path.
  return {{0.42f, 0.2f, 0.08f, 0.9f}, 0.85f, 0.2f};
}

std::optional<Box> scatter_model_bounds(glm::vec3 mins, glm::vec3 maxs, glm::vec3 origin, const glm::quat& rotation,
                                        float scale) {
  // Written as a negated less-than so that a NaN bound is refused along with flat and inverted
  // ones.
  for (int a = 0; a < 3; ++a)
    if (!(mins[a] < maxs[a])) return std::nullopt;
  // Starts inside out, so the first corner sets both ends. Rotation can make any corner an
  // extreme, hence all eight are tried; the bits of `c` choose them, for example 5 is max x, min
  // y, max z.
  Box box{glm::vec3(std::numeric_limits<float>::infinity()), glm::vec3(-std::numeric_limits<float>::infinity())};
  for (int c = 0; c < 8; ++c) {
    const glm::vec3 corner{(c & 1) ? maxs.x : mins.x, (c & 2) ? maxs.y : mins.y, (c & 4) ? maxs.z : mins.z};
    // Scale, rotation and offset are applied in the model's own axes, and the conversion to engine
    // axes comes last. Callers must therefore pass a rotation in game axes.
    const glm::vec3 game = origin + rotation * (corner * scale);
    const glm::vec3 p = models::game_pos_to_engine(game.x, game.y, game.z);
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
  }
  box.min -= glm::vec3(0.05f);
  box.max += glm::vec3(0.05f);
  return box;
}

bool scatter_spot_free(glm::vec3 p, float r, std::span<const Box> occupied, const eng::physics::SpatialQuery& spatial) {
  // The tested volume stands on `p` and rises 0.6 m, so an occupied box that ends at or below the
  // ground point does not block the spot.
  const glm::vec3 lo{p.x - r, p.y, p.z - r}, hi{p.x + r, p.y + 0.6f, p.z + r};
  for (const Box& b : occupied)
    if (lo.x < b.max.x && hi.x > b.min.x && lo.y < b.max.y && hi.y > b.min.y && lo.z < b.max.z && hi.z > b.min.z)
      return false;
  const auto shape = eng::physics::Shape::box({r, 0.25f, r});
  // The shape's centre is raised 0.32 m, more than its 0.25 m vertical size, so the level ground
  // under the spot is not itself counted as an overlap.
  return !spatial.any_overlap(shape, {{p.x, p.y + 0.32f, p.z}, glm::quat(1, 0, 0, 0)}, world_filter());
}

std::vector<Surface> scatter_surface_hits(MapKind map, float x, float z, glm::vec3 lo, glm::vec3 hi,
                                          const eng::physics::SpatialQuery& spatial) {
  // The smallest upward part of the normal: 0.9 allows slopes up to about 26 degrees, 0.96 about
  // 16.
  const float min_normal = map == MapKind::Puddles ? 0.9f : 0.96f;
  std::vector<Surface> out;
  // Starts 20 m above the highest spawn and ends 26 m below the lowest. With spawns between
  // heights 0 and 3 it runs from 23 down to -26, and the band below then keeps points from -1.5 up
  // to 7. All hits are gathered because one column may cross several floors.
  const eng::physics::Ray down{{x, hi.y + 20.0f, z}, {0, -1, 0}, (hi.y - lo.y) + 46.0f, true};
  for (const eng::physics::RayHit& h : spatial.cast_ray_all(down, world_filter(), 8)) {
    if (h.normal.y < min_normal) continue;
    if (!(h.point.y >= lo.y - 1.5f && h.point.y < hi.y + 4.0f)) continue;
    // Starts 0.1 m up so the surface does not block its own headroom check; anything within 1.8 m
    // above the point rejects it.
    const eng::physics::Ray up{h.point + glm::vec3(0, 0.1f, 0), {0, 1, 0}, 1.7f, true};
    if (spatial.cast_ray(up, world_filter())) continue;
    out.push_back({h.point, h.normal});
  }
  return out;
}

bool puddles_shown(bool weather_active, float wetness, bool forced) {
  if (!weather_active) return true;
  return wetness > 0.15f || forced;
}

namespace {

struct Wall {
  glm::vec3 direction;
  float distance;
};

// The draws of one grid point, all hashed from its jittered position.
struct Draws {
  float m, u, yaw, cluster_kind, cluster_size, a, b, wall_debris, rust, wall_kind, rim_phase;
  std::uint32_t stray;
};
// Each draw adds its own multiple of 74.7 to one position key, so the draws differ while depending
// on nothing but the position. Giving two draws the same offset would tie their outcomes together.
Draws draws_at(float jx, float jz) {
  Draws d{};
  d.m = jz * 311.7f + jx * 127.1f;
  d.u = scatter_hash(d.m + 224.1f);
  d.yaw = scatter_hash(d.m + 298.8f) * kTau;
  d.cluster_kind = scatter_hash(d.m + 373.5f);
  d.cluster_size = scatter_hash(d.m + 448.2f);
  // Gives 0, 1 or 2, an index among the first kinds, which the caller wraps to the number actually
  // found.
  d.stray = static_cast<std::uint32_t>(std::floor(3.0f * scatter_hash(d.m + 821.7f)));
  d.a = scatter_hash(d.m + 597.6f);
  d.b = scatter_hash(d.m + 672.3f);
  d.wall_debris = scatter_hash(d.m + 896.4f);
  d.rust = scatter_hash(d.m + 522.9f);
  d.wall_kind = scatter_hash(d.m + 971.1f);
  d.rim_phase = scatter_hash(d.m + 1045.8f);
  return d;
}

// Maps a draw to an index: 25 kinds and a draw of 0.5 give 12. The modulo covers a draw that
// rounds up to 1. `k` must not be zero, so callers check the kind count first.
std::size_t pick(float draw, std::size_t k) {
  return static_cast<std::size_t>(std::floor(static_cast<float>(k) * draw)) % k;
}

const glm::quat kQuarterZ = glm::angleAxis(std::numbers::pi_v<float> / 2, glm::vec3(0, 0, 1));

// Handles one accepted surface point.
void place_candidate(MapKind map, const Surface& s, const Draws& d, std::span<const glm::vec3> spawns,
                     std::span<const Box> occupied, std::span<const KindInfo> kinds,
                     const eng::physics::SpatialQuery& spatial, Plan& plan) {
  // Branches are tried in order and return, so a point yields at most one decal, one prop or one
  // cluster. The same draw `u` is compared with every chance threshold, so the thresholds are not
  // independent rolls, and reordering the branches changes the odds.
  const glm::vec3 p = s.point;
  // Keeps 3 m around each spawn point empty. The height check lets a floor 2 m or more above or
  // below a spawn still be dressed.
  for (const glm::vec3& sp : spawns)
    if (std::hypot(sp.x - p.x, sp.z - p.z) < 3.0f && std::abs(sp.y - p.y) < 2.0f) return;
  std::vector<Wall> walls;
  // Eight level rays, 45 degrees apart and 0.25 m above the ground, find what stands within 1.2 m.
  for (int k = 0; k < 8; ++k) {
    const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 4;
    const glm::vec3 dir{std::cos(a), 0, std::sin(a)};
    if (auto hit = spatial.cast_ray({p + glm::vec3(0, 0.25f, 0), dir, 1.2f, true}, world_filter()))
      walls.push_back({dir, hit->distance});
  }
  // Stays infinite when no ray hits, so "near a wall" tests fail and "far from walls" tests pass
  // without a special case.
  float g = std::numeric_limits<float>::infinity();
  std::optional<Wall> nearest;
  for (const Wall& w : walls)
    if (w.distance < g) g = w.distance, nearest = w;
  // Covered means something lies overhead within about 6.3 m.
  const bool covered = spatial.cast_ray({p + glm::vec3(0, 0.3f, 0), {0, 1, 0}, 6.0f, true}, world_filter()).has_value();
  bool corner = false;
  // A corner needs two hits closer than 0.7 m in roughly perpendicular directions. With rays at 45
  // degree steps the dot products are near 0, 0.71 or 1 in size, so the 0.3 limit accepts right
  // angles only.
  for (std::size_t i = 0; i < walls.size() && !corner; ++i)
    for (std::size_t j = i + 1; j < walls.size(); ++j)
      if (walls[i].distance < 0.7f && walls[j].distance < 0.7f &&
          std::abs(glm::dot(walls[i].direction, walls[j].direction)) < 0.3f) {
        corner = true;
        break;
      }
  const bool corner_spot = corner && d.u < 0.25f;
  const glm::quat turn = glm::quat(glm::vec3(0, 1, 0), glm::normalize(s.normal));
  // The yaw is applied first, about the model's own up axis, and the tilt to the ground normal
  // second, so the turned piece still lies along the slope.
  const glm::quat turned = turn * glm::angleAxis(d.yaw, glm::vec3(0, 1, 0));
  const std::size_t k_count = kinds.size();

  // The width is `base` plus up to `grow`, the other side 60 to 100% of it. With base 1.2, grow
  // 1.8 and both draws at 0.5, the puddle is 2.1 by 1.68 m. The lift keeps the decal from
  // coinciding with the ground.
  auto puddle = [&](float lift, float base, float grow) {
    const float w = base + grow * d.a;
    plan.placed.push_back({Placement::What::Puddle, 0, p + glm::vec3(0, lift, 0), turned, {w, 1, w * (0.6f + 0.4f * d.b)}});
    ++plan.puddles;
  };

  if (map == MapKind::Puddles) {
    if (d.u > 0.35f || covered) return;
    // Looks for a dip: six rays start 1 m above the point's height on a circle of radius 1.1 m,
    // and each must meet ground more than 2 cm higher than the point. Ground 5 cm higher is hit at
    // 0.95 and passes; level ground is hit at 1.0 and fails, as does a ray that finds nothing.
    for (int k = 0; k < 6; ++k) {
      const float phi = static_cast<float>(k) * std::numbers::pi_v<float> / 3 + d.rim_phase;
      const glm::vec3 from{p.x + 1.1f * std::cos(phi), p.y + 1.0f, p.z + 1.1f * std::sin(phi)};
      const auto hit = spatial.cast_ray({from, {0, -1, 0}, 1.5f, true}, world_filter());
      if (!hit || !(hit->distance < 0.98f)) return;
    }
    // Puddles keep 2.2 m apart, and the one planned first wins, so the grid order matters. The
    // 0.012 taken off here undoes the lift given below, and the two must stay equal to compare
    // ground points.
    for (const Placement& q : plan.placed)
      if (q.what == Placement::What::Puddle && glm::distance(q.position - glm::vec3(0, 0.012f, 0), p) < 2.2f) return;
    puddle(0.012f, 1.2f, 1.8f);
    return;
  }

  // Without any kinds this branch is skipped, and a corner can still get a strip from the wall
  // branch.
  if (corner_spot && k_count > 0) {
    if (!scatter_spot_free(p, 0.3f, occupied, spatial)) return;
    const std::size_t kind = pick(d.cluster_kind, k_count);
    // One copy up to the kind's maximum: a maximum of 6 and a draw of 0.5 give floor(3) + 1 = 4.
    const auto copies = static_cast<std::uint32_t>(std::floor(static_cast<float>(kinds[kind].copies) * d.cluster_size)) + 1;
    for (std::uint32_t i = 0; i < copies; ++i) {
      // The keys 10, 20, 30 and 40 are spaced so that the copy index added to them cannot make two
      // draws share a hash while a cluster has at most ten copies; the table's largest count is 6.
      auto hk = [&](int k) { return scatter_hash(static_cast<float>(i + k) * 74.7f + d.m); };
      glm::quat r = turn * glm::angleAxis(hk(40) * kTau, glm::vec3(0, 1, 0));
      // The quarter turn goes on the right, so the model tips over in its own axes before it is
      // yawed and tilted.
      if (kinds[kind].may_lie && hk(30) > 0.4f) r = r * kQuarterZ;
      plan.placed.push_back(
          {Placement::What::Debris, kind, {p.x + (hk(10) - 0.5f) * 0.6f, p.y, p.z + (hk(20) - 0.5f) * 0.6f}, r, glm::vec3(1)});
    }
    plan.debris += copies;
    return;
  }
  if (d.u < 0.2f && g < 0.6f && nearest) {
    const glm::vec3 dir = nearest->direction;
    if (d.wall_debris < 0.4f && k_count > 0) {
      // The clearance box is tested 0.55 m from the wall although the prop goes 0.3 m from it;
      // tested at the prop's place, the wall itself would come too near the box. With the wall at
      // 0.5 m the test is made at the point and the prop moves 0.2 m towards the wall.
      if (scatter_spot_free(p + dir * std::max(g - 0.55f, 0.0f), 0.25f, occupied, spatial)) {
        plan.placed.push_back({Placement::What::Debris, pick(d.wall_kind, k_count), p + dir * std::max(g - 0.3f, 0.0f),
                               turned, glm::vec3(1)});
        ++plan.debris;
      }
      return;
    }
    const bool rust = d.rust < 0.3f;
    const glm::vec3 tangent{-dir.z, 0, dir.x};
    // Turns local z to run along the wall, so the 2.6 m side of a grime strip follows it and the
    // 0.7 m side reaches out from it.
    const glm::quat r = turn * glm::angleAxis(std::atan2(tangent.x, tangent.z), glm::vec3(0, 1, 0));
    plan.placed.push_back({rust ? Placement::What::Rust : Placement::What::Grime, 0,
                           p + dir * std::max(g - 0.2f, 0.0f) + glm::vec3(0, 0.006f, 0), r,
                           rust ? glm::vec3(0.6f, 1, 0.6f) : glm::vec3(0.7f, 1, 2.6f)});
    ++plan.strips;
    return;
  }
  if (!covered) {
    // Open sky. A puddle needs no wall hit at all, whereas a stray accepts walls beyond 1 m, so a
    // draw under 0.008 with a distant wall can still become a stray.
    if (d.u < 0.008f && walls.empty()) {
      puddle(0.008f, 0.8f, 1.6f);
    } else if (d.u < 0.012f && g > 1.0f && k_count > 0 && scatter_spot_free(p, 0.3f, occupied, spatial)) {
      // Strays are laid on their side whatever the kind's `may_lie` says, which governs corner
      // clusters.
      plan.placed.push_back({Placement::What::Stray, d.stray % k_count, p, turned * kQuarterZ, glm::vec3(1)});
      ++plan.strays;
    }
    return;
  }
  if (d.u < 0.025f) puddle(0.008f, 0.8f, 1.6f);
}

}  // namespace

Plan scatter_plan(MapKind map, std::span<const glm::vec3> spawns, std::span<const Box> occupied,
                  std::span<const KindInfo> kinds, const eng::physics::SpatialQuery& spatial) {
  Plan plan;
  if (spawns.empty()) return plan;
  glm::vec3 lo = spawns.front(), hi = spawns.front();
  for (const glm::vec3& s : spawns) lo = glm::min(lo, s), hi = glm::max(hi, s);
  // The grid's origin comes from the outermost spawn points, so moving the lowest x or z shifts
  // the whole grid and changes every draw.
  const float x0 = lo.x - 8.0f, x1 = hi.x + 8.0f, z0 = lo.z - 8.0f, z1 = hi.z + 8.0f;
  for (int i = 0;; ++i) {
    // Computed from the index rather than by repeated addition, so rounding errors do not build up
    // across the area.
    const float x = x0 + static_cast<float>(i) * 0.7f;
    if (!(x < x1)) break;
    for (int j = 0;; ++j) {
      const float z = z0 + static_cast<float>(j) * 0.7f;
      if (!(z < z1)) break;
      const float m = z * 311.7f + x * 127.1f;
      // Jitter is at most half a cell, 0.35 m, so a point stays in its own cell. It is hashed from
      // the unjittered position; the later draws use the jittered one.
      const float jx = x + (scatter_hash(m + 74.7f) - 0.5f) * 0.7f;
      const float jz = z + (scatter_hash(m + 149.4f) - 0.5f) * 0.7f;
      const std::vector<Surface> hits = scatter_surface_hits(map, jx, jz, lo, hi, spatial);
      if (hits.empty()) continue;
      // Stacked floors in one column share these draws, so their differences come from their
      // surroundings.
      const Draws d = draws_at(jx, jz);
      for (const Surface& s : hits) place_candidate(map, s, d, spawns, occupied, kinds, spatial, plan);
    }
  }
  return plan;
}

namespace {

// A kind found in the companion zone: its parts and table values.
struct ScatterKind {
  std::vector<models::ModelPart> parts;
  KindInfo info;
};

void scatter_start(eng::World& world) {
  const std::string map = state::current_map_name();
  const auto kind = scatter_map_kind(map);
  if (!kind) return;
  Loading loading{*kind, std::nullopt};
  if (*kind == MapKind::Dressed) {
    try {
      // The task captures nothing and touches no world state; a read error travels back in the
      // Result. A future made by std::async waits for its task when destroyed, so dropping a
      // Loading early blocks until the read ends.
      loading.zone = std::async(std::launch::async, []() -> base::Result<std::vector<drelk::Zone>> {
        auto zone = content::read_named_zone(kCompanionZone);
        if (!zone) return std::unexpected(zone.error());
        std::vector<drelk::Zone> zones;
        zones.push_back(std::move(*zone));
        return zones;
      });
    } catch (const std::system_error&) {
      // No thread to load on: the map is not dressed this match.
      eng::log::warn_to("tarnwick::scatter", "scatter: {} didn't load", kCompanionZone);
      return;
    }
  }
  world.insert_resource(std::move(loading));
}

// The occupied boxes of the level zone's static models and script models.
std::vector<Box> occupied_boxes(const content::Content& content) {
  std::vector<Box> out;
  const drelk::Zone& level = content.zone(0);
  // Script models are looked up by name across all zones, and the first match wins; static models
  // refer by index into the level zone's own assets.
  auto model_of = [&](std::string_view name) -> const drelk::XModelAsset* {
    for (std::size_t z = 0; z < content.zone_count(); ++z)
      for (const drelk::ZoneAsset& a : content.zone(z).assets)
        if (const auto* m = drelk::asset_if<drelk::XModelAsset>(&a.value); m && m->name == name) return m;
    return nullptr;
  };
  auto vec = [](const drelk::Vec3f& v) { return glm::vec3(v[0], v[1], v[2]); };
  if (const auto* gfx = world::first_asset<drelk::GfxWorldAsset>(level))
    for (const drelk::StaticModelInstance& inst : gfx->static_models) {
      // Instances without a model index, or with one past the asset list, are skipped and occupy
      // no space.
      if (!inst.model.index || *inst.model.index >= level.assets.size()) continue;
      const auto* m = drelk::asset_if<drelk::XModelAsset>(&level.assets[*inst.model.index].value);
      if (m == nullptr) continue;
      const glm::quat rot = models::columns_to_quat(vec(inst.axis[0]), vec(inst.axis[1]), vec(inst.axis[2]));
      if (auto b = scatter_model_bounds(vec(m->mins), vec(m->maxs), vec(inst.origin), rot, inst.scale)) out.push_back(*b);
    }
  for (const drelk::MapEntity& e : world::map_entities(level)) {
    if (drelk::ent_classname(e) != "script_model") continue;
    const auto name = drelk::ent_get(e, "model");
    const auto origin = drelk::ent_origin(e);
    if (!name || !origin) continue;
    const drelk::XModelAsset* m = model_of(*name);
    if (m == nullptr) continue;
    const drelk::EntVec3 a = drelk::ent_angles(e);
    // The box is built in the outside game's axes; the entity's turn is taken there too.
    const glm::quat engine_rot = models::angles_to_quat(a[0], a[1], a[2]);
    const glm::mat3 to_engine{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};  // columns: game x, y, z in engine axes
    // A change of basis: game to engine axes, the turn, then back. The transpose serves as the
    // inverse because the matrix is a pure rotation. A turn about engine y thus becomes a turn
    // about game z.
    const glm::quat rot = glm::quat_cast(glm::transpose(to_engine) * glm::mat3_cast(engine_rot) * to_engine);
    if (auto b = scatter_model_bounds(vec(m->mins), vec(m->maxs), {(*origin)[0], (*origin)[1], (*origin)[2]}, rot, 1.0f))
      out.push_back(*b);
  }
  return out;
}

}  // namespace

void scatter_place(eng::World& world) {
  auto* loading = world.try_resource_mut<Loading>();
  if (loading == nullptr) return;
  // A zero wait only polls, so frames go on while the zone is read.
  if (loading->zone && loading->zone->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  const MapKind map = loading->map;
  // The map kind and the future must be taken out before the resource is removed, since `loading`
  // points into it. Removing it here also means that the early returns below give up for this
  // match instead of trying again next frame.
  std::optional<std::future<base::Result<std::vector<drelk::Zone>>>> pending = std::move(loading->zone);
  world.remove_resource<Loading>();
  const auto* info = world.try_resource<world::MapInfo>();
  if (info == nullptr) return;
  std::optional<std::vector<drelk::Zone>> companion;
  if (pending) {
    base::Result<std::vector<drelk::Zone>> result = [&]() -> base::Result<std::vector<drelk::Zone>> {
      try {
        // get() rethrows whatever the loading thread threw; catching it turns an exception into
        // the same warning as a failed read.
        return pending->get();
      } catch (...) {
        return base::fail("the loading thread failed");
      }
    }();
    if (!result) {
      eng::log::warn_to("tarnwick::scatter", "scatter: {} didn't load", kCompanionZone);
      return;
    }
    companion = std::move(*result);
  }
  const auto t0 = std::chrono::steady_clock::now();
  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  if (!content || !meshes || !materials || !images || !bindposes) return;
  const models::ModelAssets assets{*meshes, *materials, *images, *bindposes, models::asset_records_of(world)};

  std::vector<ScatterKind> kinds;
  if (companion) {
    content::Content ctx = content::new_model_spawn_ctx(
        std::make_shared<const std::vector<drelk::Zone>>(std::move(*companion)), content->archives);
    ctx.texture_cache = content->texture_cache;
    // Rows whose model does not resolve are left out, so a Placement's `kind` indexes `kinds` and
    // not the table.
    for (const StrayRow& row : kStrayTable)
      if (auto parts = content::resolve_editor_model(ctx, row.model, assets); parts && !parts->empty())
        kinds.push_back({std::move(*parts), {row.copies, row.may_lie}});
  }

  const auto plane = meshes->add(eng::Mesh::quad(1, 1));
  std::array<eng::Handle<eng::StandardMaterial>, 3> decals;
  for (int k = 0; k < 3; ++k) {
    // The array follows DecalKind's order, and the index chosen when spawning relies on it: 0
    // puddle, 1 grime, 2 rust.
    const auto kind = static_cast<DecalKind>(k);
    const DecalLook look = scatter_decal_look(kind);
    eng::StandardMaterial m;
    m.base_color = look.colour;
    m.perceptual_roughness = look.roughness;
    m.reflectance = look.reflectance;
    m.alpha_mode = eng::AlphaMode::blend();
    m.base_color_texture = images->add(scatter_decal_image(kind));
    decals[k] = materials->add(m);
  }

  std::vector<glm::vec3> spawns;
  for (const content::SpawnPoint& s : info->spawn_points) spawns.push_back(s.position);
  // Must come before occupied_boxes, which reads zone 0 unconditionally.
  if (spawns.empty() || content->zone_count() == 0) return;
  const std::vector<Box> occupied = occupied_boxes(*content);
  // Built in the same order as `kinds`, so the plan's indices fit both lists.
  std::vector<KindInfo> infos;
  for (const ScatterKind& k : kinds) infos.push_back(k.info);
  const Plan plan = scatter_plan(map, spawns, occupied, infos, spatial);

  auto cmds = world.commands();
  const eng::Entity root = cmds.spawn(eng::Name{"scatter"}, eng::Transform{}, eng::Visibility::Inherited).id();
  // The unit plane faces +z; decals lie flat, facing +y.
  const glm::quat flat = glm::angleAxis(-std::numbers::pi_v<float> / 2, glm::vec3(1, 0, 0));
  for (const Placement& p : plan.placed) {
    switch (p.what) {
      case Placement::What::Puddle:
      case Placement::What::Grime:
      case Placement::What::Rust: {
        // Laying the plane flat turns its local y onto the ground's z axis, so the planned z size
        // goes into the y slot: a grime strip of {0.7, 1, 2.6} becomes {0.7, 2.6, 1}.
        eng::Transform tf{p.position, p.rotation * flat, {p.scale.x, p.scale.z, p.scale.y}};
        const int d = p.what == Placement::What::Puddle ? 0 : p.what == Placement::What::Grime ? 1 : 2;
        auto e = cmds.spawn(tf, eng::Mesh3d{plane}, eng::MeshMaterial3d{decals[d]}, eng::Visibility::Inherited,
                            eng::ChildOf{root});
        // Strips get no marker, so the weather system leaves them visible.
        if (d == 0) e.insert(Puddle{}, eng::NotShadowCaster{});
        break;
      }
      case Placement::What::Debris:
      case Placement::What::Stray:
        // A model can have several parts with their own materials; each becomes an entity at the
        // same transform.
        for (const models::ModelPart& part : kinds[p.kind].parts)
          cmds.spawn(eng::Transform{p.position, p.rotation, glm::vec3(1)}, eng::Mesh3d{part.mesh},
                     eng::MeshMaterial3d{part.material}, eng::Visibility::Inherited, eng::ChildOf{root});
        break;
    }
  }
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  eng::log::info_to("tarnwick::scatter",
                    "scatter: {} debris in corners, {} grime and rust strips, {} puddles, {} strays ({} kinds) in {:.1f} ms",
                    plan.debris, plan.strips, plan.puddles, plan.strays, kinds.size(), ms);
}

void scatter_puddle_visibility(eng::World& world) {
  const auto* preset = atmos::climate::climate_showcase_preset(world);
  const float fallback = preset && preset->puddles_when_dry ? 1.0f : 0.0f;
  const bool forced = tune::get_live(tunable::kWeatherPuddles, fallback) > 0.5f;
  const auto* weather = world.try_resource<atmos::climate::Weather>();
  // Without a Weather resource the weather counts as inactive, which shows the puddles.
  const bool shown = puddles_shown(weather && weather->active, weather ? weather->wetness : 0.0f, forced);
  auto& last = world.local<std::optional<std::pair<bool, std::uint32_t>>>();
  const std::uint32_t changes = state::current_map_changes();
  if (last && last->first == shown && last->second == changes) return;
  last = std::pair{shown, changes};
  const eng::Visibility want = shown ? eng::Visibility::Inherited : eng::Visibility::Hidden;
  for (auto [e, vis] : world.query<eng::Mut<eng::Visibility>>(eng::With<Puddle>{})) vis = want;
}

namespace {

bool preset_active(const eng::World& world) { return atmos::climate::showcase_active(world); }

}  // namespace

void ScatterPlugin::build(eng::App& app) {
  // Scattered props are placed on and kept clear of the collision world.
  eng::needs<ScatterPlugin, eng::physics::PhysicsPlugin>(app);
  // The variable's mere presence leaves out all three systems, whatever its value; the physics
  // requirement above is still declared.
  if (base::env_present("TARNWICK_NOSCATTER")) return;
  app.add_systems(eng::OnEnter(GameState::InGame), scatter_start)
      .in_set(MatchStartSet::Spawn)
      .run_if(preset_active)
      .reads<atmos::climate::GenericClimateRow>()
      .writes<scatter::Loading>();
  // The placing takes the loaded zones, builds the puddles' and strays'
  // models into the content and the assets and spawns them on the ground.
  app.add_systems(eng::Update, scatter_place)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(preset_active)
      .in_set(state::Step::Water)
      .reads<eng::State<state::GameState>, atmos::climate::GenericClimateRow, world::MapInfo,
             eng::physics::SpatialQuery>()
      .writes<scatter::Loading, content::Content, content::MaterialInfos, mesh_bounds::MeshBoxes,
              eng::Assets<eng::Mesh>, eng::Assets<eng::StandardMaterial>, eng::Assets<eng::Image>,
              eng::Assets<eng::SkinnedMeshInverseBindposes>>()
      .writes<eng::Visibility, scatter::Puddle, eng::NotShadowCaster>()
          .inserts<eng::Name, eng::Transform, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::ChildOf, eng::Children>();
  app.add_systems(eng::Update, scatter_puddle_visibility)
      .after(scatter_place)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(preset_active)
      .in_set(state::Step::Water)
      .reads<eng::State<state::GameState>, atmos::climate::Weather, atmos::climate::GenericClimateRow>()
      .writes<eng::Visibility>();
}

}  // namespace scatter
