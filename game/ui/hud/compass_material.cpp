/*
 * Draws the turned minimap picture as one quad with its own fragment shader. insert_compass_map
 * finds the place in the draw list and takes the quad from compass_map_quad, which packs the
 * view's values through compass_uniforms. The bytes packed there must keep the order and layout of
 * the uniform block in the shader text.
 */
#include "game/ui/hud/compass_material.hpp"

#include <cstring>
#include <variant>

namespace ui::hud {

// The shader turns each point of the square by the facing, so the point (0, -1) samples the image
// along dir_alpha.xy. Outside the image only the black fill remains. The signed distance sd to the
// rounded square is negative inside and drives both the outline band and the soft outer edge, each
// about one pixel wide.
std::string_view compass_shader_source() {
  return R"glsl(// The minimap's map (`hud.menu`'s `mini_map`): the map image turned so the
// player faces up, centred on the player, clipped to the compass square.
#version 460
#include "embedded://eng/render/overlay_io.glsl"
layout(set = 1, binding = 0, std140) uniform CompassParams {
  vec4 center_scale;   // the player's place in the image, image units per half size
  vec4 dir_alpha;      // the facing in image space, the image's alpha
  vec4 shape;          // roundness, outline share, fill alpha, pixels per half size
  vec4 outline_color;
} compass;
layout(set = 1, binding = 1) uniform sampler2D map_texture;
layout(location = 0) out vec4 o_color;
void main() {
  vec2 p = v_uv * 2.0 - 1.0;
  vec2 d = compass.dir_alpha.xy;
  vec2 at = compass.center_scale.xy + vec2(-p.x * d.y - p.y * d.x, p.x * d.x - p.y * d.y) * compass.center_scale.zw;
  vec4 image = vec4(0.0);
  if (all(greaterThanEqual(at, vec2(0.0))) && all(lessThanEqual(at, vec2(1.0)))) {
    image = texture(map_texture, at);
    image.a *= compass.dir_alpha.z;
  }
  float fill = compass.shape.z;
  float alpha = image.a + fill * (1.0 - image.a);
  vec3 colour = image.rgb * image.a / max(alpha, 0.0001);
  float r = compass.shape.x;
  vec2 q = abs(p) - vec2(1.0 - r);
  float sd = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
  float width = 1.0 / max(compass.shape.w, 1.0);
  float band = compass.shape.y < 0.00001 ? 0.0 : clamp((sd + compass.shape.y) / width + 0.5, 0.0, 1.0);
  band *= compass.outline_color.a;
  colour = mix(colour, compass.outline_color.rgb, band);
  alpha = mix(alpha, 1.0, band);
  alpha *= clamp(0.5 - sd / width, 0.0, 1.0);
  o_color = vec4(colour, alpha) * v_color;
}
)glsl";
}

std::vector<std::uint8_t> compass_uniforms(const MinimapView& view) {
  // Four vec4 of 16 bytes each, at offsets 0, 16, 32 and 48, which std140 lays out without
  // padding.
  std::vector<std::uint8_t> out(64);
  const std::array<float, 4>* blocks[] = {&view.center_scale, &view.dir_alpha, &view.shape, &view.outline_color};
  for (std::size_t i = 0; i < 4; ++i) std::memcpy(out.data() + 16 * i, blocks[i]->data(), 16);
  return out;
}

draw::MaterialQuad compass_map_quad(const MinimapView& view) {
  draw::MaterialQuad q;
  q.shader = std::string(kCompassShaderPath);
  q.uniforms = compass_uniforms(view);
  q.texture = view.material;
  q.x = view.x;
  q.y = view.y;
  q.w = view.w;
  q.h = view.h;
  q.layer = 0;  // the HUD's own layer, so the marks drawn after it lie over it
  return q;
}

void insert_compass_map(std::vector<draw::DrawCommand>& items, std::size_t first, const MinimapView& view) {
  // An index equal to the size is allowed and appends the quad. A view with no image adds nothing.
  if (view.material.empty() || first > items.size()) return;
  std::size_t at = first;
  if (at < items.size())
    if (const auto* b = std::get_if<draw::HudImage>(&items[at]); b && b->image == "minimap_background") ++at;
  // Entries from here on move up by one, so indices and pointers into the list taken earlier may
  // no longer fit.
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), compass_map_quad(view));
}

}  // namespace ui::hud
