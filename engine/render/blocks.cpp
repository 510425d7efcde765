#include "engine/render/blocks.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace eng::render {

glm::mat4 perspective_rh_zo(float fov_y, float aspect, float near, float far) {
  const float f = 1.0f / std::tan(fov_y / 2);
  glm::mat4 m(0.0f);
  m[0][0] = f / aspect;
  m[1][1] = f;
  m[2][2] = far / (near - far);
  m[2][3] = -1.0f;
  m[3][2] = near * far / (near - far);
  return m;
}

ViewRect camera_rect(const CameraView& cam, glm::uvec2 target_size) {
  ViewRect r;
  r.size = target_size;
  if (cam.viewport) {
    r.position = glm::min(cam.viewport->position, target_size);
    r.size = glm::min(cam.viewport->size, target_size - r.position);
    r.min_depth = cam.viewport->min_depth;
    r.max_depth = cam.viewport->max_depth;
  }
  return r;
}

void pack_fog(const std::optional<FogSettings>& fog, glm::vec4& color, glm::vec4& params) {
  color = glm::vec4(0);
  params = glm::vec4(0);
  if (!fog) return;
  color = fog->color;
  switch (fog->falloff) {
    case FogFalloff::Linear: params = {1, fog->start, fog->end, 0}; break;
    case FogFalloff::Exponential: params = {2, fog->density, 0, 0}; break;
    case FogFalloff::ExponentialSquared: params = {3, fog->density, 0, 0}; break;
  }
}

ViewBlock pack_view(const CameraView& cam, glm::uvec2 viewport_size) {
  ViewBlock vb{};
  const glm::mat4 view = glm::inverse(cam.world_from_view);
  const float aspect = float(viewport_size.x) / float(viewport_size.y);
  const glm::mat4 proj = perspective_rh_zo(cam.fov_y, aspect, cam.near, cam.far);
  vb.view_from_world = view;
  vb.clip_from_view = proj;
  vb.clip_from_world = proj * view;
  vb.world_from_clip = glm::inverse(vb.clip_from_world);
  vb.camera_position = glm::vec4(glm::vec3(cam.world_from_view[3]), 1);
  pack_fog(cam.fog, vb.fog_color, vb.fog_params);
  vb.misc = {cam.exposure, cam.skybox_brightness, float(viewport_size.x), float(viewport_size.y)};
  return vb;
}

LightsBlock pack_lights(std::span<const LightData> lights, std::uint64_t camera_layers, glm::vec3 eye,
                        glm::vec3 ambient) {
  LightsBlock lb{};
  std::vector<const LightData*> local;
  for (const LightData& l : lights) {
    if ((l.render_layers & camera_layers) == 0) continue;
    if (l.kind == LightKind::Directional) {
      if (lb.counts.x < kMaxDirectional) {
        DirectionalBlock& d = lb.directional[lb.counts.x++];
        d.direction_to_light = glm::vec4(-glm::normalize(l.direction), 0);
        d.color = glm::vec4(l.color * l.intensity, 0);
      }
    } else {
      local.push_back(&l);
    }
  }
  if (local.size() > kMaxLocal) {
    std::partial_sort(local.begin(), local.begin() + kMaxLocal, local.end(),
                      [&](const LightData* a, const LightData* b) {
                        return glm::distance(a->position, eye) < glm::distance(b->position, eye);
                      });
    local.resize(kMaxLocal);
  }
  for (const LightData* l : local) {
    LocalBlock& b = lb.local[lb.counts.y++];
    b.position_range = glm::vec4(l->position, std::max(l->range, 1e-3f));
    b.color = glm::vec4(l->color * l->intensity, 0);
    if (l->kind == LightKind::Spot) {
      const float cos_outer = std::cos(l->outer_angle);
      const float cos_inner = std::cos(std::min(l->inner_angle, l->outer_angle));
      const float scale = 1.0f / std::max(cos_inner - cos_outer, 1e-4f);
      b.spot_direction = glm::vec4(glm::normalize(l->direction), 0);
      b.spot_params = {1, scale, -cos_outer * scale, 0};
    }
  }
  lb.ambient = glm::vec4(ambient, 0);
  return lb;
}

StandardBlock pack_standard(const StandardMaterialDesc& d) {
  const StandardMaterialParams& p = d.params;
  StandardBlock b{};
  b.base_color = p.base_color;
  b.emissive = glm::vec4(p.emissive, 0);
  b.params0 = {p.metallic, p.perceptual_roughness, p.reflectance, p.occlusion_strength};
  b.params1 = {p.alpha_mode.cutoff, p.normal_map_scale, p.lightmap_exposure, float(int(p.alpha_mode.kind))};
  std::uint32_t flags = 0;
  if (p.unlit) flags |= 1;
  if (p.fog_enabled) flags |= 2;
  if (d.normal_map_texture) flags |= 4;
  if (d.lightmap_texture) flags |= 8;
  if (p.flip_normal_map_y) flags |= 16;
  if (p.double_sided) flags |= 32;
  b.flags = {flags, 0, 0, 0};
  return b;
}

Frustum frustum_planes(const glm::mat4& clip_from_world) {
  const glm::mat4 m = glm::transpose(clip_from_world);
  Frustum planes{m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[2], m[3] - m[2]};
  for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  return planes;
}

bool sphere_outside(const Frustum& planes, glm::vec3 center, float radius) {
  bool outside = false;
  for (const glm::vec4& p : planes) outside |= glm::dot(glm::vec3(p), center) + p.w < -radius;
  return outside;
}

}  // namespace eng::render
