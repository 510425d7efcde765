#pragma once
// The match HUD's records: one HudState per view (view 0 the resource
// HudState, views 1 to 3 the elements of ExtraHuds), the notices of the kill
// feed, the minimap resource and the minimap record the draw returns.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/ui/draw/placement.hpp"

namespace ui::hud {

inline constexpr float kNever = -std::numeric_limits<float>::infinity();

inline constexpr std::size_t kMaxViews = 4;  // split-screen views
inline constexpr std::size_t kFeedRows = 4;  // the kill feed's rows in each view

// One piece of a kill-feed line or text notice.
struct NoticePart {
  struct Text {
    std::string text;
    std::array<float, 3> colour{1, 1, 1};
    friend bool operator==(const Text&, const Text&) = default;
  };
  // Arguments go to "&&1" and "&&2" of the localised text or the fallback.
  struct Localized {
    std::vector<std::string> args;
    std::string_view key, fallback;
    friend bool operator==(const Localized&, const Localized&) = default;
  };
  struct Icon {
    std::string image;
    float width_scale = 1;  // 1 square, 2 or 4 wide
    friend bool operator==(const Icon&, const Icon&) = default;
  };
  // A white text whose "&&1", "&&2", ... stand for the localised texts of
  // `names`, localization keys looked up when the line is drawn (a key
  // without a text shows as itself).
  struct Named {
    std::string text;
    std::vector<std::string> names;
    friend bool operator==(const Named&, const Named&) = default;
  };
  std::variant<Text, Localized, Icon, Named> value;
  friend bool operator==(const NoticePart&, const NoticePart&) = default;
};

struct Notice {
  std::vector<NoticePart> parts;
  float time = 0;
  // The one view that shows it (a local player's own line); none: every view.
  std::optional<std::uint64_t> view{};
  friend bool operator==(const Notice&, const Notice&) = default;
};

struct TimedPoint {
  glm::vec3 at{0.0f};
  float time = 0;
  friend bool operator==(const TimedPoint&, const TimedPoint&) = default;
};

struct AwardNotice {
  std::string title, text, icon;
  float start = 0;
};

// What the draw produced for a view's minimap node (compass material values).
struct MinimapView {
  float x = 0, y = 0, w = 0, h = 0;  // window pixels
  std::string material;
  std::array<float, 4> center_scale{}, dir_alpha{}, shape{}, outline_color{};
};

// The level's minimap: the image and how the map lies on it (outside game's inches).
struct Minimap {
  std::string material;
  std::array<float, 2> northwest{}, east{1, 0}, north{0, 1}, size{1, 1};
};

struct HudState {
  // Per view.
  std::string weapon_label;
  float label_time = kNever;
  std::optional<MinimapView> minimap;
  std::vector<TimedPoint> damage_directions;  // attacker positions
  std::vector<std::string> menus;             // the HUD's own menus ("scoreboard")
  std::vector<draw::DrawCommand> draw_entries;
  std::optional<std::string> swap_offer;
  std::int32_t kill_points = 0;
  float kill_chain_time = kNever;
  float frame_ms = 0;  // smoothed
  float hit_time = kNever, kill_time = kNever, hit_start_time = kNever, headshot_time = kNever;
  bool on_enemy = false;  // the crosshair is on an enemy
  bool airstrike_map_drawn = false;  // this frame's draw showed the airstrike map (view 0)
  // The event intake's records (view 0), but for the streak notices, which
  // each view keeps for its own player, and the radar, which each side keeps.
  std::vector<Notice> notices;  // oldest first; every view's lines in view 0's record
  // The class-change lines taken in and not yet logged; the HUD's update
  // logs them with the texts it shows.
  std::vector<NoticePart::Named> class_notices_to_log;
  // The radar of the view's side: fire pings of its enemies' unsilenced
  // shots and its UAV's sweep. Views on one side read the first one's
  // record (`radar_view`, this view or an earlier one); the others are empty.
  std::size_t radar_view = 0;
  std::map<eng::Entity, TimedPoint> fire_pings;
  std::vector<TimedPoint> uav_pings;
  bool sweep_active = false;
  std::uint32_t sweep_index = 0;
  float sweep_time = 0;
  std::uint32_t earned_kills = 0;
  std::uint8_t earned_kind = 255;
  float earned_time = kNever;
  std::uint8_t unavailable_kind = 255;
  float unavailable_time = kNever;
  // Filled by the progression code.
  std::vector<AwardNotice> awards;
  std::int32_t xp_gain = 0;
  float xp_time = kNever;
};

// Views 1 to 3: element v - 1; grown on demand, never shrunk.
struct ExtraHuds {
  std::vector<HudState> views;
};

// The record of view `v` (0: `first`), growing `extra` as needed.
HudState& hud_view_state(HudState& first, ExtraHuds& extra, std::size_t v);

}  // namespace ui::hud
