#pragma once
// The headquarters hub on the HUD: the stations' names and the travel
// markers floating over the level, the course boards in the world, the
// course's title, subtitle and status, the hub's use prompt and the
// supply-drop call-in line with its bar. The prompts are made from the
// hub's shared values, gathered once a frame into HubShared.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/hq/base/base.hpp"
#include "game/ui/hud/painter.hpp"

namespace eng {
class World;
}

namespace ui::hud {

// The hub's values the prompts read.
struct HubShared {
  bool hub_active = false;
  bool in_armed_area = false;  // the range and course areas
  std::uint32_t reveal_phase = 0;
  bool drop_ready = false;                   // a landed supply box in reach
  float hold_progress = 0;                   // the call-in hold, 0 to 1
  std::optional<std::uint32_t> station;      // in reach, 0 to 6
  std::optional<std::uint32_t> destination;  // the selected travel destination
  std::uint32_t unopened_drops = 0;
  std::string supply_key;  // the keyboard key that calls a drop in
};
HubShared hub_shared_now(const eng::World& world);

// Device kinds: 0 pad, 1 PlayStation pad, 2 keyboard and mouse.
std::optional<std::string> hud_use_prompt_text(const HubShared& hub, std::uint8_t device);
// The call-in line and its hold progress.
std::optional<std::pair<std::string, float>> hud_hq_shared_view(const HubShared& hub, std::uint8_t device);

// The course panel: title, subtitle and status, and the boards.
struct HubCourseState {
  std::optional<std::string> title, subtitle, status;
  std::vector<hq::base::BestTimesBoard> boards;
};
HubCourseState hud_hq_course_state(const eng::World& world);

// The camera the world labels are projected with: its position (metres) and
// a projection to the painter's pixels (none behind the camera or outside).
struct HubCamera {
  glm::vec3 position{0.0f};
  std::function<std::optional<glm::vec2>(glm::vec3)> project;
};
// The prompts' device, when the hub has a local player.
struct HubView {
  std::uint8_t device = 2;
  bool reveal_cards = false;  // the supply-drop reveal's cards are on screen
};

void hud_station_label(HudPainter& p, std::string_view text, float x, float y, const Colour& colour);
void hud_hub_labels_draw(HudPainter& p, const std::optional<HubCamera>& camera, const HubCourseState& course,
                         const HubShared& hub, const std::optional<HubView>& view, std::uint32_t reveal_phase);
// The whole-window hub HUD of the frame, from the world (nothing outside the hub).
void hud_hub_labels(HudPainter& p, const eng::World& world, float now);

}  // namespace ui::hud
