#pragma once
// The spectator: an observer's camera for watching a match of bots. It
// follows a bot from its eyes or over its shoulder, steps from bot to bot
// with the mouse buttons, or flies free; two text boxes tell the score, the
// recent kills and whom the camera follows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "game/bots/spectate_set.hpp"
#include "game/combat/combat.hpp"

namespace bots::spectate {

struct Spectator {
  std::optional<std::string> follow_request;
  bool free_ready = false;
  glm::vec3 free_position{0};
  std::optional<eng::Entity> followed;
  std::optional<eng::Entity> hidden_body;
  float yaw = 0, pitch = -0.5f;
  float fly_speed = 8;
  bool third_person = false;
};

// The two text boxes.
struct Overlay {};
struct MatchOverlay {};

// Whether there is a spectator, from the option's value, the environment's
// and photo mode: none for no spectator, else its follow request (none: the
// free camera).
std::optional<std::optional<std::string>> spectate_choice(std::optional<std::string_view> option,
                                                          std::optional<std::string_view> env, bool photo);

struct BotEntry {
  std::string name;
  std::uint8_t team = 0;
  eng::Entity entity;
  std::string role;  // "Anchor", "Rusher" or "Flanker"
};
// Sorted by team byte, then by name byte by byte.
void sort_bots(std::vector<BotEntry>& bots);
// The bot a follow request names: by name, else by role (ASCII case ignored), else the first.
std::optional<eng::Entity> resolve_follow(std::string_view request, std::span<const BotEntry> bots);
// The next (or previous) bot of the sorted list, wrapping; from nothing the first (or last).
std::optional<eng::Entity> step_bot(std::span<const BotEntry> sorted, std::optional<eng::Entity> followed, bool forward);
// The fly speed after a frame's vertical wheel movement.
float fly_speed_after_wheel(float speed, float wheel_y);
// The free camera's start over the map: the points' average, 700 inches up and 900 along +z.
glm::vec3 free_camera_start(std::span<const glm::vec3> points);
// Yaw about up, then pitch about the side axis.
glm::quat view_rotation(float yaw, float pitch);
// How far the over-the-shoulder camera sits from the eye along its offset.
float shoulder_distance(std::optional<float> hit_distance, float offset_length);

// The overlay texts.
std::string team_debug_name(std::uint8_t team);
std::string time_left_text(float time_left);
std::string match_box_text(const std::optional<std::string>& score_line, std::span<const combat::KillFeedEntry> feed,
                           float now);
struct FollowedFacts {
  std::string name, team, role, behaviour;
  bool dead = false;
  float health = 0;
};
std::string camera_box_text(const std::optional<FollowedFacts>& followed, bool third_person, float fly_speed);

// Adds the spectator's resource and systems when one is asked for.
void spectate_register(eng::App& app);

}  // namespace bots::spectate
