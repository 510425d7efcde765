#pragma once
// Opening supply drops in the hub: holding use calls a crate up out of the
// floor in front of the player, use at the landed crate opens one drop, the
// camera swings in front of it, the crate trembles and bursts and the three
// rewards are revealed one after another; a last use closes it and it sinks
// away. The HUD reads the phase, the prompt flag, the hold progress and the
// reward entries from the resources in game/hq/hub_flags.hpp.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/hq/hub_flags.hpp"

namespace hq::reveal {

inline constexpr std::string_view kCrateModel = "com_plasticcase_green_big";

struct SupplyCrate {};
// On the local player while the crate is open: kept out of the staged view.
struct RevealMark {};

struct Reward {
  bool character = false;
  std::string key;
  bool is_new = false;
  std::uint8_t tier = 0;
};

struct Drop {
  std::vector<Reward> rewards;
  eng::Entity crate_entity;
  std::optional<eng::Entity> light;
  glm::vec3 rest{0};
  float yaw = 0;
  glm::vec3 facing{0, 0, 1};
  float phase_started_at = 0;
  bool burst_done = false;
  unsigned announced = 0;
};

// The call-in hold time, kept between frames (a resource while the hub runs).
struct HoldTime {
  float seconds = 0;
};

// The phase, the hold progress, the clock and the cards the HUD shows:
// hq::reveal::RevealShown (game/hq/hub_flags.hpp).

// The call-in hold: grows by dt while a drop waits, use is held and
// nothing blocks, else restarts; true (and restarted) when it reaches 0.6 s.
bool hold_step(float& hold, float dt, std::uint32_t unopened, bool held, bool blocked);

struct CratePlace {
  glm::vec3 rest{0};
  float yaw = 0;
  glm::vec3 facing{0};
};
// 90 inches ahead of the player along the view's horizontal forward, at the player's height.
CratePlace crate_place(glm::vec3 player, float view_yaw);

glm::quat crate_turn(float yaw);
// The crate rising (g 0..1 of 0.8 s, u the time since the call-in).
glm::vec3 rising_translation(glm::vec3 rest, float g);
glm::quat rising_rotation(float yaw, float g, float u);
// The tremble before the burst (u since opening; still from 1.1 s on).
glm::quat tremble_rotation(float yaw, float u);
// The crate sinking (s 0..1 of 0.6 s).
glm::vec3 sinking_translation(glm::vec3 rest, float s);

// The entries at u seconds after opening: reward j is shown from u = j + 1.6.
std::vector<RevealEntry> entries_at(std::span<const Reward> rewards, float u);
// The sounds of rewards announced by u (0.7 s after their reveal), raising `announced`.
std::vector<std::string_view> announce(std::span<const Reward> rewards, float u, unsigned& announced);
std::string_view rarity_sound(std::uint8_t tier);
// Phase 3 becomes 4 once u > n + 1.8 for n rewards.
bool reveal_complete(float u, std::size_t n);

struct CameraPose {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
};
// Where the reveal camera wants to be at u after opening; `wall` gives the
// distance to a wall along a ray from the focus (none: clear).
using WallProbe = std::function<std::optional<float>(glm::vec3 from, glm::vec3 dir, float length)>;
CameraPose reveal_camera_target(glm::vec3 rest, glm::vec3 facing, float u, const WallProbe& wall);
float smoothstep01(float x);

void supply_reveal(eng::World& world);
void reveal_camera(eng::World& world);
void supply_reveal_exit(eng::World& world);

}  // namespace hq::reveal
