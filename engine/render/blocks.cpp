/*
 * Turns camera, light, fog and material settings into the matrices and blocks used for shading,
 * and answers related lookups on the CPU. pack_view covers one view. pack_lights selects the
 * lights and gives the shadowed ones their matrices and map layers through the cascade, spot and
 * point functions. cluster_lights takes the packed local lights and lists them per cell of a grid
 * over the view, which cluster_of addresses with the same formula. The projections are
 * right-handed with depth from 0 to 1, which the frustum planes rely on.
 */
#include "engine/render/blocks.hpp"

#include "base/panic.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace eng::render {

// View space looks down -z. A point at z = -near gets clip z 0, and one at z = -far gets clip z =
// w = far, so depth 1 after the division. far must be finite and differ from near, or the depth
// terms are not numbers.
glm::mat4 perspective_rh_zo(float fov_y, float aspect, float near, float far) {
  const float f = 1.0f / std::tan(fov_y / 2);
  glm::mat4 m(0.0f);
  m[0][0] = f / aspect;
  m[1][1] = f;
  m[2][2] = far / (near - far);
  // Makes w the distance in front of the camera, which the perspective division needs.
  m[2][3] = -1.0f;
  m[3][2] = near * far / (near - far);
  return m;
}

// height is the full height of the view. w stays 1, so depth runs linearly from 0 at near to 1 at
// far.
glm::mat4 orthographic_rh_zo(float height, float aspect, float near, float far) {
  glm::mat4 m(1.0f);
  m[0][0] = 2.0f / (height * aspect);
  m[1][1] = 2.0f / height;
  m[2][2] = 1.0f / (near - far);
  m[3][2] = near / (near - far);
  return m;
}

glm::mat4 camera_clip_from_view(const CameraView& cam, float aspect) {
  // A positive ortho_height selects the orthographic view, and fov_y is then ignored.
  if (cam.ortho_height > 0) return orthographic_rh_zo(cam.ortho_height, aspect, cam.near, cam.far);
  return perspective_rh_zo(cam.fov_y, aspect, cam.near, cam.far);
}

ViewRect camera_rect(const CameraView& cam, glm::uvec2 target_size) {
  ViewRect r;
  r.size = target_size;
  if (cam.viewport) {
    // The position is clamped first, so the unsigned subtraction on the next line cannot wrap. On
    // a target 100 wide, position 80 and size 50 give a width of 20; a viewport wholly outside
    // gets size 0.
    r.position = glm::min(cam.viewport->position, target_size);
    r.size = glm::min(cam.viewport->size, target_size - r.position);
    r.min_depth = cam.viewport->min_depth;
    r.max_depth = cam.viewport->max_depth;
  }
  return r;
}

// params.x holds the kind of falloff, 1 to 4, and 0 stands for no fog. Both outputs are cleared
// before the early return, so a view without fog does not keep old values.
void pack_fog(const std::optional<FogSettings>& fog, glm::vec4& color, glm::vec4& params) {
  color = glm::vec4(0);
  params = glm::vec4(0);
  if (!fog) return;
  color = fog->color;
  switch (fog->falloff) {
    case FogFalloff::Linear: params = {1, fog->start, fog->end, 0}; break;
    case FogFalloff::Exponential: params = {2, fog->density, 0, 0}; break;
    case FogFalloff::ExponentialSquared: params = {3, fog->density, 0, 0}; break;
    // Nothing more goes here: pack_view puts extinction and inscattering into vectors of their
    // own.
    case FogFalloff::Atmospheric: params = {4, 0, 0, 0}; break;
  }
}

ViewBlock pack_view(const CameraView& cam, glm::uvec2 viewport_size) {
  ViewBlock vb{};
  const glm::mat4 view = glm::inverse(cam.world_from_view);
  // Both sizes must be above 0, or the aspect is useless and spoils every matrix below.
  const float aspect = float(viewport_size.x) / float(viewport_size.y);
  const glm::mat4 proj = camera_clip_from_view(cam, aspect);
  vb.view_from_world = view;
  vb.clip_from_view = proj;
  vb.clip_from_world = proj * view;
  vb.world_from_clip = glm::inverse(vb.clip_from_world);
  // The last column of the camera's world transform is its position.
  vb.camera_position = glm::vec4(glm::vec3(cam.world_from_view[3]), 1);
  pack_fog(cam.fog, vb.fog_color, vb.fog_params);
  if (cam.fog) {
    vb.fog_extinction = glm::vec4(cam.fog->extinction, 0);
    vb.fog_inscattering = glm::vec4(cam.fog->inscattering, 0);
    // The light colour's alpha acts as its strength and is multiplied in here, which frees w for
    // the exponent.
    vb.fog_directional = glm::vec4(glm::vec3(cam.fog->directional_light_color) * cam.fog->directional_light_color.a,
                                   cam.fog->directional_light_exponent);
  }
  vb.misc = {cam.exposure, cam.skybox_brightness, float(viewport_size.x), float(viewport_size.y)};
  // Without settings or with no steps, contact stays all zero from the block's initialisation.
  if (const auto& c = cam.post.contact_shadows; c && c->linear_steps > 0)
    vb.contact = {float(c->linear_steps), std::max(c->thickness, 0.0f), std::max(c->length, 0.0f),
                  std::clamp(c->intensity, 0.0f, 1.0f)};
  // The current projection is used for the previous view too, so only camera movement shows up.
  // With no previous transform both matrices are equal and the camera appears to have stood still.
  vb.previous_clip_from_world =
      cam.previous_world_from_view ? proj * glm::inverse(*cam.previous_world_from_view) : vb.clip_from_world;
  return vb;
}

// Far bounds grow by a constant factor from the first to the maximum: first 10, max 1000 and 3
// cascades give 10, 100, 1000. Each later cascade starts before the previous one ends: an overlap
// of 0.2 gives near bounds of 8 and 80.
CascadeBounds cascade_bounds(const CascadeSettings& s) {
  CascadeBounds b;
  b.count = std::clamp<std::uint32_t>(s.count, 1, kMaxCascades);
  const float min = std::max(s.min_distance, 0.0f);
  // Keeps max above min, so the clamp on the next line gets ordered limits and first stays above 0
  // for the division below.
  const float max = std::max(s.max_distance, min + 1e-3f);
  const float first = std::clamp(s.first_cascade_far_bound, min + 1e-3f, max);
  const float overlap = std::clamp(s.overlap_proportion, 0.0f, 0.99f);
  for (std::uint32_t i = 0; i < b.count; ++i) {
    // A single cascade is handled apart, since count - 1 would divide by zero.
    b.far[i] = b.count == 1 ? max : first * std::pow(max / first, float(i) / float(b.count - 1));
    b.near[i] = i == 0 ? min : std::max(b.far[i - 1] * (1.0f - overlap), min);
  }
  return b;
}

namespace {

glm::mat4 look_along(glm::vec3 direction) {
  const glm::vec3 f = glm::normalize(direction);
  // Close to vertical, the y axis is nearly parallel to the view direction and lookAt could not
  // build a sideways axis from it, so x takes over. The direction itself must not be zero.
  const glm::vec3 up = std::abs(f.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::lookAt(glm::vec3(0), f, up);
}

}  // namespace

// Fits a square orthographic light view around the sphere enclosing one depth slice of the camera.
// A sphere keeps its size when the camera turns, so the map's scale does too. texel_world returns
// the width of one map texel in world units.
glm::mat4 cascade_clip_from_world(const CameraView& cam, float aspect, float near, float far, glm::vec3 direction,
                                  std::uint32_t map_size, float caster_reach, float& texel_world) {
  // The slice's corners in world space, and the sphere around them.
  // Half the view's height at depth d: grows with d in perspective, fixed
  // for an orthographic view.
  const float t = std::tan(cam.fov_y / 2);
  const auto half_height = [&](float d) { return cam.ortho_height > 0 ? cam.ortho_height / 2 : d * t; };
  glm::vec3 corners[8];
  int n = 0;
  for (float d : {near, far})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f})
        corners[n++] =
            glm::vec3(cam.world_from_view * glm::vec4(sx * half_height(d) * aspect, sy * half_height(d), -d, 1));
  glm::vec3 center(0);
  for (const glm::vec3& c : corners) center += c / 8.0f;
  float radius = 0;
  for (const glm::vec3& c : corners) radius = std::max(radius, glm::distance(c, center));
  // Rounding up to sixteenths absorbs small float differences that would otherwise rescale the
  // map: 10.03 becomes 10.0625.
  radius = std::ceil(radius * 16.0f) / 16.0f;  // steady from frame to frame
  // Rotation only, seen from the world origin, so the texel grid below stays fixed in the world
  // while the camera moves.
  const glm::mat4 rotation = look_along(direction);
  glm::vec3 lc = glm::vec3(rotation * glm::vec4(center, 1));
  texel_world = 2 * radius / float(std::max<std::uint32_t>(map_size, 1));
  // The centre moves in whole texels; otherwise shadow edges would shimmer as the camera slides.
  lc.x = std::floor(lc.x / texel_world) * texel_world;
  lc.y = std::floor(lc.y / texel_world) * texel_world;
  // Depth along the light: from caster_reach before the sphere to its far side.
  const float near_d = -(lc.z + radius + caster_reach), far_d = -(lc.z - radius);
  glm::mat4 m(1.0f);
  m[0][0] = 1 / radius;
  m[3][0] = -lc.x / radius;
  m[1][1] = 1 / radius;
  m[3][1] = -lc.y / radius;
  // Depth along the light is -z. With radius 10, a centre at z = 0 and a reach of 200, near_d is
  // -210 and far_d is 10, mapped to 0 and 1. A negative near is fine, as nothing is divided by
  // depth.
  m[2][2] = -1 / (far_d - near_d);
  m[3][2] = -near_d / (far_d - near_d);
  return m * rotation;
}

// The near plane of a local light's shadow map: kept above 0.001 m and below its far plane.
static float shadow_near_plane(float near, float far) {
  // A near that is not finite becomes 0.05. Capping it at half of far then keeps the two planes
  // apart, which the projection divides by: a far of 0.1 allows at most 0.05.
  const float n = std::isfinite(near) ? std::max(near, 0.001f) : 0.05f;
  return std::min(n, far * 0.5f);
}

glm::mat4 spot_clip_from_world(const LightData& light) {
  // outer_angle is measured from the axis, so it is doubled. The upper clamp stays below pi, where
  // the tangent of the half angle would run off to infinity.
  const float fov = std::clamp(2 * light.outer_angle, 0.01f, 3.1f);
  // The translation applies first and brings the light to the origin, from where look_along looks
  // out.
  const glm::mat4 view = look_along(light.direction) * glm::translate(glm::mat4(1), -light.position);
  const float far = std::max(light.range, 0.1f);
  return perspective_rh_zo(fov, 1.0f, shadow_near_plane(light.shadow_near, far), far) * view;
}

// Faces come in the order +x, -x, +y, -y, +z, -z, and face must not be negative. Each covers a
// quarter turn at aspect 1, so the six together close around the light.
glm::mat4 point_face_clip_from_world(glm::vec3 position, float range, int face, float near) {
  static const glm::vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const glm::mat4 view = look_along(axes[face % 6]) * glm::translate(glm::mat4(1), -position);
  const float far = std::max(range, 0.1f);
  return perspective_rh_zo(1.5707964f, 1.0f, shadow_near_plane(near, far), far) * view;
}

// Directional lights are packed in the order given; local ones are collected first, then cut to
// the nearest, given shadows and packed. Without shadows no light gets a shadow map; without views
// the matrices are still written but no list of maps to draw is made.
PackedLights pack_lights(std::span<const LightData> lights, std::uint64_t camera_layers, glm::vec3 eye,
                         glm::vec3 ambient, const ShadowContext* shadows, std::vector<ShadowView>* views) {
  PackedLights packed;
  LightsBlock& lb = packed.block;
  std::vector<const LightData*> local;
  std::uint32_t directional_shadows = 0;
  for (const LightData& l : lights) {
    if ((l.render_layers & camera_layers) == 0) continue;
    if (l.kind == LightKind::Directional) {
      // A light that gives nothing (no light, no shadow map, nothing for the
      // fog or the contact shadows) would cost every lit fragment its turn
      // of the loop over the directional lights, shadow lookups included.
      if (l.color * l.intensity == glm::vec3(0.0f) && !l.shadows && !l.volumetric && !l.contact_shadows) continue;
      // Directional lights past the limit are dropped, so their order in the input decides which
      // remain.
      if (lb.counts.x < kMaxDirectional) {
        DirectionalBlock& d = lb.directional[lb.counts.x++];
        d.direction_to_light = glm::vec4(-glm::normalize(l.direction), 0);
        d.color = glm::vec4(l.color * l.intensity, 0);
        // A light that finds no free shadow slot still shines, only without a shadow map.
        if (l.shadows && shadows && shadows->camera && shadows->max_cascades > 0 &&
            directional_shadows < kMaxShadowedDirectional) {
          const std::uint32_t slot = directional_shadows++;
          DirectionalShadowBlock& s = lb.directional_shadows[slot];
          CascadeBounds bounds = cascade_bounds(l.cascades);
          // Cut only after the bounds are computed, so a lower limit shortens the covered distance
          // but leaves the remaining cascades as they were.
          bounds.count = std::min(bounds.count, shadows->max_cascades);
          // Past the first cascade reaching the view's far plane none is
          // read (a fragment's depth picks the first cascade reaching it):
          // their maps would be drawn for nothing (a gun camera's 10 m).
          for (std::uint32_t c = 0; c + 1 < bounds.count; ++c)
            if (bounds.far[c] >= shadows->camera->far) {
              // With a far plane at 10 and bounds of 5, 20 and 80, the second cascade reaches it
              // and the count becomes 2.
              bounds.count = c + 1;
              break;
            }
          // Every slot owns kMaxCascades layers even when it uses fewer, so a light's layers do
          // not shift when another light's count changes.
          const std::uint32_t first_layer = slot * kMaxCascades;
          for (std::uint32_t c = 0; c < bounds.count; ++c) {
            float texel = 0;
            s.clip_from_world[c] =
                cascade_clip_from_world(*shadows->camera, shadows->aspect, bounds.near[c], bounds.far[c], l.direction,
                                        shadows->directional_map_size, 200.0f, texel);
            s.far_bounds[c] = bounds.far[c];
            s.texel_world[c] = texel;
            if (views) views->push_back({s.clip_from_world[c], true, first_layer + c, l.render_layers});
          }
          s.params = {l.shadow_depth_bias, l.shadow_normal_bias, float(bounds.count), float(first_layer)};
          // Stored one higher than the slot, so that the first slot is distinct from 0.
          d.shadow = {slot + 1, 0, 0, 0};
        }
        d.shadow.y = l.volumetric ? 1u : 0u;
        d.shadow.z = l.contact_shadows ? 1u : 0u;
        // The soft size as the tangent of the light's apparent radius.
        if (l.soft_shadow_size > 0.0f)
          d.direction_to_light.w = std::tan(std::min(l.soft_shadow_size, 20.0f) * 0.5f * 0.017453292f);
      }
    } else {
      local.push_back(&l);
    }
  }
  // Up to the limit the input order is kept; only beyond it are the lights sorted and the farthest
  // dropped. So local cannot be taken as sorted below.
  if (local.size() > kMaxLocal) {
    std::partial_sort(local.begin(), local.begin() + kMaxLocal, local.end(),
                      [&](const LightData* a, const LightData* b) {
                        return glm::distance(a->position, eye) < glm::distance(b->position, eye);
                      });
    local.resize(kMaxLocal);
  }
  // Sized before the shadow loop, which writes into these blocks by the light's index in local.
  packed.local.resize(local.size());
  // Shadowed local lights: the nearest spot and point ones, up to their limits.
  std::vector<std::size_t> shadowed;
  if (shadows) {
    for (std::size_t i = 0; i < local.size(); ++i)
      if (local[i]->shadows) shadowed.push_back(i);
    // Indices are sorted instead of the lights, which keeps local and packed.local in step. Ties
    // keep their order, so lights at equal distance do not swap maps.
    std::stable_sort(shadowed.begin(), shadowed.end(), [&](std::size_t a, std::size_t b) {
      return glm::distance(local[a]->position, eye) < glm::distance(local[b]->position, eye);
    });
  }
  std::uint32_t spots = 0, points = 0;
  for (std::size_t i : shadowed) {
    const LightData& l = *local[i];
    LocalBlock& b = packed.local[i];
    const bool point = l.kind == LightKind::Point;
    if (point ? points >= kMaxShadowedPoint : spots >= kMaxShadowedSpot) {
      // Counts lights that asked for a shadow but came after the limit for their kind; they are
      // still packed and lit.
      ++packed.unshadowed;
      continue;
    }
    // Spots take the first kMaxShadowedSpot layers, one each, and points follow with six each, so
    // the second point light starts at kMaxShadowedSpot + 6.
    const std::uint32_t first = point ? kMaxShadowedSpot + 6 * points++ : spots++;
    // The width of one texel at distance 1. A point light's face spans 45 degrees to each side,
    // whose tangent is 1, hence 2; the spot clamp is half the one in spot_clip_from_world.
    const float texel = (point ? 2.0f : 2 * std::tan(std::clamp(l.outer_angle, 0.005f, 1.55f))) / kLocalShadowMapSize;
    for (int f = 0; f < (point ? 6 : 1); ++f) {
      LocalShadowBlock& s = lb.local_shadows[first + f];
      s.clip_from_world = point ? point_face_clip_from_world(l.position, l.range, f, l.shadow_near) : spot_clip_from_world(l);
      s.params = {l.shadow_depth_bias, l.shadow_normal_bias, texel, float(first + f)};
      if (views) views->push_back({s.clip_from_world, false, first + std::uint32_t(f), l.render_layers});
    }
    b.shadow = {first + 1, point ? 1u : 0u, 0, 0};
  }
  for (const LightData* l : local) {
    // counts.y rises together with the position in local, so each light lands in the block that
    // already holds its shadow entry.
    LocalBlock& b = packed.local[lb.counts.y++];
    b.position_range = glm::vec4(l->position, std::max(l->range, 1e-3f));
    b.color = glm::vec4(l->color * l->intensity, 0);
    // A radius that is not a positive number is a point's.
    const float radius = l->radius > 0.0f && std::isfinite(l->radius) ? l->radius : 0.0f;
    b.spot_params.w = radius;
    if (l->kind == LightKind::Spot) {
      const float cos_outer = std::cos(l->outer_angle);
      const float cos_inner = std::cos(std::min(l->inner_angle, l->outer_angle));
      // Scale and offset turn the cosine to the axis into 0 at the outer edge and 1 at the inner
      // one: cosines 0.5 and 0.75 give scale 4 and offset -2. The lower bound keeps the scale
      // finite when both angles are equal.
      const float scale = 1.0f / std::max(cos_inner - cos_outer, 1e-4f);
      b.spot_direction = glm::vec4(glm::normalize(l->direction), 0);
      // Replaces the whole vector, so the radius set above has to be repeated in w.
      b.spot_params = {1, scale, -cos_outer * scale, radius};
    }
  }
  lb.ambient = glm::vec4(ambient, 0);
  return packed;
}

// Finds for each light the inclusive range of grid cells its sphere may touch, and fills the
// grid's parameters but not its lists. The range comes from a box around the sphere, so it can
// include cells the sphere misses.
void cluster_boxes(std::span<const LocalBlock> lights, const glm::mat4& view_from_world,
                   const glm::mat4& clip_from_view, float near, float far, glm::uvec2 vp_position, ClusterGrid& grid,
                   std::vector<ClusterBox>& boxes) {
  // The logarithm needs a near above 0, and a far above near keeps the division by it finite.
  near = std::max(near, 1e-4f);
  far = std::max(far, near * 1.001f);
  // Slices are even in the logarithm of depth, thin near the camera and thick far away: with near
  // 0.1 and far 1000, depth 10 lies halfway through them.
  const float per_log = float(kClusterZ) / std::log(far / near);
  grid.params = {kClusterX, kClusterY, kClusterZ, 0};
  grid.depth = {near, per_log, float(vp_position.x), float(vp_position.y)};
  grid.overflowed = false;
  auto slice = [&](float depth) {
    // Depths before near fall into slice 0; far itself would give kClusterZ and is held to the
    // last slice.
    return std::clamp<int>(int(std::log(std::max(depth, near) / near) * per_log), 0, int(kClusterZ) - 1);
  };
  // Lights out of view keep the default box, which must be an empty range, because cluster_lights
  // walks every box.
  boxes.assign(lights.size(), ClusterBox{});
  std::uint64_t entries = 0;
  for (std::size_t i = 0; i < lights.size(); ++i) {
    const glm::vec3 pv = glm::vec3(view_from_world * glm::vec4(glm::vec3(lights[i].position_range), 1));
    const float r = lights[i].position_range.w;
    const float zmin = -pv.z - r, zmax = -pv.z + r;
    if (zmax < near || zmin > far) continue;
    // Starts with every tile. A sphere reaching the near plane keeps them all, since corners at or
    // behind the camera cannot be projected usefully.
    ClusterBox b{0, int(kClusterX) - 1, 0, int(kClusterY) - 1, slice(zmin), slice(std::min(zmax, far))};
    if (zmin > near) {
      // The sphere's view-space box, projected: every corner is in front of the camera.
      glm::vec2 lo(1e30f), hi(-1e30f);
      for (int c = 0; c < 8; ++c) {
        const glm::vec3 corner = pv + glm::vec3(c & 1 ? r : -r, c & 2 ? r : -r, c & 4 ? r : -r);
        const glm::vec4 clip = clip_from_view * glm::vec4(corner, 1);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
      }
      if (hi.x < -1 || lo.x > 1 || hi.y < -1 || lo.y > 1) continue;
      // Tile row 0 is the top of the view (ndc y = 1).
      auto tile = [](float t, std::uint32_t n) { return std::clamp<int>(int(std::floor(t * float(n))), 0, int(n) - 1); };
      // Rows count downwards while ndc y points up, so for y the high edge gives the first row:
      // lo.y = -0.5 and hi.y = 0.5 span from a quarter to three quarters of the height.
      b.x0 = tile((lo.x + 1) / 2, kClusterX);
      b.x1 = tile((hi.x + 1) / 2, kClusterX);
      b.y0 = tile((1 - hi.y) / 2, kClusterY);
      b.y1 = tile((1 - lo.y) / 2, kClusterY);
    }
    boxes[i] = b;
    // Both ends are inclusive, hence the + 1. The sum is 64 bits wide, as many lights covering
    // many cells could overflow 32.
    entries += std::uint64_t(b.x1 - b.x0 + 1) * std::uint64_t(b.y1 - b.y0 + 1) * std::uint64_t(b.z1 - b.z0 + 1);
  }
  grid.overflowed = entries > kMaxClusterIndices;
  grid.params.w = std::uint32_t(std::min<std::uint64_t>(entries, kMaxClusterIndices));
}

// Works in two passes over the same boxes: count the lights per cell, lay the lists end to end,
// then write the light indices into them.
void cluster_lights(std::span<const LocalBlock> lights, const glm::mat4& view_from_world,
                    const glm::mat4& clip_from_view, float near, float far, glm::uvec2 vp_position,
                    glm::uvec2 /*vp_size*/, ClusterGrid& grid) {
  std::vector<ClusterBox> boxes;
  cluster_boxes(lights, view_from_world, clip_from_view, near, far, vp_position, grid, boxes);
  std::vector<std::uint32_t> counts(kClusters, 0);
  for (const ClusterBox& b : boxes)
    for (int z = b.z0; z <= b.z1; ++z)
      for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) ++counts[(z * kClusterY + y) * kClusterX + x];
  // Each cluster's list starts where the last ended; past kMaxClusterIndices
  // the last clusters lose lights.
  grid.clusters.assign(kClusters, glm::uvec2(0));
  std::uint32_t total = 0;
  for (std::uint32_t c = 0; c < kClusters; ++c) {
    // total never passes the limit, so the subtraction cannot wrap. With room for 3 more, a cell
    // wanting 5 gets 3 and all later cells get none.
    const std::uint32_t n = std::min(counts[c], kMaxClusterIndices - total);
    // The second number starts at 0 and serves as the write position below, so it ends up as the
    // length of the list.
    grid.clusters[c] = {total, 0};
    counts[c] = n;  // room left in this cluster
    total += n;
  }
  grid.indices.assign(total, 0);
  // Lights are visited by index, so each list is ascending and a shortened one loses its highest
  // indices.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const ClusterBox& b = boxes[i];
    for (int z = b.z0; z <= b.z1; ++z)
      for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
          const std::uint32_t c = (z * kClusterY + y) * kClusterX + x;
          if (grid.clusters[c].y < counts[c]) grid.indices[grid.clusters[c].x + grid.clusters[c].y++] = std::uint32_t(i);
        }
  }
  // Both sides are the number of entries capped at the limit, so a difference means the two passes
  // disagree with cluster_boxes.
  TW_ASSERT(total == grid.params.w);
}

// Must mirror cluster_boxes and the cell order of cluster_lights, with x running fastest, or a
// pixel reads another cell's list. Pixels outside the viewport and depths outside the range go to
// the nearest edge cell.
std::uint32_t cluster_of(const ClusterGrid& grid, glm::vec2 pixel, glm::uvec2 vp_size, float depth) {
  const glm::vec2 local = (pixel - glm::vec2(grid.depth.z, grid.depth.w)) / glm::vec2(vp_size);
  const auto cx = std::uint32_t(std::clamp(local.x * float(kClusterX), 0.0f, float(kClusterX - 1)));
  const auto cy = std::uint32_t(std::clamp(local.y * float(kClusterY), 0.0f, float(kClusterY - 1)));
  const float s = std::log(std::max(depth, grid.depth.x) / grid.depth.x) * grid.depth.y;
  const auto cz = std::uint32_t(std::clamp(s, 0.0f, float(kClusterZ - 1)));
  return (cz * kClusterY + cy) * kClusterX + cx;
}

// Each probe covers the cube from -1 to 1 in its own space, faces included. The first match wins,
// so the order of overlapping probes decides; those past the limit are not considered, and -1
// means none.
int probe_at(std::span<const ReflectionProbe> probes, glm::vec3 point) {
  const std::size_t n = std::min<std::size_t>(probes.size(), kMaxReflectionProbes);
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 local = glm::vec3(glm::inverse(probes[i].world_from_local) * glm::vec4(point, 1));
    if (glm::all(glm::lessThanEqual(glm::abs(local), glm::vec3(1.0f)))) return int(i);
  }
  return -1;
}

// Same test and same rule of precedence as probe_at, with the limit for volumes.
int volume_at(std::span<const IrradianceVolume> volumes, glm::vec3 point) {
  const std::size_t n = std::min<std::size_t>(volumes.size(), kMaxIrradianceVolumes);
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 local = glm::vec3(glm::inverse(volumes[i].world_from_local) * glm::vec4(point, 1));
    if (glm::all(glm::lessThanEqual(glm::abs(local), glm::vec3(1.0f)))) return int(i);
  }
  return -1;
}

StandardBlock pack_standard(const StandardMaterialDesc& d) {
  const StandardMaterialParams& p = d.params;
  StandardBlock b{};
  b.base_color = p.base_color;
  b.emissive = glm::vec4(p.emissive, 0);
  b.params0 = {p.metallic, p.perceptual_roughness, p.reflectance, p.occlusion_strength};
  b.params1 = {p.alpha_mode.cutoff, p.normal_map_scale, p.lightmap_exposure, float(int(p.alpha_mode.kind))};
  // Each switch has its own bit, so they add up freely: unlit and double sided give 33. For
  // textures the bit says only that one is set.
  std::uint32_t flags = 0;
  if (p.unlit) flags |= 1;
  if (p.fog_enabled) flags |= 2;
  if (d.normal_map_texture) flags |= 4;
  if (d.lightmap_texture) flags |= 8;
  if (p.flip_normal_map_y) flags |= 16;
  if (p.double_sided) flags |= 32;
  if (d.metallic_roughness_texture) flags |= 64;
  b.flags = {flags, 0, 0, 0};
  return b;
}

// After the transpose m[0] to m[3] are the matrix rows, so each plane is a clip-space bound such
// as w + x >= 0, with its normal pointing inwards. The near plane is m[2] alone because depth
// starts at 0, not at -w.
Frustum frustum_planes(const glm::mat4& clip_from_world) {
  const glm::mat4 m = glm::transpose(clip_from_world);
  Frustum planes{m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[2], m[3] - m[2]};
  // Scaled to unit normals, so that a plane's value at a point is a distance in world units;
  // sphere_outside compares it with a radius.
  for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  return planes;
}

bool sphere_outside(const Frustum& planes, glm::vec3 center, float radius) {
  bool outside = false;
  for (const glm::vec4& p : planes) outside |= glm::dot(glm::vec3(p), center) + p.w < -radius;
  return outside;
}

}  // namespace eng::render
