#pragma once
// Per-map looks on the tuning store: the built-in look of a few maps, the
// app's showcase climate preset, and the per-map tunables ("key.<map>")
// whose defaults a built-in look replaces.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <glm/vec3.hpp>

#include "game/tune/tunable.hpp"

namespace eng {
class World;
}

namespace tune {

// When a built-in look applies on its map.
enum class LookApplies {
  Always,              // whenever its map is current
  WithShowcasePreset,  // only while a showcase climate preset is active
};

struct BuiltinLook {
  const char* map;
  LookApplies applies;
  float exposure, fog_reach, fog_tone, sky_cover, sky_stars, sky_night_dark, sky_city_glow, world_boost, warmth, tint,
      volumetric;
};
inline constexpr BuiltinLook kSaltmarshLook = {"mp_saltmarsh", LookApplies::Always,
                                               -1.0f, 1.4f, 0.55f, 0.05f, 2.2f, 0.6f, 0.6f, 0.8f, 0.0f, 0.0f, 1.0f};
inline constexpr BuiltinLook kKettlerowLook = {"mp_kettlerow", LookApplies::WithShowcasePreset,
                                               0.0f, 10.0f, 1.0f, 0.15f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f};
inline constexpr std::array<BuiltinLook, 2> kBuiltinLooks = {kSaltmarshLook, kKettlerowLook};

// The default map_tune_unset passes on while a built-in look applies: a
// negative value means "not set".
inline constexpr float kLookUnset = -1.0f;

// One line of a map look file: "name = value" with "#" starting a comment;
// none when the line gives no finite value (the name may be empty).
std::optional<std::pair<std::string, float>> look_line_parse(std::string_view line);

// A showcase climate preset as the climate hands it on.
struct ShowcasePreset {
  std::string name;
  float exposure = 0;
  float rain = 0;     // the precipitation amount
  bool snow = false;  // the precipitation falls as snow
};

// Resource: the showcase climate preset in force in this app, none outside
// a showcase climate. The climate writes it when the match starts and when
// its row changes; the per-map looks below, the map load's world build and
// the features that follow a showcase climate read it (declaring the read).
// The climate's own atmos::climate::climate_showcase_preset(world) works the
// row out afresh each call; until the climate's next frame after a change
// (a tuning-file edit, another map) the two can differ, as this one holds
// what the climate last handed on.
struct ShowcasePresetInForce {
  std::optional<ShowcasePreset> preset;
};
// The world's preset in force, null without one (or without the resource).
const ShowcasePreset* preset_in_force(const eng::World& world);

// The look of the current map with `preset` in force (null: none), or none:
// none while a preset with rain is in force or the stock look is shown.
std::optional<BuiltinLook> builtin_map_look(const ShowcasePreset* preset);

// key + "." + the current map's name.
std::string per_map_key(std::string_view key);

// The per-map tunables: tune_get of per_map_key(key), whose default is
// `default_value`, or while a built-in look applies (with `preset` in
// force): the vector's x, y or z; the look's warmth or tint; kLookUnset.
float map_tune_x(const ShowcasePreset* preset, std::string_view key, glm::vec3 v, float default_value);
float map_tune_y(const ShowcasePreset* preset, std::string_view key, glm::vec3 v, float default_value);
float map_tune_z(const ShowcasePreset* preset, std::string_view key, glm::vec3 v, float default_value);
float map_tune_warmth(const ShowcasePreset* preset, std::string_view key, float default_value);
float map_tune_tint(const ShowcasePreset* preset, std::string_view key, float default_value);
float map_tune_unset(const ShowcasePreset* preset, std::string_view key, float default_value);
// A declared per-map tunable ("<key>.{}") for the current map; with
// `live_default` in place of the declared default.
float get_for_map(const Tunable& t);
float get_for_map_live(const Tunable& t, float live_default);
// The map_tune_* variants for a declared per-map tunable, with its default.
float map_tune_warmth(const ShowcasePreset* preset, const Tunable& t);
float map_tune_tint(const ShowcasePreset* preset, const Tunable& t);
float map_tune_unset(const ShowcasePreset* preset, const Tunable& t);

// With `preset` in force: "exposure." + its name with its exposure as
// default; else the per-map exposure with the look's exposure (or 0) as
// default.
float map_exposure(const ShowcasePreset* preset);

}  // namespace tune
