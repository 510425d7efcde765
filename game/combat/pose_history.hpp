#pragma once
// Shot support over past poses: a pawn's pose at a past moment from its pose
// history, a shot ray tested against one hit location at that pose, a
// weapon's per-location damage multipliers and the pickup test's line.
//
// Everything here is a plain function of its arguments, so lag compensation
// can rewind any history it keeps.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/physics/types.hpp"

namespace drelk {
struct GenericStruct;
}
namespace eng {
class World;
}
namespace eng::physics {
class SpatialQuery;
}

namespace combat {

struct PoseSample {
  float time = 0.0f;  // match time
  glm::vec3 pos{0.0f};
  float yaw = 0.0f;
  float lean = 0.0f;
  std::uint8_t stance = 0;  // 0 standing, 1 crouching, else prone; 255 = missing
  bool missing() const { return stance == kMissingStance; }
  static constexpr std::uint8_t kMissingStance = 255;
  friend bool operator==(const PoseSample&, const PoseSample&) = default;
};

// The pose at time t of a history in time order (oldest first); a missing
// sample for an empty history.
PoseSample lagcomp_history_at(std::span<const PoseSample> history, float t);

enum class HitLocation : std::uint8_t;

// Where a hit location stood at time t by its pawn's history (the pawn at
// the sample's feet, turned by its yaw, the location posed for its stance
// and lean); none when the history holds no pose there.
std::optional<eng::physics::Pose> rewound_location_pose(HitLocation location, std::span<const PoseSample> history,
                                                        float t);

// Tests the shot ray against the single collider `target`. With a rewind
// time and the history of the target's pawn (the caller's lookup), a hit
// location is tested at its pose of that moment; otherwise where it is now.
std::optional<eng::physics::RayHit> rewound_ray_hit(const eng::World& world,
                                                    const eng::physics::SpatialQuery& spatial,
                                                    const eng::physics::Ray& ray,
                                                    const eng::physics::QueryFilter& filter, eng::Entity target,
                                                    std::optional<float> rewind_time,
                                                    std::span<const PoseSample> target_history);

// The float members "locationDamageMultipliers[i]" for the five indices
// (a missing member reads 0).
std::array<float, 5> weapon_location_multipliers(const std::array<std::uint32_t, 5>& indices,
                                                 const std::function<float(std::string_view)>& get_float);
std::array<float, 5> weapon_location_multipliers(const std::array<std::uint32_t, 5>& indices,
                                                 const drelk::GenericStruct& weapon_def);
// The indices the weapon reader passes: head, neck, torso, lower torso, legs.
inline constexpr std::array<std::uint32_t, 5> kLocationMultiplierIndices = {2, 3, 4, 5, 12};

// The pickup test's description of a ground weapon.
struct PickupHint {
  std::string_view weapon;
  std::string_view model;
  std::uint32_t magazine = 0;
  std::uint32_t reserve = 0;
  glm::vec3 position{0.0f};  // the pickup's
};
std::string pickup_hint_line(glm::vec3 viewer_feet, float eye_height, const PickupHint& pickup);

}  // namespace combat
