#pragma once
// A map's ambient effects from its two effect scripts: the id-to-name table
// of "maps/mp/<map>_fx.lsc" and the one-shot effects of
// "maps/createfx/<map>_fx.lsc", read with simple pattern rules (the scripts
// are not run), fog-like effects left out, each placed with its transform and
// start delay for the effects runtime.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"

namespace mapfx {

// True once the current match's map effects were handled (placed or skipped).
struct Started {
  bool value = false;
};

using EffectIds = std::unordered_map<std::string, std::string>;

struct CreatefxEntry {
  std::string name;
  std::array<float, 3> origin{};  // inches, outside axes
  std::array<float, 3> angles{};  // pitch, yaw, roll, degrees
  float delay = 0;                // seconds
};

// A placed effect waiting for the effects runtime: name, transform, start delay.
struct PlacedEffect {
  std::string name;
  eng::Transform transform;
  double delay_ms = 0;
};
// The effects placed for the current match, in script order.
struct MapEffects {
  std::vector<PlacedEffect> effects;
};

EffectIds parse_map_fx_ids(std::string_view text);
std::vector<CreatefxEntry> parse_createfx_entries(std::string_view text, const EffectIds& ids);
std::optional<CreatefxEntry> parse_createfx_entry(std::string_view piece, const EffectIds& ids);
std::optional<std::array<float, 3>> createfx_vector(std::string_view piece, std::string_view key);
// Fog-like effect names (lower case).
bool is_fog_effect_name(std::string_view name_lc);
// The transform of a createfx entry in engine units.
eng::Transform createfx_transform(const CreatefxEntry& e);

// Places the map's effects once a match: the first frame with the match's
// content, unless TARNWICK_NOMAPFX or the player's "Map Effects" setting says
// none; inserts MapEffects.
void map_fx_place(eng::World& world);

struct MapFxPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace mapfx
