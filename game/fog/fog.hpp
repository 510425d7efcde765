#pragma once
// The map's fog: an exponential fog that begins at a start distance and is
// half strong a given distance further on, read from the map's art script
// and carried on the engine's linear fog kind (whose shader functions this
// module replaces), with per-map tunables for reach, tone, warmth and start.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/render/frame.hpp"
#include "game/atmos/map_fog.hpp"

namespace drelk {
struct Zone;
}

namespace fog {

inline constexpr std::string_view kFogShaderPath = "embedded://eng/render/fog.glsl";
std::string_view fog_shader_source();

// The fog an art script sets (enabled false without one).
atmos::MapFog parse_art_script(std::string_view text);
// The art script of `map` among the zones' raw files ("maps/createart/<map>_art.lsc", any ASCII case).
std::optional<std::string> find_art_script(std::span<const drelk::Zone> zones, std::string_view map);
// The log text after "fog: ".
std::string describe_fog(const atmos::MapFog& fog);

// The per-map multipliers, clamped.
struct FogTunables {
  float reach = 1, tone = 1, warm = 0, start = 1;
  friend bool operator==(const FogTunables&, const FogTunables&) = default;
};
FogTunables fog_tunables(const eng::World& world);
// The camera fog for the map's fog; `no_start` is TARNWICK_FOGNOSTART.
eng::render::FogSettings camera_fog(const atmos::MapFog& fog, const FogTunables& t, bool no_start);

struct FogPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace fog
