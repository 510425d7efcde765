#pragma once
// Actor figures' tables and the figure keys: the 18 guns a figure can hold
// and the 42 idle poses it can play, stepping a figure's pose, character
// and gun, the gun it carries, and its description in the status line.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/map_editor/editor.hpp"
#include "game/map_editor/palette.hpp"
#include "game/supply/supply.hpp"

namespace map_editor::actors {

struct GunRow {
  std::string_view spec, label;
};
inline constexpr std::array<GunRow, 18> actor_weapon_table{{
    {"auto", "side's rifle"}, {"-", "no gun"},          {"m4:", "M4"},          {"m4:silencer", "M4 silenced"},
    {"m16:", "M16"},          {"ak47:", "AK-47"},       {"ak74u:", "AK-74u"},   {"mp5:", "MP5"},
    {"p90:", "P90"},          {"g3:", "G3"},            {"g36c:", "G36C"},      {"m14:", "M14"},
    {"saw:", "M249 SAW"},     {"rpd:", "RPD"},          {"m60e4:", "M60E4"},    {"m40a3:", "M40A3"},
    {"dragunov:", "Dragunov"}, {"winchester1200:", "W1200"},
}};

// A pose: its key, label, kind (0 idle with twitches, 1 random choice,
// 2 patrol), whether the figure holds its gun, the campaign zone that holds
// its clips and the clips, space-separated in playback order (for kind 0
// the base idle then its twitches, for kind 2 the walk first).
struct PoseRow {
  std::string_view key, label;
  std::uint8_t kind = 0;
  bool armed = true;
  std::string_view zone, clips;
};
// The clip names of a pose row, in order.
std::vector<std::string_view> pose_clips(const PoseRow& row);
extern const std::array<PoseRow, 42> actor_anim_table;

// The row of a pose key (0 when unknown), of a gun spec (0 when unknown).
std::size_t pose_row(std::string_view key);
std::size_t gun_row(std::string_view spec);

// One step of each field, wrapping; an unknown value counts as the first row.
void actor_step_animation(ActorSpec& spec, int step);
void actor_step_weapon(ActorSpec& spec, int step);
// Through the catalogue's characters other than Grenmark's.
void actor_step_character(ActorSpec& spec, int step, std::span<const supply::CharacterRow> characters);

// The gun the figure carries: none for an unarmed pose or "-"; "auto"
// chooses by the character's side.
std::optional<std::string> actor_weapon_spec(const ActorSpec& spec, std::span<const supply::CharacterRow> characters);
// "<character>, <pose label lower-cased> (<gun label>)".
std::string actor_label(const ActorSpec& spec, std::span<const supply::CharacterRow> characters);

// The figure keys for one frame: p steps the pose, c the character, g the
// gun (only their signs count). A picked figure name is stepped for the
// next placement; else a selected figure object is rewritten, with a
// snapshot, and queued for respawn. False when nothing changed.
bool figure_step(Editor& editor, std::vector<LayoutObject>& objects, int p, int c, int g,
                 std::span<const supply::CharacterRow> characters, float now);

}  // namespace map_editor::actors
