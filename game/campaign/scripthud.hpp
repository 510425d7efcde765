#pragma once
// The level scripts' own HUD elements drawn as UI nodes: the outside game's
// 640 x 480 virtual screen mapped onto the window by each element's
// alignment words, command tokens written between "[{" and "}]" replaced by
// key names, colour codes ("^" and a digit) split into coloured spans,
// shaders drawn as the images of their materials, and a pool of nodes reused
// by position from frame to frame.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/render/frame.hpp"

namespace campaign::scripthud {

// The node entities made so far; node i draws snapshot i. Only grows.
struct Pool {
  std::vector<eng::Entity> nodes;
};
// On each pool node: the last processed text and the shader last applied.
struct ScriptHud {
  std::string text;
  std::optional<std::string> shader;
  friend bool operator==(const ScriptHud&, const ScriptHud&) = default;
};
// On each coloured span child: whether it has a colour of its own, and its code.
struct SpanCode {
  bool own = false;
  std::uint8_t code = 7;
  friend bool operator==(const SpanCode&, const SpanCode&) = default;
};

// Shader name -> the UI image of the material of that name (none: no such
// material, or no zones loaded when it was first asked for). Never shrinks.
struct ShaderImages {
  std::map<std::string, std::optional<eng::render::ImageId>> by_name;
};

// (pixel position, scale factor) of a virtual-screen coordinate. Horizontal
// calls pass the window width as `extent`, vertical ones its height; `height`
// is the window's height either way.
std::pair<float, float> hud_align_coord(float v, std::string_view align, float extent, float height, bool horizontal);

// The key shown for a command token (its name before the first ":").
std::string command_key_name(std::string_view token);
// Every "[{...}]" replaced, left to right; `level_seconds` is the whole
// seconds of the level time (0 when no level runs).
std::string replace_command_tokens(std::string_view text, std::uint64_t level_seconds);

struct Span {
  std::optional<std::uint8_t> code;  // none: the first span, before any code
  std::string text;
  friend bool operator==(const Span&, const Span&) = default;
};
// The text split at each "^" followed by a digit (the two characters are not shown).
std::vector<Span> split_colour_spans(std::string_view text);
// A code's own colour; none for 7 (the element's colour).
std::optional<glm::vec3> code_colour(std::uint8_t code);
// The first `count` characters (UTF-8 code points) of the text.
std::string cut_to_letters(std::string_view text, std::uint32_t count);

// Draws the running level's elements (every frame): grows the pool, hides
// the nodes past the last element and writes only what changed.
void script_hud_draw(eng::World& world);
// Adds the pool resource and the draw system.
void script_hud_systems(eng::App& app);

}  // namespace campaign::scripthud
