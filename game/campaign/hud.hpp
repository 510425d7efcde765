#pragma once
// The mission HUD over the match HUD: the mission's title for the first
// seconds, the current objective with the latest script messages and the use
// hint, the current objective's point for the match HUD, and at the end a
// darkened screen with "MISSION COMPLETE" or "MISSION FAILED", the mission's
// time and kills. Everything shown is worked out from `campaign::Campaign`
// each frame; the texts come from the pure functions below.
#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/world.hpp"
#include "game/campaign/campaign.hpp"

namespace campaign::hud {

// The HUD's nodes.
struct Root {};  // holds the title, the objective text and the marker
struct Title {};
struct ObjectiveText {};
struct Marker {};
struct EndScreen {};
struct EndHeading {};
struct EndBody {};

struct CurrentObjective {
  std::string key;
  std::string text;  // the default text
  std::optional<Vec3> position;  // inches, the base game's axes
};
// The scripts' current objective when it is "active" or "current", else the
// first such one; for missions without scripts, the row's objective with its
// next waypoint.
std::optional<CurrentObjective> current_objective(const Campaign& c);

// (key, default) -> the localized text, or the default.
using Localize = std::function<std::string(std::string_view key, std::string_view fallback)>;
// The localize entries of the loaded zones (the first entry of a name wins);
// none while no zones are loaded.
std::optional<Localize> zone_localize(const eng::World& world);

// "OBJECTIVE\n<text>", the messages of the last 5 s and the use hint.
std::string objective_text(const Campaign& c, float now, const Localize& localize);
// The title's opacity: in over 1 s, out from 4.5 s to 6 s; 0 for scripted or ended missions.
float title_alpha(const Campaign& c, float now);
// The end screen: heading, body and background opacity; `localize` is null
// when no zones are loaded.
std::string end_heading(const Campaign& c);
std::string end_body(const Campaign& c, float now, const Localize* localize);
float end_background_alpha(const Campaign& c, float now);

// Resource (inserted by the campaign's plugin): the current objective's
// point for the match HUD (present 0 when there is none), written by
// objective_marker_update every frame of a running mission.
struct ObjectiveMarker {
  std::uint32_t present = 0;
  Vec3 position{};
  friend bool operator==(const ObjectiveMarker&, const ObjectiveMarker&) = default;
};
// The world's marker; none in a world without it.
ObjectiveMarker objective_marker(const eng::World& world);

// The on-screen waypoint marker of a mission without scripts: its text and
// the point its centre goes to (logical pixels). None while the mission has
// ended, runs its scripts, has no waypoint, or the point is behind the view.
struct MarkerPlacement {
  std::string text;
  glm::vec2 centre{0, 0};
  friend bool operator==(const MarkerPlacement&, const MarkerPlacement&) = default;
};
// `project` takes a game position (metres) to logical pixels, none behind the camera.
using Project = std::function<std::optional<glm::vec2>(glm::vec3)>;
std::optional<MarkerPlacement> waypoint_marker(const Campaign& c, const Project& project, glm::vec3 player);

// The systems (registered by the campaign plugin).
void campaign_hud_spawn(eng::World& world);
void objective_text_update(eng::World& world);
void objective_marker_update(eng::World& world);
void title_fade(eng::World& world);
void end_screen_update(eng::World& world);
// The mission's HUD and the scripts' texts stand aside while a menu is open
// (the pause menu names the mission itself, and the objective text would lie
// over its rows) and while the fresh world settles behind its loading card.
bool mission_hud_aside(const eng::World& world);
// The title, the objective text and the marker follow it; the end screen stays.
void hud_stands_aside(eng::World& world);

}  // namespace campaign::hud
