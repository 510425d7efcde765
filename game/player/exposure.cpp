#include "game/player/exposure.hpp"

#include "engine/core/asset.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/player/tunables.hpp"
#include "game/tune/store.hpp"

namespace player {
namespace {

// The renderer's ambient-occlusion pass with a wider reach and a stronger
// result; the bindings and the sampling are the renderer's.
constexpr const char* kSsao = R"glsl(// Screen-space ambient occlusion: the renderer's own shader, registered in
// its place by player::override_ssao_shader, with two changes: the effect
// radius is AO_RADIUS (1.6 m) instead of the pass's half metre, and the
// visibility v is written as clamp(v^AO_POWER, 0.03, 1) instead of v.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D depth_image;
layout(set = 1, binding = 3) uniform sampler2D normal_image;  // world normal xyz, w 1 where drawn
layout(location = 0) out vec4 o_color;
const float AO_RADIUS = 1.6;
const float AO_POWER = 1.8;
// params[0..3]: view_from_clip; params[4..7]: clip_from_view; params[8..10]: view_from_world's columns;
// params[11]: x samples, y the pass's radius (replaced by AO_RADIUS), z thickness (m).
vec3 view_position(vec2 uv) {
  vec2 local = (uv - pass.rect.xy) / (pass.rect.zw - pass.rect.xy);
  float d = texture(depth_image, post_clamp(uv)).r;
  vec4 clip = vec4(local.x * 2.0 - 1.0, 1.0 - local.y * 2.0, d, 1.0);
  mat4 view_from_clip = mat4(pass.params[0], pass.params[1], pass.params[2], pass.params[3]);
  vec4 v = view_from_clip * clip;
  return v.xyz / v.w;
}
float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
void main() {
  vec3 c = post_fetch(v_uv);
  vec4 n_world = texture(normal_image, post_clamp(v_uv));
  float d = texture(depth_image, post_clamp(v_uv)).r;
  if (n_world.w < 0.5 || d >= 1.0) {
    o_color = vec4(c, 1.0);
    return;
  }
  mat3 view_from_world = mat3(pass.params[8].xyz, pass.params[9].xyz, pass.params[10].xyz);
  vec3 n = normalize(view_from_world * n_world.xyz);
  vec3 p = view_position(v_uv);
  mat4 clip_from_view = mat4(pass.params[4], pass.params[5], pass.params[6], pass.params[7]);
  int samples = int(pass.params[11].x + 0.5);
  float radius = AO_RADIUS, thickness = pass.params[11].z;
  float turn = hash(gl_FragCoord.xy) * 6.2831853;
  vec3 helper = abs(n.z) < 0.9 ? vec3(0, 0, 1) : vec3(1, 0, 0);
  vec3 tx = normalize(cross(helper, n)), ty = cross(n, tx);
  float occluded = 0.0;
  for (int i = 0; i < samples; ++i) {
    float fi = float(i) + 0.5;
    float a = turn + fi * 2.39996323;
    float r = sqrt(fi / float(samples));
    float h = sqrt(max(1.0 - r * r, 0.0));
    vec3 dir = tx * (cos(a) * r) + ty * (sin(a) * r) + n * h;
    vec3 s = p + dir * radius * (0.3 + 0.7 * fi / float(samples));
    vec4 clip = clip_from_view * vec4(s, 1.0);
    if (clip.w <= 0.0) continue;
    vec2 ndc = clip.xy / clip.w;
    vec2 local = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    if (any(lessThan(local, vec2(0.0))) || any(greaterThan(local, vec2(1.0)))) continue;
    vec2 uv = pass.rect.xy + local * (pass.rect.zw - pass.rect.xy);
    float scene_z = view_position(uv).z;
    float in_front = scene_z - s.z;
    if (in_front > 0.02 && in_front < thickness + radius) occluded += 1.0;
  }
  float v = 1.0 - occluded / float(max(samples, 1));
  float ao = clamp(pow(v, AO_POWER), 0.03, 1.0);
  o_color = vec4(c * ao, 1.0);
}
)glsl";

}  // namespace

std::vector<glm::vec2> exposure_compensation_curve(float s) {
  return {{-16.0f, -0.5f * s - 2.5f}, {-9.0f, -0.5f * s - 2.5f}, {-6.0f, -1.5f * s - 2.5f}, {-4.5f, -1.5f * s - 2.5f},
          {-2.5f, -2.5f},             {4.0f, -2.5f},             {16.0f, -2.5f}};
}

eng::render::AutoExposure view_model_auto_exposure(std::vector<glm::vec2> curve) {
  eng::render::AutoExposure a;
  a.range = {tune::get(tunable::kExpMin), tune::get(tunable::kExpMax)};
  a.filter = {0.05f, tune::get(tunable::kExpFilterHi)};
  a.speed_brighten = 3.0f;
  a.speed_darken = 1.0f;
  a.exponential_transition_distance = 1.5f;
  a.compensation_curve = std::move(curve);
  return a;
}

std::string_view ssao_shader_source() { return kSsao; }

void override_ssao_shader(eng::App& app) {
  eng::register_embedded("embedded://game/player/shaders/ssao.frag", std::string_view(kSsao));
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(std::string(kSsaoShaderPath), std::string(kSsao));
}

}  // namespace player
