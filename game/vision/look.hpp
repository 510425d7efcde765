#pragma once
// The map's film look: the outside game's vision files (film grading and
// glow) read into the values of the film and glow passes, this program's own
// adjustment of them, the night-vision look, the map's sun-flare record, and
// the looks the campaign's level scripts blend to.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"

namespace drelk {
struct GfxWorldAsset;
}
namespace content {
struct Content;
}

namespace vision {

// The film and glow passes' uniform, and what a parsed vision file gives.
// Also a camera component (the film pass runs for cameras carrying it).
struct FilmUniform {
  glm::vec4 tint_base{1, 1, 1, 0};  // rgb dark tint x contrast; w invert flag (> 0.5)
  glm::vec4 tint_delta{0};          // rgb (light - dark tint) x contrast
  glm::vec4 bias{0};                // rgb brightness + (1 - contrast) / 2; w desaturation
  glm::vec4 glow{0};                // cutoff, 1 / (1 - cutoff), bloom desaturation, bloom intensity
  glm::vec4 glow_blur{0};           // radius at 640x480, glow on, highlight gain, highlight threshold
  glm::vec4 grade{0, 1, 1, 0};      // S-curve strength, saturation, pivot exponent
  glm::vec4 lens{0};                // grain, vignette, dirt, frame number
  glm::vec4 split_dark{0};          // rgb shadow tone; w amount
  glm::vec4 split_light{0};         // rgb highlight tone; w amount
  friend bool operator==(const FilmUniform&, const FilmUniform&) = default;
  std::array<glm::vec4, 9> vectors() const {
    return {tint_base, tint_delta, bias, glow, glow_blur, grade, lens, split_dark, split_light};
  }
};

// `from` * (1 - t) + `to` * t over all nine vectors.
FilmUniform blend_looks(const FilmUniform& from, const FilmUniform& to, float t);

// The sun-flare record of the map's world, copied when it is marked present,
// with the flare's image and the sun's direction (engine axes) added.
struct SunFlare {
  std::optional<std::uint32_t> sprite_material;
  float sprite_size = 0;
  std::optional<std::uint32_t> flare_material;  // asset index in the map's zone
  float flare_min_size = 0, flare_min_dot = 0, flare_max_size = 0, flare_max_dot = 0, flare_max_alpha = 0;
  std::int32_t flare_fade_in_ms = 0, flare_fade_out_ms = 0;
  float blind_min_dot = 0, blind_max_dot = 0, blind_max_darken = 0;
  std::int32_t blind_fade_in_ms = 0, blind_fade_out_ms = 0;
  float glare_min_dot = 0, glare_max_dot = 0, glare_max_lighten = 0;
  std::int32_t glare_fade_in_ms = 0, glare_fade_out_ms = 0;
  glm::vec3 sun_fx_position{0};  // the outside game's axes
  std::optional<eng::Handle<eng::Image>> image;
  glm::vec3 direction{0};
};

// Resource: the current look of the map.
struct MapLook {
  std::optional<FilmUniform> look;   // after the adjustment; none without a vision file
  std::optional<FilmUniform> night;  // "vision/default_night.vision" as parsed
  std::optional<SunFlare> sun;
};

// Reads a vision file; never fails (missing or bad values take defaults).
FilmUniform parse_vision_look(std::string_view text);
// The contrast of the first r_filmContrast line whose value parses.
std::optional<float> vision_file_contrast(std::string_view text);
// Whether a look changes the picture at all.
bool film_active(const FilmUniform& look);
// This program's adjustment of a map's or a script's look (`text` is the
// file it came from); skipped when TARNWICK_FILM is "harnak" (any case).
FilmUniform tune_film_look(const FilmUniform& look, std::string_view text);
// The vision set an art script names, or none.
std::optional<std::string> art_script_vision_set(std::string_view script);
// The vision set of `map`: from its art script ("maps/createart/", else
// "maps/mp/createart/"), else the map's own name.
std::string map_vision_set(const content::Content& content, std::string_view map);
// The sun-flare record of a world, when it is marked present (image left empty).
std::optional<SunFlare> sun_flare_record(const drelk::GfxWorldAsset& world);
// A vision file by set name, parsed and adjusted; none when the file is missing.
std::optional<FilmUniform> read_vision_set(const content::Content& content, std::string_view name);

// The state `apply_vision_set` keeps between frames.
struct VisionBlend {
  std::optional<FilmUniform> from, to;
  std::uint32_t generation = 0;
  double start = 0;
  float duration = 0;
};
// One frame of a blend that is set: the look it gives at `now`.
std::optional<FilmUniform> blend_at(const VisionBlend& blend, double now);

// Match start: the map's look, night look and sun flare (after the world loader).
void load_map_look(eng::World& world);
// Every frame: follows the vision sets the level scripts ask for.
void apply_vision_set(eng::World& world);

}  // namespace vision
