#pragma once
// One campaign mission from its map load to the next mission or the menus:
// the player's start and the spawn points, the waypoint objectives, the
// player's death and kills and the end of the mission with its hand-over.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/campaign/campaign.hpp"
#include "game/content/map_entities.hpp"

namespace campaign {

// The start pose (inches and degrees): the override, else the row's, else
// the first "info_player_start" of the map (origin and yaw; the origin and
// yaw 0 when it has no origin or there is none).
std::array<float, 4> mission_start_pose(const Mission& mission, const CampaignStartOverride* override_pose,
                                        std::optional<std::pair<std::array<float, 3>, float>> map_start);

// The mission's spawn points: 13 points at the start pose (kinds 0 to 12),
// then one of kind 10 at every "actor_*" entity with an origin, in map order.
std::vector<content::SpawnPoint> mission_spawn_points(const std::array<float, 4>& pose,
                                                      const std::vector<std::vector<std::pair<std::string, std::string>>>& entities);

// One frame of the waypoint objectives with the player at `player` (engine
// metres): the furthest reached waypoint of the current objective advances
// it. Answers the log lines of what happened.
std::vector<std::string> objectives_step(Campaign& campaign, const glm::vec3& player, float reach, float now);

// The mission a won mission hands over to: the row its next level names;
// none while it is played, without a next level, or for a level the table
// does not hold (then the player goes back to the menus).
const Mission* next_mission(const Campaign& campaign, const std::vector<Mission>& table);

// The objective items' warm glow at `seconds`: brightness between 0.35 and 1
// at 0.8 cycles a second.
glm::vec3 objective_glow_colour(float seconds);

// Engine position (metres, y up) and yaw (radians) of a level pose.
content::SpawnPoint spawn_point_at(const std::array<float, 3>& inches, float yaw_degrees, content::SpawnKind kind);

// The systems (registered by the campaign plugin).
void campaign_active_mark(eng::World& world);
void campaign_mission_start(eng::World& world);
void campaign_player_death(eng::World& world);
void campaign_objectives_update(eng::World& world);
void campaign_mission_end(eng::World& world);
void campaign_mission_exit(eng::World& world);
void campaign_advance_to_loading(eng::World& world);
void campaign_exit_cleanup(eng::World& world);
void view_model_hide_update(eng::World& world);
void objective_material_pulse(eng::World& world);
}  // namespace campaign
