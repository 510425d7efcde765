// The renderer's own GLSL sources, registered under embedded://eng/render/.
#include "engine/render/shader.hpp"

namespace eng::render {

namespace {

constexpr const char* kView = R"glsl(
// Camera and light bindings of set 0, shared by every mesh shader: reproduces
// the per-view block (matrices, exposure, fog) and the per-view light list.
struct DirectionalLight {
  vec4 direction_to_light;  // xyz, unit; w the tangent of its apparent radius (soft shadows, 0 hard)
  vec4 color;               // rgb: colour times illuminance
  uvec4 shadow;             // x: 1 + slot in directional_shadows, 0 without a shadow; y: 1 volumetric; z: 1 contact shadows
};
struct LocalLight {
  vec4 position_range;  // xyz position, w range
  vec4 color;           // rgb: colour times intensity (per steradian)
  vec4 spot_direction;  // xyz where the spot points
  vec4 spot_params;     // x: 1 for a spot, y: angle scale, z: angle offset, w: the source's radius (0 a point)
  uvec4 shadow;         // x: 1 + first layer in local_shadows, 0 without; y: 1 for six cube faces
};
struct DirectionalShadow {
  mat4 clip_from_world[4];
  vec4 far_bounds;   // view depth each cascade reaches
  vec4 texel_world;  // world size of a map texel, per cascade
  vec4 params;       // x depth bias, y normal bias, z cascade count, w first layer
};
struct ReflectionProbe {
  mat4 local_from_world;  // into the influence box's [-1, 1]^3
  vec4 center;            // xyz the box's centre
  vec4 params;            // x intensity, y last mip level, z 1 box projection
};
struct IrradianceVolume {
  mat4 local_from_world;  // into the volume's [-1, 1]^3
  vec4 params;            // x intensity
};
struct LocalShadow {
  mat4 clip_from_world;
  vec4 params;  // x depth bias, y normal bias, z texel size at 1 m, w layer
};
layout(set = 0, binding = 0, std140) uniform View {
  mat4 view_from_world;
  mat4 clip_from_view;
  mat4 clip_from_world;
  mat4 world_from_clip;
  vec4 camera_position;
  vec4 fog_color;   // rgb, a: full opacity
  vec4 fog_params;  // x: 0 off, 1 linear, 2 exponential, 3 exponential squared; y start or density; z end
  vec4 misc;        // x exposure, y skybox brightness, zw viewport size
  mat4 previous_clip_from_world;  // the camera last frame
  vec4 fog_extinction;    // atmospheric fog, per metre (rgb)
  vec4 fog_inscattering;  // atmospheric fog, per metre (rgb)
  vec4 fog_directional;   // rgb the directional glow, w its exponent
  vec4 clock;    // x seconds of the materials' clock (wrapping every hour), y the frame's delta
  vec4 contact;  // the camera's contact shadows: x linear steps (0 none), y thickness, z length, w intensity
  vec4 viewport;  // xy the drawn rectangle's origin in the target (pixels), zw its size
  vec4 prepass;   // x 1 while prepass_depth (prepass_depth.glsl) holds this camera's; y, z the viewport's depth range
  vec4 sampling;  // x the textures' mip bias, y the shadow filter (0 hardware 2x2, 1 Gaussian, 2 temporal)
} view;
layout(set = 0, binding = 1, std140) uniform Lights {
  uvec4 counts;  // x directional, y local, z reflection probes, w irradiance volumes
  vec4 ambient;  // rgb radiance
  DirectionalLight directional[8];
  ReflectionProbe probes[8];
  IrradianceVolume volumes[4];
  DirectionalShadow directional_shadows[2];
  LocalShadow local_shadows[56];  // kLocalShadowLayers: 8 spot maps, then 8 point lights' six faces
} lights;
)glsl";

// MESH_VERTEX_STAGE has to be defined before this is included, or the varyings turn into inputs
// and the instance buffers vanish. The clip positions travel undivided because only they
// interpolate correctly; the fragment stage divides by w. v_mesh_flags packs index plus one, so a
// zero byte means none: probe 2 is stored as 3 << 8 = 768, and (768 >> 8) & 255, less 1, gives 2
// again. MeshPush is 64 + 48 + 16 = 128 bytes, the push constant size every Vulkan device offers,
// and the previous transform and material entry are found in the instance record alone.
constexpr const char* kMeshIo = R"glsl(
// Vertex-to-fragment interface of mesh shaders: reproduces the standard mesh
// varyings (world position, normal, tangent, two UV sets, vertex colour).
#ifdef MESH_VERTEX_STAGE
#define MESH_VARYING out
#else
#define MESH_VARYING in
#endif
layout(location = 0) MESH_VARYING vec3 v_world_position;
layout(location = 1) MESH_VARYING vec3 v_world_normal;
layout(location = 2) MESH_VARYING vec4 v_world_tangent;
layout(location = 3) MESH_VARYING vec2 v_uv0;
layout(location = 4) MESH_VARYING vec2 v_uv1;
layout(location = 5) MESH_VARYING vec4 v_color;
layout(location = 6) flat MESH_VARYING uint v_mesh_flags;  // bit 1: receives shadows; bits 8..15: 1 + reflection probe; 16..23: 1 + irradiance volume; bit 24: the mesh has its own second UV set
layout(location = 7) MESH_VARYING vec4 v_clip;            // this frame's clip position
layout(location = 8) MESH_VARYING vec4 v_previous_clip;   // last frame's, for motion
// The mesh's tag (eng::MeshTag); kept clear of the low locations that
// materials' own stages use for their varyings.
layout(location = 15) flat MESH_VARYING uint v_mesh_tag;
// The standard vertex stage reads its draw's placement from the frame's
// instance record (one per draw, found through gl_InstanceIndex); a material's own
// vertex stage gets the same values as push constants, one draw at a time.
struct MeshInstance {
  mat4 world_from_local;
  vec4 normal_matrix[3];  // columns of the inverse-transpose
  uvec4 skin;             // x first joint matrix, y joint count (0: not skinned), z 1 receives shadows, w the mesh's tag
  mat4 previous_world_from_local;  // where it was last frame
  uvec4 material;         // x the material's entry in the standard values table
};
layout(push_constant) uniform MeshPush {
  mat4 world_from_local;
  vec4 normal_matrix[3];
  uvec4 skin;
} mesh;
#ifdef MESH_VERTEX_STAGE
// Every draw's record, kept from frame to frame; an instanced call's
// instances name theirs through the frame's index list.
layout(set = 0, binding = 3, std430) readonly buffer MeshInstances {
  MeshInstance mesh_instances[];
};
layout(set = 0, binding = 9, std430) readonly buffer MeshInstanceIndices {
  uint mesh_instance_indices[];
};
#endif
)glsl";

// Joint numbers are relative to the skin's own run of matrices: with first 40, a joint of 3 reads
// joint_matrices[43]. All four matrices are fetched whatever their weights, so an unused influence
// still needs a joint number inside the run. The weights are taken as they come, without being
// normalised. They should add up to 1, because the sum scales the whole matrix, its bottom row
// included: weights adding up to 0.5 would give transformed points a w of 0.5, and the view
// projection that follows expects 1. The block takes binding 2 of set 0 in every stage that
// includes it.
constexpr const char* kSkin = R"glsl(
// Skinning: reproduces linear blend skinning, a vertex moved by up to four
// joint matrices (joint world transform times inverse bind matrix) in the
// proportions of its weights. The frame's joint matrices are set 0, binding 2.
layout(set = 0, binding = 2, std430) readonly buffer JointMatrices {
  mat4 joint_matrices[];
};
mat4 skin_matrix(uint first, uvec4 joints, vec4 weights) {
  return weights.x * joint_matrices[first + joints.x] + weights.y * joint_matrices[first + joints.y] +
         weights.z * joint_matrices[first + joints.z] + weights.w * joint_matrices[first + joints.w];
}
)glsl";

// mesh_placement takes its values as parameters so that the instance record and the push constants
// can both feed it, but reads the joints and weights straight from the vertex inputs. Skinning
// replaces the draw's transform instead of multiplying it, since the joint matrices already lead
// to world space; for a skinned mesh the draw's own matrices are ignored. Other meshes need the
// inverse transpose to keep normals upright on the surface: stretched by 2 along x, a normal's x
// part must shrink by 0.5. The normal matrix may carry a scale, so whoever uses it has to
// normalise the result.
constexpr const char* kVertexInput = R"glsl(
// Vertex stages' inputs: reproduces the renderer's vertex layout (position,
// normal, tangent with the bitangent's sign in w, two UV sets, colour, and the
// joints and weights of skinned meshes; every attribute is bound for every mesh
// draw) and the standard placement of a vertex.
#include "embedded://eng/render/skin.glsl"
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_tangent;
layout(location = 3) in vec2 a_uv0;
layout(location = 4) in vec2 a_uv1;
layout(location = 5) in vec4 a_color;
layout(location = 6) in uvec4 a_joints;
layout(location = 7) in vec4 a_weights;

// Local to world by the draw's transform, normals by its inverse-transpose
// (columns in normal_matrix); a skinned mesh by its blended joint matrices,
// which are rotations with uniform scale, so their own 3x3 part turns normals.
struct MeshPlacement {
  mat4 world_from_local;
  mat3 normal_matrix;
};
MeshPlacement mesh_placement(mat4 world_from_local, vec4 normal_matrix[3], uvec4 skin) {
  MeshPlacement m;
  m.world_from_local = world_from_local;
  m.normal_matrix = mat3(normal_matrix[0].xyz, normal_matrix[1].xyz, normal_matrix[2].xyz);
  if (skin.y > 0u) {
    m.world_from_local = skin_matrix(skin.x, a_joints, a_weights);
    m.normal_matrix = mat3(m.world_from_local);
  }
  return m;
}
)glsl";

// The defines and includes are in a fixed order: MESH_VERTEX_STAGE first, then mesh_io.glsl, which
// declares the instance record read in main. A record is found in two steps, so if entry 5 of the
// index list holds 12, instance 5 draws with record 12 and records need not move when the draw
// order changes. Tangents go through the model matrix and not the normal matrix, as they lie in
// the surface; w keeps the bitangent's sign untouched. v_clip repeats gl_Position because the
// fragment stage can't read that value back. Under a still camera a skinned vertex gets equal clip
// positions, hence zero motion.
constexpr const char* kMeshVert = R"glsl(// Standard mesh vertex stage: reproduces the engine's default mesh transform
// (local to world by the mesh's global transform, normals by its inverse
// transpose; skinned meshes by their blended joint matrices) and passes both
// UV sets and the vertex colour on.
#version 460
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/vertex_input.glsl"
// The draw's entry in the standard values table, for standard material stages.
layout(location = 14) flat out uint v_material_slot;
void main() {
  MeshInstance inst = mesh_instances[mesh_instance_indices[gl_InstanceIndex]];
  v_material_slot = inst.material.x;
  MeshPlacement place = mesh_placement(inst.world_from_local, inst.normal_matrix, inst.skin);
  mat4 model = place.world_from_local;
  mat3 nm = place.normal_matrix;
  vec4 world = model * vec4(a_position, 1.0);
  v_world_position = world.xyz;
  v_world_normal = normalize(nm * a_normal);
  v_world_tangent = vec4(normalize(mat3(model) * a_tangent.xyz), a_tangent.w);
  v_uv0 = a_uv0;
  v_uv1 = a_uv1;
  v_color = a_color;
  v_mesh_flags = inst.skin.z;
  v_mesh_tag = inst.skin.w;
  // Skinned meshes move with this frame's joints only: their motion is the camera's.
  vec4 previous_world = inst.skin.y > 0u ? world : inst.previous_world_from_local * vec4(a_position, 1.0);
  v_clip = view.clip_from_world * world;
  v_previous_clip = view.previous_clip_from_world * previous_world;
  gl_Position = view.clip_from_world * world;
}
)glsl";

// The mode is a small whole number held in a float, so the tests fall halfway between values, and
// 4 is the atmospheric kind. Linear fog from 10 to 110 gives (60 - 10) / 100 = 0.5 at distance 60;
// the 1e-5 floor turns an equal start and end into a hard step instead of a division by zero. With
// density 0.02, distance 50 gives 1 - exp(-1) = 0.63 in both exponential modes, while at 25 they
// give 0.39 and 0.22. fog_apply.glsl is included last because its fog_apply calls fog_amount, and
// GLSL wants a function declared before use.
constexpr const char* kFog = R"glsl(
// Distance fog: reproduces linear, exponential and exponential-squared falloff
// from the camera towards the fog colour, scaled by the fog colour's alpha,
// and atmospheric fog (per-channel extinction of the light and inscattering
// of the fog colour); the fog colour glows towards the first directional light.
float fog_amount(vec3 world_position) {
  float mode = view.fog_params.x;
  if (mode < 0.5) return 0.0;
  float d = distance(world_position, view.camera_position.xyz);
  float f;
  if (mode > 3.5) {
    f = 1.0 - exp(-d * dot(view.fog_inscattering.rgb, vec3(1.0 / 3.0)));
  } else if (mode < 1.5) {
    f = clamp((d - view.fog_params.y) / max(view.fog_params.z - view.fog_params.y, 1e-5), 0.0, 1.0);
  } else if (mode < 2.5) {
    f = 1.0 - exp(-d * view.fog_params.y);
  } else {
    float k = d * view.fog_params.y;
    f = 1.0 - exp(-k * k);
  }
  return f * view.fog_color.a;
}
#include "embedded://eng/render/fog_apply.glsl"
)glsl";

constexpr const char* kFogApply = R"glsl(
// The fog colour and its application, shared by every fog_amount: reproduces
// the glow towards the first directional light and the atmospheric kind's
// per-channel loss and gain.
// The fog colour seen along the view towards `world_position`.
vec3 fog_color_at(vec3 world_position) {
  vec3 c = view.fog_color.rgb;
  if (view.fog_directional.rgb != vec3(0.0) && lights.counts.x > 0u) {
    vec3 dir = normalize(world_position - view.camera_position.xyz);
    float glow = pow(max(dot(dir, lights.directional[0].direction_to_light.xyz), 0.0), max(view.fog_directional.w, 0.0));
    c += view.fog_directional.rgb * glow;
  }
  return c;
}
// The colour after the fog: c (1 - lost) + fog colour x gained, per channel.
vec3 fog_apply(vec3 c, vec3 world_position, out vec3 lost) {
  float mode = view.fog_params.x;
  lost = vec3(0.0);
  if (mode < 0.5) return c;
  vec3 fog = fog_color_at(world_position);
  if (mode > 3.5) {
    float d = distance(world_position, view.camera_position.xyz);
    lost = (1.0 - exp(-d * view.fog_extinction.rgb)) * view.fog_color.a;
    vec3 gained = (1.0 - exp(-d * view.fog_inscattering.rgb)) * view.fog_color.a;
    return c * (1.0 - lost) + fog * gained;
  }
  lost = vec3(fog_amount(world_position));
  return mix(c, fog, lost);
}
)glsl";

constexpr const char* kPbr = R"glsl(
// Physically based lighting: reproduces a metallic-roughness model with a
// GGX distribution, a height-correlated Smith visibility term, Schlick's
// Fresnel and a Lambert diffuse lobe, lit by directional, point and spot
// lights (inverse-square falloff windowed by the range; a point or spot
// light of a radius above 0 a sphere) and an ambient term.
const float PI = 3.14159265359;

float d_ggx(float n_h, float a) {
  float a2 = a * a;
  float f = n_h * n_h * (a2 - 1.0) + 1.0;
  return a2 / (PI * f * f);
}
float v_smith_ggx(float n_v, float n_l, float a) {
  float a2 = a * a;
  float gv = n_l * sqrt(n_v * n_v * (1.0 - a2) + a2);
  float gl = n_v * sqrt(n_l * n_l * (1.0 - a2) + a2);
  return 0.5 / max(gv + gl, 1e-5);
}
vec3 f_schlick(vec3 f0, float v_h) {
  return f0 + (1.0 - f0) * pow(1.0 - v_h, 5.0);
}

struct Surface {
  vec3 albedo;
  float metallic;
  float roughness;  // perceptual
  vec3 f0;
  vec3 n;
  vec3 v;
};

vec3 brdf_light(Surface s, vec3 l, vec3 radiance) {
  float n_l = clamp(dot(s.n, l), 0.0, 1.0);
  if (n_l <= 0.0) return vec3(0.0);
  vec3 h = normalize(l + s.v);
  float n_v = max(dot(s.n, s.v), 1e-4);
  float n_h = clamp(dot(s.n, h), 0.0, 1.0);
  float v_h = clamp(dot(s.v, h), 0.0, 1.0);
  float a = max(s.roughness * s.roughness, 0.002);
  vec3 f = f_schlick(s.f0, v_h);
  vec3 specular = d_ggx(n_h, a) * v_smith_ggx(n_v, n_l, a) * f;
  vec3 diffuse = (1.0 - f) * (1.0 - s.metallic) * s.albedo / PI;
  return (diffuse + specular) * radiance * n_l;
}

// A light whose source is a sphere of `radius` seen at `to_light` from the
// point (l its unit direction): the diffuse lobe takes the sphere's centre;
// the specular lobe takes the sphere's point nearest the reflected ray, so
// the highlight spreads over the sphere's mirror image, and its peak is
// lowered by the lobe widened by the half angle the sphere covers, so the
// sphere reflects no more light than a point of its power would.
vec3 brdf_sphere_light(Surface s, vec3 l, vec3 to_light, float radius, vec3 radiance) {
  if (radius <= 0.0) return brdf_light(s, l, radiance);
  float n_l = clamp(dot(s.n, l), 0.0, 1.0);
  float n_v = max(dot(s.n, s.v), 1e-4);
  float a = max(s.roughness * s.roughness, 0.002);
  vec3 f_centre = f_schlick(s.f0, clamp(dot(s.v, normalize(l + s.v)), 0.0, 1.0));
  vec3 diffuse = (1.0 - f_centre) * (1.0 - s.metallic) * s.albedo / PI * n_l;
  vec3 r = reflect(-s.v, s.n);
  vec3 to_ray = dot(to_light, r) * r - to_light;
  vec3 nearest = to_light + to_ray * clamp(radius / max(length(to_ray), 1e-6), 0.0, 1.0);
  vec3 ls = normalize(nearest);
  float n_ls = clamp(dot(s.n, ls), 0.0, 1.0);
  vec3 specular = vec3(0.0);
  if (n_ls > 0.0) {
    float wide = min(a + radius / (2.0 * max(length(to_light), 1e-4)), 1.0);
    float energy = (a / wide) * (a / wide);
    vec3 h = normalize(ls + s.v);
    float n_h = clamp(dot(s.n, h), 0.0, 1.0);
    float v_h = clamp(dot(s.v, h), 0.0, 1.0);
    specular = d_ggx(n_h, a) * energy * v_smith_ggx(n_v, n_ls, a) * f_schlick(s.f0, v_h) * n_ls;
  }
  return (diffuse + specular) * radiance;
}

// The renderer compiles the main pass's fragment stages without what a
// camera's frame does not use: TW_NO_LOCAL_LIGHTS, TW_NO_SHADOWS,
// TW_NO_PROBES and TW_NO_VOLUMES leave those parts out.

#ifndef TW_NO_LOCAL_LIGHTS
// Point and spot lights sorted into clusters (screen tiles times
// logarithmic depth slices): a fragment reads only its cluster's lights.
layout(set = 0, binding = 6, std430) readonly buffer ClusteredLights {
  uvec4 cluster_params;  // x, y, z cluster counts, w indices
  vec4 cluster_depth;    // x near, y slices per log unit of depth, zw viewport origin in pixels
  LocalLight local_lights[1024];
  uvec2 clusters[16 * 9 * 24];  // first index, count
  uint cluster_light_indices[];
} clustered;

uint cluster_index(vec3 world_position) {
  float depth = -(view.view_from_world * vec4(world_position, 1.0)).z;
  vec2 local = (gl_FragCoord.xy - clustered.cluster_depth.zw) / view.misc.zw;
  uvec3 n = clustered.cluster_params.xyz;
  uint cx = uint(clamp(local.x * float(n.x), 0.0, float(n.x - 1u)));
  uint cy = uint(clamp(local.y * float(n.y), 0.0, float(n.y - 1u)));
  float s = log(max(depth, clustered.cluster_depth.x) / clustered.cluster_depth.x) * clustered.cluster_depth.y;
  uint cz = uint(clamp(s, 0.0, float(n.z - 1u)));
  return (cz * n.y + cy) * n.x + cx;
}
#endif

#ifndef TW_NO_SHADOWS
// Shadow maps: directional cascades and the spot and point lights' maps,
// compared against with linear filtering (2 x 2 percentage closer).
layout(set = 0, binding = 4) uniform sampler2DArrayShadow directional_shadow_maps;
layout(set = 0, binding = 5) uniform sampler2DArrayShadow local_shadow_maps;

// 1 where the map's point is lit; the point is first moved by the depth
// bias towards the light and by the normal bias (in texels) along `n`.
float shadow_lookup(sampler2DArrayShadow maps, mat4 clip_from_world, float layer, vec3 p) {
  vec4 clip = clip_from_world * vec4(p, 1.0);
  if (clip.w <= 0.0) return 1.0;
  vec3 ndc = clip.xyz / clip.w;
  vec2 uv = vec2(0.5 + 0.5 * ndc.x, 0.5 - 0.5 * ndc.y);
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0) return 1.0;
  // A camera's variant is compiled for its filter alone (TW_SHADOW_FILTER):
  // the software driver runs every branch, so the others would cost their
  // taps at every lookup for nothing.
#ifdef TW_SHADOW_FILTER
  const float filter_kind = float(TW_SHADOW_FILTER);
#else
  float filter_kind = view.sampling.y;
#endif
#if !defined(TW_SHADOW_FILTER) || TW_SHADOW_FILTER == 0
  if (filter_kind < 0.5) return texture(maps, vec4(uv, layer, ndc.z));
#endif
  vec2 texel = 1.0 / vec2(textureSize(maps, 0).xy);
#if !defined(TW_SHADOW_FILTER) || TW_SHADOW_FILTER == 1
  if (filter_kind < 1.5) {
    // Gaussian: 3 x 3 hardware lookups a texel apart, weighted 1 2 1 on each axis.
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
      for (int x = -1; x <= 1; ++x)
        lit += float((2 - abs(x)) * (2 - abs(y))) * texture(maps, vec4(uv + vec2(x, y) * texel, layer, ndc.z));
    return lit / 16.0;
  }
#endif
  // Temporal: four lookups on a disk of one texel turned by a noise of the
  // point and the frame, for the temporal anti-aliasing to gather.
  float frame = floor(view.clock.x * 60.0);
  float angle = 6.2831853 * fract(52.9829189 * fract(dot(p, vec3(0.06711056, 0.00583715, 0.0214)) * 83.0 + 0.618034 * frame));
  mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
  const vec2 disk[4] = vec2[](vec2(0.5, 0.5), vec2(-0.5, 0.5), vec2(-0.5, -0.5), vec2(0.5, -0.5));
  float lit = 0.0;
  for (int i = 0; i < 4; ++i) lit += texture(maps, vec4(uv + turn * disk[i] * 1.4 * texel, layer, ndc.z));
  return lit * 0.25;
}

// The directional maps as plain depths, for the soft shadows' blocker search.
layout(set = 0, binding = 10) uniform sampler2DArray directional_shadow_depths;

// A soft edge: the blockers' mean depth found around the point sets how far
// the receiver lies behind them, and the filter widens with it by the
// light's apparent radius (tan_radius), as a sun of some size would. The
// search is four gathers (16 depths); only where it finds some blockers but
// not all (a penumbra) is the wide filter taken, since fully lit and fully
// shadowed points are most of a picture and the software driver pays for
// every tap.
float soft_directional_shadow(DirectionalShadow s, uint c, vec3 q, float tan_radius) {
  mat4 M = s.clip_from_world[c];
  vec4 clip = M * vec4(q, 1.0);
  vec3 ndc = clip.xyz / clip.w;
  vec2 uv = vec2(0.5 + 0.5 * ndc.x, 0.5 - 0.5 * ndc.y);
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0) return 1.0;
  float layer = s.params.w + float(c);
  // Metres per unit of map depth (the cascade's projection is orthographic) and per unit of uv.
  float depth_metres = 1.0 / max(length(vec3(M[0][2], M[1][2], M[2][2])), 1e-6);
  float size = float(textureSize(directional_shadow_depths, 0).x);
  float uv_metres = max(s.texel_world[c] * size, 1e-6);
  // Blockers up to 8 m above the receiver can shade it.
  float search = clamp(tan_radius * 8.0 / uv_metres, 1.0 / size, 24.0 / size);
  const vec2 corners[4] = vec2[4](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5), vec2(0.5, 0.5));
  float blockers = 0.0, blocker_depth = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec4 d = textureGather(directional_shadow_depths, vec3(uv + corners[i] * search, layer), 0);
    vec4 b = vec4(lessThan(d, vec4(ndc.z)));
    blockers += dot(b, vec4(1.0));
    blocker_depth += dot(b, d);
  }
  if (blockers < 0.5) return 1.0;
  if (blockers > 15.5) return texture(directional_shadow_maps, vec4(uv, layer, ndc.z));
  float behind = max(ndc.z - blocker_depth / blockers, 0.0) * depth_metres;
  float radius = clamp(behind * tan_radius / uv_metres, 1.0 / size, 24.0 / size);
  const vec2 disk[8] = vec2[8](vec2(-0.613, 0.617), vec2(0.170, -0.040), vec2(-0.299, -0.792), vec2(0.645, 0.493),
                               vec2(-0.651, -0.114), vec2(0.421, -0.573), vec2(0.030, 0.956), vec2(0.953, -0.145));
  float lit = 0.0;
  for (int i = 0; i < 8; ++i) lit += texture(directional_shadow_maps, vec4(uv + disk[i] * radius, layer, ndc.z));
  return lit / 8.0;
}

// The soft edges when `soft` (a constant where the caller knows it, so the
// software driver, which runs every branch, is left only the one taken).
float directional_shadow_at(uint slot, vec3 p, vec3 n, vec3 to_light, float tan_radius, bool soft) {
  DirectionalShadow s = lights.directional_shadows[slot];
  float depth = -(view.view_from_world * vec4(p, 1.0)).z;
  uint count = uint(s.params.z + 0.5);
  uint c = 0u;
  while (c < count && depth > s.far_bounds[c]) ++c;
  if (c >= count) return 1.0;
  vec3 q = p + n * (s.params.y * s.texel_world[c]) + to_light * s.params.x;
  if (soft) return soft_directional_shadow(s, c, q, tan_radius);
  return shadow_lookup(directional_shadow_maps, s.clip_from_world[c], s.params.w + float(c), q);
}
float directional_shadow_soft(uint slot, vec3 p, vec3 n, vec3 to_light, float tan_radius) {
  return directional_shadow_at(slot, p, n, to_light, tan_radius, tan_radius > 0.0);
}
float directional_shadow(uint slot, vec3 p, vec3 n, vec3 to_light) {
  return directional_shadow_at(slot, p, n, to_light, 0.0, false);
}
// The shadow of directional light D at p, with its soft edges when it has a
// soft size. A camera's variant whose shadowed directional lights are all
// soft or all hard is compiled for that (TW_SOFT_DIRECTIONAL 1 or 0).
float directional_light_shadow(DirectionalLight D, vec3 p, vec3 n) {
#ifdef TW_SOFT_DIRECTIONAL
  return directional_shadow_at(D.shadow.x - 1u, p, n, D.direction_to_light.xyz, D.direction_to_light.w,
                               TW_SOFT_DIRECTIONAL == 1);
#else
  return directional_shadow_soft(D.shadow.x - 1u, p, n, D.direction_to_light.xyz, D.direction_to_light.w);
#endif
}

float local_shadow(LocalLight L, vec3 p, vec3 n, vec3 to_light_unit, float dist) {
  uint first = L.shadow.x - 1u;
  if (L.shadow.y != 0u) {
    // The cube face whose axis is the largest of the light-to-point vector.
    vec3 d = p - L.position_range.xyz;
    vec3 a = abs(d);
    uint face = a.x >= a.y && a.x >= a.z ? (d.x >= 0.0 ? 0u : 1u) : (a.y >= a.z ? (d.y >= 0.0 ? 2u : 3u) : (d.z >= 0.0 ? 4u : 5u));
    first += face;
  }
  LocalShadow s = lights.local_shadows[first];
  vec3 q = p + n * (s.params.y * s.params.z * dist) + to_light_unit * s.params.x;
  return shadow_lookup(local_shadow_maps, s.clip_from_world, s.params.w, q);
}
#endif

// The contact shadows towards the camera's sun, marched on its prepass
// depth before the main pass (1 lit); the view block carries no contact
// settings while they are not drawn for this camera.
layout(set = 0, binding = 11) uniform sampler2D contact_mask;

// The first directional light carrying the contact-shadow flag while the
// view has contact shadows (the light the mask was marched towards), else
// lights.counts.x (none).
uint contact_light() {
  if (view.contact.x < 0.5) return lights.counts.x;
  for (uint i = 0u; i < lights.counts.x; ++i)
    if (lights.directional[i].shadow.z != 0u) return i;
  return lights.counts.x;
}

// The contact shadow of the surface drawn at pixel frag towards the
// contact light: 1 without contact settings in the view block.
float contact_shadow(vec2 frag) {
  if (view.contact.x < 0.5) return 1.0;
  return texelFetch(contact_mask, ivec2(frag), 0).r;
}

#ifdef TW_MATERIAL_CONTACT
// A material that defines TW_MATERIAL_CONTACT gives the contact shadow (1:
// none) at p towards a light; it darkens the shadow term of directional
// lights carrying the contact-shadow flag while the camera has contact shadows.
float material_contact(vec3 p, vec3 to_light);
#endif

// `n` is the geometric normal the normal bias follows; without `shadows` no map is read.
vec3 light_surface_shadowed(Surface s, vec3 world_position, vec3 n, bool shadows) {
  vec3 total = vec3(0.0);
#ifndef TW_NO_DIRECTIONAL_LIGHT
  for (uint i = 0u; i < lights.counts.x; ++i) {
    DirectionalLight D = lights.directional[i];
    float lit = 1.0;
#ifndef TW_NO_SHADOWS
    if (shadows && D.shadow.x != 0u && dot(n, D.direction_to_light.xyz) > 0.0)
      lit = directional_light_shadow(D, world_position, n);
#endif
#ifdef TW_MATERIAL_CONTACT
    if (lit > 0.0 && D.shadow.z != 0u && view.contact.x > 0.5)
      lit *= material_contact(world_position, D.direction_to_light.xyz);
#endif
    if (lit > 0.0) total += lit * brdf_light(s, D.direction_to_light.xyz, D.color.rgb);
  }
#endif
#ifndef TW_NO_LOCAL_LIGHTS
  uvec2 cluster = clustered.clusters[cluster_index(world_position)];
  for (uint k = 0u; k < cluster.y; ++k) {
    LocalLight L = clustered.local_lights[clustered.cluster_light_indices[cluster.x + k]];
    vec3 to_light = L.position_range.xyz - world_position;
    float d2 = max(dot(to_light, to_light), 1e-4);
    float range = L.position_range.w;
    float window = clamp(1.0 - (d2 * d2) / (range * range * range * range), 0.0, 1.0);
    float atten = window * window / d2;
    vec3 l = to_light * inversesqrt(d2);
    if (L.spot_params.x > 0.5) {
      float cd = dot(L.spot_direction.xyz, -l);
      float s_att = clamp(cd * L.spot_params.y + L.spot_params.z, 0.0, 1.0);
      atten *= s_att * s_att;
    }
#if !defined(TW_NO_SHADOWS) && !defined(TW_NO_LOCAL_SHADOWS)
    if (atten > 0.0 && shadows && L.shadow.x != 0u) atten *= local_shadow(L, world_position, n, l, sqrt(d2));
#endif
    if (atten > 0.0) total += brdf_sphere_light(s, l, to_light, L.spot_params.w, L.color.rgb * atten);
  }
#endif
  return total;
}

vec3 light_surface(Surface s, vec3 world_position) { return light_surface_shadowed(s, world_position, s.n, true); }

// An approximation of the split-sum environment BRDF: scale and bias of f0.
vec2 env_brdf_approx(float roughness, float n_v) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * n_v)) * r.x + r.y;
  return vec2(-1.04, 1.04) * a004 + r.zw;
}

#ifndef TW_NO_PROBES
// Reflection probes: their cube maps (set 0, binding 7), one for each draw.
layout(set = 0, binding = 7) uniform samplerCube reflection_probes[8];

// Where probe `index` is looked up for the reflection `r` at `p`: with box
// projection the point the ray leaves the box, seen from the box's centre.
vec3 probe_direction(uint index, vec3 p, vec3 r) {
  ReflectionProbe P = lights.probes[index];
  if (P.params.z < 0.5) return r;
  vec3 lp = (P.local_from_world * vec4(p, 1.0)).xyz;
  vec3 lr = mat3(P.local_from_world) * r;
  lr = mix(lr, vec3(1e-5), lessThan(abs(lr), vec3(1e-5)));
  vec3 t = max((vec3(1.0) - lp) / lr, (vec3(-1.0) - lp) / lr);
  float leave = max(min(t.x, min(t.y, t.z)), 0.0);
  return normalize(p + r * leave - P.center.xyz);
}
#endif

// Irradiance volumes (set 0, binding 8), one for each draw: the light
// reaching a point, read with linear filtering between cells.
#ifndef TW_NO_VOLUMES
layout(set = 0, binding = 8) uniform sampler3D irradiance_volumes[4];
#endif
vec3 volume_irradiance(vec3 p, vec3 n, int index) {
#ifdef TW_NO_VOLUMES
  return lights.ambient.rgb;
#else
  uint i = uint(index);
  vec3 uvw = clamp((lights.volumes[i].local_from_world * vec4(p, 1.0)).xyz * 0.5 + 0.5, 0.0, 1.0);
  if (lights.volumes[i].params.y < 0.5)
    return texture(irradiance_volumes[i], uvw).rgb * lights.volumes[i].params.x;
  // Ambient cube: the three faces the normal looks towards, each kept
  // inside its own block of the texture.
  vec3 cells = vec3(textureSize(irradiance_volumes[i], 0)) / vec3(1.0, 2.0, 3.0);
  vec3 c = clamp(uvw * cells, vec3(0.5), cells - vec3(0.5));
  vec3 w = n * n;
  vec3 sum = vec3(0.0);
  for (int a = 0; a < 3; ++a) {
    float h = n[a] >= 0.0 ? 0.0 : 1.0;
    vec3 t = vec3(c.x, c.y + h * cells.y, c.z + float(a) * cells.z);
    sum += w[a] * texture(irradiance_volumes[i], t / (cells * vec3(1.0, 2.0, 3.0))).rgb;
  }
  return sum * lights.volumes[i].params.x;
#endif
}

// The specular light a surface reflects from its probe (index, -1 for none).
vec3 probe_specular(Surface s, vec3 p, int index) {
#ifdef TW_NO_PROBES
  return vec3(0.0);
#else
  if (index < 0 || uint(index) >= lights.counts.z) return vec3(0.0);
  uint i = uint(index);
  vec3 r = reflect(-s.v, s.n);
  float lod = s.roughness * lights.probes[i].params.y;
  vec3 radiance = textureLod(reflection_probes[i], probe_direction(i, p, r), lod).rgb * lights.probes[i].params.x;
  vec2 ab = env_brdf_approx(s.roughness, max(dot(s.n, s.v), 1e-4));
  return radiance * (s.f0 * ab.x + ab.y);
#endif
}
)glsl";

// Call order matters: base colour, alpha test, standard_input, lighting, output. The table macro
// lets the same functions read either source of values, so StandardValues and the Material block
// must keep identical members. fog.glsl precedes alpha.glsl, which calls its functions. A
// reflectance of 0.5 gives a dielectric f0 of 0.16 * 0.25 = 0.04, and metals take the base colour
// instead. Indirect light has one source: the lightmap, else a valid volume, else the ambient
// term. Unlit surfaces leave standard_input before its texture reads, with neutral values.
// STANDARD_NO_* defines suit only materials that really lack that input, since its lookup is
// compiled out.
constexpr const char* kStandardMaterial = R"glsl(
// The standard material as functions: reproduces the engine's physically
// based standard material (base colour, metallic/roughness, normal map,
// emissive, occlusion, a lightmap on the second UV set, the alpha modes,
// unlit and the per-material fog switch). standard.frag calls them in order;
// an extended material's fragment stage calls the same ones and changes what
// it extends in between.
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/pbr.glsl"
#include "embedded://eng/render/fog.glsl"
#include "embedded://eng/render/alpha.glsl"

#ifdef TW_MATERIAL_TABLE
// Behind the standard vertex stage the values come from the table of every
// material's values, at the entry the draw's record names, so draws of many
// materials sharing their images go out in one call.
struct StandardValues {
  vec4 base_color;
  vec4 emissive;
  vec4 params0;  // metallic, perceptual roughness, reflectance, occlusion strength
  vec4 params1;  // alpha cutoff, normal map scale, lightmap exposure, alpha mode
  uvec4 flags;   // x: bits 1 unlit, 2 fog, 4 normal map, 8 lightmap, 16 flip normal y, 32 double-sided,
                 // 64 metallic-roughness texture
};
layout(set = 0, binding = 13, std430) readonly buffer StandardValuesTable {
  StandardValues standard_values[];
};
layout(location = 14) flat in uint v_material_slot;
#define material standard_values[v_material_slot]
#else
layout(set = 1, binding = 0, std140) uniform Material {
  vec4 base_color;
  vec4 emissive;
  vec4 params0;  // metallic, perceptual roughness, reflectance, occlusion strength
  vec4 params1;  // alpha cutoff, normal map scale, lightmap exposure, alpha mode
  uvec4 flags;   // x: bits 1 unlit, 2 fog, 4 normal map, 8 lightmap, 16 flip normal y, 32 double-sided,
                 // 64 metallic-roughness texture
} material;
#endif
layout(set = 1, binding = 1) uniform sampler2D base_color_texture;
layout(set = 1, binding = 2) uniform sampler2D metallic_roughness_texture;
layout(set = 1, binding = 3) uniform sampler2D normal_map_texture;
layout(set = 1, binding = 4) uniform sampler2D emissive_texture;
layout(set = 1, binding = 5) uniform sampler2D occlusion_texture;
layout(set = 1, binding = 6) uniform sampler2D lightmap_texture;

const uint STANDARD_UNLIT = 1u;
const uint STANDARD_FOG = 2u;
const uint STANDARD_NORMAL_MAP = 4u;
const uint STANDARD_LIGHTMAP = 8u;
const uint STANDARD_FLIP_NORMAL_Y = 16u;
const uint STANDARD_DOUBLE_SIDED = 32u;
const uint STANDARD_METALLIC_ROUGHNESS_MAP = 64u;

// What the lighting functions take: the surface and its ambient or lightmap light.
struct StandardInput {
  vec4 base;        // base colour and alpha
  uint alpha_mode;  // ALPHA_* (alpha-to-coverage taken as a mask)
  bool unlit;
  Surface surface;  // albedo, metallic, roughness, f0, shading normal, view vector
  float occlusion;
  vec3 indirect;    // ambient radiance, or the lightmap's light
  vec3 emissive;
};

bool standard_has(uint flag) { return (material.flags.x & flag) != 0u; }
// The mesh came with a second texture-coordinate set (else v_uv1 repeats the first).
bool mesh_has_uv1() { return (v_mesh_flags & (1u << 24)) != 0u; }

uint standard_alpha_mode() {
  uint mode = uint(material.params1.w + 0.5);
  return mode == ALPHA_TO_COVERAGE ? ALPHA_MASK : mode;
}

// Base colour times vertex colour times the base colour texture at `uv`.
vec4 standard_base_color(vec2 uv) {
  return material.base_color * v_color * texture(base_color_texture, uv, view.sampling.x);
}

// Masked materials discard below `cutoff` (the material's own is
// material.params1.x) and are opaque above it. Stages built for opaque
// surfaces alone (TW_OPAQUE_SURFACE) have no test.
void standard_alpha_test(inout vec4 base, uint alpha_mode, float cutoff) {
#ifndef TW_OPAQUE_SURFACE
  if (alpha_mode == ALPHA_MASK) {
    if (base.a < cutoff) discard;
    base.a = 1.0;
  }
#endif
}

// The shading normal: the interpolated one, turned to the viewer on double-sided
// back faces, bent by the standard normal map when there is one.
vec3 standard_normal(vec2 uv) {
  vec3 n = normalize(v_world_normal);
  if (standard_has(STANDARD_DOUBLE_SIDED) && !gl_FrontFacing) n = -n;
#ifndef STANDARD_NO_NORMAL_TEXTURE
  if (standard_has(STANDARD_NORMAL_MAP)) {
    vec3 t = normalize(v_world_tangent.xyz - n * dot(n, v_world_tangent.xyz));
    vec3 b = cross(n, t) * v_world_tangent.w;
    vec3 tn = texture(normal_map_texture, uv, view.sampling.x).xyz * 2.0 - 1.0;
    if (standard_has(STANDARD_FLIP_NORMAL_Y)) tn.y = -tn.y;
    tn.xy *= material.params1.y;
    n = normalize(mat3(t, b, n) * tn);
  }
#endif
  return n;
}

// Everything the standard lighting needs, from the material and its textures at `uv`.
StandardInput standard_input(vec4 base, vec2 uv) {
  StandardInput s;
  s.base = base;
  s.alpha_mode = standard_alpha_mode();
  s.unlit = standard_has(STANDARD_UNLIT);
  s.occlusion = 1.0;
  s.indirect = vec3(0.0);
  s.emissive = vec3(0.0);
  s.surface.albedo = base.rgb;
  s.surface.metallic = 0.0;
  s.surface.roughness = 1.0;
  s.surface.f0 = vec3(0.04);
  s.surface.n = normalize(v_world_normal);
  s.surface.v = normalize(view.camera_position.xyz - v_world_position);
  if (s.unlit) return s;
  // A stage compiled for materials without some texture (STANDARD_NO_*_TEXTURE)
  // takes the neutral texture's white for it without a lookup, and one for
  // materials whose ambient light is their own (STANDARD_NO_INDIRECT) leaves
  // `indirect` black.
#ifdef STANDARD_NO_METALLIC_ROUGHNESS_TEXTURE
  const vec4 mr = vec4(1.0);
#else
  vec4 mr = texture(metallic_roughness_texture, uv, view.sampling.x);
#endif
  float metallic = clamp(material.params0.x * mr.b, 0.0, 1.0);
  s.surface.metallic = metallic;
  s.surface.roughness = clamp(material.params0.y * mr.g, 0.089, 1.0);
  float refl = material.params0.z;
  s.surface.f0 = mix(vec3(0.16 * refl * refl), base.rgb, metallic);
  s.surface.n = standard_normal(uv);
#ifndef STANDARD_NO_OCCLUSION_TEXTURE
  s.occlusion = mix(1.0, texture(occlusion_texture, uv, view.sampling.x).r, material.params0.w);
#endif
#ifndef STANDARD_NO_INDIRECT
  int volume = int((v_mesh_flags >> 16) & 255u) - 1;
  if (standard_has(STANDARD_LIGHTMAP))
    s.indirect = texture(lightmap_texture, v_uv1).rgb * material.params1.z;
  else if (volume >= 0 && uint(volume) < lights.counts.w)
    s.indirect = volume_irradiance(v_world_position, s.surface.n, volume);
  else
    s.indirect = lights.ambient.rgb;
#endif
#ifdef STANDARD_NO_EMISSIVE_TEXTURE
  s.emissive = material.emissive.rgb;
#else
  s.emissive = material.emissive.rgb * texture(emissive_texture, uv, view.sampling.x).rgb;
#endif
  return s;
}

// The lit colour after the camera's exposure; unlit materials give their base colour.
vec3 standard_lighting(StandardInput s) {
  if (s.unlit) return s.base.rgb;
  vec3 diffuse_color = s.surface.albedo * (1.0 - s.surface.metallic);
  vec3 color = light_surface_shadowed(s.surface, v_world_position, normalize(v_world_normal),
                                      (v_mesh_flags & 1u) != 0u) +
               s.indirect * diffuse_color * s.occlusion;
  color += probe_specular(s.surface, v_world_position, int((v_mesh_flags >> 8) & 255u) - 1) * s.occlusion;
  color += s.emissive;
  return color * view.misc.x;
}

// Fog (when the material has it on) and the alpha mode's output rule.
vec4 standard_output(StandardInput s, vec4 color) {
  if (standard_has(STANDARD_FOG)) color = apply_distance_fog(color, v_world_position, s.alpha_mode);
  return finish_alpha(color, s.alpha_mode);
}
)glsl";

// The alpha test comes before standard_input so that a cut fragment is settled before the
// remaining material values and lights are worked out. It also rewrites base: a masked fragment
// with alpha 0.7 over a cutoff of 0.5 goes on with alpha 1, and base.a is read for the output only
// after that. A blended one with 0.3 keeps 0.3 up to the blend state. Compiled with
// TW_OPAQUE_SURFACE the stage holds no discard, which leaves the GPU free to test and write depth
// before shading. Unlit colours skip the exposure in standard_lighting but still pass through fog
// and the alpha rule.
constexpr const char* kStandardFrag = R"glsl(// Standard material fragment stage: reproduces the engine's physically based
// standard material through the functions of standard_material.glsl.
#version 460
#include "embedded://eng/render/standard_material.glsl"

layout(location = 0) out vec4 out_color;

void main() {
  vec4 base = standard_base_color(v_uv0);
  standard_alpha_test(base, standard_alpha_mode(), material.params1.x);
  StandardInput s = standard_input(base, v_uv0);
  out_color = standard_output(s, vec4(standard_lighting(s), base.a));
}
)glsl";

// Needs mesh_io.glsl included first, in a fragment stage, for the two clip positions. The division
// by w is done here per fragment because normalised coordinates don't interpolate linearly across
// a triangle in perspective. The result points from the old place to the new one, so a reader
// subtracts it: a point moving from (0, 0) to (0.1, 0.2) in clip units gives (0.05, -0.1), and its
// UV of (0.55, 0.4) less that is (0.5, 0.5), where it was. Marking drawn pixels with w 1 works
// only when the targets are cleared to another w. Locations 0 and 1 are taken here.
constexpr const char* kPrepassIo = R"glsl(
// Prepass outputs: reproduces the depth, normal and motion-vector prepass's
// targets, a world-space normal (w 1 where drawn) and the screen motion
// since the previous frame in target UV units (with the fragment's depth in
// z, w 1 where drawn, for screen-space reflections).
layout(location = 0) out vec4 out_normal;
layout(location = 1) out vec4 out_motion;
vec2 prepass_motion() {
  vec2 now = v_clip.xy / v_clip.w;
  vec2 before = v_previous_clip.xy / v_previous_clip.w;
  return (now - before) * vec2(0.5, -0.5);  // target v grows downwards
}
)glsl";

// Base colour and alpha test repeat the calls of standard.frag with the same UV set and cutoff, so
// both passes cut the same holes. Change one without the other and the prepass would lay down
// depth where the main pass draws nothing, or miss surfaces it does draw. Only the alpha of base
// matters here; its colour is dropped. A discarded fragment leaves depth, normal and motion all
// untouched. The normal is the one lighting uses, bent by the normal map and turned on
// double-sided back faces. prepass_io.glsl comes second because it reads varyings that
// standard_material.glsl brings in.
constexpr const char* kPrepassFrag = R"glsl(// Standard prepass fragment stage: reproduces the engine's standard prepass
// (the material's alpha test, the standard normal map, motion vectors).
#version 460
#include "embedded://eng/render/standard_material.glsl"
#include "embedded://eng/render/prepass_io.glsl"
void main() {
  vec4 base = standard_base_color(v_uv0);
  standard_alpha_test(base, standard_alpha_mode(), material.params1.x);
  out_normal = vec4(standard_normal(v_uv0), 1.0);
  out_motion = vec4(prepass_motion(), gl_FragCoord.z, 1.0);
}
)glsl";

// Ask has_prepass_depth() before trusting any value read here. The distance is found by undoing
// the projection, whose kind shows in p[2][3]: -1 for perspective, 0 for orthographic. With near 1
// and far 101 a perspective matrix has p[2][2] = p[3][2] = -1.01, so z 0 gives -1.01 / -1.01 = 1
// and z 1 gives -1.01 / -0.01 = 101. A depth from the depth test must first be spread from the
// viewport's range to 0..1, which view_distance_at_depth does: in a range of 0.2 to 0.7, depth
// 0.45 stands for z 0.5.
constexpr const char* kPrepassDepth = R"glsl(
// The camera's prepass depth as a material input: reproduces the depth the
// camera's single-sampled prepass laid down (its opaque and masked draws),
// read by blended surfaces to fade where they meet what lies behind them.
// Needs view.glsl. While the camera drew no such prepass has_prepass_depth()
// is false and the image holds another camera's depth or none.
#extension GL_EXT_samplerless_texture_functions : require
layout(set = 0, binding = 12) uniform texture2D prepass_depth;
bool has_prepass_depth() { return view.prepass.x > 0.5; }
// The prepass depth at a fragment's pixel (gl_FragCoord.xy); 1 where
// nothing was drawn.
float prepass_depth_at(vec2 frag) { return texelFetch(prepass_depth, ivec2(frag), 0).r; }
bool prepass_depth_empty(float depth) { return depth >= 1.0; }
// The distance in front of the eye (metres along the view axis) of a
// clip-space depth z (0 at the near plane, 1 at the far one), perspective
// or orthographic.
float view_distance_at_clip_depth(float z) {
  mat4 p = view.clip_from_view;
  if (abs(p[2][3]) > 0.5) return p[3][2] / (z + p[2][2]);
  return (p[3][2] - z) / p[2][2];
}
// The same for a depth as the depth test sees it (gl_FragCoord.z or the
// prepass depth), within the viewport's depth range.
float view_distance_at_depth(float depth) {
  return view_distance_at_clip_depth((depth - view.prepass.y) / max(view.prepass.z - view.prepass.y, 1e-6));
}
float view_near_distance() { return view_distance_at_clip_depth(0.0); }
)glsl";

// Needs view.glsl and fog.glsl before it. Fog is applied first and finish_alpha last, because
// additive colours are multiplied by alpha only there. Each mode fades towards what leaves the
// picture behind it alone: additive to black, multiplied to white, premultiplied to the fog colour
// times coverage. Premultiplied 0.4 with alpha 0.5, half lost in white fog, gives 0.45 both by the
// plain mix and by the path that keeps 0.2 and adds half of 0.5. A multiply colour of 0.2 at alpha
// 0.5 writes 0.6, and at alpha 0 writes 1, no change. The one-number path covers non-atmospheric
// fog without a glow.
constexpr const char* kAlpha = R"glsl(
// Alpha-mode output rules: reproduces how opaque, masked, blended,
// premultiplied, additive and multiplied materials write their colour, and how
// fog fades each of them.
const uint ALPHA_OPAQUE = 0u;
const uint ALPHA_MASK = 1u;
const uint ALPHA_BLEND = 2u;
const uint ALPHA_PREMULTIPLIED = 3u;
const uint ALPHA_ADD = 4u;
const uint ALPHA_MULTIPLY = 5u;
const uint ALPHA_TO_COVERAGE = 6u;  // cut like a mask: no multisampling here

// The blend states: blend (src alpha, 1 - src alpha), premultiplied (one,
// 1 - src alpha), add (one, one), multiply (dst colour, zero).
vec4 finish_alpha(vec4 c, uint mode) {
  if (mode == ALPHA_OPAQUE || mode == ALPHA_MASK) return vec4(c.rgb, 1.0);
  if (mode == ALPHA_ADD) return vec4(c.rgb * c.a, 0.0);
  if (mode == ALPHA_MULTIPLY) return vec4(mix(vec3(1.0), c.rgb, c.a), 1.0);
  return c;
}

vec4 apply_fog_for_alpha_mode(vec4 c, float f, uint mode) {
  if (f <= 0.0) return c;
  if (mode == ALPHA_ADD) return vec4(c.rgb * (1.0 - f), c.a);
  if (mode == ALPHA_MULTIPLY) return vec4(mix(c.rgb, vec3(1.0), f), c.a);
  if (mode == ALPHA_PREMULTIPLIED) return vec4(mix(c.rgb, view.fog_color.rgb * c.a, f), c.a);
  return vec4(mix(c.rgb, view.fog_color.rgb, f), c.a);
}

// The fog of the standard material at `world_position`, for its alpha mode.
vec4 apply_distance_fog(vec4 c, vec3 world_position, uint mode) {
  float m = view.fog_params.x;
  if (m < 0.5) return c;
  if (m < 3.5 && view.fog_directional.rgb == vec3(0.0)) return apply_fog_for_alpha_mode(c, fog_amount(world_position), mode);
  vec3 lost;
  if (mode == ALPHA_ADD) {
    fog_apply(c.rgb, world_position, lost);
    return vec4(c.rgb * (1.0 - lost), c.a);
  }
  if (mode == ALPHA_MULTIPLY) {
    fog_apply(c.rgb, world_position, lost);
    return vec4(mix(c.rgb, vec3(1.0), lost), c.a);
  }
  if (mode == ALPHA_PREMULTIPLIED) {
    vec3 plain = fog_apply(c.rgb, world_position, lost);
    vec3 kept = c.rgb * (1.0 - lost);
    return vec4(kept + (plain - kept) * c.a, c.a);  // the fog's own colour scaled by coverage
  }
  return vec4(fog_apply(c.rgb, world_position, lost), c.a);
}
)glsl";

// Draws three vertices without any vertex buffer. Indices 0, 1 and 2 give uv (0, 0), (2, 0) and
// (0, 2), so the corners land at (-1, -1), (3, -1) and (-1, 3), and the part inside the screen
// covers it with no diagonal seam. With z equal to w the depth is exactly 1, so the depth test has
// to accept equality for the sky to show over a target cleared to 1. The direction is left at its
// full length on purpose of interpolation: it runs linearly over the triangle, while directions
// normalised at these far corners would bend between them.
constexpr const char* kSkyboxVert = R"glsl(// Skybox vertex stage: reproduces a full-screen triangle at the far plane whose
// fragments look up the view direction in a cube map.
#version 460
#include "embedded://eng/render/view.glsl"
layout(location = 0) out vec3 v_direction;
void main() {
  vec2 uv = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  vec4 clip = vec4(uv * 2.0 - 1.0, 1.0, 1.0);
  vec4 world = view.world_from_clip * clip;
  v_direction = world.xyz / world.w - view.camera_position.xyz;
  gl_Position = clip;
}
)glsl";

// The direction arrives unnormalised and is normalised per fragment. The rotation uses the short
// quaternion form, which holds only for a unit quaternion; another length would skew the
// direction. (0, 0, 0, 1) leaves d as it is, and a quarter turn about y, (0, 0.707, 0, 0.707),
// takes (0, 0, 1) to (1, 0, 0). Note that it is the lookup that turns by the quaternion, so the
// picture of the sky appears to turn the opposite way. SkyPush stands where mesh_io.glsl puts
// MeshPush, and a stage can use one push constant block, so the two don't go together. No fog is
// applied here.
constexpr const char* kSkyboxFrag = R"glsl(// Skybox fragment stage: reproduces the cube-map sky drawn behind everything,
// its texels scaled by the skybox brightness and the camera's exposure, the
// view direction turned by the sky's rotation (a quaternion) first.
#version 460
#include "embedded://eng/render/view.glsl"
layout(set = 1, binding = 1) uniform samplerCube sky;
layout(push_constant) uniform SkyPush {
  vec4 rotation;  // x, y, z, w
} sky_push;
layout(location = 0) in vec3 v_direction;
layout(location = 0) out vec4 out_color;
void main() {
  vec3 d = normalize(v_direction);
  vec3 q = sky_push.rotation.xyz;
  vec3 turned = d + 2.0 * cross(q, cross(q, d) + sky_push.rotation.w * d);
  out_color = vec4(texture(sky, turned).rgb * view.misc.y * view.misc.x, 1.0);
}
)glsl";

// Light clustering on the GPU: the cluster lists that cluster_lights makes
// on the CPU, from the box of clusters the CPU found for each light. Three
// dispatches: each cluster counts the lights reaching it, one group turns
// the counts into list starts (cut at kMaxIndices as the CPU cuts), each
// cluster writes its lights in light order.
constexpr const char* kClusterGrid =
    R"glsl(// Light clustering on the GPU: reproduces the CPU's cluster lists; one camera's region
// of the clustered-lights buffer as 32-bit words, and the lights' boxes.
const uint kClusterX = 16u, kClusterY = 9u, kClusters = 3456u;
const uint kMaxIndices = 65536u;
const uint kClustersAt = 20488u;  // after the header (8 words) and 1024 local lights (20 words each)
const uint kIndicesAt = kClustersAt + 2u * kClusters;
layout(std430, set = 0, binding = 0) buffer Region { uint words[]; } region;
// header.x: lights; per light x0, x1, y0, y1 then z0, z1 (inclusive; x1 < x0: none).
layout(std430, set = 0, binding = 1) readonly buffer Boxes { uvec4 header; ivec4 boxes[]; } light_boxes;
ivec3 cluster_cell(uint c) { return ivec3(c % kClusterX, (c / kClusterX) % kClusterY, c / (kClusterX * kClusterY)); }
bool reaches(uint light, ivec3 cell) {
  ivec4 xy = light_boxes.boxes[2u * light];
  ivec4 z = light_boxes.boxes[2u * light + 1u];
  return cell.x >= xy.x && cell.x <= xy.y && cell.y >= xy.z && cell.y <= xy.w && cell.z >= z.x && cell.z <= z.y;
}
)glsl";

// Each invocation owns one cluster and writes one word, so no atomics are needed. 3456 clusters in
// groups of 64 take 54 dispatched groups, and the guard stops invocations of a larger dispatch
// from writing past the table. The count lands in the first word of the cluster's pair, where the
// scan expects it; the second word stays stale until then. Cell numbers run along x, then y, then
// z: cluster 200 is cell (8, 3, 1), since (1 * 9 + 3) * 16 + 8 = 200. The writes must be visible
// to the scan before it starts, which takes a barrier between the dispatches.
constexpr const char* kClusterCount = R"glsl(// Light clustering, first step: reproduces the CPU's count of the lights reaching each cluster.
#version 460
#include "embedded://eng/render/cluster_grid.glsl"
layout(local_size_x = 64) in;
void main() {
  uint c = gl_GlobalInvocationID.x;
  if (c >= kClusters) return;
  ivec3 cell = cluster_cell(c);
  uint n = 0u;
  for (uint i = 0u; i < light_boxes.header.x; ++i)
    if (reaches(i, cell)) ++n;
  region.words[kClustersAt + 2u * c] = n;
}
)glsl";

// Meant for a single group: 256 lanes take 14 clusters each, and the min calls leave the last
// lanes with short or empty runs. After the first barrier all lane sums are in, and lane 0 turns
// them into running starts; the second barrier makes the others wait for that. The counts are
// replaced in place, so a second run would read starts as counts. Counts 3, 0, 5 become starts 0,
// 3, 3 with rooms 3, 0, 5. At the cap, a start of 65530 with 10 lights gets room 6, and the
// clusters after it start at 65536 with room 0.
constexpr const char* kClusterScan =
    R"glsl(// Light clustering, second step: reproduces the CPU's list starts and room, in cluster order.
#version 460
#include "embedded://eng/render/cluster_grid.glsl"
layout(local_size_x = 256) in;
shared uint sums[256];
void main() {
  uint lane = gl_LocalInvocationID.x;
  const uint chunk = (kClusters + 255u) / 256u;
  uint begin = min(lane * chunk, kClusters), end = min(begin + chunk, kClusters);
  uint s = 0u;
  for (uint c = begin; c < end; ++c) s += region.words[kClustersAt + 2u * c];
  sums[lane] = s;
  memoryBarrierShared();
  barrier();
  if (lane == 0u) {
    uint run = 0u;
    for (uint i = 0u; i < 256u; ++i) {
      uint v = sums[i];
      sums[i] = run;
      run += v;
    }
  }
  memoryBarrierShared();
  barrier();
  uint prefix = sums[lane];
  for (uint c = begin; c < end; ++c) {
    uint n = region.words[kClustersAt + 2u * c];
    uint first = min(prefix, kMaxIndices);
    region.words[kClustersAt + 2u * c] = first;
    region.words[kClustersAt + 2u * c + 1u] = min(prefix + n, kMaxIndices) - first;
    prefix += n;
  }
}
)glsl";

// Runs after the scan's writes are visible, with the same boxes the count saw, since the room was
// measured by the same reaches test. The starts are running sums, so the clusters' ranges never
// overlap and invocations can write without atomics. Walking the lights upwards gives ascending
// lists, and a cluster with room 6 but 10 lights keeps its first six. With room 0 the loop ends at
// once, so a start of 65536 writes nothing beyond the list. The stored k is the length that
// light_surface_shadowed loops over, and kIndicesAt is where its cluster_light_indices array
// begins.
constexpr const char* kClusterFill =
    R"glsl(// Light clustering, last step: reproduces the CPU's lists, each in light order up to its room.
#version 460
#include "embedded://eng/render/cluster_grid.glsl"
layout(local_size_x = 64) in;
void main() {
  uint c = gl_GlobalInvocationID.x;
  if (c >= kClusters) return;
  ivec3 cell = cluster_cell(c);
  uint first = region.words[kClustersAt + 2u * c];
  uint room = region.words[kClustersAt + 2u * c + 1u];
  uint k = 0u;
  for (uint i = 0u; i < light_boxes.header.x && k < room; ++i)
    if (reaches(i, cell)) {
      region.words[kIndicesAt + first + k] = i;
      ++k;
    }
  region.words[kClustersAt + 2u * c + 1u] = k;
}
)glsl";

}  // namespace

void register_builtin_shaders(ShaderRegistry& registry) {
  // Each path has to match the #include lines letter for letter, so a renamed entry needs its
  // includers changed too, and a new constant needs a row here to be found. The order isn't one of
  // dependency: fog.glsl stands before the fog_apply.glsl it includes. prepass_depth.glsl is
  // included by no other entry and is there for stages that want it. The table is local, but the
  // pointers lead to string literals, which last as long as the program.
  const std::pair<const char*, const char*> sources[] = {
      {"embedded://eng/render/view.glsl", kView},
      {"embedded://eng/render/mesh_io.glsl", kMeshIo},
      {"embedded://eng/render/skin.glsl", kSkin},
      {"embedded://eng/render/vertex_input.glsl", kVertexInput},
      {"embedded://eng/render/mesh.vert", kMeshVert},
      {"embedded://eng/render/fog.glsl", kFog},
      {"embedded://eng/render/fog_apply.glsl", kFogApply},
      {"embedded://eng/render/pbr.glsl", kPbr},
      {"embedded://eng/render/alpha.glsl", kAlpha},
      {"embedded://eng/render/standard_material.glsl", kStandardMaterial},
      {"embedded://eng/render/standard.frag", kStandardFrag},
      {"embedded://eng/render/prepass_io.glsl", kPrepassIo},
      {"embedded://eng/render/prepass_depth.glsl", kPrepassDepth},
      {"embedded://eng/render/prepass.frag", kPrepassFrag},
      {"embedded://eng/render/skybox.vert", kSkyboxVert},
      {"embedded://eng/render/skybox.frag", kSkyboxFrag},
      {"embedded://eng/render/cluster_grid.glsl", kClusterGrid},
      {"embedded://eng/render/cluster_count.comp", kClusterCount},
      {"embedded://eng/render/cluster_scan.comp", kClusterScan},
      {"embedded://eng/render/cluster_fill.comp", kClusterFill},
  };
  // The cast drops what add returns, so the loop goes through the whole table whatever one call
  // reports, and the caller is told nothing. Code that must know whether a path was taken has to
  // look at the result here.
  for (const auto& [path, source] : sources) (void)registry.add(path, source);
}

}  // namespace eng::render
