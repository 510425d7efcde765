#pragma once
// The objective modes on the HUD: an icon per objective on the minimap, an
// icon floating over each in the view, and the centre-screen texts (round
// result, sudden death, the headquarters countdown, capture, plant and
// defuse progress with its bar, the hold prompts and the bomb carrier's
// briefcase). Pure functions of the objective record, the viewer and the view.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace match {
struct Objectives;
struct BombSite;
}  // namespace modes

namespace ui::hud {

struct HudPainter;

// "captureneutral", "defend" or "capture" for an objective of `owner` seen by `team`.
std::string_view objective_flag_word(std::uint8_t owner, std::uint8_t team);
// "white", "green" or "red".
std::string_view objective_colour_word(std::string_view word);
// "target", "defend", "defuse", or none for a site not shown.
std::optional<std::string_view> objective_site_word(const match::Objectives& o, std::size_t site, std::uint8_t team);
// "_" and the lower-case letter for a site without owner, else empty.
std::string objective_site_suffix(const match::BombSite& site);
bool objective_bomb_shown(const match::Objectives& o, std::uint8_t team);

// A named icon at a world point (metres).
struct ObjectiveIcon {
  std::string name;
  glm::vec3 position{0.0f};
  friend bool operator==(const ObjectiveIcon&, const ObjectiveIcon&) = default;
};
// The minimap icons and the floating icons (points already raised), in drawing order.
std::vector<ObjectiveIcon> objective_minimap_icons(const match::Objectives& o, std::uint8_t team);
std::vector<ObjectiveIcon> objective_waypoints(const match::Objectives& o, std::uint8_t team);

// A minimap point outside -1..1 pulled onto the border in its direction.
glm::vec2 objective_map_clamp(glm::vec2 uv);

using MinimapProjection = std::function<glm::vec2(glm::vec3)>;
using MinimapIconDrawer = std::function<void(HudPainter&, std::string_view name, glm::vec2 uv, float size,
                                             float rotation, float alpha)>;
void hud_objective_icon_name(HudPainter& painter, const match::Objectives& o, std::uint8_t team,
                             const MinimapProjection& project, const MinimapIconDrawer& draw);

// Projects a world point to viewport pixels; none behind the camera or outside the view.
using ViewProjection = std::function<std::optional<glm::vec2>(glm::vec3)>;
// `forward` is the camera's viewing direction, `eye` its position.
void hud_waypoint_icon(HudPainter& painter, const match::Objectives& o, std::uint8_t team, float width,
                       float height, glm::vec3 eye, glm::vec3 forward, const ViewProjection& project);

// The progress case the texts show: its localisation key, fallback and progress.
struct ObjectiveProgress {
  std::string_view key, fallback;
  float progress = 0;
  friend bool operator==(const ObjectiveProgress&, const ObjectiveProgress&) = default;
};
std::optional<ObjectiveProgress> objective_progress(const match::Objectives& o, eng::Entity pawn, std::uint8_t team,
                                                    glm::vec3 position);
enum class ObjectivePrompt : std::uint8_t { None, Plant, Defuse };
ObjectivePrompt objective_prompt(const match::Objectives& o, eng::Entity pawn, std::uint8_t team,
                                 glm::vec3 position);
// "HQ offline in" and the time left as m:ss, whole seconds rounded up.
std::string objective_countdown_text(std::string_view words, float left);

void hud_objective_text(HudPainter& painter, const match::Objectives& o, eng::Entity pawn, std::uint8_t team,
                        glm::vec3 position, bool alive, std::string_view use_label, bool hardcore, float now);

}  // namespace ui::hud
