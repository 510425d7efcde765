// The shadows library the world surface shader includes: lamp shadows and sun contact shadows.
#include "game/showcase_shadow_shader/shadows_shader.hpp"

namespace showcase_shadow_shader {

// Hands out the GLSL text that the showcase shadows plugin registers under kShadowsShaderPath.
// lamp_shade walks the local lights of the fragment's cluster, turns the brightest colour channel
// of each shadowed one back into a weight, and multiplies the shade down by how much its shadow
// map blocks. With local lights or their shadows compiled out the loop is gone and the answer is
// 1.
std::string_view shadows_shader_source() {
  // The weight undoes lamp_power: 0.004 lumens on a colour whose brightest channel is 1 gives
  // weight 0.4. With reach and facing at 1 and the lamp fully blocked, shade falls to 0.6, and two
  // such lamps leave 0.36. Outside the debug band a weight above 1.01 means an ordinary light,
  // which is skipped.
  return R"glsl(
// Lamp shadows on baked light and contact shadows towards the sun. Lamp
// shadows: the point and spot lights of the fragment's
// cluster whose power marks them as lamp shadows (LAMP_MARK lumens at full
// weight; twice that draws a visible debug mark) take light away where
// their shadow maps say a caster stands between lamp and surface. Needs
// the standard material's lights (cluster_index, local_shadow).
const float LAMP_MARK = 0.01;
const float FOUR_PI = 12.566371;

// Contact shadows towards the sun at p, drawn at fragment position frag
// (1: none): the engine's march on the prepass depth, which gives 1 unless
// the view has contact shadows and a depth prepass and the sun asks for them.
float sun_contact(vec3 p, vec4 frag, vec3 to_sun) { return contact_shadow(frag.xy); }

// The share of baked light left at p with normal n (1: nothing blocks).
float lamp_shade(vec3 p, vec3 n) {
  float shade = 1.0;
#if !defined(TW_NO_LOCAL_LIGHTS) && !defined(TW_NO_SHADOWS) && !defined(TW_NO_LOCAL_SHADOWS)
  uvec2 cluster = clustered.clusters[cluster_index(p)];
  for (uint i = 0u; i < cluster.y; ++i) {
    LocalLight L = clustered.local_lights[clustered.cluster_light_indices[cluster.x + i]];
    if (L.shadow.x == 0u) continue;
    float weight = max(L.color.r, max(L.color.g, L.color.b)) * FOUR_PI / LAMP_MARK;
    bool debug = weight > 1.5 && weight < 2.5;
    if (debug) weight = 1.0;
    if (weight <= 0.001 || weight > 1.01) continue;  // not a lamp shadow
    vec3 to = L.position_range.xyz - p;
    float d2 = dot(to, to);
    float range = L.position_range.w;
    float reach = clamp(1.0 - d2 / (range * range), 0.0, 1.0);
    float dist = sqrt(max(d2, 0.000001));
    float facing = clamp(dot(n, to) / dist, 0.0, 1.0);
    float k = weight * reach * reach * facing;
    if (k <= 0.001) continue;
    vec3 l = to / dist;
    float lit = local_shadow(L, p, n, l, dist);
    if (L.spot_params.x > 0.5) {
      float cone = clamp(dot(L.spot_direction.xyz, -l) * L.spot_params.y + L.spot_params.z, 0.0, 1.0);
      if (cone * cone * k <= 0.001) continue;
      lit = mix(1.0, lit, cone * cone);  // outside the cone the lamp lit nothing to take away
    }
    if (debug) shade *= 0.75 * mix(0.05, 1.0, lit);
    else shade *= 1.0 - k * (1.0 - lit);
  }
#endif
  return shade;
}
)glsl";
}

}  // namespace showcase_shadow_shader
