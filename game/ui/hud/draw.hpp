#pragma once
// The HUD draw of one view for one frame: the panels in their fixed order,
// each under its show and hide conditions, and the full-screen overlays
// (night vision, tint, flash, low health) and the frame-rate line.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/match/match.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/weapons/state.hpp"

namespace eng {
class World;
}
namespace loadout {
struct Loadout;
}

namespace killstreaks {
struct KeyLabels;
}

namespace ui::hud {

struct DeathRecord {
  std::optional<std::string> killer;
  float respawn_at = 0;                // infinite while waiting for the next round
  std::optional<std::string> watched;  // the teammate the slot's camera follows meanwhile
};

struct GrenadeCounts {
  std::uint32_t frags = 0, specials = 0;
  std::uint8_t special_kind = 255;  // 0 frag, 1 flash, 2 stun, 3 smoke, 255 none
};

struct FlashRecord {
  float end = 0, duration = 0;
};

// The viewed player as the draw uses it.
struct ViewedPlayer {
  eng::Entity entity;
  std::uint32_t id = 0;
  std::uint8_t generation = 0;
  std::uint8_t team = 0;
  std::string name;
  float health = 100;
  weapons::WeaponState weapon;
  bool hide_crosshair = false;  // aiming record: hides the crosshair
  bool aim_flag = false;        // aiming record: passed to the crosshair
  std::uint8_t stance = 0;
  glm::vec3 position{0.0f};
  float yaw = 0;
  std::optional<DeathRecord> death;
  const loadout::Loadout* loadout = nullptr;
  bool hold = false;           // player overlays and death notices suspended
  std::uint8_t device = 2;     // 0 Xbox-style pad, 1 PlayStation pad, 2 keyboard and mouse
  std::optional<GrenadeCounts> grenades;
  std::optional<FlashRecord> flash;
  std::optional<float> tint_end;
  // The loadout's inventory item and its total ammunition, when it has one.
  const weapons::WeaponStats* inventory = nullptr;
  std::uint32_t inventory_total = 0;
};

struct ViewCamera {
  bool perspective = true;
  float fov_y = 0.7853982f;  // radians
  glm::vec3 position{0.0f};
  // Remaining camera values (transform, projection) the panels project with.
  std::array<float, 16> view_from_world{};
};

struct ActiveUav {
  std::uint32_t owner = 0;  // 0: a team-wide UAV
  std::uint8_t team_or_generation = 0;
  float start = 0, end = 0;
};

struct NightVisionState {
  float toggle_time = -1000;
  bool on = false;
};

// Process-wide switches read every frame.
struct HudSwitches {
  bool modern = false;  // sprite-sheet style
  bool crosshair = true, hitmarkers = true, killfeed = true, damage_direction = true;
  float drawfps = 0;
  bool hardcore = false;
  std::uint8_t mode = 0;
  bool campaign = false, hide_compass = false, no_weapons = false;
  // The mission is over (complete or failed): its end screen's text stands
  // where the crosshair would be drawn.
  bool mission_over = false;
  bool hub = false;
  bool laptop_up = false;
  bool networked = false;
  bool obstructed = false;  // the first local player's line of fire is blocked
  bool xp_popups = true, xp_bar = true;  // cg_xp_popups, cg_xpbar
  bool minimap_rotates = true;           // cg_minimap_rotate
};

// Everything the HUD update hands the draw for one view.
struct HudInputs {
  std::uint32_t slot = 0;
  std::optional<ViewedPlayer> player;
  const HudState* view = nullptr;    // this view's record
  const HudState* shared = nullptr;  // view 0's record (kill feed, frame time)
  const HudState* radar = nullptr;   // the record of the view's side's pings and sweep; none: `shared`
  const Minimap* minimap = nullptr;
  std::optional<ViewCamera> camera;
  bool objectives = false;  // the mode has an objective state
  std::vector<ActiveUav> uavs;
  bool killcam = false;  // the view's killcam playback runs
  std::optional<match::MatchState> match;
  NightVisionState night_vision;
  bool suppress_crosshair = false;
  std::optional<std::string> friend_name;  // the campaign's friendly soldier under the crosshair
  std::optional<SlotEntry> slot_prompt;    // the kill streaks' use hint for this view's slot
  std::string link_notice;                 // a networked guest's word on its link to the host (view 0)
  std::string activate_key;                // the use key's name in prompts (keyboard and mouse)
  const killstreaks::KeyLabels* key_labels = nullptr;  // the app's key labels; none: the default keys
  float now = 0;
  HudSwitches switches;
  const eng::World* world = nullptr;  // for the panels' own queries; null in tests
  bool* airstrike_map_drawn = nullptr;  // set when the draw shows the airstrike map
};

// Derived once per draw.
struct HudFlags {
  bool has_player = false, killcam = false, match_over = false, alive = false, uav_visible = false;
};
HudFlags hud_flags(const HudInputs& in);

// Paints the view's HUD; returns the minimap node's values when the minimap was drawn.
std::optional<MinimapView> hud_draw(HudPainter& painter, const HudInputs& in);

// The frame-rate text for cg_drawfps and the smoothed frame time; empty when none is shown.
std::string hud_fps_text(float drawfps, float frame_ms);

// The low-health overlay's alpha at `now`; 0 at full health.
float low_health_alpha(float health, bool hardcore, float now);

}  // namespace ui::hud
