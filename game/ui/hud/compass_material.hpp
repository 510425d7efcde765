#pragma once
// The minimap's map picture: the level's map image turned so the player
// faces up, centred on the player and clipped to the compass square, drawn
// by a UI material of its own from the minimap's view values.
#include <cstddef>
#include <string_view>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/hud/hud_state.hpp"

namespace ui::hud {

inline constexpr std::string_view kCompassShaderPath = "embedded://tarnwick/compass.frag";
std::string_view compass_shader_source();

// The material's uniform block: center_scale, dir_alpha, shape, outline_color (std140).
std::vector<std::uint8_t> compass_uniforms(const MinimapView& view);
// The map picture over the minimap's square, the view's image as its texture.
draw::MaterialQuad compass_map_quad(const MinimapView& view);
// Puts the map picture into a view's entries under the minimap drawn from
// `first` on: after the minimap's backdrop ("minimap_background"), before
// the rest.
void insert_compass_map(std::vector<draw::DrawCommand>& items, std::size_t first, const MinimapView& view);

}  // namespace ui::hud
