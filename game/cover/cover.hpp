#pragma once
// Cover: a pawn pressed against a wall. The components the cover systems keep
// on pawns, the spot type the probes find, the per-slot camera state, the
// process-wide flags other features read, the gate and the tunables.
//
// Lengths metres, angles radians, times seconds of the game clock. Tunables
// are kept in the outside game's inches and degrees.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/player/process_wide.hpp"

namespace cover {

inline constexpr float kInch = 0.0254f;

// A pawn in cover. Never carried together with CoverDash.
struct InCover {
  std::optional<glm::vec3> approach;  // the spot still slid onto after taking cover
  glm::vec3 normal{0.0f};             // horizontal, away from the wall
  glm::vec3 along{0.0f};              // (-normal.z, 0, normal.x)
  float push_away = 0.0f;             // seconds pushed away from the wall without aiming
  float since = 0.0f;
  bool corner_left = false;
  bool corner_right = false;
  bool high = false;  // standing cover
  friend bool operator==(const InCover&, const InCover&) = default;
};

// A pawn running to a cover spot further away.
struct CoverDash {
  float deadline = 0.0f;
  glm::vec3 target{0.0f};
  glm::vec3 normal{0.0f};
  bool high = false;
  friend bool operator==(const CoverDash&, const CoverDash&) = default;
};

// A pawn that has just left cover (for the body's animation choice).
struct LeavingCover {
  float since = 0.0f;
  bool high = false;
  friend bool operator==(const LeavingCover&, const LeavingCover&) = default;
};

// The cover key of a remote player, as the host's input receiver saw it.
struct CoverTap {
  bool tapped = false;  // set now, clear in the previous input
  bool held = false;
  friend bool operator==(const CoverTap&, const CoverTap&) = default;
};

// Per local slot (slots above 3 use index 3).
struct CoverView {
  std::array<bool, 4> flip{};
  std::array<bool, 4> blocked{};
  std::array<bool, 4> auto_swapped{};
  std::array<float, 4> side{};
  std::array<float, 4> aim{};
};
constexpr std::size_t slot_index(std::uint64_t slot) { return slot > 3 ? 3 : static_cast<std::size_t>(slot); }

struct CoverPoint {
  glm::vec3 pos{0.0f};     // at the probe's feet height, held off the wall
  glm::vec3 normal{0.0f};  // the wall's horizontal normal
  bool high = false;
  friend bool operator==(const CoverPoint&, const CoverPoint&) = default;
};
// Debug form: CoverPoint { pos: Vec3(x, y, z), normal: Vec3(..), high: b }.
std::string cover_point_text(const CoverPoint& p);

// A local pawn's cover prompt, written each frame by the cover step: a spot
// can be taken here, the pawn is in cover (or dashing to it), the shot from
// cover is blocked. The HUD's hint, the pad's prompts and bindings and a
// guest's automatic cover key read it; a pawn without one has no prompt.
struct CoverPrompt {
  bool available = false;
  bool engaged = false;
  bool shot_blocked = false;
  friend bool operator==(const CoverPrompt&, const CoverPrompt&) = default;
};

// Resource: the start's cover switch, read when the cover plugin is built so
// that each app has its own. `forced`: TARNWICK_COVER is present, cover runs
// in every mode.
struct CoverSwitches {
  bool forced = false;
};

// Cover runs in the third-person mode (mode 6) or when CoverSwitches forces it.
bool cover_enabled(const eng::World& world);

// The tunables, read on every use (inches and degrees as the file keeps them).
struct Tunables {
  float stand_off, slide_high, slide_low, edge_margin, prone_room, pitch_up_deg, pitch_down_deg;
  float cam_right, cam_up, cam_back, ads_cam_right, ads_cam_up, ads_cam_back, ads_fov;
};
Tunables tunables();
Tunables default_tunables();

}  // namespace cover

// The cover systems in the frame: the local player and remote players take,
// keep and leave cover after the input is read and before the movement step;
// dead pawns leave cover; the leaving mark expires; the bots' cover map grows.
namespace cover {

void cover_take_local(eng::World& world);
void cover_take_remote(eng::World& world);
void cover_guest_hold(eng::World& world);
void cover_leaving_expire(eng::World& world);
void cover_prone_room(eng::World& world);
void cover_pitch_clamp(eng::World& world);
void cover_fire_origin(eng::World& world);
void cover_shoulder_side(eng::World& world);
// Starts the cover animation loader once cover is enabled.
void cover_force_third_person(eng::World& world);
// Narrows the slot cameras' field of view with the aim while cover is on.
void cover_aim_fov(eng::World& world);
// Aims the local player's next shots from its gun at what the camera's
// centre points at, or from above or beside its cover.
void cover_third_person_aim(eng::World& world);
// Cover ends with death: a dead pawn loses InCover and CoverDash, so it does
// not come back into play pressed to the wall it died at.
void cover_end_at_death(eng::World& world);

struct CoverPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace cover
