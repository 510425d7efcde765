#pragma once
// The headquarters hub: an ordinary match on the training level without
// bots or limits in which the player cannot die. `Headquarters` marks a
// requested or running hub; hq::HubActive (game/hq/hub_flags.hpp) says it runs.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "game/state/match_config.hpp"

namespace hq {

// Present from the moment a hub match is requested until it is left.
struct Headquarters {};

// The hub spawn given by TARNWICK_HQ: game inches and yaw in degrees.
struct HubSpawn {
  float x = 0, y = 0, z = 0, yaw = 0;
};

// The map the hub plays on: the training level, which is the default map
// (content::kTrainingLevelZone, whose layout key is the hub's own).
inline constexpr const char* kHubMap = state::kDefaultMap;

// The local player's pawn when there is exactly one.
std::optional<eng::Entity> single_local_player(eng::World& world);

// While the hub runs, holds the local players' health far above any damage
// (PreUpdate, before the frame's hits).
void hub_health_guard(eng::World& world);
// While the hub runs, sets the local players' health back to full for the
// frame's presentation (PostUpdate).
void hub_health_restore(eng::World& world);

// The hub's part of the local player's input filter (Update, before the
// input is gathered).
void hub_input_context(eng::World& world);

// The station the player stands at and uses (its menu script, a travel
// pad's request), after the frame's use input.
void hub_stations(eng::World& world);

// Brighter under a roof, darker under open sky: the exposure offset from a
// ray straight up from the first view's camera.
void hub_exposure(eng::World& world);

// No bots, no time or score limit, bot skill 0.5, team deathmatch.
state::MatchConfig hub_match_config();

// The four numbers of a TARNWICK_HQ value (pieces between commas, trimmed,
// that read as numbers; the others skipped), or none unless exactly four.
std::optional<HubSpawn> parse_hub_spawn(std::string_view text);
// Engine position (metres) and yaw (radians) of the hub spawn: the given
// one, or the built-in (-40, -1040, 16) inches at 144 degrees.
std::pair<glm::vec3, float> hub_spawn_point(const std::optional<HubSpawn>& spawn);

// The exposure offset after dt seconds easing towards `target`.
float exposure_step(float current, float target, float dt);

struct HqPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace hq
