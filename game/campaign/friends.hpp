#pragma once
// Two view-driven systems of a running mission: the turret bone of a vehicle
// the player rides as a gunner turns with his view, and the name of the
// friendly soldier under the crosshair is published for the HUD.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "lsc/level/level.hpp"
#include "lsc/vm.hpp"

namespace campaign {

// The bone rotation that points its +x along a direction given in the
// bone parent's frame: a turn about +y by the yaw, then about +z by the pitch.
glm::quat turret_bone_rotation(glm::vec3 direction_in_parent);
void campaign_vehicle_turret_aim(eng::World& world);

// The fallback name of a level entity: a known character's name when the
// class name holds its key, "DEZ" and the id's last three digits for allies'
// classes, else a soldier's rank picked by the id.
std::string campaign_friend_default_name(std::string_view classname, std::uint64_t id);
// The name shown for a friendly record: none unless it is alive and of the
// team "allies"; its script name, its map key "script_friendname" or the fallback.
std::optional<std::string> friend_name_of(const lsc::level::LevelEntity& rec, const lsc::vm::Vm& vm);
void campaign_friend_name(eng::World& world);

// The published name (none: nobody friendly under the crosshair).
std::optional<std::string> campaign_friend_name_text();
void set_campaign_friend_name_text(std::optional<std::string> name);

}  // namespace campaign
