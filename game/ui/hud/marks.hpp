#pragma once
// The short-lived marks around the middle of the view: the hitmarker (pops
// on a hit, red on a kill), the damage directions, the grenade indicators
// and, with the explosives-detecting perk, markers over enemy claymores and
// C4 nearby.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/match/records/team.hpp"

namespace eng {
class World;
}

#include "game/ui/hud/painter.hpp"

namespace ui::hud {

// The view record's hit times (seconds on the draw pass's clock).
struct HitTimes {
  float last_hit = -1000, last_kill = -1000, pop_time = -1000;
};
// The hitmarker of a frame: half its size, alpha, kill look and image name.
struct HitmarkerLook {
  float half_size = 0, alpha = 0;
  bool kill = false;
  std::string image;
};
// None while no marker shows; reads the `hitmarker.*` tunables.
std::optional<HitmarkerLook> hitmarker_look(const HitTimes& times, float now);
// `ads` is the weapon's aim-down-sights fraction.
void hud_hitmarker(HudPainter& painter, const HitTimes& times, float ads, float now);

// The angle of a source around the view's centre: 0 ahead, positive to the
// right (positions in engine metres, yaw in radians).
float mark_angle(glm::vec3 source, glm::vec3 player, float yaw);

struct DamageFrom {
  glm::vec3 source{0.0f};
  float time = 0;
};
void hud_damage_directions(HudPainter& painter, std::span<const DamageFrom> list, glm::vec3 player, float yaw,
                           float now);

// A live grenade as the indicators see it: kind 0 frag, 1 flash, others ignored.
struct GrenadeNear {
  std::uint8_t kind = 0;
  bool excluded = false;
  glm::vec3 position{0.0f};
};
// The grenades the indicators show: frags within 250 inches (not in
// hardcore), flash grenades within 500.
bool grenade_indicated(const GrenadeNear& g, glm::vec3 player, bool hardcore);
void hud_grenade_indicators(HudPainter& painter, std::span<const GrenadeNear> grenades, glm::vec3 player, float yaw,
                            bool hardcore);

// An enemy claymore or C4 near the viewer: horizontal distance in inches, position in metres.
struct NearExplosive {
  float distance = 0;
  glm::vec3 position{0.0f};
};
// The placed "claymore_mp" and "c4_mp" of other players (of the other team
// outside free-for-all) within 512 inches horizontally and 128 vertically,
// in query order.
std::vector<NearExplosive> hud_explosives_near(const eng::World& world, glm::vec3 viewer, eng::Entity viewer_entity,
                                               match::Team viewer_team);
// Nearest first, at most four.
std::vector<NearExplosive> nearest_explosives(std::vector<NearExplosive> found);
// The bomb-squad markers over the marked explosives; `project` maps a world point to view pixels.
template <class Project>
void hud_explosive_markers(HudPainter& painter, std::span<const NearExplosive> marked, const Project& project);
void hud_explosive_marker_at(HudPainter& painter, glm::vec2 pixel);

template <class Project>
void hud_explosive_markers(HudPainter& painter, std::span<const NearExplosive> marked, const Project& project) {
  for (const NearExplosive& e : marked)
    if (const std::optional<glm::vec2> px = project(e.position + glm::vec3(0, 0.6096f, 0)))
      hud_explosive_marker_at(painter, *px);
}

}  // namespace ui::hud
