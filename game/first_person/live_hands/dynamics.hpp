#pragma once
// One frame of live hands: this frame's events (shots, bursts, aim, switches,
// landings, sprints, reload notes, damage, walls) turned into impulses on the
// springs, idle motion and fidgets added, the springs integrated in fixed
// sub-steps and the whole-view outputs written.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/first_person/live_hands/live_hands.hpp"

namespace first_person::live_hands {

struct Note {
  float fraction = 0.0f;  // of the clip's length
  std::string_view name;
};

// What the frame brings for one pawn.
struct HandFrame {
  float now = 0.0f;
  float frame_dt = 0.0f;
  glm::vec3 velocity{0.0f};  // metres per second
  float lean = 0.0f;
  bool on_ground = true;
  bool sprinting = false;
  bool weapon_busy = false;
  const weapons::WeaponStats* record = nullptr;
  std::uint32_t clip = 0;  // rounds in the clip
  float ads = 0.0f, laser = 0.0f;
  std::uint32_t shots = 0;
  bool has_loadout = false;
  bool switching = false;  // a weapon switch is under way
  bool switch_flag = false;  // the loadout's raise flag: the new weapon is coming up
  std::optional<float> health, last_hurt;
  bool hardcore = false;
  bool inspecting = false;  // the view model's inspection runs
  bool offhand = false, melee = false;
  std::optional<bool> fire_held;  // none without weapon input
  // The view model's clip: its id, playback time, length in seconds and notes.
  std::optional<std::uint64_t> clip_id;
  float clip_time = 0.0f, clip_length = 0.001f;
  std::span<const Note> notes;
  std::vector<std::pair<float, float>> hurts;  // (amount, side) per damage message
  float wall = 1.0f;                             // free fraction of the wall probe
};

// The free fraction of the wall probe from its two hits (none: a miss).
float wall_fraction(std::optional<float> sphere_distance, std::optional<glm::vec3> sphere_normal, bool ray_hit,
                    glm::vec3 forward, float length, float facing);

// How hard a landing at this vertical speed (m/s, negative down) is: 0 to 3.
float landing_fall(float vertical_speed);

// Advances the state by one frame (steps after the first-update set-up).
void live_hands_step(LiveHands& h, const HandFrame& f);

// The notes passed since the clip memory, as impulses are found for them:
// 0 clip out, 1 clip in, 2 chamber; each note once.
std::vector<int> reload_beats(const LiveHands& h, const HandFrame& f);

}  // namespace first_person::live_hands
